// The road of one shot on the bundled game scene: the hero walks to the first
// quest's start marker, answers "Do you want to start this quest?" with the
// panel's button, walks on to the docks, where the quest lends him its pistol,
// and holds the on-screen fire button: the fire slot, the recorded attack,
// the shooting state's hook, the shots, their casts, the hits, the alarms,
// the other fighter turning on him, the kills with their crimes, experience
// and wanted stars, the quest's completion and reward; then pause and quit,
// and a second run that reads the save back.
// Driven through the runner's entry point with the bundled script
// (settings/road.json), observed through the event log and the save file.
#include "platform/json.h"
#include "platform/storage.h"
#include "run_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Engine::Json::Value;

using Road = ScenarioTesting::RunFolderTest;
using ScenarioTesting::RunOvercity;

// The records in order; each step is found after the one before it.
class Steps {
public:
    explicit Steps(const std::string& text) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) records_.push_back(Engine::Json::Parse(line, "event log"));
    }
    // The frame the step happened in, or -1 with a failure naming the step.
    int Next(const std::string& step, const std::function<bool(const Value&)>& match) {
        for (size_t i = at_; i < records_.size(); ++i)
            if (match(records_[i])) {
                at_ = i + 1;
                return records_[i]["frame"].get<int>();
            }
        ADD_FAILURE() << "the road's step \"" << step << "\" did not happen (after record " << at_ << ")";
        return -1;
    }

private:
    std::vector<Value> records_;
    size_t at_ = 0;
};

bool Is(const Value& r, const char* event) { return r.value("event", std::string()) == event; }

std::string Saved(const Value& save, const std::string& key) { return save.value("v1_3_" + key, std::string()); }

TEST_F(Road, OneShotFromTheFireButtonToTheQuestsRewardThenPauseQuitAndReadBack) {
    std::string content = OVERCITY_BUNDLED_CONTENT;
    std::string events = root_ + "/events.jsonl";
    testing::internal::CaptureStdout();
    int code = RunOvercity({"--content", content, "--data-dir", root_ + "/data", "--scene", "Game", "--input",
                            std::string(OVERCITY_BUNDLED_CONTENT) + "/settings/road.json", "--seconds", "30",
                            "--events", events, "--clock", "2026-03-01T09:30:00"});
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << out;
    std::string log = Engine::Storage::ReadAllText(events).value_or("");

    Steps road(log);
    auto eventIs = [](const char* kind, std::function<bool(const Value&)> more = {}) {
        return [kind, more](const Value& r) { return Is(r, kind) && (!more || more(r)); };
    };
    auto text = [](const Value& r, const char* key) { return r.value(key, std::string()); };
    int asked =
        road.Next("the start marker asks \"Do you want to start this quest?\"",
                  eventIs("question", [&](auto& r) { return text(r, "text") == "Do you want to start this quest?"; }));
    int answered = road.Next("the player answers yes on the panel's button",
                             eventIs("answer", [&](auto& r) { return text(r, "answer") == "yes"; }));
    int started = road.Next("the quest starts on \"Get to the docks\"", eventIs("quest", [&](auto& r) {
                                return text(r, "quest") == "Q1" && r.value("started", false) &&
                                       text(r, "task") == "Get to the docks";
                            }));
    road.Next("the hero reaches the docks: \"Take out the gang\"",
              eventIs("quest", [&](auto& r) { return text(r, "task") == "Take out the gang"; }));
    int button =
        road.Next("the \"Fire\" button is pressed",
                  eventIs("button", [&](auto& r) { return text(r, "name") == "Fire" && r.value("down", false); }));
    int slot =
        road.Next("the input preset writes the fire slot",
                  eventIs("slot", [&](auto& r) { return text(r, "name") == "Fire" && r.value("value", false); }));
    int attack = road.Next("the weapon holder records the attack with the lent pistol",
                           eventIs("attack", [&](auto& r) { return text(r, "weapon") == "Pistol"; }));
    int hook = road.Next("the shooting state's hook fires", eventIs("fire hook"));
    auto heroShot = [&](int magazine) {
        return eventIs("shot", [&text, magazine](auto& r) {
            return text(r, "owner") == "Hero" && r.value("magazine", -1) == magazine && r.value("reserve", -1) == 72;
        });
    };
    int shot =
        road.Next("the pistol fires, one round from the magazine, the picked-up pack in the reserve", heroShot(11));
    int cast = road.Next("the shot is cast from the camera through the crosshair onto the first fighter",
                         eventIs("cast", [&](auto& r) { return text(r, "hit") == "DocksFighter1"; }));
    int alarm = road.Next("the hit fighter raises its alarm of 20", eventIs("alarm", [&](auto& r) {
                              return text(r, "victim") == "DocksFighter1" && r.value("range", 0.0) == 20.0 &&
                                     !r.value("throttled", false);
                          }));
    int turned = road.Next("the alarm turns the other fighter on the hero", eventIs("controller", [&](auto& r) {
                               return text(r, "npc") == "DocksFighter2" && text(r, "controller") == "Smart";
                           }));
    int hit = road.Next("the fighter is hit by the pistol's own bullet damage", eventIs("hit", [&](auto& r) {
                            return text(r, "entity") == "DocksFighter1" && text(r, "by") == "Hero" &&
                                   text(r, "type") == "Bullet" && r.value("damage", 0.0) == 25.0 &&
                                   r.value("health", 0.0) == 100.0;
                        }));
    int noise = road.Next(
        "the gun's noise alarm of 10 is swallowed by the 2-s throttle",
        eventIs("alarm", [&](auto& r) { return r.value("range", 0.0) == 10.0 && r.value("throttled", false); }));
    int second = road.Next("the second shot, one round less", heroShot(10));
    road.Next("the fighters shoot back", eventIs("hit", [&](auto& r) {
                  return text(r, "entity") == "Hero" && text(r, "by").rfind("DocksFighter", 0) == 0;
              }));
    int fourth = road.Next("the fourth shot", heroShot(8));
    int crime = road.Next("the kill is a crime: the police relation drops by one",
                          eventIs("crime", [&](auto& r) { return r.value("policeRelation", 0.0) == -1.0; }));
    int death = road.Next(
        "the first fighter dies at the player's hand, on its fourth hit",
        eventIs("death", [&](auto& r) { return text(r, "entity") == "DocksFighter1" && r.value("byPlayer", false); }));
    int booked = road.Next("the kill is booked with its experience", eventIs("experience", [&](auto& r) {
                               return text(r, "entity") == "DocksFighter1" && r.value("forAKill", 0) == 100 &&
                                      r.value("experience", 0) == 100;
                           }));
    int killed = road.Next("the hub hears the kill", eventIs("game", [&](auto& r) {
                               return text(r, "name") == "NpcKilled" && text(r, "victim") == "DocksFighter1";
                           }));
    road.Next("the second kill: two crimes show one wanted star", eventIs("wanted", [&](auto& r) {
                  return r.value("policeRelation", 0.0) == -2.0 && r.value("stars", -1) == 1;
              }));
    road.Next("the second fighter dies",
              eventIs("death", [&](auto& r) { return text(r, "entity") == "DocksFighter2"; }));
    road.Next("its experience is booked on top", eventIs("experience", [&](auto& r) {
                  return text(r, "entity") == "DocksFighter2" && r.value("experience", 0) == 200;
              }));
    int completed =
        road.Next("the quest completes on its second kill",
                  eventIs("quest", [&](auto& r) { return text(r, "quest") == "Q1" && r.value("completed", false); }));
    int calmed = road.Next("the massacre's end sets the police relation back to 0", eventIs("wanted", [&](auto& r) {
                               return r.value("policeRelation", -1.0) == 0.0 && r.value("stars", -1) == 0;
                           }));
    int paused = road.Next("the pause saves the game", eventIs("save"));
    road.Next("the quit saves the game", eventIs("save"));

    EXPECT_LT(asked, answered);
    EXPECT_EQ(answered, started) << "the quest starts on the frame of the answer";
    EXPECT_LE(slot - button, 1) << "the fire slot follows the button within a frame";
    EXPECT_LE(slot, attack);
    // The hook, the shot, its cast, the alarms, the turn and the hit are one
    // frame's work; so are the fourth shot and the kill it makes.
    for (int frame : {shot, cast, alarm, turned, hit, noise}) EXPECT_EQ(frame, hook);
    for (int frame : {crime, death, booked, killed}) EXPECT_EQ(frame, fourth);
    // No faster than the pistol's cooldown (0.3 s: 9 frames at 30 fps).
    EXPECT_GE(second - shot, 9);
    EXPECT_GT(fourth, second);
    EXPECT_EQ(completed, calmed);
    EXPECT_GT(paused, completed);

    // Every shot of the hero comes from the hook, armed by an update past 9 %
    // of the shooting state, and takes one round; nothing dies twice.
    int shots = 0, magazine = 12, deaths = 0, noInventory = 0, lastShot = -100;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        Value r = Engine::Json::Parse(line, "event log");
        if (Is(r, "fire hook")) {
            EXPECT_GT(r["armedAt"].get<double>(), 0.09);
        }
        if (Is(r, "shot") && text(r, "owner") == "Hero") {
            ++shots;
            EXPECT_EQ(r["magazine"].get<int>(), --magazine);
            EXPECT_GE(r["frame"].get<int>() - lastShot, 9);
            lastShot = r["frame"].get<int>();
        }
        if (Is(r, "death") && text(r, "entity") == "DocksFighter1") ++deaths;
        if (Is(r, "log") && text(r, "text").starts_with("No inventory manager")) ++noInventory;
    }
    EXPECT_GE(shots, 8);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(noInventory, 0);
    // The ammunition picked up on the way made its inventory entry: each shot
    // used one unit of it.
    std::string inventory = Engine::Storage::ReadAllText(root_ + "/data/inventory.json").value_or("");
    EXPECT_EQ(inventory, R"({"items":[{"itemName":"mm9","quantity":)" + std::to_string(72 - shots) + "}]}");

    // The console tells the road to a person, a line per step, in order.
    size_t at = 0;
    for (const char* line :
         {"road    asked \"Do you want to start this quest?\"", "road    the player answers yes",
          "road    \"Q1\" starts: \"Get to the docks\"", "road    the \"Fire\" button is pressed",
          "road    the input preset sets the fire slot", "road    the weapon holder records an attack with the Pistol",
          "road    the hero fires the Pistol on the shooting state's hook at 0.2 of the state: 11 in the magazine, "
          "72 in reserve",
          "road    the cast from the camera through the crosshair hits DocksFighter1",
          "road    an alarm of 20 m around DocksFighter1 against Hero",
          "road    DocksFighter1 takes 25 Bullet damage from Hero, 100 -> 75",
          "road    an alarm of 10 m around DocksFighter1 against Hero, swallowed by the once-per-2-s throttle",
          "road    a crime: the police relation falls to -1", "road    DocksFighter1 dies at the player's hand",
          "road    the kill of DocksFighter1 books 100 experience: 100 in all, level 1",
          "road    the police relation is -2: 1 wanted star(s)", "road    \"Q1\" is complete",
          "road    the police relation is 0: 0 wanted star(s)"}) {
        size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << "the console does not tell, in its place: " << line << "\n" << out;
        if (found != std::string::npos) at = found;
    }

    // The economy and the quest state are saved ...
    Value save = Engine::Json::Parse(*Engine::Storage::ReadAllText(root_ + "/data/AppPreferences.json"));
    EXPECT_EQ(Saved(save, "MoneyPlayerInfo"), R"({"$content":200,"$type":"System.Int32"})");
    EXPECT_NE(Saved(save, "QwestStatus").find(R"("Q1":true)"), std::string::npos) << Saved(save, "QwestStatus");
    EXPECT_NE(Saved(save, "Street Cleaner").find(R"("achiveCounter":2)"), std::string::npos);

    // ... and a second run from the same data folder reads them back: its
    // own saves keep them, and the done quest is not offered again.
    std::string script = root_ + "/again.json";
    Engine::Storage::WriteAllText(script, R"({"scene": "Game", "steps": [{"at": 0.2, "stick": [0, 1]},
        {"at": 4.5, "stick": "up"}, {"frame": 150, "quit": true}]})");
    testing::internal::CaptureStdout();
    code = RunOvercity({"--content", content, "--data-dir", root_ + "/data", "--scene", "Game", "--input", script,
                        "--seconds", "10", "--events", root_ + "/again.jsonl"});
    out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << out;
    std::string again = Engine::Storage::ReadAllText(root_ + "/again.jsonl").value_or("");
    EXPECT_EQ(again.find(R"("event":"question")"), std::string::npos) << "the done quest asked again";
    EXPECT_NE(again.find(R"("event":"save")"), std::string::npos);
    Value reread = Engine::Json::Parse(*Engine::Storage::ReadAllText(root_ + "/data/AppPreferences.json"));
    for (const char* key : {"MoneyPlayerInfo", "ExperiencePlayerInfo", "QwestStatus", "Street Cleaner"})
        EXPECT_EQ(Saved(reread, key), Saved(save, key)) << key;
}

}  // namespace
