#include "quests/achievement.h"

#include "core/base_profile.h"

namespace Game::GlobalComponent::Qwest {

void Achievement::Fields(Engine::FieldVisitor& v) {
    v.Field("achievementName", achievementName);
    v.Field("achievementDiscription", achievementDiscription);
    v.Field("Rewards", Rewards);
}

void Achievement::Init() { achiveParams = SaveLoadAchievmentStruct(false, 0, 0); }

void Achievement::SaveAchiev() { BaseProfile::StoreValue(achiveParams, achievementName); }

void Achievement::LoadAchiev() {
    try {
        achiveParams = BaseProfile::ResolveValue(achievementName, achiveParams);
    } catch (const NotInitializedError&) {
        throw;
    } catch (const std::exception&) {
        Init();
        SaveAchiev();
    }
}

ENGINE_REGISTER(Achievement);
ENGINE_REGISTER(SuicideAchievment);
ENGINE_REGISTER(AchievementData);

}  // namespace Game::GlobalComponent::Qwest
