#include "services/helpfull_ads_manager.h"

HelpfullAdsManager* HelpfullAdsManager::Instance() {
    HelpfullAdsManager* live = InstanceOrNull();
    if (!live) Engine::Debug::Log("HelpfullAdsManager is not initialized");
    return live;
}

ENGINE_REGISTER(HelpfullAdsManager, {});
