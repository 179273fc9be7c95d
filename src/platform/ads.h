// The advert mediation library: banner, interstitial and rewarded video, with
// the callbacks the game subscribes to. This is the offline simulation: adverts
// load after a set delay of real time, and every load and show can be scripted
// to fail, be skipped or complete. Callbacks arrive on the main loop, each
// event's listeners in subscription order.
//
// Order of callbacks (each group on one pump, in this order):
//   Init            -> onInitCompleted (after initDelay)
//   LoadBanner      -> onBannerLoaded, impression | onBannerLoadFailed (after the load delay)
//   LoadInterstitial-> onInterstitialReady | onInterstitialLoadFailed
//   LoadRewardedVideo -> onRewardedVideoAvailabilityChanged(true | false)
//   ShowInterstitial -> onInterstitialOpened, onInterstitialShowSucceeded, impression,
//                       [onInterstitialClicked]; then onInterstitialClosed after the show
//                       duration. Failure or nothing ready: onInterstitialShowFailed.
//   ShowRewardedVideo -> onRewardedVideoOpened, onRewardedVideoAvailabilityChanged(false),
//                       onRewardedVideoStarted, impression; after the show duration:
//                       completed: onRewardedVideoEnded, onRewardedVideoRewarded, onRewardedVideoClosed;
//                       skipped:   onRewardedVideoClosed only.
//                       Failure or nothing available: onRewardedVideoShowFailed.
#pragma once

#include "platform/json.h"
#include "platform/services/listeners.h"
#include "platform/services/recorder.h"
#include "platform/services/service_loop.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

enum class AdUnit { Banner, Interstitial, RewardedVideo };
enum class BannerSize { Smart };
enum class BannerPosition { Bottom, Top };

struct AdError {
    int code = 0;
    std::string description;
};

// The placement record handed with a reward.
struct AdPlacement {
    std::string placementName;
    std::string rewardName;
    int rewardAmount = 0;
};

struct AdImpressionData {
    std::string adNetwork;
    std::string instanceName;
    std::string adUnit;
    std::string adFormat;
    std::optional<double> revenue;  // missing when the network does not report it
};

enum class AdShowOutcome {
    Complete,  // watched to the end (a rewarded video grants its reward)
    Skip,      // closed early: no reward
    Fail,      // the show fails with the script's error
};

// One scripted load: the next load of that unit takes it instead of the settings.
struct AdLoadScript {
    bool fail = false;
    AdError error{509, "No fill"};
    std::optional<double> delay;  // seconds of real time; settings when empty
};

// One scripted show: the next show of that unit takes it.
struct AdShowScript {
    AdShowOutcome outcome = AdShowOutcome::Complete;
    bool click = false;  // interstitials: the user taps the advert
    AdError error{520, "Show failed"};
    std::optional<double> duration;
};

struct AdsSettings {
    std::string advertisingId = "sim-advertising-id-0000";
    double initDelay = 0.5;
    double loadDelay = 1.0;
    double showDuration = 5.0;
    // Per unit: loads fail (with loadError) unless a script says otherwise.
    std::map<AdUnit, bool> failLoads;
    AdError loadError{509, "No fill"};
    std::map<AdUnit, AdShowOutcome> showOutcome;
    std::string rewardName = "Reward";
    int rewardAmount = 1;
    bool impressionWithData = true;
    std::string impressionNetwork = "simulated";
    std::optional<double> impressionRevenue = 0.01;
};

class Ads {
public:
    explicit Ads(ServiceLoop& loop = ServiceLoop::Main());
    Ads(const Ads&) = delete;
    Ads& operator=(const Ads&) = delete;

    // The instance the game talks to.
    static Ads& Shared();

    // --- the library's interface ---
    void Init(const std::string& appKey, const std::vector<AdUnit>& units);
    void LoadBanner(BannerSize size, BannerPosition position);
    void DisplayBanner();
    void HideBanner();
    void DestroyBanner();
    bool IsInterstitialReady() const { return interstitialReady_; }
    void LoadInterstitial();
    void ShowInterstitial(const std::string& placement);
    bool IsRewardedVideoAvailable() const { return rewardedAvailable_; }
    void LoadRewardedVideo();
    void ShowRewardedVideo(const std::string& placement);
    void OnApplicationPause(bool paused);
    // A setting of the simulation, never a real device identifier.
    const std::string& AdvertisingId() const { return settings_.advertisingId; }

    Services::Event<> onInitCompleted;
    Services::Event<> onBannerLoaded;
    Services::Event<const AdError&> onBannerLoadFailed;
    Services::Event<> onBannerClicked;
    Services::Event<> onBannerScreenPresented;
    Services::Event<> onBannerScreenDismissed;
    Services::Event<> onBannerLeftApplication;
    Services::Event<> onInterstitialReady;
    Services::Event<const AdError&> onInterstitialLoadFailed;
    Services::Event<> onInterstitialShowSucceeded;
    Services::Event<const AdError&> onInterstitialShowFailed;
    Services::Event<> onInterstitialClicked;
    Services::Event<> onInterstitialOpened;
    Services::Event<> onInterstitialClosed;
    Services::Event<> onRewardedVideoOpened;
    Services::Event<> onRewardedVideoClosed;
    Services::Event<bool> onRewardedVideoAvailabilityChanged;
    Services::Event<> onRewardedVideoStarted;
    Services::Event<> onRewardedVideoEnded;
    Services::Event<const AdPlacement&> onRewardedVideoRewarded;
    Services::Event<const AdError&> onRewardedVideoShowFailed;
    // Raised once per impression; without data when the network reports none.
    Services::Event<const std::optional<AdImpressionData>&> onImpressionDataReady;

    // --- the simulation ---
    void Configure(const Json::Value& settings);  // members as in AdsSettings
    void SetSettings(AdsSettings settings) { settings_ = std::move(settings); }
    const AdsSettings& Settings() const { return settings_; }
    void ScriptLoad(AdUnit unit, AdLoadScript script);
    void ScriptShow(AdUnit unit, AdShowScript script);
    // The user taps the visible banner: clicked, screen presented, left
    // application, screen dismissed.
    void SimulateBannerClick();

    bool Initialised() const { return initialised_; }
    bool BannerLoaded() const { return bannerLoaded_; }
    bool BannerVisible() const { return bannerVisible_; }
    bool Paused() const { return paused_; }
    int LoadCount(AdUnit unit) const;
    int ShowCount(AdUnit unit, const std::string& placement) const;
    const ServiceJournal& Journal() const { return journal_; }
    ServiceJournal& Journal() { return journal_; }

private:
    AdLoadScript NextLoad(AdUnit unit);
    AdShowScript NextShow(AdUnit unit);
    void Impression(AdUnit unit);
    void Record(const char* call, Json::Value extra = Json::Value::object());

    AdsSettings settings_;
    Services::Scheduler scheduler_;
    ServiceJournal journal_{"ads.jsonl"};
    std::map<AdUnit, std::deque<AdLoadScript>> loadScripts_;
    std::map<AdUnit, std::deque<AdShowScript>> showScripts_;
    std::map<AdUnit, int> loads_;
    std::map<std::pair<AdUnit, std::string>, int> shows_;
    std::map<AdUnit, bool> loading_;
    bool initialised_ = false;
    bool initRequested_ = false;
    bool bannerLoaded_ = false;
    bool bannerVisible_ = false;
    bool interstitialReady_ = false;
    bool rewardedAvailable_ = false;
    bool showing_ = false;
    bool paused_ = false;
};

const char* ToString(AdUnit unit);

}  // namespace Engine
