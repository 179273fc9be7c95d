// The advert manager over the mediation library: the surviving instance,
// hiding the banner and showing interstitials.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <string>

class FilesAdsManager : public Engine::Component, public Game::GlobalComponent::Singleton<FilesAdsManager> {
public:
    // Null when there is no advert manager; callers then show nothing.
    static FilesAdsManager* instance() { return InstanceOrNull(); }

    void hideBannerAd();
    // Shows an interstitial when the library has one ready, else asks for one to be loaded.
    void showInterstitialAd(const std::string& where);

    void Awake() override { ClaimInstance(this, true); }
};
