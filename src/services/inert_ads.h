// Advert pieces that hold state and do nothing: a placeholder network nothing
// creates, a banner switchboard with empty handlers and a native advert view.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <functional>
#include <string>

namespace Engine {
class Image;
class Text;
}  // namespace Engine

// Claims that every format is enabled but never that a full-screen advert is loaded, so code that
// asks before showing finds none. The corner flags are the only state its methods change.
class PlaceholderAdsNetwork {
public:
    std::string bannerUnitId, interstitialUnitId, rewardedUnitId;
    std::function<void()> interstitialCallback, rewardedCallback;
    float interstitialShowTime = 0, rewardedShowTime = 0;
    bool interstitialLoaded = false, rewardedLoaded = false;
    bool topRightShowing = false, topLeftShowing = false;

    bool IsBannerEnabled() const { return true; }
    bool IsInterstitialEnabled() const { return true; }
    bool IsRewardedEnabled() const { return true; }
    float InterstitialDelay() const { return 5; }
    float RewardedDelay() const { return 5; }
    // A constant, independent of the interstitialLoaded field; the rewarded answer below is
    // constant in the same way.
    bool IsInterstitialLoaded() const { return false; }
    bool IsRewardedLoaded() const { return false; }
    bool IsTopRightShowing() const { return topRightShowing; }
    bool IsTopLeftShowing() const { return topLeftShowing; }
    // The flag is set, not counted: showing twice needs one hide. The two corners are independent
    // of each other.
    void ShowTopRight() { topRightShowing = true; }
    void ShowTopLeft() { topLeftShowing = true; }
    void HideTopRight() { topRightShowing = false; }
    void HideTopLeft() { topLeftShowing = false; }
    void Init() {}
    void LoadInterstitial() {}
    void LoadRewarded() {}
};

// Three switches, all off by default, that are given to the field visitor; the two banner events
// leave them as they are.
class TempBanner : public Engine::Component {
public:
    bool showCenterBottomBanner = false;
    bool showTopLeftBanner = false;
    bool showTopRightBanner = false;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("showCenterBottomBanner", showCenterBottomBanner);
        v.Field("showTopLeftBanner", showTopLeftBanner);
        v.Field("showTopRightBanner", showTopRightBanner);
    }
    void OnBannerLoaded() {}
    void OnBannerFailed() {}
};

// Refers to a container object, a picture and a heading and gives them to the field visitor. It
// overrides no Awake or Update, so it does not fill them itself.
class NativeAdView : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> Container;
    Engine::Ref<Engine::Image> Picture;
    Engine::Ref<Engine::Text> Heading;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("Container", Container);
        v.Field("Picture", Picture);
        v.Field("Heading", Heading);
    }
};
