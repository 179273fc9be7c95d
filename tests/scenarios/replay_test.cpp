// Replays through the runner's own entry point: the same content, seed, input
// script and fixed clock give the same save file and event log, byte for
// byte; another seed changes only what the random source draws.
#include "platform/json.h"
#include "platform/storage.h"
#include "run_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using ScenarioTesting::RunOvercity;

std::string Read(const std::string& path) { return Engine::Storage::ReadAllText(path).value_or(""); }

std::vector<Engine::Json::Value> Lines(const std::string& text) {
    std::vector<Engine::Json::Value> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(Engine::Json::Parse(line, "event log"));
    return lines;
}

// The keys of a record and its kind: what stays when only values change.
std::string Form(const Engine::Json::Value& line) {
    std::string form = line.value("event", std::string()) + ":";
    for (auto it = line.begin(); it != line.end(); ++it) form += it.key() + ",";
    return form;
}

class Replay : public ScenarioTesting::RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        data_ = root_ + "/data";
    }

    struct Run {
        int code = 0;
        std::string save, events, console;
    };
    // One run in a fresh data folder of the same path: log lines name the path.
    Run Play(std::vector<std::string> args) {
        std::error_code ec;
        fs::remove_all(data_, ec);
        std::string events = root_ + "/events.jsonl";
        std::vector<std::string> all = {"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", data_, "--events", events};
        all.insert(all.end(), args.begin(), args.end());
        testing::internal::CaptureStdout();
        Run run;
        run.code = RunOvercity(all);
        run.console = testing::internal::GetCapturedStdout();
        run.save = Read(data_ + "/AppPreferences.json");
        run.events = Read(events);
        return run;
    }

    std::string data_;
};

// The default run draws the day's sales (the random source) and dates them
// by the wall clock; the game scene plays the quest session, its saves and
// its kills; the road of one shot plays the bundled input script through the
// on-screen controls, the fighters' scattered shots included.
TEST_F(Replay, TheSameSeedScriptAndClockGiveTheSameSaveFileAndEventLog) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool dated;  // reaches the menu, which stamps the day's sales
    };
    const std::string roadScript = std::string(OVERCITY_BUNDLED_CONTENT) + "/settings/road.json";
    for (Case c : {Case{"default run", {"--seconds", "1"}, true},
                   Case{"game scene", {"--scene", "Game", "--seconds", "4"}, false},
                   Case{"road of one shot", {"--scene", "Game", "--input", roadScript, "--seconds", "22"}, false}}) {
        SCOPED_TRACE(c.name);
        c.args.insert(c.args.end(), {"--seed", "7", "--clock", "2026-03-01T09:30:00"});
        Run first = Play(c.args);
        Run second = Play(c.args);
        ASSERT_EQ(first.code, 0) << first.console;
        ASSERT_EQ(second.code, 0) << second.console;
        ASSERT_FALSE(first.save.empty());
        EXPECT_EQ(first.save, second.save);
        EXPECT_EQ(first.events, second.events);
        // The clock reached the dated keys: the sales were stamped on the
        // fixed day, not today.
        if (c.dated) {
            EXPECT_NE(first.save.find("SalesUpdateTime"), std::string::npos) << first.save;
        }
    }
}

TEST_F(Replay, WithoutAFixedClockTheDatedKeysFollowTheSystemClock) {
    // The menu chosen by name (it stamps the day's sales): the default run has
    // a date of its own, inside the bundled live event.
    Run fixed = Play({"--scene", "Menu", "--seconds", "1", "--clock", "2001-01-01T00:00:00"});
    Run system = Play({"--scene", "Menu", "--seconds", "1"});
    ASSERT_EQ(fixed.code, 0);
    ASSERT_EQ(system.code, 0);
    EXPECT_NE(fixed.save, system.save);
}

// Records of what the seed draws: the pooled copies the traffic, the survival
// round and the city spawn (which, where and when), and where the gang
// fighters' scattered shots land (their hits and the alarms those raise).
bool Drawn(const Engine::Json::Value& r) {
    for (auto it = r.begin(); it != r.end(); ++it)
        if (it->is_string() && it->get<std::string>().find("(Clone)") != std::string::npos) return true;
    return r.value("by", r.value("disturber", std::string())).starts_with("DocksFighter");
}

TEST_F(Replay, AnotherSeedChangesOnlyWhatTheRandomSourceDraws) {
    std::vector<std::string> road = {"--seconds", "1", "--clock", "2026-03-01T09:30:00"};
    auto seeded = [&](const char* seed) {
        std::vector<std::string> args = road;
        args.insert(args.end(), {"--seed", seed});
        return Play(args);
    };
    Run one = seeded("1");
    // The sales are drawn from the items the shop sells: some other seed
    // draws others.
    Run other;
    for (const char* seed : {"2", "3", "4", "5"}) {
        other = seeded(seed);
        if (other.save != one.save) break;
    }
    ASSERT_EQ(one.code, 0);
    ASSERT_EQ(other.code, 0);
    ASSERT_NE(one.save, other.save) << "no seed drew other sales";

    auto a = Lines(one.events), b = Lines(other.events);
    std::vector<Engine::Json::Value> drawnA, drawnB;
    std::copy_if(a.begin(), a.end(), std::back_inserter(drawnA), Drawn);
    std::copy_if(b.begin(), b.end(), std::back_inserter(drawnB), Drawn);
    // The seed reaches the spawns and the scatter: the drawn records differ
    // (in number as well as in value: a shot that misses raises no alarm).
    ASSERT_FALSE(drawnA.empty());
    EXPECT_NE(drawnA, drawnB) << "the seed changed no spawn and no shot";

    // Everything else happens alike, record for record.
    std::erase_if(a, Drawn);
    std::erase_if(b, Drawn);
    ASSERT_EQ(a.size(), b.size());
    std::set<std::string> differing;
    for (size_t i = 0; i < a.size(); ++i) {
        // The same records in the same order, each of the same form.
        ASSERT_EQ(Form(a[i]), Form(b[i])) << a[i].dump() << "\n" << b[i].dump();
        if (a[i] == b[i]) continue;
        std::string event = a[i].value("event", std::string());
        differing.insert(event);
        // The game's own lines that differ tell what was drawn: the sales,
        // their prices and the saved file that holds them, and the money
        // totals once a drawn amount of dropped money was taken.
        if (event == "log") {
            std::string text = a[i].value("text", std::string());
            const bool total =
                !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
            EXPECT_TRUE(total || text.starts_with("Num") || text.starts_with("Gem") ||
                        text.starts_with("Saving JSON data"))
                << text << "\n"
                << b[i].dump();
        }
    }
    // Where the seed shows beyond the drawn records: the run's settings and
    // the game's lines on the sales; scene loads, input, shots, the quest's
    // kills, saves and the rest happen alike.
    EXPECT_EQ(differing, (std::set<std::string>{"run", "log"})) << testing::PrintToString(differing);
    // In the saved file, the drawn sales differ, and the money when a sale
    // changed what the bought pack cost.
    auto saveA = Engine::Json::Parse(one.save), saveB = Engine::Json::Parse(other.save);
    std::set<std::string> keys;
    for (auto it = saveA.begin(); it != saveA.end(); ++it)
        if (!saveB.contains(it.key()) || saveB[it.key()] != it.value()) keys.insert(it.key());
    ASSERT_TRUE(keys.count("v1_3_CurrentSales")) << testing::PrintToString(keys);
    for (const std::string& key : keys)
        EXPECT_TRUE(key == "v1_3_CurrentSales" || key.find("MoneyPlayerInfo") != std::string::npos) << key;
}

}  // namespace
