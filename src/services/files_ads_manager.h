// The advert manager over the mediation library: it initialises the library,
// keeps one banner, one interstitial and one rewarded video loaded, shows them
// on request, reports each show as an analytics advert event, and raises the
// program-wide rewarded-completion event through which rewarded grants are paid.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "services/ads_manager.h"

#include <functional>
#include <string>
#include <vector>

class FilesAdsManager : public Engine::Component, public Game::GlobalComponent::Singleton<FilesAdsManager> {
public:
    // Gems paid on a reward while the accepted help offer is the free-gems one.
    static constexpr int FreeGemsReward = 35;

    std::string AdsKey;
    bool _isBannerAvailable = false;
    bool _isRewardedAvailable = false;

    // Raised once for each reward the library grants. Listeners subscribe when
    // their component is enabled and leave when it is disabled.
    static Engine::Event<>& onRewardedAdCompleted();

    // Null when there is no advert manager; callers then show nothing.
    static FilesAdsManager* instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override { v.Field("AdsKey", AdsKey); }
    // A second manager destroys itself before touching the library.
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    void showBannerAd(const std::string& where);
    void hideBannerAd();
    void destroyBannerAd();
    // Each shows when the library has one ready (with its analytics event),
    // else asks for one to be loaded. The interstitial's caller is not told
    // which; the rewarded request returns whether a video was shown, so that
    // a grant is armed only for a video that plays.
    void showInterstitialAd(const std::string& where);
    bool showRewardedVideoAd(const std::string& where);

    // The one pending result slot of AdsManager::ShowRewardAd: the next
    // showRewardedVideoAd reports its video's outcome to `callback`, or Failed
    // at once when it shows nothing. A later request replaces the slot.
    void AwaitRewardedResult(std::function<void(AdsResult)> callback);

private:
    enum class SlotState { Idle, Waiting, Requested, Showing };

    void Subscribe();
    void ResolveSlot(AdsResult result);
    void OnInitCompleted();
    void OnRewardedOpened();
    void OnRewardedClosed();
    void OnRewardedShowFailed(const std::string& error);
    void OnRewarded(const std::string& placement);

    std::vector<std::function<void()>> unsubscribe_;
    std::function<void(AdsResult)> slotCallback_;
    SlotState slotState_ = SlotState::Idle;
};
