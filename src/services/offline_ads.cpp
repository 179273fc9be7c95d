/*
 * Runs a full-screen house advert from opening to close. ShowAd stores the callback, pauses
 * through AdsManager and shows the view without its close button; Update brings the button out
 * after the delay, and CloseButtonClick lifts the pause, hides the views and answers the callback.
 * That callback is one static shared by all full-screen views, so a second ShowAd replaces the
 * first one's.
 */
#include "services/offline_ads.h"

#include "platform/ui.h"

ENGINE_REGISTER(OfflineAdsBanner, { t.methods["Click"] = ENGINE_METHOD(OfflineAdsBanner, Click); });
ENGINE_REGISTER(OfflineAdsFullscreen, {
    t.methods["Click"] = ENGINE_METHOD(OfflineAdsFullscreen, Click);
    t.methods["CloseButtonClick"] = ENGINE_METHOD(OfflineAdsFullscreen, CloseButtonClick);
});
ENGINE_REGISTER(ExternalLinkFullscreen, {
    t.methods["Click"] = ENGINE_METHOD(ExternalLinkFullscreen, Click);
    t.methods["CloseButtonClick"] = ENGINE_METHOD(ExternalLinkFullscreen, CloseButtonClick);
});

void OfflineAdsBanner::SetOrientation(Engine::ScreenOrientation orientation) {
    auto* picture = GetComponent<Engine::Image>();
    if (!picture) return;
    // Any other orientation keeps the picture already set.
    if (orientation == Engine::ScreenOrientation::LandscapeLeft)
        picture->SetSprite(Land.Get());
    else if (orientation == Engine::ScreenOrientation::Portrait)
        picture->SetSprite(Port.Get());
}

std::function<void(AdsResult)>& OfflineAdsFullscreen::adsCallback() {
    static std::function<void(AdsResult)> callback;
    // The static initializer registers the hook once, on first use; a runtime reset then drops the
    // stored callback.
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { callback = nullptr; }), true);
    (void)resetRegistered;
    return callback;
}

void OfflineAdsFullscreen::ShowAd(std::function<void(AdsResult)> callback) {
    adsCallback() = std::move(callback);
    AdsManager::PauseByAds(true);
    GetGameObject()->SetActive(true);
    if (Engine::Transform* parent = transform().Parent()) parent->GetGameObject()->SetActive(true);
    if (CloseButton) CloseButton->SetActive(false);
    // Shown at 100 s, the button appears in the first Update after 105 s.
    timeToEnableCoseButton = Engine::Time::RealtimeSinceStartup() + CloseButtonDelay;
}

void OfflineAdsFullscreen::Update() {
    if (CloseButton && !CloseButton->ActiveSelf() && Engine::Time::RealtimeSinceStartup() > timeToEnableCoseButton)
        CloseButton->SetActive(true);
}

void OfflineAdsFullscreen::CloseButtonClick() {
    AdsManager::PauseByAds(false);
    if (CloseButton) CloseButton->SetActive(false);
    // Closes all the full-screen views under the same parent, inactive ones included; a view
    // without a parent closes only itself.
    Engine::Transform* parent = transform().Parent();
    std::vector<OfflineAdsFullscreen*> views =
        parent ? parent->GetComponentsInChildren<OfflineAdsFullscreen>(true) : std::vector{this};
    for (OfflineAdsFullscreen* view : views) view->GetGameObject()->SetActive(false);
    // Taken out and cleared before the call, so a callback that opens another advert does not have
    // its new callback wiped.
    std::function<void(AdsResult)> callback = std::move(adsCallback());
    adsCallback() = nullptr;
    if (callback) callback(AdsResult::Skipped);
}

void ExternalLinkFullscreen::Click() { Engine::Application::OpenURL(ExternalLink); }
