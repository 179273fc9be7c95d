/*
 * Simulates an advert service: load and show requests are written to a journal, then answered
 * through events that the scheduler raises later, so no result event fires inside the requesting
 * call. A load sets a ready flag for its unit, and a show needs that flag and uses it up, so
 * another load must come before the next interstitial or rewarded show. Those two full-screen
 * units also share one showing flag, so only one can be open at a time. Outcomes come from
 * per-unit script queues first and from the configured settings when a queue is empty.
 */
#include "platform/ads.h"

#include "platform/services/config.h"
#include "platform/services/shared.h"

#include <stdexcept>

namespace Engine {

namespace {

// Raised through the show-failed events when a show is requested with no loaded advert.
const AdError kNothingToShow{509, "No ads to show"};
const AdError kAlreadyShowing{510, "An advert is already showing"};

// Accepts exactly the names ToString produces, case included; anything else throws, which makes
// Configure reject the document.
AdUnit UnitFromName(const std::string& name) {
    if (name == "banner") return AdUnit::Banner;
    if (name == "interstitial") return AdUnit::Interstitial;
    if (name == "rewardedVideo") return AdUnit::RewardedVideo;
    throw std::invalid_argument("ads settings: unknown advert unit \"" + name + "\"");
}

AdShowOutcome OutcomeFromName(const std::string& name) {
    if (name == "complete") return AdShowOutcome::Complete;
    if (name == "skip") return AdShowOutcome::Skip;
    if (name == "fail") return AdShowOutcome::Fail;
    throw std::invalid_argument("ads settings: unknown show outcome \"" + name + "\"");
}

}  // namespace

const char* ToString(AdUnit unit) {
    switch (unit) {
    case AdUnit::Banner: return "banner";
    case AdUnit::Interstitial: return "interstitial";
    case AdUnit::RewardedVideo: return "rewardedVideo";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

Ads::Ads(ServiceLoop& loop) : scheduler_(loop) {}

Ads& Ads::Shared() { return Services::SharedInstance<Ads>(); }

// The call name and time are written last, so they replace entries of the same name in extra. The
// time is the scheduler's clock, which keeps journal entries on the same timeline as the posted
// events.
void Ads::Record(const char* call, Json::Value extra) {
    extra["call"] = call;
    extra["time"] = scheduler_.Now();
    journal_.Add(std::move(extra));
}

void Ads::Init(const std::string& appKey, const std::vector<AdUnit>& units) {
    Json::Value unitNames = Json::Value::array();
    for (AdUnit u : units) unitNames.push_back(ToString(u));
    Record("Init", {{"appKey", appKey}, {"units", unitNames}});
    // Repeated calls are journalled but do not raise the completion event again. Loads and shows
    // do not check for initialisation.
    if (initRequested_) return;
    initRequested_ = true;
    scheduler_.Post(settings_.initDelay, [this] {
        initialised_ = true;
        onInitCompleted.Raise();
    });
}

// Takes the oldest scripted load for the unit and removes it, so each script answers one load.
// With an empty queue the result is built from the settings, and its delay is left for the caller
// to fill in.
AdLoadScript Ads::NextLoad(AdUnit unit) {
    auto& queue = loadScripts_[unit];
    if (!queue.empty()) {
        AdLoadScript s = queue.front();
        queue.pop_front();
        return s;
    }
    AdLoadScript s;
    // A unit missing from the map does not fail.
    s.fail = settings_.failLoads.count(unit) && settings_.failLoads.at(unit);
    s.error = settings_.loadError;
    return s;
}

AdShowScript Ads::NextShow(AdUnit unit) {
    auto& queue = showScripts_[unit];
    if (!queue.empty()) {
        AdShowScript s = queue.front();
        queue.pop_front();
        return s;
    }
    AdShowScript s;
    if (settings_.showOutcome.count(unit)) s.outcome = settings_.showOutcome.at(unit);
    return s;
}

// Listeners are told even when data is switched off; they then receive an empty optional. With
// network "simulated", a banner gets the instance name "simulated-banner".
void Ads::Impression(AdUnit unit) {
    std::optional<AdImpressionData> data;
    if (settings_.impressionWithData) {
        data = AdImpressionData{settings_.impressionNetwork, settings_.impressionNetwork + "-" + ToString(unit),
                                ToString(unit), ToString(unit), settings_.impressionRevenue};
    }
    onImpressionDataReady.Raise(data);
}

void Ads::LoadBanner(BannerSize, BannerPosition position) {
    Record("LoadBanner", {{"size", "smart"}, {"position", position == BannerPosition::Bottom ? "bottom" : "top"}});
    // Counts requests, not finished loads, so a call that joins a pending load is included.
    ++loads_[AdUnit::Banner];
    if (loading_[AdUnit::Banner]) return;  // one load at a time; the pending one answers
    loading_[AdUnit::Banner] = true;
    AdLoadScript s = NextLoad(AdUnit::Banner);
    scheduler_.Post(s.delay.value_or(settings_.loadDelay), [this, s] {
        // Cleared before the events are raised, so a handler can start a new load straight away.
        loading_[AdUnit::Banner] = false;
        if (s.fail) {
            onBannerLoadFailed.Raise(s.error);
            return;
        }
        bannerLoaded_ = true;
        onBannerLoaded.Raise();
        Impression(AdUnit::Banner);
    });
}

void Ads::DisplayBanner() {
    Record("DisplayBanner");
    // A display request made before the load finishes is not remembered; it must be repeated once
    // the banner is loaded.
    if (bannerLoaded_) bannerVisible_ = true;
}

void Ads::HideBanner() {
    Record("HideBanner");
    bannerVisible_ = false;
}

void Ads::DestroyBanner() {
    Record("DestroyBanner");
    bannerVisible_ = false;
    bannerLoaded_ = false;
}

void Ads::SimulateBannerClick() {
    // Visibility is checked when the click is made, so hiding the banner afterwards does not stop
    // the posted events.
    if (!bannerVisible_) return;
    scheduler_.Post(0, [this] {
        onBannerClicked.Raise();
        onBannerScreenPresented.Raise();
        onBannerLeftApplication.Raise();
        onBannerScreenDismissed.Raise();
    });
}

void Ads::LoadInterstitial() {
    Record("LoadInterstitial");
    ++loads_[AdUnit::Interstitial];
    // An interstitial that is already loaded is kept: the call raises no event and consumes no
    // script.
    if (loading_[AdUnit::Interstitial] || interstitialReady_) return;
    loading_[AdUnit::Interstitial] = true;
    AdLoadScript s = NextLoad(AdUnit::Interstitial);
    scheduler_.Post(s.delay.value_or(settings_.loadDelay), [this, s] {
        loading_[AdUnit::Interstitial] = false;
        if (s.fail) {
            onInterstitialLoadFailed.Raise(s.error);
            return;
        }
        // Set before the event so that a handler can show the interstitial at once.
        interstitialReady_ = true;
        onInterstitialReady.Raise();
    });
}

void Ads::ShowInterstitial(const std::string& placement) {
    Record("ShowInterstitial", {{"placement", placement}});
    if (!interstitialReady_ || showing_) {
        // An open advert takes precedence: if one is showing and nothing is loaded either, the
        // error is 510, not 509.
        AdError error = showing_ ? kAlreadyShowing : kNothingToShow;
        scheduler_.Post(0, [this, error] { onInterstitialShowFailed.Raise(error); });
        return;
    }
    AdShowScript s = NextShow(AdUnit::Interstitial);
    // Used up before the outcome is examined, so a scripted failure also costs the loaded advert.
    // Failed shows are not added to the show count.
    interstitialReady_ = false;
    if (s.outcome == AdShowOutcome::Fail) {
        scheduler_.Post(0, [this, s] { onInterstitialShowFailed.Raise(s.error); });
        return;
    }
    ++shows_[{AdUnit::Interstitial, placement}];
    showing_ = true;
    scheduler_.Post(0, [this, s] {
        onInterstitialOpened.Raise();
        onInterstitialShowSucceeded.Raise();
        Impression(AdUnit::Interstitial);
        if (s.click) onInterstitialClicked.Raise();
    });
    // A skip closes with no delay, even if the script gives a duration. Otherwise the script wins
    // over the setting: with a setting of 5, a scripted 2 closes after 2, and no scripted value
    // closes after 5.
    double duration = s.outcome == AdShowOutcome::Skip ? 0 : s.duration.value_or(settings_.showDuration);
    scheduler_.Post(duration, [this] {
        showing_ = false;
        onInterstitialClosed.Raise();
    });
}

void Ads::LoadRewardedVideo() {
    Record("LoadRewardedVideo");
    ++loads_[AdUnit::RewardedVideo];
    if (loading_[AdUnit::RewardedVideo] || rewardedAvailable_) return;
    loading_[AdUnit::RewardedVideo] = true;
    AdLoadScript s = NextLoad(AdUnit::RewardedVideo);
    scheduler_.Post(s.delay.value_or(settings_.loadDelay), [this, s] {
        loading_[AdUnit::RewardedVideo] = false;
        // Success and failure are both reported through the availability event, with false for a
        // failure; the script's error text is not passed on.
        rewardedAvailable_ = !s.fail;
        onRewardedVideoAvailabilityChanged.Raise(rewardedAvailable_);
    });
}

void Ads::ShowRewardedVideo(const std::string& placement) {
    Record("ShowRewardedVideo", {{"placement", placement}});
    if (!rewardedAvailable_ || showing_) {
        AdError error = showing_ ? kAlreadyShowing : kNothingToShow;
        scheduler_.Post(0, [this, error] { onRewardedVideoShowFailed.Raise(error); });
        return;
    }
    AdShowScript s = NextShow(AdUnit::RewardedVideo);
    if (s.outcome == AdShowOutcome::Fail) {
        rewardedAvailable_ = false;
        scheduler_.Post(0, [this, s] {
            onRewardedVideoShowFailed.Raise(s.error);
            onRewardedVideoAvailabilityChanged.Raise(false);
        });
        return;
    }
    ++shows_[{AdUnit::RewardedVideo, placement}];
    // Availability drops immediately, while its event follows from the scheduler after the opened
    // event.
    rewardedAvailable_ = false;
    showing_ = true;
    scheduler_.Post(0, [this] {
        onRewardedVideoOpened.Raise();
        onRewardedVideoAvailabilityChanged.Raise(false);
        onRewardedVideoStarted.Raise();
        Impression(AdUnit::RewardedVideo);
    });
    // Captured when the show starts, so reconfiguring during playback does not change the reward.
    AdPlacement reward{placement, settings_.rewardName, settings_.rewardAmount};
    // Unlike an interstitial, a skipped video still runs for its full duration. It then raises
    // only the closed event, with no ended event and no reward.
    scheduler_.Post(s.duration.value_or(settings_.showDuration), [this, s, reward] {
        // Cleared before the closing events so that their handlers can show another loaded advert.
        showing_ = false;
        if (s.outcome == AdShowOutcome::Complete) {
            Record("Rewarded", {{"placement", reward.placementName}});
            onRewardedVideoEnded.Raise();
            onRewardedVideoRewarded.Raise(reward);
        }
        onRewardedVideoClosed.Raise();
    });
}

void Ads::OnApplicationPause(bool paused) {
    Record("OnApplicationPause", {{"paused", paused}});
    paused_ = paused;
}

// Scripts queue up per unit and are used in the order added. A request turned away early, such as
// a load while one is pending, leaves the queue untouched.
void Ads::ScriptLoad(AdUnit unit, AdLoadScript script) { loadScripts_[unit].push_back(std::move(script)); }
void Ads::ScriptShow(AdUnit unit, AdShowScript script) { showScripts_[unit].push_back(std::move(script)); }

int Ads::LoadCount(AdUnit unit) const {
    // Uses find because operator[] would insert an entry and cannot be called in a const method.
    auto it = loads_.find(unit);
    return it == loads_.end() ? 0 : it->second;
}

int Ads::ShowCount(AdUnit unit, const std::string& placement) const {
    auto it = shows_.find({unit, placement});
    return it == shows_.end() ? 0 : it->second;
}

// {"advertisingId": "...", "initDelay": 0.5, "loadDelay": 1, "showDuration": 5,
//  "rewardName": "Reward", "rewardAmount": 1,
//  "impression": {"withData": true, "network": "simulated", "revenue": 0.01 | null},
//  "units": {"rewardedVideo": {"failLoads": false, "show": "complete" | "skip" | "fail"}, ...}}
void Ads::Configure(const Json::Value& doc) {
    using Services::ReadSetting;
    Services::RequireObject(doc, "ads");
    // Edits go to a copy that replaces the settings only at the end, so a document that throws
    // halfway changes nothing. Keys left out keep their current values. Events already posted keep
    // the delay they were scheduled with.
    AdsSettings s = settings_;
    ReadSetting(doc, "advertisingId", s.advertisingId, "ads");
    ReadSetting(doc, "initDelay", s.initDelay, "ads");
    ReadSetting(doc, "loadDelay", s.loadDelay, "ads");
    ReadSetting(doc, "showDuration", s.showDuration, "ads");
    ReadSetting(doc, "rewardName", s.rewardName, "ads");
    ReadSetting(doc, "rewardAmount", s.rewardAmount, "ads");
    ReadSetting(doc, "loadError", s.loadError.description, "ads");
    if (doc.contains("impression")) {
        const auto& imp = doc["impression"];
        Services::RequireObject(imp, "ads impression");
        ReadSetting(imp, "withData", s.impressionWithData, "ads");
        ReadSetting(imp, "network", s.impressionNetwork, "ads");
        if (imp.contains("revenue")) {
            // Null clears the revenue, whereas leaving the key out keeps the earlier figure.
            if (imp["revenue"].is_null())
                s.impressionRevenue.reset();
            else if (imp["revenue"].is_number())
                s.impressionRevenue = imp["revenue"].get<double>();
            else
                throw std::invalid_argument("ads settings: \"revenue\" has the wrong type");
        }
    }
    if (doc.contains("units")) {
        Services::RequireObject(doc["units"], "ads units");
        for (const auto& [name, unitDoc] : doc["units"].items()) {
            AdUnit unit = UnitFromName(name);
            Services::RequireObject(unitDoc, "ads unit");
            // Naming a unit without "failLoads" resets it to false, while a missing "show" keeps
            // the earlier outcome. For example, {"rewardedVideo": {"show": "skip"}} also ends
            // previously configured load failures for that unit.
            bool fail = false;
            ReadSetting(unitDoc, "failLoads", fail, "ads");
            s.failLoads[unit] = fail;
            if (unitDoc.contains("show")) {
                std::string outcome;
                ReadSetting(unitDoc, "show", outcome, "ads");
                s.showOutcome[unit] = OutcomeFromName(outcome);
            }
        }
    }
    settings_ = std::move(s);
}

}  // namespace Engine
