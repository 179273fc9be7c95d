// Remote values: the holder's start, each way a fetch can end, the getters
// and the second holder.
#include "services/remote_values.h"

#include "platform/analytics.h"
#include "platform/json.h"
#include "platform/time/calendar.h"
#include "support/engine_fixture.h"

#include <string>
#include <vector>

using Engine::Analytics;
using Engine::LogLevel;

namespace {

// Each test configures the shared analytics service first, then makes a holder, because the holder
// starts its calls by itself within a frame or so. Frames default to 1/30 s, so results depend on
// stepped time and not on the real clock.
class RemoteValuesTest : public TestSupport::EngineTest {
protected:
    // Every call builds a new object with its own component, so two calls give two rival holders.
    RemoteValues* MakeHolder(const std::string& name = "Remote") { return Make(name)->AddComponent<RemoteValues>(); }
    // Enough frames for every answer of the service (0.3 s each).
    void Settle() { Frames(60); }
    // Looks at Info entries only; errors and warnings have to be queried through Log() with their
    // own level.
    bool Logged(const std::string& text) { return Log().Contains(LogLevel::Info, text); }
    size_t Calls(const char* call) { return Analytics::Shared().Journal().Count(call); }
};

TEST_F(RemoteValuesTest, EachFetchOutcomeLogsAndAnnouncesOnlyASuccess) {
    struct Case {
        const char* settings;
        std::vector<std::string> logged;
        bool fetched;
    };
    // The pending case logs a completed fetch and still counts as not fetched, so that line alone
    // does not prove success.
    const std::vector<Case> cases = {
        {R"({"fetch": "success"})",
         {"Fetching data...", "RemoteConfig configured and ready!", "Fetch completed successfully!",
          "TVX512_Live_Ops_Event_Name: Halloween"},
         true},
        {R"({"fetch": "canceled"})", {"Fetch canceled.", "Fetch failed for unknown reason"}, false},
        {R"({"fetch": "failure"})", {"Fetch encountered an error.", "Fetch failed for unknown reason"}, false},
        {R"({"fetch": "timeOut"})", {"Fetch encountered an error.", "Fetch failed for unknown reason"}, false},
        // 1700000000 s plus the fetch's 0.6 s and the hour of throttling, in UTC.
        {R"({"fetch": "throttled"})",
         {"Fetch encountered an error.", "Fetch throttled until 11/14/2023 23:13:20"},
         false},
        {R"({"fetch": "pending"})", {"Fetch completed successfully!", "Latest Fetch call still pending."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The success case runs first, so without a fresh runtime its fetched flag and listener
        // could reach the failing cases. The log capture belongs to the fixture and outlives the
        // restart, hence the separate clear.
        RestartRuntime();
        Log().Clear();
        // A zero offset keeps the throttling text the same on any machine: 22:13:20 plus one hour
        // gives 23:13:20, and the 0.6 s does not show.
        Engine::WallClock::SetTimeZoneOffset(Engine::TimeSpan());
        Analytics::Shared().Configure(Engine::Json::Parse(c.settings));
        // The value is on offer in every case, so an empty name after a failed fetch shows that it
        // was not taken over.
        Analytics::Shared().SetRemoteValues(Engine::Json::Parse(R"({"TVX512_Live_Ops_Event_Name": "Halloween"})"));
        int announced = 0;
        // Subscribed before the holder exists, so that no announcement can be missed.
        RemoteValues::OnFetchCompleate().Add([&] { ++announced; });
        MakeHolder();
        // 1000 frames of 1/30 s are about 33 s.
        Frames(1000);  // past the time-out
        for (const std::string& line : c.logged) EXPECT_TRUE(Logged(line)) << line;
        EXPECT_EQ(announced, c.fetched ? 1 : 0);
        EXPECT_EQ(RemoteValues::WasFetched(), c.fetched);
        // No retry after a failure; the defaults stay in force.
        EXPECT_EQ(Calls("Fetch"), 1u);
        EXPECT_EQ(RemoteValues::GetCurrentLiveOpsEvent(), c.fetched ? "Halloween" : "");
        // Holds after a success too, because the remote set carries only the event name and the
        // info falls back to its default.
        EXPECT_EQ(RemoteValues::GetCurrentLiveOpsEventInfo(), RemoteValues::DefaultLiveOpsEventInfo());
    }
}

TEST_F(RemoteValuesTest, UnavailableDependenciesStopBeforeDefaultsAndFetch) {
    Analytics::Shared().Configure(Engine::Json::Parse(R"({"dependencyStatus": "unavailableMissing"})"));
    // Must be announced, since TearDown fails the test on any error it was not told about.
    ExpectError("Could not resolve all remote configuration dependencies: unavailableMissing");
    RemoteValues* holder = MakeHolder();
    Settle();
    EXPECT_TRUE(
        Log().Contains(LogLevel::Error, "Could not resolve all remote configuration dependencies: unavailableMissing"));
    EXPECT_EQ(holder->dependencyStatus, Engine::DependencyStatus::UnavailableMissing);
    // With no defaults set, the event info below reads as empty text, unlike after a failed fetch,
    // where the default document remains.
    EXPECT_EQ(Calls("SetDefaults"), 0u);
    EXPECT_EQ(Calls("Fetch"), 0u);
    // Every key reads the service's empty values.
    EXPECT_FALSE(RemoteValues::IsMainMenuBackgroundFlagActive());
    EXPECT_EQ(RemoteValues::GetCurrentLiveOpsEventInfo(), "");
    EXPECT_FALSE(RemoteValues::WasFetched());
}

TEST_F(RemoteValuesTest, AnswersComeOnLaterFramesAndTheAnnouncementPrecedesTheFlag) {
    // With zero latency each answer takes one frame, which lets the test look between the steps of
    // the chain.
    Analytics::Shared().Configure(Engine::Json::Parse(R"({"latency": 0, "remoteValues": {
        "TVX512_NewMainMenu_background_flag": true}})"));
    // Starts true so that a listener that is never called fails the check below.
    bool flagWhenAnnounced = true;
    RemoteValues::OnFetchCompleate().Add([&] { flagWhenAnnounced = RemoteValues::WasFetched(); });
    MakeHolder();
    EXPECT_FALSE(Logged("Fetching data..."));  // the dependency check answers on the next frame
    EXPECT_FALSE(RemoteValues::IsMainMenuBackgroundFlagActive());
    Frame();
    EXPECT_TRUE(Logged("Fetching data..."));
    EXPECT_FALSE(Logged("Fetch completed successfully!"));
    // Defaults answer at once on the next frame: the getters read them live.
    Frame();
    EXPECT_FALSE(RemoteValues::IsMainMenuBackgroundFlagActive());
    Settle();
    EXPECT_TRUE(RemoteValues::WasFetched());
    // A listener that asks WasFetched during the announcement still gets false, so it should take
    // the announcement itself as the signal.
    EXPECT_FALSE(flagWhenAnnounced);
    EXPECT_TRUE(RemoteValues::IsMainMenuBackgroundFlagActive());
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Info, "Remote data loaded and ready (last fetch time "));
}

TEST_F(RemoteValuesTest, ASecondHolderGoesBeforeAnyServiceCall) {
    RemoteValues* first = MakeHolder("First");
    // The Ref turns null once its object is destroyed, where a raw pointer would dangle.
    Engine::Ref<RemoteValues> second(MakeHolder("Second"));
    Settle();
    EXPECT_EQ(RemoteValues::Instance(), first);
    EXPECT_FALSE(second.Get());  // destroyed at the end of its first frame
    // One check for two holders means the second was turned away before it reached the service.
    EXPECT_EQ(Calls("CheckAndFixDependencies"), 1u);
    EXPECT_EQ(Calls("Fetch"), 1u);
}

TEST_F(RemoteValuesTest, AMistypedFlagReadsFalseWithAWarningAndTheTokenIsNeverLogged) {
    Analytics::Shared().Configure(Engine::Json::Parse(R"({"remoteValues": {
        "TVX512_Storvale_Interstitial_flag": "sometimes"}})"));
    MakeHolder();
    Settle();
    EXPECT_FALSE(RemoteValues::IsStorvaleAdFlagActive());
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Warning, "TVX512_Storvale_Interstitial_flag is not a boolean"));

    // A recognisable token makes a leak easy to find; the sender of a message, by contrast, is
    // expected in the log.
    Analytics::Shared().SimulateTokenReceived("secret-token-42");
    Analytics::Shared().SimulateMessage({"sender-7", "m1", {}});
    Frames(2);
    EXPECT_TRUE(Logged("Received a push registration token."));
    EXPECT_TRUE(Logged("Received a new message from: sender-7"));
    // Scans entries of every level, so a token in a warning or an error would fail as well.
    for (const auto& e : Log().Entries()) EXPECT_EQ(e.text.find("secret-token"), std::string::npos) << e.text;
}

// Uses no fixture, so the default text has to be readable without a running engine.
TEST(RemoteValuesDefaults, TheEventInfoDefaultIsTheTwoEventDocument) {
    const std::string& text = RemoteValues::DefaultLiveOpsEventInfo();
    // Compares the first line feed with the one in the first CR LF pair. In a text without such a
    // pair, npos + 1 wraps to 0 and cannot match a missing line feed.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // CR LF line ends
    Engine::Json::Value doc = Engine::Json::Parse(text);
    ASSERT_EQ(doc["Live_Ops_Event_Info"].size(), 2u);
    const auto& first = doc["Live_Ops_Event_Info"][0];
    EXPECT_EQ(first["Actual_event"], "Halloween");
    EXPECT_EQ(first["Event_end_date"], "2-11-2023");
    EXPECT_EQ(first["Live_gems_reward"], "0.2");
    for (const auto& [key, value] : doc["Live_Ops_Event_Info"][1].items()) EXPECT_EQ(value, "") << key;
    // Dumping the parsed document with an indent of 2 must give back the text once its carriage
    // returns are dropped, which pins key order and spacing as well as values. Each pass erases
    // the CR of one pair, so the loop ends when no pair is left.
    EXPECT_EQ(Engine::Json::Dump(doc, 2), [&] {
        std::string lf = text;
        for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
        return lf;
    }());
}

}  // namespace
