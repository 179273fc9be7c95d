/*
 * Init copies the saved index and payment time once; later profile writes do not reach these
 * fields, since inited turns repeated calls away.
 */
#include "ui/daily_bonuses_manager.h"

#include "core/base_profile.h"

using Game::GlobalComponent::BaseProfile;

ENGINE_REGISTER(DailyBonusesManager);

void DailyBonusesManager::Init() {
    if (inited || Engine::SceneManager::GetActiveScene().BuildIndex() != 1) return;
    currentBonusIndex = todayBonusIndex = BaseProfile::ResolveValue<int32_t>(currentBonusIndexKey, 0);
    bonusReceivingTime = BaseProfile::ResolveValue<int64_t>(bonusReceivingTimeKey, 0);
    inited = true;
}
