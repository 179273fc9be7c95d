/*
 * Turns engine quality levels 7, 8 and 9 into 1, 2 and 3, and reads the pedestrian limit.
 */
#include "world/quality_manager.h"

#include "core/base_profile.h"
#include "platform/rendering.h"

int32_t QualityManager::CountPedestrians() {
    return Game::GlobalComponent::BaseProfile::ResolveValue<int32_t>("MaxCountPedestrians", 5);
}

int32_t QualityManager::QualityLvl() {
    int level = Engine::QualitySettings::GetQualityLevel();
    return level >= 7 && level <= 9 ? level - 6 : 0;
}
