/*
 * Decides whether the banner shows, sizes the strip reserved for it and forwards advert requests.
 * Start copies the scene's setting into the process-wide flag and leaves a coroutine to apply it
 * later through ToggleBanner, which sizes the strip and then passes the flag to AdsController.
 * Interstitials go straight to FilesAdsManager, while a rewarded request uses both: the manager
 * keeps the callback and the controller starts the video.
 */
#include "services/ads_manager.h"

#include "core/gameplay_utils.h"
#include "platform/ui.h"
#include "services/ads_controller.h"
#include "services/files_ads_manager.h"
#include "services/offline_ads.h"
#include "ui/daily_reward_system.h"

ENGINE_REGISTER(AdsManager, {
    t.methods["ShowFullscreenAdLocal"] = ENGINE_METHOD(AdsManager, ShowFullscreenAdLocal);
    t.methods["hidebanner"] = ENGINE_METHOD(AdsManager, hidebanner);
});

bool& AdsManager::BannerEnabled() {
    static bool enabled = true;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { enabled = true; }), true);
    (void)resetRegistered;
    return enabled;
}

void AdsManager::Fields(Engine::FieldVisitor& v) {
    v.Field("BannerPanel", BannerPanel);
    v.Field("MainPanel", MainPanel);
    v.Field("ActiveOnAwake", ActiveOnAwake);
    v.Field("hideBannerCheck", hideBannerCheck);
    v.Field("checkRemotevalue", checkRemotevalue);
    v.Field("currentOrientation", currentOrientation);
}

void AdsManager::Start() {
    ForceInstance(this);
    // A reported DPI of 0 leaves the ratio at its default of 1, because UpdateBannerSize divides
    // by it. A 320 dpi screen gives 320 / 160 = 2.
    if (float dpi = Engine::Screen::Dpi(); dpi != 0) dpxRatio = dpi / 160.0f;
    BannerEnabled() = ActiveOnAwake;
    if (!hideBannerCheck) StartRoutine(DecideBanner());
}

Engine::Routine AdsManager::DecideBanner() {
    // A waiting daily reward goes first: its panel ends with the extra-gems
    // offer, and the banner waits for the player to finish with it. Without a
    // calendar there is nothing to wait for.
    if (DailyRewardSystem::DailyRewardAvailable() && DailyRewardSystem::instance()) {
        co_await Engine::WaitUntil([] {
            // The calendar is looked up again on each poll, so the wait also ends when the
            // calendar goes away.
            DailyRewardSystem* calendar = DailyRewardSystem::instance();
            return !calendar || calendar->RewardPanelShown;
        });
    } else {
        co_await Engine::WaitForSeconds(0.5);
    }
    Engine::Debug::Log(Engine::SceneManager::GetActiveScene().Name());
    // The flag is read after the wait, so a ToggleBanner call made in the meantime decides the
    // outcome.
    ToggleBanner(BannerEnabled());
}

void AdsManager::ToggleBanner(bool showBanner) {
    Engine::Debug::Log("Banner togled...");
    BannerEnabled() = showBanner;
    if (showBanner)
        UpdateBannerSize();
    else
        SetBannerSize(0);
    UpdateBanner();
}

void AdsManager::UpdateBanner() {
    if (AdsController::Instance()) AdsController::ShowBanner(BannerEnabled(), AdNetworkType::ShowAllAvailableNetworks);
}

void AdsManager::UpdateBannerSize() {
    float r = static_cast<float>(Engine::Screen::Height()) / dpxRatio;
    // With a height of 1080 and a dpxRatio of 2, r is 540 and the base is 50. Both limits are
    // exclusive: exactly 720 gives 50 and exactly 400 gives 33.
    float baseSize = r > 720 ? 90.0f : r > 400 ? 50.0f : 33.0f;
    SetBannerSize(baseSize * Game::GlobalComponent::ScreenUtils::DpxRatio() /
                  Game::GlobalComponent::ScreenUtils::ScaleRatio());
}

void AdsManager::SetBannerSize(float size) {
    Engine::RectTransform* strip = BannerPanel.Get();
    if (!strip) return;
    strip->SetSizeDelta({0, size});
    if (auto* picture = strip->GetComponentInChildren<OfflineAdsBanner>(true))
        picture->SetOrientation(currentOrientation);
}

void AdsManager::ChangeOrientation(Engine::ScreenOrientation orientation) {
    // The orientation is stored before the resize, because the resize ends in SetBannerSize, which
    // hands it to the offline picture.
    currentOrientation = orientation;
    UpdateBannerSize();
}

void AdsManager::hidebanner() {
    // Hides the banner without changing BannerEnabled or the strip, and without the controller's
    // exception for build index 3.
    if (FilesAdsManager* ads = FilesAdsManager::instance()) ads->hideBannerAd();
}

bool AdsManager::IsRewardReady() {
    if (!AdsController::Instance()) return false;
    return AdsController::IsRewardReady(AdNetworkType::ShowAllAvailableNetworks);
}

void AdsManager::ShowRewardAd(std::function<void(AdsResult)> callback) {
    if (!AdsController::Instance()) {
        if (callback) callback(AdsResult::Failed);
        return;
    }
    // The callback must be stored before the show: showRewardedVideoAd looks for a waiting slot
    // and, with no video ready, answers Failed at once. Without a manager the callback hears
    // Failed here and the controller call below does nothing.
    if (FilesAdsManager* ads = FilesAdsManager::instance())
        ads->AwaitRewardedResult(std::move(callback));
    else if (callback)
        callback(AdsResult::Failed);
    AdsController::ShowRewardAd();
}

void AdsManager::ShowFullscreenAd(const std::string& where) {
    Engine::Debug::Log("Enetr in Show full Screen Ad function");
    if (!AdsController::Instance()) {
        Engine::Debug::LogWarning("aaaInterstitial null 2");
        return;
    }
    Engine::Debug::LogWarning("aaaInterstitial req 2");
    if (FilesAdsManager* ads = FilesAdsManager::instance()) ads->showInterstitialAd(where);
}

void AdsManager::ShowFullscreenAd(const std::function<void(AdsResult)>&) {
    Engine::Debug::LogWarning(AdsController::Instance() ? "aaaInterstitial req 1" : "aaaInterstitial null 1");
}

void AdsManager::ShowFullscreenAdLocal() {
    if (FilesAdsManager* ads = FilesAdsManager::instance()) ads->showInterstitialAd(Name());
}
