// The advert manager: its instance, which survives scene loads, and hiding
// the banner.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class FilesAdsManager : public Engine::Component, public Game::GlobalComponent::Singleton<FilesAdsManager> {
public:
    // Null when there is no advert manager; callers then show nothing.
    static FilesAdsManager* instance() { return InstanceOrNull(); }

    void hideBannerAd();

    void Awake() override { ClaimInstance(this, true); }
};
