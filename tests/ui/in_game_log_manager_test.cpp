// The HUD message log: presets, one line at a time, the limit on screen.
#include "ui/in_game_log_manager.h"
#include "core/pool_manager.h"
#include "platform/ui.h"
#include "support/engine_fixture.h"

using Game::GlobalComponent::InGameLogManager;
using Game::GlobalComponent::MessageType;

namespace {

// Formatting and colour are static, so this needs neither a scene nor a log. Quest lines gain
// quotes and an ending, times and rewards a plus sign and a unit, while QuestItem and BodyArmor
// texts pass through unchanged.
TEST(InGameLogFormat, EachTypeHasItsPreset) {
    struct Case {
        MessageType type;
        const char* text;
        const char* shown;
    } cases[] = {
        {MessageType::Money, "150 + 15", "150 + 15 money"},
        {MessageType::QuestStart, "Start", "'Start' starting."},
        {MessageType::QuestFinished, "Start", "'Start' complete!"},
        {MessageType::QuestFailed, "Start", "'Start' failed!"},
        {MessageType::AddQuestTime, "7", "+7 seconds"},
        {MessageType::Experience, "300", "+300 EXP"},
        {MessageType::Gems, "5", "+5 Gems"},
        {MessageType::QuestItem, "Q1 canceled", "Q1 canceled"},
        {MessageType::BodyArmor, "BodyArmor", "BodyArmor"},
    };
    for (const Case& c : cases) EXPECT_EQ(InGameLogManager::FormatMessage(c.type, c.text), c.shown);
    EXPECT_EQ(InGameLogManager::ColorOf(MessageType::QuestFailed), Engine::Color(1, 0, 0));
}

class InGameLogTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Make("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
        Engine::GameObject* sample = Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": "Line", "components": {"RectTransform": {}, "Text": {}}})"), "Line");
        log = Make("Log")->AddComponent<InGameLogManager>();
        log->TextSample = sample->GetComponent<Engine::Text>();
        log->StartTextPosition = Make("Start")->AddComponent<Engine::RectTransform>();
        // Half a second falls between the 14th and the 16th frame, which is why the tests step
        // just short of it and then past it.
        log->StartedShowTime = 0.5f;
        // Long enough that no line runs out while four are shown in turn, so a line that vanishes
        // there was pushed out by the limit.
        log->MessageLifeTime = 10;
    }
    InGameLogManager* log = nullptr;
};

TEST_F(InGameLogTest, LinesShowOneAfterAnotherAndTheFourthRemovesTheOldest) {
    for (const char* t : {"a", "b", "c", "d"}) log->RegisterNewMessage(MessageType::Collect, t);
    // All four lines exist from the moment they are registered, but stay inactive until their turn
    // comes.
    EXPECT_EQ(log->Queued().size(), 4u);
    EXPECT_FALSE(log->Queued()[0].line->gameObject().ActiveSelf());
    Frames(14);
    EXPECT_TRUE(log->Shown().empty());  // not before StartedShowTime
    Frames(2);
    ASSERT_EQ(log->Shown().size(), 1u);
    EXPECT_EQ(log->Shown()[0].text, "+a");
    EXPECT_TRUE(log->Shown()[0].line->gameObject().ActiveSelf());
    // Counting starts again with each line shown: 15 more frames are not enough and the 16th
    // brings the second line. The four lines thus appear at frames 16, 32, 48 and 64.
    Frames(15);
    EXPECT_EQ(log->Shown().size(), 1u);
    Frames(1);
    EXPECT_EQ(log->Shown().size(), 2u);
    Frames(16);
    EXPECT_EQ(log->Shown().size(), 3u);
    Frames(16);  // the fourth pushes the oldest out at once
    ASSERT_EQ(log->Shown().size(), 3u);
    EXPECT_EQ(log->Shown()[0].text, "+b");
    EXPECT_TRUE(log->Queued().empty());
}

TEST_F(InGameLogTest, TheLogWaitsWhileItsStartPositionIsHidden) {
    log->StartTextPosition->gameObject().SetActive(false);
    log->RegisterNewMessage(MessageType::Money, "10");
    Frames(30);
    EXPECT_TRUE(log->Shown().empty());
    log->StartTextPosition->gameObject().SetActive(true);
    // One frame is enough here, against 16 for a fresh message. The delay ran on while the
    // position was hidden, and just the showing was held back.
    Frames(1);
    EXPECT_EQ(log->Shown().size(), 1u);
}

TEST_F(InGameLogTest, TheLogRunsOnGameTimeAndLinesGoAfterTheirLifeTime) {
    log->MessageLifeTime = 2;
    log->RegisterNewMessage(MessageType::BodyArmor, "Armor");
    // Sixty frames would cover the delay easily at normal speed, so an empty log shows that it
    // follows scaled time.
    Engine::Time::SetTimeScale(0);  // paused: nothing moves on
    Frames(60);
    EXPECT_TRUE(log->Shown().empty());
    Engine::Time::SetTimeScale(1);
    Frames(16);
    ASSERT_EQ(log->Shown().size(), 1u);
    EXPECT_EQ(log->Shown()[0].line->GetText(), "Armor");
    EXPECT_EQ(log->Shown()[0].line->GetColor(), Engine::Color::White());
    // A line still goes while the start position is hidden; only the queue waits.
    log->StartTextPosition->gameObject().SetActive(false);
    // Just over the two seconds of life set above, counted from when the line was shown.
    Frames(61);
    EXPECT_TRUE(log->Shown().empty());
}

TEST_F(InGameLogTest, TheLastLogCreatedIsTheInstance) {
    // The first log is still alive, so the newer one takes over the instance instead of being
    // turned away.
    auto* second = Make("Log2")->AddComponent<InGameLogManager>();
    EXPECT_EQ(&InGameLogManager::Instance(), second);
}

TEST(InGameLogAccess, RegisteringWithoutALogFails) {
    // A bare runtime holds no log. Instance returns a reference and has no null to give back, so
    // it throws.
    Engine::Runtime runtime;
    EXPECT_THROW(InGameLogManager::Instance(), Game::GlobalComponent::NotInitializedError);
}

}  // namespace
