// The persistent middle of the advert chain and the container that keeps the
// chain's objects across scene loads.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

// Every call in the game passes ShowAllAvailableNetworks.
enum class AdNetworkType { None = 0, ShowAllAvailableNetworks = 1 };

class AdsController : public Engine::Component, public Game::GlobalComponent::Singleton<AdsController> {
public:
    bool isTesting = false;
    bool needToShowBanner = false;
    // The network of the last banner request: stored, read by nothing.
    AdNetworkType needToShowBannerNetworkType = AdNetworkType::ShowAllAvailableNetworks;

    // The latest created controller, else the first found in the scene.
    static AdsController* Instance() { return InstanceOrFind(); }
    static void SetInstance(AdsController* controller) { ForceInstance(controller); }
    static bool isAdsEnabled() { return true; }

    void Fields(Engine::FieldVisitor& v) override { v.Field("isTesting", isTesting); }
    // No duplicate check: the latest controller takes over.
    void Awake() override { ForceInstance(this); }

    static void ShowBanner(bool showBanner, AdNetworkType adNetwork);
    // A hide asked in the scene of build index 3 is ignored there.
    void ShowHideBanner(bool showBanner, AdNetworkType adNetwork);
    static bool IsInterstitialReady(AdNetworkType) { return false; }
    bool IsFullscreenReady(AdNetworkType) const { return false; }
    static bool IsRewardReady(AdNetworkType) { return Instance() != nullptr; }
    bool IsRewardAdReady(AdNetworkType) const { return true; }
    static void ShowRewardAd();
    void ShowRewardedAd();

    void initAdNetowrks() {}
    void CloseInterstitialCallBack() {}
    void DropFullscreenCountdown() {}
    void PauseByAds(bool) {}
};

// On the container of the advert objects: the first container stays for the
// whole run, every later one destroys its object at creation.
class AdsPrefabController : public Engine::Component {
public:
    static bool& created();
    void Awake() override;
};
