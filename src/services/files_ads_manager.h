// What the game needs of the advert manager so far: the surviving instance
// and hiding the banner. The adverts issue completes it in place.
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
