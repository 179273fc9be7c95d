#include "services/helpfull_ads_manager.h"

#include "core/game_manager.h"
#include "services/ads_manager.h"

ENGINE_REGISTER(HelpfullAdsManager, {});

const char* NameOf(HelpfullAdsType type) {
    switch (type) {
    case HelpfullAdsType::None: return "None";
    case HelpfullAdsType::Heal: return "Heal";
    case HelpfullAdsType::Time: return "Time";
    case HelpfullAdsType::Stamina: return "Stamina";
    case HelpfullAdsType::VehicleRepair: return "VehicleRepair";
    case HelpfullAdsType::Money: return "Money";
    case HelpfullAdsType::Ammo: return "Ammo";
    case HelpfullAdsType::FreeMoney: return "FreeMoney";
    case HelpfullAdsType::FreeGems: return "FreeGems";
    case HelpfullAdsType::Ressurect: return "Ressurect";
    }
    return "None";
}

HelpfullAdsManager* HelpfullAdsManager::Instance() {
    HelpfullAdsManager* live = InstanceOrNull();
    if (!live) Engine::Debug::Log("HelpfullAdsManager is not initialized");
    return live;
}

void HelpfullAdsManager::Awake() {
    ForceInstance(this);
    helps.clear();
    for (HelpfulAds* help : GetComponentsInChildren<HelpfulAds>(true)) helps.emplace_back(help);
    // A help is ready at once.
    lastHelpTime = Engine::Time::TimeSinceStart() - HelpTimerLength;
}

bool HelpfullAdsManager::IsReady() const {
    return Engine::Time::TimeSinceStart() > lastHelpTime + HelpTimerLength && AdsManager::IsRewardReady();
}

HelpfulAds* HelpfullAdsManager::GetAdsByType(HelpfullAdsType helpType) const {
    for (const auto& help : helps)
        if (help && help->HelpType() == helpType) return help.Get();
    return nullptr;
}

void HelpfullAdsManager::OfferAssistance(HelpfullAdsType kind, const std::function<void(bool)>& result) {
    // The yes/no offer of a ready help is the adverts' own; while no rewarded
    // video can be shown (or the cooldown runs) nothing is offered.
    if (kind != HelpfullAdsType::Ammo && !IsReady()) {
        if (Game::GlobalComponent::GameManager::ShowDebugs) Engine::Debug::Log("zarpo-log help not ready");
        if (result) result(false);
        return;
    }
    if (result) result(false);
}
