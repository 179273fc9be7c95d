// A quest's start, its moves along the chain and its completion; the dialogs
// it starts.
#include "quest_fixture.h"

using namespace QuestTesting;

namespace {

// The queue tells dialogs apart by DialogName, so starting this text twice leaves one "Intro" in
// it.
const char* kDialog = R"({"DialogName": "Intro", "SaveDialog": false,
    "Replics": [{"Actor": "Boss", "Replica": "Find the case."}]})";

// GoogleTest calls only the most derived SetUp, so the override has to call QuestTest::SetUp
// itself before it adds the hub and the hero.
class QuestBaseTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        MakeHub();
        Hero();
    }
};

TEST_F(QuestBaseTest, StartAnnouncesTheQuestRecordsItForTheCancelButtonAndStartsTheFirstTask) {
    auto& first = Task<Probe>();
    auto& second = Task<Probe>();
    first.DialogData = kDialog;
    Quest* quest = AddQuest("Delivery", {&first, &second});
    quest->StartDialog = R"({"DialogName": "Start", "Replics": [{"Actor": "A", "Replica": "Go."}]})";
    // One call does it all: the quest's StartDialog is queued first, then the first task starts
    // and queues its own DialogData, which gives the order checked below.
    hub->StartQwest(quest);
    EXPECT_EQ(Messages(), std::vector<std::string>{"'Delivery' starting."});
    EXPECT_EQ(timer->currentQwest, quest);
    EXPECT_FALSE(timer->countdown);
    EXPECT_EQ(quest->GetCurrentTask(), &first);
    EXPECT_EQ(first.started, 1);
    EXPECT_EQ(second.CurrentQwest, quest);  // every task knows its quest
    ASSERT_EQ(dialogs->Queue().size(), 2u);
    EXPECT_EQ(dialogs->Queue()[0].DialogName, "Start");
    EXPECT_EQ(dialogs->Queue()[1].Replics[0].Replica, "Find the case.");
}

TEST_F(QuestBaseTest, MovingOnFinishesFirstAndAddsTheTasksTimeOnlyToATimedQuest) {
    for (float limit : {0.0f, 60.0f}) {
        SCOPED_TRACE(limit);
        auto& first = Task<Probe>();
        auto& second = Task<Probe>();
        // The fraction shows that the timer takes the full value, 60 + 7.9 = 67.9, while the
        // message cuts it to whole seconds, "+7 seconds".
        second.AdditionalTimer = 7.9f;
        Quest* quest = AddQuest("Q" + std::to_string(int(limit)), {&first, &second}, limit);
        hub->StartQwest(quest);
        // Counted after the start, so that the "starting" message is not taken for one about added
        // time.
        size_t before = Messages().size();
        first.Next();
        EXPECT_EQ(first.finished, 1);
        EXPECT_EQ(second.started, 1);
        if (limit > 0) {
            EXPECT_FLOAT_EQ(timer->currentTimerValue, 67.9f);
            ASSERT_EQ(Messages().size(), before + 1);
            EXPECT_EQ(Messages().back(), "+7 seconds");
        } else {
            EXPECT_EQ(Messages().size(), before);
        }
        // Ends this quest before the next pass starts another one on the same hub and timer.
        hub->QwestFailed(quest);
    }
}

TEST_F(QuestBaseTest, CompletionPaysShowsThePanelWhenThereIsARewardAndResolves) {
    for (int money : {0, 200}) {
        SCOPED_TRACE(money);
        auto& only = Task<Probe>();
        Quest* quest = AddQuest("Paid" + std::to_string(money), {&only}, 30);
        quest->Rewards.MoneyReward = money;
        quest->ShowQwestCompletePanel = true;
        // The raw string is split around the number: with 200 it joins to {"DialogName": "End200",
        // "Replics": []}. Distinct names matter because the queue drops a repeated one.
        quest->EndDialog = R"({"DialogName": "End)" + std::to_string(money) + R"(", "Replics": []})";
        hub->StartQwest(quest);
        // There is no task after this one, so moving on completes the quest instead of starting
        // another task.
        only.Next();
        EXPECT_EQ(only.finished, 1);
        EXPECT_EQ(quest->GetCurrentTask(), &only);  // the last task stays current
        EXPECT_TRUE(Logged("'" + quest->Name + "' complete!"));
        EXPECT_FALSE(timer->countdown);
        EXPECT_FALSE(hub->IsActive(quest));
        EXPECT_EQ(QwestProfile::QwestStatus().count(quest->Name), 1u);
        // The reward part depends on the money, but the panel is given the quest in both passes.
        EXPECT_EQ(panel->rewardShow, money > 0);
        EXPECT_EQ(panel->Mission(), quest);
        EXPECT_EQ(dialogs->Queue().back().DialogName, "End" + std::to_string(money));
        panel->HideQwestInfo();
    }
    // The passes pay 0 and 200 into the same balance, so an unwanted payment in the first would
    // show here.
    EXPECT_EQ(PlayerInfoManager::Money(), 200);
}

TEST_F(QuestBaseTest, OnlyDialogTextsLongerThanTwoCharactersStart) {
    auto& task = Task<Probe>();
    Quest* quest = AddQuest("Talk", {&task});
    // Lengths 0 and 2 are dropped before any parsing; "ab" is not valid JSON and would throw
    // otherwise.
    for (const char* text : {"", "ab"}) quest->StartSelectedDialog(text);
    EXPECT_TRUE(dialogs->Queue().empty());
    EXPECT_ANY_THROW(quest->StartSelectedDialog("abc"));  // three characters of no dialog: bad data
    quest->StartSelectedDialog(kDialog);
    quest->StartSelectedDialog(kDialog);  // the same name again is dropped
    EXPECT_EQ(dialogs->Queue().size(), 1u);
}

TEST_F(QuestBaseTest, StatusAndTargetComeFromTheCurrentTask) {
    auto& reach = Task<ReachPointTask>();
    reach.TaskText = "Go to the docks";
    Quest* quest = AddQuest("Docks", {&reach});
    EXPECT_EQ(quest->GetQwestTarget(), nullptr);
    hub->StartQwest(quest);
    // The status joins the quest's name and the current task's TaskText with ": ".
    EXPECT_EQ(quest->GetQwestStatus(), "Docks: Go to the docks");
    ASSERT_NE(quest->GetQwestTarget(), nullptr);
    EXPECT_EQ(quest->GetQwestTarget(), &reach.point->transform());
    Quest empty;
    // A quest built by default has no tasks and still answers with a null target, whereas the
    // constructor that takes a list refuses an empty one.
    EXPECT_EQ(empty.GetQwestTarget(), nullptr);
    EXPECT_THROW(Quest(std::vector<BaseTask*>{}), std::out_of_range);
}

}  // namespace
