/*
 * Plays ad loads and shows on a ServiceLoop whose clock stands still between calls to Pump, so
 * each delay is checked without real waiting. Pump takes the absolute time to reach, not a step,
 * and callbacks due by then run inside it. A test may script the outcome of a load or show first,
 * then makes the call, pumps to the due time and compares the names AdsLog gathered. Where AdsLog
 * is created matters: it records just what is raised after it subscribes.
 */
#include "platform/ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

// Subscribes to every event and writes its name into `log`.
struct AdsLog {
    std::vector<std::string> log;
    explicit AdsLog(Ads& ads) {
        // The listeners keep a pointer to this log and nothing unsubscribes them, so an AdsLog
        // must stay in place for as long as its Ads can raise events. Holding a bare `name`
        // pointer works because the names passed in are string literals.
        auto note = [this](const char* name) { return [this, name] { log.emplace_back(name); }; };
        // Joins the error's text to the event name, as in "rvShowFailed:Show failed". The error
        // code is left out, so these logs do not check it.
        auto noteError = [this](const char* name) {
            return [this, name](const AdError& e) { log.push_back(std::string(name) + ":" + e.description); };
        };
        ads.onInitCompleted.Add(note("init"));
        ads.onBannerLoaded.Add(note("bannerLoaded"));
        ads.onBannerLoadFailed.Add(noteError("bannerLoadFailed"));
        ads.onBannerClicked.Add(note("bannerClicked"));
        ads.onBannerScreenPresented.Add(note("bannerPresented"));
        ads.onBannerLeftApplication.Add(note("bannerLeftApp"));
        ads.onBannerScreenDismissed.Add(note("bannerDismissed"));
        ads.onInterstitialReady.Add(note("interstitialReady"));
        ads.onInterstitialLoadFailed.Add(noteError("interstitialLoadFailed"));
        ads.onInterstitialOpened.Add(note("interstitialOpened"));
        ads.onInterstitialShowSucceeded.Add(note("interstitialShowSucceeded"));
        ads.onInterstitialShowFailed.Add(noteError("interstitialShowFailed"));
        ads.onInterstitialClicked.Add(note("interstitialClicked"));
        ads.onInterstitialClosed.Add(note("interstitialClosed"));
        ads.onRewardedVideoOpened.Add(note("rvOpened"));
        ads.onRewardedVideoAvailabilityChanged.Add(
            [this](bool a) { log.push_back(a ? "rvAvailable" : "rvUnavailable"); });
        ads.onRewardedVideoStarted.Add(note("rvStarted"));
        ads.onRewardedVideoEnded.Add(note("rvEnded"));
        ads.onRewardedVideoRewarded.Add(
            [this](const AdPlacement& p) { log.push_back("rvRewarded:" + p.placementName); });
        ads.onRewardedVideoClosed.Add(note("rvClosed"));
        ads.onRewardedVideoShowFailed.Add(noteError("rvShowFailed"));
        // An impression can arrive with no data; it is logged as "impression:none" to keep it
        // distinct from no event at all.
        ads.onImpressionDataReady.Add([this](const std::optional<AdImpressionData>& d) {
            log.push_back(d ? "impression:" + d->adUnit : "impression:none");
        });
    }
};

}  // namespace

TEST(Ads, InitialisationThenLoadsAfterTheirDelays) {
    ServiceLoop loop;
    Ads ads(loop);
    AdsLog events(ads);
    ads.Init("app-key", {AdUnit::Banner, AdUnit::Interstitial, AdUnit::RewardedVideo});
    // Added after Init, yet still in time, because completion is reported by a later Pump. AdsLog
    // subscribed earlier, so "init" is logged before the loads begin.
    ads.onInitCompleted.Add([&] {
        ads.LoadBanner(BannerSize::Smart, BannerPosition::Bottom);
        ads.LoadInterstitial();
        ads.LoadRewardedVideo();
    });
    loop.Pump(0.4);
    EXPECT_TRUE(events.log.empty());
    loop.Pump(0.5);
    EXPECT_EQ(events.log, std::vector<std::string>{"init"});
    // The loads were requested at 0.5, when initialisation completed, and take 1 second: nothing
    // is there at 1.4, all three are at 1.5.
    loop.Pump(1.4);
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    loop.Pump(1.5);
    // Loads due at the same time report in the order they were requested. The banner's impression
    // comes with its load, while the other two units report theirs when shown.
    EXPECT_EQ(events.log, (std::vector<std::string>{"init", "bannerLoaded", "impression:banner", "interstitialReady",
                                                    "rvAvailable"}));
    EXPECT_TRUE(ads.IsInterstitialReady());
    EXPECT_TRUE(ads.BannerLoaded());
    EXPECT_FALSE(ads.BannerVisible());  // the game displays it
    ads.DisplayBanner();
    EXPECT_TRUE(ads.BannerVisible());
    ads.HideBanner();
    EXPECT_FALSE(ads.BannerVisible());
}

TEST(Ads, RewardedVideoOutcomesReachTheCallbacksInOrder) {
    struct Case {
        const char* name;
        bool available;
        AdShowOutcome outcome;
        std::vector<std::string> atShow;
        std::vector<std::string> atEnd;
    };
    // A completed video is rewarded and a skipped one just closes. A show that fails still uses up
    // the loaded video, hence its "rvUnavailable". With nothing loaded the scripted outcome and
    // error play no part, and the message is "No ads to show".
    const std::vector<Case> cases = {
        {"completed",
         true,
         AdShowOutcome::Complete,
         {"rvOpened", "rvUnavailable", "rvStarted", "impression:rewardedVideo"},
         {"rvEnded", "rvRewarded:FreeGems", "rvClosed"}},
        {"skipped",
         true,
         AdShowOutcome::Skip,
         {"rvOpened", "rvUnavailable", "rvStarted", "impression:rewardedVideo"},
         {"rvClosed"}},
        {"show failure", true, AdShowOutcome::Fail, {"rvShowFailed:Show failed", "rvUnavailable"}, {}},
        {"nothing loaded", false, AdShowOutcome::Complete, {"rvShowFailed:No ads to show"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceLoop loop;
        Ads ads(loop);
        if (c.available) {
            ads.LoadRewardedVideo();
            loop.Pump(1.0);
        }
        // Created after the load, so "rvAvailable" is not part of the expected lists.
        AdsLog events(ads);
        ads.ScriptShow(AdUnit::RewardedVideo, {c.outcome, false, {520, "Show failed"}, 5.0});
        ads.ShowRewardedVideo("FreeGems");
        // Availability drops within the show call itself, before the loop is pumped again.
        EXPECT_FALSE(ads.IsRewardedVideoAvailable());
        loop.Pump(1.0);
        EXPECT_EQ(events.log, c.atShow);
        events.log.clear();
        // The show starts at 1.0 and is scripted to last 5.0, so its closing events are due at 6.0
        // and 5.9 must still be silent.
        loop.Pump(5.9);
        EXPECT_TRUE(events.log.empty());
        loop.Pump(6.0);
        EXPECT_EQ(events.log, c.atEnd);
        // The bool compares as 0 or 1: a show counts once it opens, and neither a failed one nor
        // one without a loaded ad does.
        EXPECT_EQ(ads.ShowCount(AdUnit::RewardedVideo, "FreeGems"), c.available && c.outcome != AdShowOutcome::Fail);
    }
}

TEST(Ads, RewardListenersRunInSubscriptionOrder) {
    ServiceLoop loop;
    Ads ads(loop);
    std::vector<std::string> order;
    ads.onRewardedVideoRewarded.Add([&](const AdPlacement&) { order.push_back("advert manager"); });
    ads.onRewardedVideoRewarded.Add([&](const AdPlacement&) { order.push_back("help resolver"); });
    ads.LoadRewardedVideo();
    loop.Pump(1);
    ads.ShowRewardedVideo("p");
    // Far past the end of an unscripted show, so the test does not depend on how long that lasts.
    loop.Pump(100);
    EXPECT_EQ(order, (std::vector<std::string>{"advert manager", "help resolver"}));
}

TEST(Ads, LoadFailuresAndTheInterstitialCycle) {
    ServiceLoop loop;
    Ads ads(loop);
    AdsLog events(ads);
    // Fails the next load after 0.5 seconds in place of the usual 1. The script is used up by that
    // load, which is why the second one below succeeds.
    ads.ScriptLoad(AdUnit::Interstitial, {true, {509, "No fill"}, 0.5});
    ads.LoadInterstitial();
    loop.Pump(0.5);
    EXPECT_EQ(events.log, std::vector<std::string>{"interstitialLoadFailed:No fill"});
    ads.ShowInterstitial("Metro");
    loop.Pump(0.5);
    EXPECT_EQ(events.log.back(), "interstitialShowFailed:No ads to show");
    events.log.clear();

    ads.LoadInterstitial();  // the next one loads with the settings' delay
    loop.Pump(1.5);
    ads.ScriptShow(AdUnit::Interstitial, {AdShowOutcome::Complete, true, {}, 2.0});
    ads.ShowInterstitial("Metro");
    EXPECT_FALSE(ads.IsInterstitialReady());
    // The clock is already at 1.5; pumping to the same time handles what is due now. The show then
    // lasts 2.0, which puts the close at 3.5.
    loop.Pump(1.5);
    loop.Pump(3.5);
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"interstitialReady", "interstitialOpened", "interstitialShowSucceeded",
                                        "impression:interstitial", "interstitialClicked", "interstitialClosed"}));
    // The two counts differ on purpose: the journal holds both ShowInterstitial calls, while
    // ShowCount leaves out the one that found no ad. LoadCount includes the failed load.
    EXPECT_EQ(ads.ShowCount(AdUnit::Interstitial, "Metro"), 1);
    EXPECT_EQ(ads.LoadCount(AdUnit::Interstitial), 2);
    EXPECT_EQ(ads.Journal().Count("ShowInterstitial"), 2u);
}

TEST(Ads, ConfiguredFromJson) {
    ServiceLoop loop;
    Ads ads(loop);
    // `loadDelay` covers both units loaded below, so both answer at 2. The skipped show gives
    // neither "rvEnded" nor a reward, and `withData` false turns the impression into
    // "impression:none".
    ads.Configure(Json::Parse(R"({"advertisingId": "test-id", "loadDelay": 2,
        "impression": {"withData": false},
        "units": {"banner": {"failLoads": true}, "rewardedVideo": {"show": "skip"}}})"));
    EXPECT_EQ(ads.AdvertisingId(), "test-id");
    AdsLog events(ads);
    ads.LoadBanner(BannerSize::Smart, BannerPosition::Bottom);
    ads.LoadRewardedVideo();
    loop.Pump(2);
    ads.ShowRewardedVideo("x");
    loop.Pump(100);
    EXPECT_EQ(events.log, (std::vector<std::string>{"bannerLoadFailed:No fill", "rvAvailable", "rvOpened",
                                                    "rvUnavailable", "rvStarted", "impression:none", "rvClosed"}));
    // An unknown unit name and a value of the wrong type are both refused with an exception, so a
    // mistyped setting does not pass unnoticed.
    EXPECT_THROW(ads.Configure(Json::Parse(R"({"units": {"video": {}}})")), std::invalid_argument);
    EXPECT_THROW(ads.Configure(Json::Parse(R"({"loadDelay": "soon"})")), std::invalid_argument);
}

TEST(Ads, BannerClickEventsAndPause) {
    ServiceLoop loop;
    Ads ads(loop);
    ads.LoadBanner(BannerSize::Smart, BannerPosition::Bottom);
    loop.Pump(1);
    ads.DisplayBanner();
    // Subscribed once the banner is up, so its load and impression stay out of the list. The pause
    // that follows the click adds no event of its own.
    AdsLog events(ads);
    ads.SimulateBannerClick();
    ads.OnApplicationPause(true);
    loop.Pump(1);
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"bannerClicked", "bannerPresented", "bannerLeftApp", "bannerDismissed"}));
    EXPECT_TRUE(ads.Paused());
    ads.DestroyBanner();
    EXPECT_FALSE(ads.BannerLoaded());
}
