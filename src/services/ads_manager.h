// The scene facade of the advert chain: the static entry points menus, HUD
// and game code use for banners, interstitials and rewarded videos, and the
// banner strip whose height follows the screen. Requests go through the
// persistent AdsController to FilesAdsManager, which alone talks to the
// mediation library.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/rendering.h"

#include <functional>
#include <string>

namespace Engine {
class RectTransform;
}

// The result of a show, handed to result callbacks.
enum class AdsResult { Failed = 0, Skipped = 1, Finished = 2 };

class AdsManager : public Engine::Component, public Game::GlobalComponent::Singleton<AdsManager> {
public:
    // Whether the banner should be visible; process-wide, it outlives the facade.
    static bool& BannerEnabled();

    Engine::Ref<Engine::RectTransform> BannerPanel;
    Engine::Ref<Engine::RectTransform> MainPanel;
    bool ActiveOnAwake = false;
    bool hideBannerCheck = false;
    bool checkRemotevalue = false;
    Engine::ScreenOrientation currentOrientation = Engine::ScreenOrientation::LandscapeLeft;
    float dpxRatio = 1;

    // The current facade, found in the scene and kept when none is recorded.
    static AdsManager* CurrentInstance() { return InstanceOrFind(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { ForceInstance(this); }
    void OnEnable() override { hidebanner(); }
    // Decides the banner on a later frame: after the daily-reward panel when a
    // daily reward is waiting, else after 0.5 s.
    void Start() override;

    void ToggleBanner(bool showBanner);
    static void UpdateBanner();
    // Base size 90 when the screen height over dpxRatio is above 720, 50 above
    // 400, else 33; times the density ratio over the scale ratio.
    void UpdateBannerSize();
    void SetBannerSize(float size);
    void ChangeOrientation(Engine::ScreenOrientation orientation);
    void hidebanner();

    // True whenever a controller exists; the library is not asked.
    static bool IsRewardReady();
    // The callback hears Finished on the reward of the video this request
    // started, Skipped when that video closes without one, and Failed at once
    // when nothing could be shown or when the show fails; another request's
    // reward never reaches it.
    static void ShowRewardAd(std::function<void(AdsResult)> callback);
    static void ShowFullscreenAd(const std::string& where);
    // Only warns; shows nothing.
    static void ShowFullscreenAd(const std::function<void(AdsResult)>& callback);
    void ShowFullscreenAdLocal();
    static void DropFullscreenCountdown() {}
    static void ReloadBanner() {}
    static void PauseByAds(bool) {}

private:
    Engine::Routine DecideBanner();
};
