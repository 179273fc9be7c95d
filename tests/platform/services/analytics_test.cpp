/*
 * Checks remote configuration, event logging and push messages of Analytics on a hand-pumped
 * ServiceLoop, then the records kept by Attribution and GameAnalytics. A remote value passes
 * through stages: it is set on the simulated server, fetched, and becomes readable once activated;
 * until then the default shows, or a static fallback if there is none. Fetch and Activate answer
 * through callbacks run by Pump, which takes an absolute time. Calls that just send something out
 * are checked through the journal.
 */
#include "platform/analytics.h"
#include "platform/attribution.h"
#include "platform/game_analytics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Engine;

// Each outcome is checked three ways: the task status passed to the callback, the fetch info
// readable inside it, and whether activating afterwards changes the value. Pending is the odd one:
// its task completes, yet no new values arrive.
TEST(Analytics, FetchOutcomesReachTheCallbackWithTheirFetchInfo) {
    struct Case {
        FetchOutcome outcome;
        TaskStatus task;
        LastFetchStatus status;
        FetchFailureReason reason;
        // Loop time in seconds at which the fetch callback is due; a timeout takes 30 where the
        // other outcomes take 0.3.
        double answersAt;
        bool valuesChange;
    };
    const std::vector<Case> cases = {
        {FetchOutcome::Success, TaskStatus::Completed, LastFetchStatus::Success, FetchFailureReason::None, 0.3, true},
        {FetchOutcome::Failure, TaskStatus::Faulted, LastFetchStatus::Failure, FetchFailureReason::Error, 0.3, false},
        {FetchOutcome::Throttled, TaskStatus::Faulted, LastFetchStatus::Failure, FetchFailureReason::Throttled, 0.3,
         false},
        {FetchOutcome::Pending, TaskStatus::Completed, LastFetchStatus::Pending, FetchFailureReason::None, 0.3, false},
        {FetchOutcome::TimeOut, TaskStatus::Faulted, LastFetchStatus::Failure, FetchFailureReason::Error, 30.0, false},
        {FetchOutcome::Canceled, TaskStatus::Canceled, LastFetchStatus::Failure, FetchFailureReason::Error, 0.3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        ServiceLoop loop;
        Analytics analytics(loop);
        analytics.SetRemoteValues(Json::Parse(R"({"TVX512_wexel_button": true})"));
        // The default is the opposite of the remote value, so reading true at the end proves that
        // the fetched value became active.
        analytics.SetDefaults(Json::Parse(R"({"TVX512_wexel_button": false})"), nullptr);
        analytics.ScriptFetch(c.outcome);
        std::vector<std::string> log;
        analytics.Fetch(0, [&](TaskStatus s) {
            log.push_back("fetched");
            EXPECT_EQ(s, c.task);
            FetchInfo info = analytics.Info();
            EXPECT_EQ(info.lastFetchStatus, c.status);
            EXPECT_EQ(info.lastFetchFailureReason, c.reason);
            if (c.reason == FetchFailureReason::Throttled) {
                // The answer comes 0.3 s into the loop, or 300 ms, and throttling lasts one hour
                // from there: 1700000000000 + 300 + 3600000 = 1700003600300.
                EXPECT_EQ(info.throttledEndTimeMs, 1700000000000 + 300 + 3600 * 1000);
            }
            // Activation is requested after failures too, where it still answers but leaves the
            // default in place. Its callback waits for a later Pump, so the log holds just
            // "fetched" at `answersAt`.
            analytics.Activate([&](TaskStatus) { log.push_back("activated"); });
        });
        loop.Pump(c.answersAt - 0.01);
        EXPECT_TRUE(log.empty());
        loop.Pump(c.answersAt);
        EXPECT_EQ(log, std::vector<std::string>{"fetched"});
        loop.Pump(c.answersAt + 1);
        EXPECT_EQ(log, (std::vector<std::string>{"fetched", "activated"}));
        EXPECT_EQ(analytics.GetValue("TVX512_wexel_button").BooleanValue(), c.valuesChange);
    }
}

TEST(Analytics, ValuesReadStaticThenDefaultThenActivated) {
    ServiceLoop loop;
    Analytics analytics(loop);
    analytics.Configure(Json::Parse(R"({"remoteValues": {
        "TVX512_BaseRopeQuantity": 7, "TVX512_Live_Ops_Event_Name": "Halloween",
        "TVX512_Live_Ops_Event_Info": {"Live_Ops_Event_Info": []}}})"));
    // Neither a default nor an active remote value exists for this key, so it reads as false and 0
    // rather than failing.
    ConfigValue missing = analytics.GetValue("TVX512_loot_int");
    EXPECT_EQ(missing.Source(), ValueSource::Static);
    EXPECT_FALSE(missing.BooleanValue());
    EXPECT_EQ(missing.StringValue(), "");
    EXPECT_EQ(missing.DoubleValue(), 0);

    // Defaults can be read straight after the call, with no Pump. The remote value for the same
    // key is configured already but not fetched, so the source is Default.
    analytics.SetDefaults(Json::Parse(R"({"TVX512_Live_Ops_Event_Name": ""})"), nullptr);
    EXPECT_EQ(analytics.GetValue("TVX512_Live_Ops_Event_Name").Source(), ValueSource::Default);
    analytics.Fetch(0, nullptr);
    loop.Pump(1);
    EXPECT_EQ(analytics.GetValue("TVX512_Live_Ops_Event_Name").StringValue(), "");  // fetched, not active
    analytics.Activate(nullptr);
    loop.Pump(2);
    EXPECT_EQ(analytics.GetValue("TVX512_Live_Ops_Event_Name").StringValue(), "Halloween");
    EXPECT_EQ(static_cast<int>(analytics.GetValue("TVX512_BaseRopeQuantity").DoubleValue()), 7);
    // An object is handed out as compact JSON text: the space after the colon in the configured
    // text is gone.
    EXPECT_EQ(analytics.GetValue("TVX512_Live_Ops_Event_Info").StringValue(), R"({"Live_Ops_Event_Info":[]})");
}

TEST(ConfigValue, ReadsTextAsBooleanAndNumber) {
    struct Case {
        const char* text;
        bool boolean;
        double number;
        // Tells a real false from text that is no boolean: "0" gives false here, "maybe" gives
        // nullopt, and BooleanValue returns false for both.
        std::optional<bool> readsAsBoolean;
    };
    // Boolean words match in either case. A number counts only if the whole text is a finite one:
    // "12abc", " 3" with its leading space, "nan" and the overflowing "1e999" all read as 0.
    const std::vector<Case> cases = {
        {"true", true, 0, true},
        {"TRUE", true, 0, true},
        {"1", true, 1, true},
        {"on", true, 0, true},
        {"false", false, 0, false},
        {"0", false, 0, false},
        {"Off", false, 0, false},
        {"", false, 0, std::nullopt},
        {"2.5", false, 2.5, std::nullopt},
        {"12abc", false, 0, std::nullopt},
        {" 3", false, 0, std::nullopt},
        {"nan", false, 0, std::nullopt},
        {"1e999", false, 0, std::nullopt},
        {"maybe", false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigValue v(c.text, ValueSource::Remote);
        EXPECT_EQ(v.BooleanValue(), c.boolean);
        EXPECT_EQ(v.DoubleValue(), c.number);
        EXPECT_EQ(v.TryBooleanValue(), c.readsAsBoolean);
    }
}

TEST(Analytics, DependencyFailureAndPushMessagesWithoutTheToken) {
    ServiceLoop loop;
    Analytics analytics(loop);
    analytics.Configure(Json::Parse(R"({"dependencyStatus": "unavailableOther"})"));
    // Starts with a value other than the expected one, so the check below fails if the callback
    // does not run.
    DependencyStatus got = DependencyStatus::Available;
    analytics.CheckAndFixDependencies([&](DependencyStatus s) { got = s; });
    std::string token, from;
    analytics.onTokenReceived.Add([&](const std::string& t) { token = t; });
    analytics.onMessageReceived.Add([&](const PushMessage& m) { from = m.from; });
    analytics.SimulateTokenReceived("secret-token-123");
    analytics.SimulateMessage({"sender-9", "m1", {}});
    loop.Pump(1);
    EXPECT_EQ(got, DependencyStatus::UnavailableOther);
    EXPECT_EQ(token, "secret-token-123");
    EXPECT_EQ(from, "sender-9");
    // Listeners get the full token, but the journal must not hold it. Searching for its first part
    // also catches an entry that cuts the token short.
    for (const auto& e : analytics.Journal().Entries())
        EXPECT_EQ(Json::Dump(e).find("secret-token"), std::string::npos);
}

TEST(Analytics, EventsAreJournalledWithTheirParameters) {
    ServiceLoop loop;
    Analytics analytics(loop);
    analytics.LogEvent("buy_weapon");
    analytics.LogEvent("AD_IMPRESSION", {{"ad_platform", "sim"}, {"value", ""}});
    auto events = analytics.Journal().Entries("LogEvent");
    // Stops the test here if an event is missing, since the lines below index both entries.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["name"], "buy_weapon");
    EXPECT_TRUE(events[0]["parameters"].empty());
    EXPECT_EQ(events[1]["parameters"]["ad_platform"], "sim");
    EXPECT_EQ(events[1]["parameters"]["value"], "");
}

TEST(Attribution, RecordsStartAndEvents) {
    Attribution attribution;
    attribution.Start({"apptoken", AttributionEnvironment::Sandbox, AttributionLogLevel::Verbose});
    AttributionEvent event("abc123");
    event.AddPartnerParameter("complete_mission_2", "user completes mission 2");
    attribution.TrackEvent(event);
    // Must hold before StartedConfig is dereferenced on the next line.
    ASSERT_TRUE(attribution.Started());
    EXPECT_EQ(attribution.StartedConfig()->environment, AttributionEnvironment::Sandbox);
    auto tracked = attribution.Journal().Entries("TrackEvent").at(0);
    EXPECT_EQ(tracked["eventToken"], "abc123");
    EXPECT_EQ(tracked["partnerParameters"]["complete_mission_2"], "user completes mission 2");
}

TEST(GameAnalytics, AdvertEventsAndTheInertTrackingRequest) {
    GameAnalytics ga;
    ga.Initialize();
    ga.AddAdEvent(GameAnalyticsAdAction::Show, GameAnalyticsAdType::RewardedVideo, "sim-id", "FreeMoney");
    bool answered = false;
    // All four answers set the same flag, so a call to any one of them would be noticed. The
    // request returns without calling any.
    ga.RequestTrackingAuthorization(
        {[&] { answered = true; }, [&] { answered = true; }, [&] { answered = true; }, [&] { answered = true; }});
    EXPECT_FALSE(answered);
    auto event = ga.Journal().Entries("AddAdEvent").at(0);
    EXPECT_EQ(event["adType"], "rewardedVideo");
    EXPECT_EQ(event["placement"], "FreeMoney");
}
