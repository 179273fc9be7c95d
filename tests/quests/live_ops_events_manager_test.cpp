// The live event: which description is selected and what the profile
// remembers, when the event runs, its rewards, remote data that cannot be
// read, and the chest picture's download.
#include "quests/live_ops_events_manager.h"

#include "core/base_profile.h"
#include "platform/analytics.h"
#include "platform/time/calendar.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "services/remote_values.h"
#include "support/game_fixture.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

using Engine::LogLevel;
using Game::GlobalComponent::BaseProfile;

namespace {

// A 2x2 RGBA image.
const std::vector<std::uint8_t> kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x13, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x0c, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49,
    0x49, 0x09, 0x78, 0x28, 0xa0, 0xdb, 0x77, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Texts are pasted in unescaped, so they must not hold quotes. `extra` goes before the closing
// brace and has to start with its own comma. The dates lie around 30 October, the day set in
// SetUp, so such an event is running by default.
std::string EventJson(const std::string& key, const std::string& title, const std::string& extra = "") {
    return R"({"Actual_event": ")" + key + R"(", "Event_title": ")" + title +
           R"(", "Event_start_date": "24-10-2023", "Event_end_date": "02-11-2023")" + extra + "}";
}

// An empty list gives an empty array; the comma goes before each entry but the first, since JSON
// allows none after the last.
std::string Info(const std::vector<std::string>& events) {
    std::string list;
    for (const auto& e : events) list += (list.empty() ? "" : ", ") + e;
    return R"({"Live_Ops_Event_Info": [)" + list + "]}";
}

class LiveOpsTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        // SetLocalNow subtracts the same two hours, so the two must change together: local noon is
        // 10:00 UTC.
        Engine::WallClock::SetTimeZoneOffset(Engine::TimeSpan::FromHours(2));
        SetLocalNow(Engine::DateTime(2023, 10, 30, 12, 0, 0));
    }
    LiveOpsEventsManager* MakeManager() {
        auto* m = Make("LiveOps")->AddComponent<LiveOpsEventsManager>();
        Frame();  // its start
        return m;
    }
    // Selects `name` out of `info` as a completed fetch would.
    void Select(LiveOpsEventsManager& m, const std::string& name, const std::string& info) {
        // `info` is stored as a string that holds JSON, not as a nested object, so it needs a
        // parse of its own. The values must be in place before the call below looks for `name`
        // among the events.
        Engine::Analytics::Shared().SetDefaults(
            Engine::Json::Value{{"TVX512_Live_Ops_Event_Info", info}, {"TVX512_Live_Ops_Event_Name", name}}, nullptr);
        m.SetCurrentCampain(name);
    }
    static void SetLocalNow(Engine::DateTime local) {
        Engine::WallClock::SetUtcNow(local - Engine::TimeSpan::FromHours(2));
    }
    // The fallback tells a key that was never stored from one stored as empty text, which an event
    // without a title produces.
    static std::string Stored(const char* key) { return BaseProfile::ResolveValue<std::string>(key, "<none>"); }
    // Takes the place of the network; a test keeps the returned transport to add the answers it
    // serves.
    std::shared_ptr<Engine::LocalWebTransport> ServeLocally() {
        auto transport = std::make_shared<Engine::LocalWebTransport>();
        Engine::WebClient::Shared().SetTransport(transport);
        return transport;
    }
};

// CurrentEvent follows the selection, while LastEvent holds the title from before it. The first
// selection has nothing before it and writes Title A to both; going on to B leaves Title A in
// LastEvent and puts Title B into CurrentEvent, and a change is reported.
TEST_F(LiveOpsTest, SelectionRemembersTheLastAndTheCurrentTitle) {
    LiveOpsEventsManager* m = MakeManager();
    const std::string info = Info({EventJson("A", "Title A"), EventJson("B", "Title B")});
    m->SetCurrentEvent();  // no fetch yet: no name, nothing happens
    EXPECT_FALSE(m->SelectedEvent());
    EXPECT_FALSE(BaseProfile::HasKey("FirstTime"));

    Select(*m, "A", info);  // the very first selection
    EXPECT_EQ(Stored("LastEvent"), "Title A");
    EXPECT_EQ(Stored("CurrentEvent"), "Title A");
    EXPECT_FALSE(BaseProfile::ResolveValue<bool>("FirstTime", true));
    EXPECT_FALSE(m->DidEventsChange());

    Select(*m, "A", info);  // again, as in a later run
    EXPECT_FALSE(m->DidEventsChange());
    EXPECT_EQ(Stored("LastEvent"), "Title A");

    Select(*m, "B", info);
    EXPECT_TRUE(m->DidEventsChange());
    EXPECT_EQ(Stored("LastEvent"), "Title A");
    EXPECT_EQ(Stored("CurrentEvent"), "Title B");

    Select(*m, "a", info);  // case matters: no match keeps the event
    EXPECT_EQ(m->SelectedEvent()->Event_title, "Title B");
    EXPECT_TRUE(Log().Contains(LogLevel::Info, "Event Title: Title B"));
}

// The empty name matches the built-in entry whose Actual_event is empty, so this counts as a first
// selection and stores FirstTime as false. Selected does not mean running: SelectedEvent gives the
// entry, GetCurrentEvent gives null.
TEST_F(LiveOpsTest, DefaultsAloneSelectTheEmptyEntryAndNoEventRuns) {
    LiveOpsEventsManager* m = MakeManager();
    Select(*m, "", RemoteValues::DefaultLiveOpsEventInfo());
    ASSERT_TRUE(m->SelectedEvent());
    EXPECT_EQ(m->SelectedEvent()->Actual_event, "");
    EXPECT_FALSE(BaseProfile::ResolveValue<bool>("FirstTime", true));
    EXPECT_EQ(Stored("LastEvent"), "");
    EXPECT_FALSE(m->GetCurrentEvent());
    // The built-in Halloween entry ends on "2-11-2023", which never parses.
    Select(*m, "Halloween", RemoteValues::DefaultLiveOpsEventInfo());
    EXPECT_EQ(m->SelectedEvent()->Event_currency_reward, 3);
    EXPECT_EQ(m->SelectedEvent()->Live_gems_reward, 0.2f);
    EXPECT_FALSE(m->GetCurrentEvent());
    // An end date that cannot be parsed counts as already passed.
    EXPECT_TRUE(LiveOpsEventsManager::DidEventEnd(m->SelectedEvent()));
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Error, "Error downloading image: "));  // "url_example"
    ExpectError("Error downloading image: ");
}

// Both bounds are midnights and both are excluded: 24 October 00:00:00 is too early, one second
// later the event runs, and 2 November 00:00:00 is too late. In the last three rows the clock
// stands at 30 October, but a one-digit day, a day that does not exist or an empty text keeps the
// event from running.
TEST_F(LiveOpsTest, TheEventRunsFromAfterTheStartDaysMidnightUntilTheEndDay) {
    struct Case {
        Engine::DateTime localNow;
        const char* start;
        const char* end;
        bool current;
    };
    const std::vector<Case> cases = {
        {Engine::DateTime(2023, 10, 24, 0, 0, 0), "24-10-2023", "02-11-2023", false},
        {Engine::DateTime(2023, 10, 24, 0, 0, 1), "24-10-2023", "02-11-2023", true},
        {Engine::DateTime(2023, 11, 1, 23, 59, 59), "24-10-2023", "02-11-2023", true},
        {Engine::DateTime(2023, 11, 2, 0, 0, 0), "24-10-2023", "02-11-2023", false},
        {Engine::DateTime(2023, 10, 30, 12, 0, 0), "24-10-2023", "2-11-2023", false},
        {Engine::DateTime(2023, 10, 30, 12, 0, 0), "31-02-2023", "02-11-2023", false},
        {Engine::DateTime(2023, 10, 30, 12, 0, 0), "", "02-11-2023", false},
    };
    LiveOpsEventsManager* m = MakeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localNow.ToInvariantString() + " " + c.start + " " + c.end);
        SetLocalNow(c.localNow);
        Select(*m, "E",
               Info({std::string(R"({"Actual_event": "E", "Event_start_date": ")") + c.start +
                     R"(", "Event_end_date": ")" + c.end + R"("})"}));
        EXPECT_EQ(m->GetCurrentEvent() != nullptr, c.current);
    }
}

// Coins and gems are the enemy count times the reward, with halves going to the even number: 5 *
// 0.5 = 2.5 gives 2, and 3 * 0.5 = 1.5 gives 2 as well. The tower's life does not depend on the
// count and is cut toward zero, so 200.9 gives 200 and -0.9 gives 0.
TEST_F(LiveOpsTest, RewardsAreFloatProductsRoundedHalfToEvenWithinTheIntRange) {
    struct Case {
        int enemies;
        const char* coins;      // as the JSON writes it
        const char* towerLife;  // likewise
        int expectedCoins;
        int expectedTower;
    };
    // A value may come as a number or as quoted text; empty text and NaN count as 0. 1e40 is
    // beyond the float range, about 3.4e38, and ends at INT_MAX, its negative at INT_MIN.
    const std::vector<Case> cases = {
        {5, "0.5", "200.9", 2, 200},
        {3, "\"0.5\"", "\"200.9\"", 2, 200},
        {7, "\"\"", "\"\"", 0, 0},
        {2, "\"NaN\"", "\"NaN\"", 0, 0},
        {2, "1e40", "1e40", INT_MAX, INT_MAX},
        {2, "\"-1e40\"", "-3000000000.5", INT_MIN, INT_MIN},
        {1, "2.5", "-0.9", 2, 0},
    };
    LiveOpsEventsManager* m = MakeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coins) + " " + c.towerLife);
        BaseProfile::StoreValue(c.enemies, "EventEnemies");
        // The same text serves as currency and as gems reward, hence one expected number for both.
        Select(*m, "E",
               Info({std::string(R"({"Actual_event": "E", "Event_currency_reward": )") + c.coins +
                     R"(, "Live_gems_reward": )" + c.coins + R"(, "Live_tower_life": )" + c.towerLife + "}"}));
        EXPECT_EQ(m->GetCoins(), c.expectedCoins);
        EXPECT_EQ(m->GetGems(), c.expectedCoins);
        EXPECT_EQ(m->GetTowerHeath(), c.expectedTower);
    }
}

TEST_F(LiveOpsTest, WithNoEventSelectedTheRewardsAreNoneAndTheTowerHasItsDefaultLife) {
    LiveOpsEventsManager* m = MakeManager();
    // With nine enemies stored, the zeros below come from the missing event and not from the
    // count.
    BaseProfile::StoreValue(9, "EventEnemies");
    EXPECT_EQ(m->GetCoins(), 0);
    EXPECT_EQ(m->GetGems(), 0);
    EXPECT_EQ(m->GetTowerHeath(), 200);
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Warning, "no event selected"));
}

// The failure must stay with the manager, so that the listener added after it is still told of the
// completed fetch. The name is kept, but nothing is selected and no title is stored.
TEST_F(LiveOpsTest, UnreadableEventDataSelectsNothingAndTheOtherListenersStillHear) {
    // The outer JSON is well formed; the event info inside it is a string that breaks off within
    // its array, so only the second parse fails.
    Engine::Analytics::Shared().SetRemoteValues(Engine::Json::Parse(
        R"({"TVX512_Live_Ops_Event_Name": "Halloween", "TVX512_Live_Ops_Event_Info": "{\"Live_Ops_Event_Info\": ["})"));
    ExpectError("LiveOps event data cannot be read");
    LiveOpsEventsManager* m = MakeManager();
    bool heard = false;
    RemoteValues::OnFetchCompleate().Add([&] { heard = true; });
    Make("Remote")->AddComponent<RemoteValues>();
    Frames(60);
    EXPECT_TRUE(heard);
    EXPECT_TRUE(RemoteValues::WasFetched());
    EXPECT_FALSE(m->SelectedEvent());
    EXPECT_EQ(m->CurrentEventName(), std::optional<std::string>("Halloween"));
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Error, "LiveOps event data cannot be read"));
    EXPECT_FALSE(BaseProfile::HasKey("CurrentEvent"));
}

// The fetch is over before the manager exists, so it cannot wait for the completion event and has
// to select when it starts.
TEST_F(LiveOpsTest, AManagerMadeAfterTheFetchSelectsAtOnce) {
    Engine::Analytics::Shared().SetRemoteValues(Engine::Json::Value{
        {"TVX512_Live_Ops_Event_Name", "A"}, {"TVX512_Live_Ops_Event_Info", Info({EventJson("A", "Title A")})}});
    Make("Remote")->AddComponent<RemoteValues>();
    Frames(60);
    ASSERT_TRUE(RemoteValues::WasFetched());
    LiveOpsEventsManager* m = MakeManager();
    ASSERT_TRUE(m->GetCurrentEvent());
    EXPECT_EQ(m->GetCurrentEvent()->Event_title, "Title A");
    // A second manager goes; the first keeps the event.
    Engine::Ref<LiveOpsEventsManager> second(Make("Again")->AddComponent<LiveOpsEventsManager>());
    Frame();
    EXPECT_FALSE(second.Get());
    EXPECT_EQ(LiveOpsEventsManager::instance(), m);
}

// A sprite needs a web address, an answer that is not an error and a body that decodes as an
// image. An empty address simply means no picture, so it gives neither a sprite nor an error.
TEST_F(LiveOpsTest, TheChestIsDownloadedOnlyAsAnImageFromAWebAddress) {
    struct Case {
        const char* url;
        std::vector<std::uint8_t> body;
        long status;
        bool sprite;
        const char* error;
    };
    const std::string text = "not a picture";
    const std::vector<Case> cases = {
        {"https://cdn.example/chest.png", kPng, 200, true, nullptr},
        {"https://cdn.example/missing.png", {}, 404, false, "Error downloading image: HTTP error 404"},
        {"https://cdn.example/text.png", {text.begin(), text.end()}, 200, false, "Error downloading image: image"},
        {"file:///etc/passwd", kPng, 200, false, "Error downloading image: the chest address is not"},
        {"", kPng, 200, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A fresh runtime keeps the picture and event of the previous row out of this one. The
        // save store and the transport are set up again after it, and before Select, which starts
        // the download.
        RestartRuntime();
        MakeSaveStore();
        Log().Clear();
        if (c.error) ExpectError(c.error);
        auto transport = ServeLocally();
        transport->Serve(c.url, c.body, c.status);
        LiveOpsEventsManager* m = MakeManager();
        Select(*m, "A", Info({EventJson("A", "Title A", std::string(R"(, "Event_chest": ")") + c.url + "\"")}));
        Frames(10);
        EXPECT_FALSE(m->Downloading());
        EXPECT_EQ(m->GetEventChest() != nullptr, c.sprite);
        if (c.sprite) {
            // The sprite covers the whole 2x2 picture, with its pivot in the middle.
            EXPECT_EQ(m->GetEventChest()->rect, Engine::Vector4(0, 0, 2, 2));
            EXPECT_EQ(m->GetEventChest()->pivot, Engine::Vector2(0.5f, 0.5f));
        }
        if (c.error) {
            EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Error, c.error));
        }
        // A refused address is never asked for.
        if (std::string(c.url).rfind("file:", 0) == 0) {
            EXPECT_EQ(Engine::WebClient::Shared().Journal().Count("GetTexture"), 0u);
        }
    }
}

}  // namespace
