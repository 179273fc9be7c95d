/*
 * Stores each level's stars and availability as two profile values, with the level number built
 * into both keys.
 */
#include "ui/levels_profile.h"

#include "core/base_profile.h"

namespace Game::UI {

using GlobalComponent::BaseProfile;

std::string LevelsProfile::StarsKey(int level) {
    return "LevelInfo_" + std::to_string(level) + "_LevelInfo.StarsCount";
}

// The spelling "isAvaiable" is part of the saved key; changing it would make existing records read
// as unavailable.
std::string LevelsProfile::AvailableKey(int level) {
    return "LevelInfo_" + std::to_string(level) + "_LevelInfo.isAvaiable";
}

LevelInfo LevelsProfile::GetLevelInfo(int level) {
    LevelInfo info;
    // A level with no record reads as 0 stars and unavailable.
    info.StarsCount = BaseProfile::ResolveValue<int32_t>(StarsKey(level), 0);
    info.IsAvailable = BaseProfile::ResolveValue<bool>(AvailableKey(level), false);
    return info;
}

void LevelsProfile::SetLevelInfo(int level, const LevelInfo& info) {
    BaseProfile::StoreTogether([&] {
        BaseProfile::StoreValue(info.StarsCount, StarsKey(level));
        BaseProfile::StoreValue(info.IsAvailable, AvailableKey(level));
    });
}

}  // namespace Game::UI
