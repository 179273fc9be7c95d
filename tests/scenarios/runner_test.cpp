// The runner's own entry point on the bundled content.
#include "platform/json.h"
#include "platform/storage.h"
#include "run_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using Runner = ScenarioTesting::RunFolderTest;
using ScenarioTesting::RunOvercity;

TEST_F(Runner, DefaultRunStartsUpAndWritesTheSaveFile) {
    EXPECT_EQ(RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--seconds", "2"}), 0);
    EXPECT_TRUE(std::filesystem::exists(root_ + "/AppPreferences.json"));
}

TEST_F(Runner, DefaultRunBuysOnePackOfPistolAmmunitionAtTheMenusShop) {
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--seconds", "1"}), 0);
        std::string out = testing::internal::GetCapturedStdout();
        std::string bought = "bought one \"Pistol ammo\" pack for 150 money: " + std::to_string(run) + " owned";
        EXPECT_NE(out.find(bought), std::string::npos) << out;
        EXPECT_NE(out.find("on sale today: "), std::string::npos);
        EXPECT_NE(out.find("asked of the advert library: Init x1"), std::string::npos);
    }
    // Saved: the pistol ammunition (ID 20) in the money table.
    auto saved = Engine::Json::Parse(*Engine::Storage::ReadAllText(root_ + "/AppPreferences.json"));
    EXPECT_EQ(saved.value("v1_3_BoughtItemsKeys0", std::string()), "{\"$content\":20,\"$type\":\"System.Int32\"}");
    EXPECT_EQ(saved.value("v1_3_BoughtItemsValues0", std::string()), "{\"$content\":2,\"$type\":\"System.Int32\"}");
}

// The default run goes from the start-up scene to the menu, plays the first
// quest in the game scene and leaves it by the HUD's "Exit game" question;
// back in the city, a punch and a rocket at the barrel are told hit by hit
// (the wall by the barrel shelters a pedestrian from its blast); a heavy
// crate knocks the hero down and he gets up, the training dummy is shot
// dead, and the kill key kills the hero, who is put back at the hospital and
// offered a video. After the traffic, a pedestrian shot down drops money
// that the hero takes, the whole amount. The second run finds the quest done
// and the kills counted.
TEST_F(Runner, DefaultRunPlaysAGameFromTheMenuAndLeavesByExitGame) {
    auto play = [&] {
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--seconds", "1"}), 0);
        return testing::internal::GetCapturedStdout();
    };
    std::string first = play();
    size_t at = 0;
    for (const char* line :
         {"menu    started 1 time(s) on this device; remote values fetched, live event \"Halloween\"",
          "menu    event \"Halloween\" (\"Scary adventures are waiting for you!\") from 24-10-2026 to "
          "02-11-2026, running",
          "shop    bought one",
          "menu    the player taps Play",
          "scene   loaded \"Game\"",
          "hud     'Start workin'' starting.",
          "road    DocksFighter1 dies at the player's hand",
          "road    the kill of DocksFighter1 books 100 experience: 100 in all, level 1",
          "quest   the hero shoots DocksFighter1",
          "npc     DocksFighter2 (Gang) turns aggressive",
          "road    \"Q1\" is complete",
          "hud     'Start workin'' complete!",
          "hud     200 money",

          "achieve \"Street Cleaner\": 2 of 10 kills, 100 money at the target",
          "game    asked \"Exit game\": \"Are you sure?\", answers yes",
          "scene   loaded \"Menu\"",
          "menu    back in the menu, started 2 time(s)",
          "melee   the hero punches Pedestrian(Clone)",
          "melee   hit 1: Pedestrian(Clone) takes a punch of 20 from Hero, 80 of 100 left",
          "melee   the hero fires a rocket from his RocketLauncher at the barrel",
          "melee   hit 2: Barrel takes a blast of 40 from Hero, 0 of 30 left, down",
          "melee   the barrel went off; 1 rocket(s) spent, 2 hit(s) in all",
          "melee   WallPedestrian behind the wall: not hit",
          "ragdoll a 600 kg crate slides into the hero from behind",
          "ragdoll the hero is knocked down into his ragdoll",
          "ragdoll his body lies still on its",
          "ragdoll the hero stands again at",
          "ragdoll the hero shoots the training dummy dead with 3 shots; its ragdoll falls",
          "ragdoll the corpse lies still at",
          "ragdoll 10 s after the death its body goes back to the pool",
          "death   the player presses the kill key",
          "death   the hero dies; the death is announced 1 time(s)",
          "death   under the black screen the hero is put back at the hospital (Hospital)",
          "death   the death screen types \"WASTED\"",
          "death   once the message is gone the game pauses and asks: \"You died. Watch a video to get up again?\"",
          "death   the player answers no",
          "death   asked of the advert library: ShowInterstitial \"PlayerDieManager\"",
          "death   the death is reported as \"None\"",
          "moves   the hero jumps and takes off with the fly button",
          "moves   he hangs in the air",
          "moves   a second tap ends the flight",
          "moves   the hero jumps at ClimbWall and holds on to it",
          "moves   he jumps off the wall",
          "moves   the hero shoots his rope through the crosshair at the passer 10.0 m away and pulls him off his "
          "feet",
          "ropes 10 -> 9",
          "moves   the hero kicks Crate: it flies",
          "moves   the player changer makes the hero RookieHero(Clone) in his place",
          "moves   and back: the hero is Hero again",
          "moves   the hero drops from 40.0 m above DropFloor",
          "moves   he comes down on DropFloor",
          "m from the hero is shot down and drops ",
          "money beside the body",
          "money   the hero walks onto it and takes it: money ",
          "rewards the player opens the menu's rewards; \"RewardNo\" holds 0",
          "rewards the player claims day 1 of the calendar (\"claimed0\" set)",
          "rewards he watches the day's extra-gems video: +50 gems (\"RewardNo\" 5)",
          "rewards he watches a free-gems video: +100 gems (\"RewardNo\" 5)",
          "rewards the city offers a help: \"Watch a video for 300 money?\"; the player answers yes",
          "rewards after its video the help is granted: +300 money (\"RewardNo\" 5)",
          "scene \"Menu\", 0 error(s)"}) {
        size_t found = first.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << first;
        if (found != std::string::npos) at = found;
    }
    std::smatch dropped, taken;
    ASSERT_TRUE(std::regex_search(first, dropped, std::regex("drops (\\d+) money beside the body"))) << first;
    ASSERT_TRUE(std::regex_search(first, taken, std::regex("takes it: money (\\d+) -> (\\d+)"))) << first;
    EXPECT_GE(std::stoi(dropped[1]), 90);
    EXPECT_LE(std::stoi(dropped[1]), 130);
    EXPECT_EQ(std::stoi(taken[2]) - std::stoi(taken[1]), std::stoi(dropped[1]));
    // The first quest is done for good: the game offers the second one, and
    // the kill achievement counts on from the saved record (the barrel, the
    // training dummy, the survival round's zombie and the pedestrian shot for
    // his money included).
    std::string second = play();
    EXPECT_EQ(second.find("'Start workin'' starting."), std::string::npos) << second;
    EXPECT_NE(second.find("menu    started 7 time(s)"), std::string::npos) << second;
    // Day 1 of the calendar stays claimed.
    EXPECT_NE(second.find("rewards the calendar is on day 1; day 1 was claimed before"), std::string::npos) << second;
    // The rope the first run spent is saved.
    EXPECT_NE(second.find("ropes 9 -> 8"), std::string::npos) << second;
    EXPECT_NE(second.find("achieve \"Street Cleaner\": 6 of 10 kills"), std::string::npos) << second;
}

TEST_F(Runner, TheDefaultRunsMenuFetchesTheRemoteValuesAndSelectsTheLiveEvent) {
    // A run starts the menu six times: before its game, after it, after its
    // survival round, after the hero's moves, after the traffic and after the
    // help offer.
    for (const char* launches : {"App Launch Count: 1\n", "App Launch Count: 7\n"}) {
        testing::internal::CaptureStdout();
        // The remote values speak at info level, below the console's default.
        EXPECT_EQ(RunOvercity(
                      {"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--seconds", "1", "--log", "info"}),
                  0);
        std::string out = testing::internal::GetCapturedStdout();
        for (const char* line :
             {launches, "Fetching data...\n", "Fetch completed successfully!\n",
              "TVX512_Live_Ops_Event_Name: Halloween\n", "Event Title: Scary adventures are waiting for you!\n"})
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        EXPECT_EQ(out.find("Error downloading image"), std::string::npos) << out;
    }
}

TEST_F(Runner, EveryBundledSceneLoadsAndRunsCleanly) {
    for (const char* scene : {"Loading", "Menu", "Game", "PerformanceDetecting", "RaceCity", "GameTower", "ShopRoom"}) {
        SCOPED_TRACE(scene);
        EXPECT_EQ(RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--scene", scene,
                               "--seconds", "0.5"}),
                  0);
    }
}

// A bundled game scene with one bad field: the run stops before anything of
// it starts, so the data folder keeps no save file and no service journal.
TEST_F(Runner, ABrokenSceneIsOneLineNamingTheFileAndFieldAndNothingIsSaved) {
    namespace fs = std::filesystem;
    std::string content = root_ + "/content";
    fs::copy(OVERCITY_BUNDLED_CONTENT, content, fs::copy_options::recursive);
    std::string scene = content + "/scenes/Game.json";
    std::string text = *Engine::Storage::ReadAllText(scene);
    const std::string first = "{\"template\": \"PoolManager\"},";
    ASSERT_NE(text.find(first), std::string::npos);
    text.replace(text.find(first), first.size(),
                 first + R"({"name": "Crate", "components": {"BoxCollider": {"size": "big"}}},)");
    Engine::Storage::WriteAllText(scene, text);
    std::string saves = root_ + "/data";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunOvercity({"--content", content, "--data-dir", saves, "--scene", "Game", "--seconds", "1"}), 2);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        err, "overcity: " + scene + ": object 'Crate': BoxCollider.size: expected a list of numbers, found a string\n");
    ASSERT_TRUE(fs::is_directory(saves));
    for (const auto& left : fs::directory_iterator(saves)) ADD_FAILURE() << "left in the data folder: " << left.path();
}

TEST_F(Runner, AChosenSceneStartsWithTheBootstrapObjects) {
    // The save store comes from the bootstrap list, so the game scene saves too.
    EXPECT_EQ(
        RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--scene", "Game", "--seconds", "1"}),
        0);
    EXPECT_TRUE(std::filesystem::exists(root_ + "/AppPreferences.json"));
}

TEST_F(Runner, TheGameSceneTellsItsCameraModeConfigurationAndAllowedDistance) {
    testing::internal::CaptureStdout();
    int code =
        RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--scene", "Game", "--seconds", "1"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("camera  mode ThirdPerson, configuration \"Default\", allowed distance 3.0 m\n"),
              std::string::npos)
        << out;
    // Printed on a change only: the camera stands still here.
    EXPECT_EQ(out.find("camera  mode"), out.rfind("camera  mode"));
}

TEST_F(Runner, TheGameScenePlaysTheBundledSessionOfTouches) {
    testing::internal::CaptureStdout();
    int code =
        RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--scene", "Game", "--seconds", "9"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << out;
    for (const char* step : {R"(input   {"stick":[0,1]})", R"(input   {"look":[0.004,0]})",
                             R"(input   {"fire":"down","aim":[0,0.002]})", R"(input   {"focus":false})"})
        EXPECT_NE(out.find(step), std::string::npos) << step;
    // After the quest (whose kills were made with the pistol it lends), punch
    // kills a second apart build the fists' combo, and a shot empties the armour,
    // which refills from the armour item the hero was given (the health it
    // shows is what the docks gang's shots left).
    size_t at = 0;
    for (const char* line :
         {"combo   the hero punches Sparring1 dead", "combo   the meter shows \"X1 COMBO with Fists\"",
          "combo   the meter shows \"X3 COMBO with Fists\"", "combo   the hero owns 1 \"Body armour\"",
          "combo   armour 40 of 100",
          "combo   a 50 shot empties it: refilled from an owned item, armour 100, health "}) {
        size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << out;
        if (found != std::string::npos) at = found;
    }
}

TEST_F(Runner, TheAccountOfTheHeroWalksSprintsJumpsLandsAndSwims) {
    testing::internal::CaptureStdout();
    int code =
        RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--scene", "Game", "--seconds", "20"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << out;
    // In the order the session plays them: the hero jumps and lands, sprints,
    // is refused a jump under the low ceiling, and past it jumps into the
    // pool (the fists' speed combo from the quest's kills carries him there).
    size_t at = 0;
    for (const char* line : {"hero    stands at", "hero    starts walking", "hero    jumps", "hero    lands after",
                             "hero    state Sprint, camera \"Sprint\"", "hero    state Default, camera \"Default\"",
                             "hero    asks to jump, refused", "hero    jumps", "hero    swims at"}) {
        size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << out;
        if (found != std::string::npos) at = found;
    }
}

TEST_F(Runner, AScriptTouchingAControlThatIsNotShownStopsTheRunNamingTheStep) {
    std::string script = root_ + "/touches.json";
    {
        std::ofstream f(script);
        f << R"({"scene": "Game", "steps": [{"at": 0.2, "hold": "Jump"}, {"at": 0.4, "hold": "Horn"}]})";
    }
    testing::internal::CaptureStderr();
    int code = RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--scene", "Game", "--input",
                            script, "--seconds", "1"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find(script + " step 1: no button \"Horn\" is shown"), std::string::npos) << err;

    // A script of the wrong shape is refused before the run starts.
    {
        std::ofstream f(script);
        f << R"({"steps": []})";
    }
    EXPECT_EQ(RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--input", script}), 2);
}

TEST_F(Runner, TheGameSessionPlaysTheFirstQuestToItsEnd) {
    // The hero takes "Q1" at its marker, reaches its point, makes its kills
    // and closes the completion panel; the quest is saved as done and paid.
    testing::internal::CaptureStdout();
    EXPECT_EQ(
        RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--scene", "Game", "--seconds", "4"}),
        0);
    std::string out = testing::internal::GetCapturedStdout();
    // The quest's marks on the map and the screen, the kill marks on the docks
    // gang, the reward line.
    for (const char* line :
         {"the mini-map shows the start of \"Start workin'\" at (0, 12)", "the mini-map marks the point at (30, 40)",
          "the screen mark points at (30, 40)", "\"Kill\" marks on DocksFighter1, DocksFighter2", "shows +200 money!"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    std::string save = Engine::Storage::ReadAllText(root_ + "/AppPreferences.json").value_or("");
    EXPECT_NE(save.find(R"("v1_3_QwestStatus": "{\"Q1\":true)"), std::string::npos) << save;
    EXPECT_NE(save.find(R"("v1_3_MoneyPlayerInfo": "{\"$content\":200,)"), std::string::npos) << save;
}

TEST_F(Runner, BadArgumentsAndMissingThingsExitWithTwo) {
    EXPECT_EQ(RunOvercity({"--fps", "zero"}), 2);
    EXPECT_EQ(RunOvercity({"--bogus"}), 2);
    EXPECT_EQ(RunOvercity({"--content", root_ + "/nowhere"}), 2);
    EXPECT_EQ(RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--scene", "NoSuchScene"}), 2);
    EXPECT_EQ(
        RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--input", root_ + "/missing.json"}),
        2);
}

// Each of these fails before the first frame with one line naming the file
// (and the field or place) on the error stream, and exit code 2.
TEST_F(Runner, BadContentScriptsAndNumbersExitWithTwoAndOneLineNamingTheFile) {
    namespace fs = std::filesystem;
    std::string content = root_ + "/content";
    fs::create_directories(content + "/settings");
    auto write = [](const std::string& path, const std::string& text) { Engine::Storage::WriteAllText(path, text); };
    std::string deepKey = "[{\"at\": 0, \"key\": " + std::string(200000, '[') + std::string(200000, ']') + "}]";
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> setUp;
        std::string message;
    };
    const std::string script = root_ + "/script.json";
    const std::string world = content + "/settings/world.json";
    const Case cases[] = {
        {"frames beyond the counter",
         [] {
             return std::vector<std::string>{"--seconds", "1e18"};
         },
         "--seconds is longer than a run can count"},
        {"world settings not an object",
         [&] {
             write(world, "[]");
             return std::vector<std::string>{"--content", content};
         },
         world + ": the world settings must be a JSON object"},
        {"world settings truncated",
         [&] {
             write(world, "{\"layers\": ");
             return std::vector<std::string>{"--content", content};
         },
         world + ":1:12: "},
        {"fixed step too small",
         [&] {
             write(world, "{\"fixedDeltaTime\": 1e-30}");
             return std::vector<std::string>{"--content", content};
         },
         world + ": \"fixedDeltaTime\""},
        {"script number beyond doubles",
         [&] {
             write(script, "[{\"at\": 1e999, \"key\": \"w\", \"down\": true}]");
             return std::vector<std::string>{"--input", script};
         },
         script + ":1:9: number out of range"},
        {"script tap count beyond ints",
         [&] {
             write(script, R"([{"at": 0, "touch": 0, "position": [1, 2], "down": true, "tapCount": 1e20}])");
             return std::vector<std::string>{"--input", script};
         },
         script + " step 0: \"tapCount\" must be a whole number"},
        {"script mouse button beyond ints",
         [&] {
             write(script, R"([{"at": 0, "button": 4294967296, "down": true}])");
             return std::vector<std::string>{"--input", script};
         },
         script + " step 0: mouse buttons are 0, 1 and 2"},
        {"script frame beyond ints",
         [&] {
             write(script, R"([{"frame": 1e12, "quit": true}])");
             return std::vector<std::string>{"--input", script};
         },
         script + " step 0: \"frame\" must be a whole number from 0"},
        {"script answer of no kind",
         [&] {
             write(script, R"([{"at": 0, "quit": true}, {"frame": 3, "answer": "later"}])");
             return std::vector<std::string>{"--input", script};
         },
         script + " step 1: \"answer\" is \"yes\" or \"no\""},
        {"script nested too deep",
         [&] {
             write(script, deepKey);
             return std::vector<std::string>{"--input", script};
         },
         script + ":1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_, "--seconds", "1"};
        for (auto& a : c.setUp()) args.push_back(a);
        ::testing::internal::CaptureStderr();
        int code = RunOvercity(args);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.rfind("overcity: ", 0), 0u) << err;
    }
}

}  // namespace

namespace {

class Console : public ScenarioTesting::RunFolderTest {
protected:
    std::string Play(std::vector<std::string> args, int expect = 0) {
        std::vector<std::string> all = {"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_};
        all.insert(all.end(), args.begin(), args.end());
        testing::internal::CaptureStdout();
        int code = RunOvercity(all);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, expect) << out;
        return out;
    }
};

TEST_F(Console, ShowsTheAccountAndTheGamesWarningsAndMoreOnAsk) {
    // By default: the account, not the save store's whole files.
    std::string plain = Play({"--seconds", "1"});
    EXPECT_NE(plain.find("scene   loaded \"Loading\""), std::string::npos) << plain;
    EXPECT_NE(plain.find("shop    bought one"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Saving JSON data"), std::string::npos) << plain;
    EXPECT_EQ(plain.find(" info    "), std::string::npos) << plain;

    std::string info = Play({"--seconds", "1", "--log", "info"});
    EXPECT_NE(info.find("info    Saving JSON data: {"), std::string::npos);
    EXPECT_NE(info.find("shop    bought one"), std::string::npos);

    // Debug also shows the event log's records as they are written.
    std::string debug = Play({"--seconds", "1", "--log", "debug", "--events", root_ + "/events.jsonl"});
    EXPECT_NE(debug.find("event   {\"frame\":"), std::string::npos);
    EXPECT_NE(debug.find("\"event\":\"save\""), std::string::npos);
}

TEST_F(Console, HelpListsEveryOptionWithItsDefault) {
    std::string help = Play({"--help"});
    for (const char* option :
         {"--content DIR", "--data-dir DIR", "--scene NAME", "--input FILE", "--seconds N", "--fps N", "--seed N",
          "--log LEVEL", "--events FILE", "--clock TIME", "--realtime", "--help"}) {
        size_t at = help.find("  " + std::string(option));
        ASSERT_NE(at, std::string::npos) << option << "\n" << help;
        size_t end = help.find("\n  --", at + 3);
        std::string entry = help.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (std::string(option) != "--help") {
            EXPECT_NE(entry.find("(default"), std::string::npos) << entry;
        }
    }
    EXPECT_NE(help.find("(default 20)"), std::string::npos);
    EXPECT_NE(help.find("(default 30)"), std::string::npos);
    EXPECT_NE(help.find("(default warning)"), std::string::npos);
}

TEST_F(Console, NewOptionsAreCheckedWithOneLine) {
    for (auto [args, message] :
         {std::pair{std::vector<std::string>{"--log", "loud"}, "--log is debug, info, warning or error, not 'loud'"},
          std::pair{std::vector<std::string>{"--clock", "yesterday"}, "--clock needs a universal time"},
          std::pair{std::vector<std::string>{"--clock", "2026-02-30T00:00:00"}, "--clock needs a universal time"},
          std::pair{std::vector<std::string>{"--events"}, "--events needs a value"},
          std::pair{std::vector<std::string>{"--events", "/nonexistent-folder/events.jsonl"},
                    "cannot write the event log '/nonexistent-folder/events.jsonl'"}}) {
        SCOPED_TRACE(message);
        std::vector<std::string> all = {"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_};
        all.insert(all.end(), args.begin(), args.end());
        testing::internal::CaptureStderr();
        int code = RunOvercity(all);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2);
        EXPECT_EQ(err.rfind("overcity: ", 0), 0u) << err;
        EXPECT_NE(err.find(message), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(Console, ScriptStepsAtFramesPauseAndQuitTheGame) {
    std::string script = root_ + "/quit.json";
    std::string events = root_ + "/events.jsonl";
    Engine::Storage::WriteAllText(
        script, R"({"scene": "Game", "steps": [{"frame": 10, "pause": true}, {"frame": 11, "pause": false},
                                              {"frame": 20, "quit": true}]})");
    std::string out = Play({"--scene", "Game", "--input", script, "--seconds", "10", "--events", events});
    // The quit ends the run after its frame.
    EXPECT_NE(out.find("Overcity: ran 20 frames"), std::string::npos) << out;
    std::string log = Engine::Storage::ReadAllText(events).value_or("");
    // The economy saves on pause and on quit.
    size_t pause = log.find(R"("event":"input","step":{"pause":true})");
    ASSERT_NE(pause, std::string::npos) << log;
    EXPECT_NE(log.find(R"("event":"save")", pause), std::string::npos) << log;
    EXPECT_NE(log.find(R"({"frame":9,)"), std::string::npos);
}

}  // namespace
