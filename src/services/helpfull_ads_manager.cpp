#include "services/helpfull_ads_manager.h"

#include "core/game_manager.h"

HelpfullAdsManager* HelpfullAdsManager::Instance() {
    HelpfullAdsManager* live = InstanceOrNull();
    if (!live) Engine::Debug::Log("HelpfullAdsManager is not initialized");
    return live;
}

void HelpfullAdsManager::OfferAssistance(HelpfullAdsType, const std::function<void(bool)>& result) {
    // No rewarded video is ready to be shown: nothing is offered.
    if (Game::GlobalComponent::GameManager::ShowDebugs) Engine::Debug::Log("zarpo-log help not ready");
    if (result) result(false);
}

ENGINE_REGISTER(HelpfullAdsManager, {});
