// The road of one shot on the bundled game scene, as far as the game has it:
// the hero walks to the first quest's start marker, is asked "Do you want to
// start this quest?", answers yes through the panel's button, and holds the
// on-screen fire button, which the input preset turns into the fire slot.
// Driven through the runner's entry point with the bundled script
// (settings/road.json), observed through the event log.
#include "app/runner.h"
#include "platform/json.h"
#include "platform/storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;

int RunOvercity(std::vector<std::string> args) {
    args.insert(args.begin(), "overcity");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return App::RunMain(static_cast<int>(argv.size()), argv.data());
}

class Road : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "overcity-road-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
        Engine::Storage::Reset();
    }
    std::string root_;
};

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

TEST_F(Road, TheHeroTakesTheQuestAtItsStartAndHoldsFireIntoTheFireSlot) {
    std::string events = root_ + "/events.jsonl";
    testing::internal::CaptureStdout();
    int code = RunOvercity({"--content", OVERCITY_BUNDLED_CONTENT, "--data-dir", root_ + "/data", "--scene", "Game",
                            "--input", std::string(OVERCITY_BUNDLED_CONTENT) + "/settings/road.json", "--seconds", "20",
                            "--events", events, "--clock", "2026-03-01T09:30:00"});
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << out;

    Steps road(Engine::Storage::ReadAllText(events).value_or(""));
    int asked = road.Next("the start marker asks \"Do you want to start this quest?\"", [](const Value& r) {
        return Is(r, "question") && r.value("text", std::string()) == "Do you want to start this quest?";
    });
    int answered = road.Next("the player answers yes on the panel's button", [](const Value& r) {
        return Is(r, "answer") && r.value("answer", std::string()) == "yes";
    });
    int started = road.Next("the quest starts with its first task", [](const Value& r) {
        return Is(r, "quest") && r.value("quest", std::string()) == "Q1" && r.value("started", false) &&
               r.value("task", std::string()) == "Get to the docks";
    });
    int button = road.Next("the \"Fire\" button is pressed", [](const Value& r) {
        return Is(r, "button") && r.value("name", std::string()) == "Fire" && r.value("down", false);
    });
    int slot = road.Next("the input preset writes the fire slot", [](const Value& r) {
        return Is(r, "slot") && r.value("name", std::string()) == "Fire" && r.value("value", false);
    });
    road.Next("the fire slot clears once the button is let go", [](const Value& r) {
        return Is(r, "slot") && r.value("name", std::string()) == "Fire" && !r.value("value", true);
    });
    road.Next("the quit saves the game",
              [](const Value& r) { return Is(r, "save") && r.value("file", std::string()) == "AppPreferences.json"; });

    // The question pauses the game; the answer's tap lands in a later frame.
    EXPECT_LT(asked, answered);
    EXPECT_EQ(answered, started) << "the quest starts on the frame of the answer";
    // The preset reads the button in the frame it is pressed (the camera
    // manager's frame step runs after the interface's touch handling).
    EXPECT_LE(button, slot);
    EXPECT_LE(slot - button, 1) << "the fire slot follows the button within a frame";
    EXPECT_NE(out.find(", 6.50 game seconds,"), std::string::npos) << "the script's quit ends the run\n" << out;
}

}  // namespace
