/*
 * Passes banner and rewarded-video requests on to FilesAdsManager, and does nothing when there is
 * none; the static banner entry also needs a controller. The second component guards the advert
 * container: a process-wide flag lets the first one persist across scene loads and makes later
 * ones destroy themselves.
 */
#include "services/ads_controller.h"

#include "services/files_ads_manager.h"

ENGINE_REGISTER(AdsController, { t.methods["ShowRewardedAd"] = ENGINE_METHOD(AdsController, ShowRewardedAd); });
ENGINE_REGISTER(AdsPrefabController);

namespace {
// The scene of this build index (the race city) keeps its banner.
constexpr int kSceneKeepingItsBanner = 3;
}  // namespace

void AdsController::ShowBanner(bool showBanner, AdNetworkType adNetwork) {
    if (AdsController* controller = Instance()) controller->ShowHideBanner(showBanner, adNetwork);
}

void AdsController::ShowHideBanner(bool showBanner, AdNetworkType adNetwork) {
    needToShowBannerNetworkType = adNetwork;
    FilesAdsManager* ads = FilesAdsManager::instance();
    if (!ads) return;
    if (showBanner)
        ads->showBannerAd(Name());
    else if (Engine::SceneManager::GetActiveScene().BuildIndex() != kSceneKeepingItsBanner)
        ads->hideBannerAd();
}

void AdsController::ShowRewardAd() {
    FilesAdsManager* ads = FilesAdsManager::instance();
    if (!ads) return;
    Engine::Debug::Log("zarpo-log Rewarded Started");
    ads->showRewardedVideoAd("AdsControler");
}

void AdsController::ShowRewardedAd() {
    if (FilesAdsManager* ads = FilesAdsManager::instance()) ads->showRewardedVideoAd(Name());
}

bool& AdsPrefabController::created() {
    static bool flag = false;
    // The static flag would survive a runtime reset, so a hook clears it. The static initialiser
    // registers that hook once, on the first call.
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { flag = false; }), true);
    (void)resetRegistered;
    return flag;
}

void AdsPrefabController::Awake() {
    if (created()) {
        // The flag stays set here, since it belongs to the container that already persists.
        Engine::Destroy(GetGameObject());
        return;
    }
    created() = true;
    Engine::DontDestroyOnLoad(GetGameObject());
}
