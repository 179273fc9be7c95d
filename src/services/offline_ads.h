// The house adverts: a banner picture per orientation and a full-screen view
// whose close button appears after 5 s of real time, so also while paused.
#pragma once

#include "platform/engine.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "services/ads_manager.h"

#include <functional>
#include <string>

namespace Engine {
class Sprite;
}

class OfflineAdsBanner : public Engine::Component {
public:
    Engine::Ref<Engine::Sprite> Land;
    Engine::Ref<Engine::Sprite> Port;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("Land", Land);
        v.Field("Port", Port);
    }
    // Land for landscape-left, Port for portrait, on the object's picture.
    void SetOrientation(Engine::ScreenOrientation orientation);
    void Click() {}
};

class OfflineAdsFullscreen : public Engine::Component {
public:
    static constexpr float CloseButtonDelay = 5;

    Engine::Ref<Engine::GameObject> CloseButton;
    float timeToEnableCoseButton = 0;

    // The callback of the shown advert, told Skipped on close.
    static std::function<void(AdsResult)>& adsCallback();

    void Fields(Engine::FieldVisitor& v) override { v.Field("CloseButton", CloseButton); }
    void Update() override;

    virtual void Click() {}
    void ShowAd(std::function<void(AdsResult)> callback);
    void CloseButtonClick();
};

class ExternalLinkFullscreen : public OfflineAdsFullscreen {
public:
    std::string ExternalLink;

    void Fields(Engine::FieldVisitor& v) override {
        OfflineAdsFullscreen::Fields(v);
        v.Field("ExternalLink", ExternalLink);
    }
    // Opens the link in the system browser.
    void Click() override;
};
