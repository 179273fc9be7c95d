/*
 * Drives the mediation library: Awake claims the single instance, initialises the library and
 * subscribes, and the library's events then update availability, load replacements and advance the
 * pending result slot. The slot goes from Idle through Waiting, Requested and Showing back to
 * Idle, and library events move it only from the state they expect. A reward first raises the
 * shared completion event, then lets the help offers act, and last answers the slot's callback.
 */
#include "services/files_ads_manager.h"

#include "platform/ads.h"
#include "platform/game_analytics.h"
#include "services/helpfull_ads_manager.h"
#include "ui/player_info_manager.h"

using Engine::Ads;

ENGINE_REGISTER(FilesAdsManager);

namespace {

void AdEvent(Engine::GameAnalyticsAdType type, const std::string& where) {
    Engine::GameAnalytics::Shared().AddAdEvent(Engine::GameAnalyticsAdAction::Show, type, Ads::Shared().AdvertisingId(),
                                               where);
}

// Subscribes a handler that runs only while the manager lives, and records how
// to leave: the library outlives every scene.
template <class... Args, class Handler>
void Listen(std::vector<std::function<void()>>& leave, FilesAdsManager* owner, Engine::Services::Event<Args...>& event,
            Handler handler) {
    auto handle = event.Add([self = Engine::Ref<FilesAdsManager>(owner), handler](Args... args) {
        if (FilesAdsManager* live = self.Get()) handler(*live, args...);
    });
    // The event is captured by reference, so it must outlive the manager; the copied handle
    // removes just this one handler.
    leave.push_back([&event, handle] { event.Remove(handle); });
}

}  // namespace

Engine::Event<>& FilesAdsManager::onRewardedAdCompleted() {
    static Engine::Event<> event;
    // Clearing on a runtime reset drops listeners of the previous run, which the static event
    // would otherwise keep.
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)resetRegistered;
    return event;
}

void FilesAdsManager::Awake() {
    // Under the advert container, the container keeps the tree across loads.
    if (!ClaimInstance(this, transform().Parent() == nullptr)) return;
    Ads& ads = Ads::Shared();
    ads.Init(AdsKey, {Engine::AdUnit::Banner, Engine::AdUnit::Interstitial, Engine::AdUnit::RewardedVideo});
    Subscribe();
}

void FilesAdsManager::OnDestroy() {
    // A duplicate that lost the claim never subscribed, so its list is empty and nothing is
    // removed.
    for (auto& leave : unsubscribe_) leave();
    unsubscribe_.clear();
}

void FilesAdsManager::OnApplicationPause(bool paused) {
    // Only the claimed instance forwards the pause, so a duplicate awaiting destruction does not
    // report it a second time.
    if (IsInstance(this)) Ads::Shared().OnApplicationPause(paused);
}

void FilesAdsManager::Subscribe() {
    Ads& ads = Ads::Shared();
    auto add = [this](auto& event, auto handler) { Listen(unsubscribe_, this, event, handler); };
    // The returned handler accepts and ignores whatever arguments an event carries, so one helper
    // fits events with and without parameters.
    auto log = [](std::string text) { return [text](FilesAdsManager&, auto&&...) { Engine::Debug::Log(text); }; };
    auto logError = [](std::string text) {
        return [text](FilesAdsManager&, const Engine::AdError& e) { Engine::Debug::Log(text + ": " + e.description); };
    };

    add(ads.onInitCompleted, [](FilesAdsManager& m) { m.OnInitCompleted(); });

    add(ads.onBannerLoaded, [](FilesAdsManager& m) {
        Engine::Debug::Log("Banner loaded");
        // From here on showBannerAd displays this banner directly, until destroyBannerAd clears
        // the flag.
        m._isBannerAvailable = true;
        Ads::Shared().DisplayBanner();
    });
    add(ads.onBannerLoadFailed, logError("Banner failed to load"));
    add(ads.onBannerClicked, log("Banner clicked"));
    add(ads.onBannerScreenPresented, log("Banner screen presented"));
    add(ads.onBannerScreenDismissed, log("Banner screen dismissed"));
    add(ads.onBannerLeftApplication, log("Banner left the application"));

    add(ads.onInterstitialReady, log("Interstitial ready"));
    add(ads.onInterstitialLoadFailed, logError("Interstitial failed to load"));
    add(ads.onInterstitialShowSucceeded, log("Interstitial shown"));
    add(ads.onInterstitialShowFailed, logError("Interstitial failed to show"));
    add(ads.onInterstitialClicked, log("Interstitial clicked"));
    add(ads.onInterstitialOpened, log("Interstitial opened"));
    add(ads.onInterstitialClosed, [](FilesAdsManager&) {
        Engine::Debug::Log("Interstitial closed");
        // A shown interstitial is used up, so the next one is requested as soon as this one
        // closes.
        Ads::Shared().LoadInterstitial();
    });

    add(ads.onRewardedVideoOpened, [](FilesAdsManager& m) { m.OnRewardedOpened(); });
    add(ads.onRewardedVideoClosed, [](FilesAdsManager& m) { m.OnRewardedClosed(); });
    add(ads.onRewardedVideoAvailabilityChanged, [](FilesAdsManager& m, bool available) {
        m._isRewardedAvailable = available;
        Engine::Debug::Log(std::string("Rewarded video available: ") + (available ? "true" : "false"));
    });
    add(ads.onRewardedVideoStarted, log("Rewarded video started"));
    add(ads.onRewardedVideoEnded, log("Rewarded video ended"));
    add(ads.onRewardedVideoRewarded,
        [](FilesAdsManager& m, const Engine::AdPlacement& placement) { m.OnRewarded(placement.placementName); });
    add(ads.onRewardedVideoShowFailed,
        [](FilesAdsManager& m, const Engine::AdError& e) { m.OnRewardedShowFailed(e.description); });
}

void FilesAdsManager::OnInitCompleted() {
    Engine::Debug::Log("Adverts initialised");
    Ads& ads = Ads::Shared();
    ads.LoadBanner(Engine::BannerSize::Smart, Engine::BannerPosition::Bottom);
    ads.LoadInterstitial();
    ads.LoadRewardedVideo();
}

// ---------------------------------------------------------------- requests

void FilesAdsManager::showBannerAd(const std::string& where) {
    Ads& ads = Ads::Shared();
    if (_isBannerAvailable) {
        ads.DisplayBanner();
        AdEvent(Engine::GameAnalyticsAdType::Banner, where);
    } else {
        // The banner displays itself when it arrives.
        ads.LoadBanner(Engine::BannerSize::Smart, Engine::BannerPosition::Bottom);
    }
}

void FilesAdsManager::hideBannerAd() { Ads::Shared().HideBanner(); }

void FilesAdsManager::destroyBannerAd() {
    Ads::Shared().DestroyBanner();
    // Makes the next showBannerAd load a banner instead of displaying the destroyed one.
    _isBannerAvailable = false;
}

void FilesAdsManager::showInterstitialAd(const std::string& where) {
    Ads& ads = Ads::Shared();
    if (ads.IsInterstitialReady()) {
        ads.ShowInterstitial(where);
        AdEvent(Engine::GameAnalyticsAdType::Interstitial, where);
    } else {
        ads.LoadInterstitial();
    }
}

bool FilesAdsManager::showRewardedVideoAd(const std::string& where) {
    Ads& ads = Ads::Shared();
    // Read once, so that the show, the slot's new state and the return value all rest on the same
    // answer.
    bool shown = ads.IsRewardedVideoAvailable();
    if (shown) {
        ads.ShowRewardedVideo(where);
        AdEvent(Engine::GameAnalyticsAdType::RewardedVideo, where);
    } else {
        ads.LoadRewardedVideo();
    }
    // A Waiting slot belongs to this call, because AdsManager::ShowRewardAd registers it just
    // before. In the other states the slot belongs to an earlier request or to none, and it stays
    // as it is.
    if (slotState_ == SlotState::Waiting) {
        if (shown)
            slotState_ = SlotState::Requested;
        else
            ResolveSlot(AdsResult::Failed);
    }
    return shown;
}

// ---------------------------------------------------------------- the result slot

void FilesAdsManager::AwaitRewardedResult(std::function<void(AdsResult)> callback) {
    slotCallback_ = std::move(callback);
    slotState_ = SlotState::Waiting;
}

void FilesAdsManager::ResolveSlot(AdsResult result) {
    // The callback is moved out and the slot returned to Idle before the call, so a callback that
    // asks for another video can register a new slot without this function overwriting it. The
    // explicit null below is needed because a moved-from std::function is left in an unspecified
    // state.
    std::function<void(AdsResult)> callback = std::move(slotCallback_);
    slotCallback_ = nullptr;
    slotState_ = SlotState::Idle;
    if (callback) callback(result);
}

void FilesAdsManager::OnRewardedOpened() {
    Engine::Debug::Log("Rewarded video opened");
    // An opening counts for the slot only after its own show was requested; with no callback
    // pending the state stays Idle through the whole video.
    if (slotState_ == SlotState::Requested) slotState_ = SlotState::Showing;
}

void FilesAdsManager::OnRewardedShowFailed(const std::string& error) {
    Engine::Debug::Log("Rewarded video failed to show: " + error);
    // While our video plays, a failure belongs to another request.
    if (slotState_ == SlotState::Requested) ResolveSlot(AdsResult::Failed);
}

void FilesAdsManager::OnRewardedClosed() {
    Engine::Debug::Log("Rewarded video closed");
    // When the reward came first, the slot is already Idle, so the callback has heard Finished and
    // does not also hear Skipped.
    if (slotState_ == SlotState::Showing) ResolveSlot(AdsResult::Skipped);
    Ads::Shared().LoadRewardedVideo();
}

void FilesAdsManager::OnRewarded(const std::string& placement) {
    Engine::Debug::Log("Rewarded video rewarded, placement " + placement);
    Engine::Event<>& completed = onRewardedAdCompleted();
    // Both the grants raised here and the free-gems payment below depend on at least one listener
    // being subscribed.
    if (completed.HasListeners()) {
        completed.Raise();
        // The free-gems help is paid here, and only for an offer the player
        // accepted: a declined offer stays the last one offered.
        HelpfullAdsManager* help = HelpfullAdsManager::InstanceOrNull();
        HelpfulAds* offered = help ? help->lastHelpfulAds.Get() : nullptr;
        if (offered && offered->HelpType() == HelpfullAdsType::FreeGems && help->helpAccepted) {
            if (auto* economy = Game::Character::PlayerInfoManager::InstanceOrNull()) economy->AddGems(FreeGemsReward);
            help->ResetHelp();
        }
    }
    // The help offers act on the reward after this handler.
    if (HelpfullAdsManager* help = HelpfullAdsManager::InstanceOrNull()) help->CallbackResolver();
    // The slot is answered last, so the listeners and the help offers have already acted on the
    // reward when the callback runs. A reward that arrives while the slot is Idle or Requested
    // reaches no callback.
    if (slotState_ == SlotState::Showing) ResolveSlot(AdsResult::Finished);
}
