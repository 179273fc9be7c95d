// The quest timer, the cancel button and the completion panel.
#include "core/game_manager.h"
#include "core/gameplay_utils.h"
#include "quest_fixture.h"
#include "services/helpfull_ads_manager.h"

using namespace QuestTesting;

namespace {

// Plays quests through the hub and checks what the player would see: the countdown text, the
// cancel button, the reward panel and the quest list. A quest is added, then started, and after
// that frames, physics steps or direct calls on the timer, panel and rows move it along. Results
// are read from the UI objects, the hub's quest state and the logs. QuestListTest builds on
// HudTest's scene and adds a list with four rows.
class HudTest : public QuestTest {
protected:
    // The base set-up runs first because it creates the timer that the text is attached to. Text
    // and button start inactive, so finding them active later proves that starting a quest showed
    // them. The button is handed over in the callback, before the hub is activated.
    void SetUp() override {
        QuestTest::SetUp();
        text = Make("TimerText")->AddComponent<Engine::Text>();
        text->gameObject().SetActive(false);
        timer->TimerText = text;
        button = Make("CancelButton");
        button->SetActive(false);
        MakeHub([this](GameEventManager& h) { h.QuestCancelBtn = button; });
        hero = Hero();
    }
    Engine::Text* text = nullptr;
    Engine::GameObject* button = nullptr;
    Player* hero = nullptr;
};

// 90 seconds read as 01:30 and, after thirty frames, as 01:29. Reaching zero does not fail the
// quest by itself: it is still active after the loop, and one more step of 0.02 ends it. A failed
// quest is available again at once and the timer lets go of it.
TEST_F(HudTest, ATimedQuestShowsItsTimeAndFailsInTheStepAfterZero) {
    auto& task = Task<Probe>();
    Quest* quest = AddQuest("Timed", {&task}, 90);
    hub->StartQwest(quest);
    EXPECT_EQ(text->GetText(), "01:30");
    EXPECT_TRUE(text->gameObject().ActiveSelf());
    EXPECT_TRUE(button->ActiveSelf());
    Frames(30);
    EXPECT_EQ(text->GetText(), "01:29");
    // Step until the value reaches 0; the failure comes one physics step later.
    while (timer->currentTimerValue > 0) Rt().Step(0.02);
    EXPECT_TRUE(hub->IsActive(quest));
    Rt().Step(0.02);
    EXPECT_FALSE(hub->IsActive(quest));
    EXPECT_TRUE(hub->IsAvailable(quest));
    EXPECT_FALSE(timer->countdown);
    EXPECT_FALSE(text->gameObject().ActiveSelf());
    EXPECT_EQ(hub->CurrentTimeQwest, nullptr);
    EXPECT_TRUE(Logged("'Timed' failed!"));
}

// A quest without a timer still shows the button but starts no countdown. CancelQuest is told no
// quest, so the one to cancel comes from what was started last.
TEST_F(HudTest, TheCancelButtonCancelsTheLastQuestStartedAndHidesItself) {
    auto& task = Task<Probe>();
    Quest* quest = AddQuest("Plain", {&task});
    hub->StartQwest(quest);
    EXPECT_TRUE(button->ActiveSelf());
    EXPECT_FALSE(timer->countdown);
    timer->CancelQuest();
    EXPECT_FALSE(button->ActiveSelf());
    EXPECT_FALSE(hub->IsActive(quest));
    EXPECT_EQ(task.cancelled, 1);
    // Runs 10 * 30 + 1 = 301 frames before the cancelled quest is expected to be available again;
    // the one extra frame carries the test past the boundary.
    Frames(10 * 30 + 1);
    EXPECT_TRUE(hub->IsAvailable(quest));
}

// Each case shows a reward, compares the lines in order, and hides the panel again. Showing pauses
// the game and hiding resumes it, so both states are checked in each round.
TEST_F(HudTest, ThePanelListsEachPartOfTheReward) {
    struct Case {
        const char* name;
        int vip;
        bool transformer;
        UniversalReward reward;
        std::vector<std::string> lines;
    };
    UniversalReward money, gems, experience, police, both;
    money.MoneyReward = 200;
    gems.MoneyReward = 5;
    gems.RewardInGems = true;
    experience.ExperienceReward = 300;
    // A negative value gives a line with a minus, a positive one a line with a plus, and zero
    // gives no line. The size is not shown: -2 reads just "-Police respect".
    police.RelationRewards = {{Faction::Police, -2}, {Faction::Gang, 0}, {Faction::Mafia, 1}};
    both.MoneyReward = 200;
    both.ExperienceReward = 300;
    // At VIP 1 the money bonus is a tenth, 200 + 20, and the experience bonus a fifth, 300 + 60;
    // gems get none. For a transformer the money part is listed as EXP at VIP 1, giving two EXP
    // lines, and has no line at VIP 0.
    Case cases[] = {
        {"money", 0, false, money, {"+200 money!"}},
        {"money with the VIP bonus", 1, false, money, {"+200 + 20 money!"}},
        {"gems show no bonus", 1, false, gems, {"+5 gems!"}},
        {"experience", 0, false, experience, {"+300 EXP!"}},
        {"relations", 0, false, police, {"-Police respect", "+Mafia respect"}},
        {"transformer at VIP 0", 0, true, both, {"+300 EXP!"}},
        {"transformer at VIP 1", 1, true, both, {"+200 + 20 EXP!", "+300 + 60 EXP!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // VIP level and transformer flag are set afresh for each case, since they outlive the
        // panel and would otherwise carry over.
        PlayerInfoManager::SetVipLevel(c.vip);
        hero->IsTransformer = c.transformer;
        panel->ShowCompletedQwestInfo("Mission complete", c.reward);
        std::vector<std::string> lines;
        for (const auto& l : panel->Lines()) lines.push_back(l.text);
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(Game::GlobalComponent::GameplayUtils::OnPause());
        panel->HideQwestInfo();
        EXPECT_FALSE(Game::GlobalComponent::GameplayUtils::OnPause());
    }
    panel->ShowCompletedQwestInfo("Mission complete", police);
    EXPECT_EQ(panel->Lines()[0].color, Engine::Color::Red());
    EXPECT_EQ(panel->Lines()[1].color, Engine::Color::Green());
    EXPECT_EQ(panel->Header(), "Mission complete");
    panel->HideQwestInfo();
    // An empty reward has nothing to list, so the panel must not count as showing one.
    panel->ShowCompletedQwestInfo("Mission complete", UniversalReward());
    EXPECT_FALSE(panel->rewardShow);
}

// The mission is set before the panel is shown, and its OnCompleted is expected to have run once
// by the time the panel is hidden. The second round, with a null mission, must not call the
// earlier quest again, so the count stays at 1.
TEST_F(HudTest, ClosingThePanelRunsTheQuestsCompletionOnce) {
    Quest quest;
    int completed = 0;
    quest.OnCompleted.Add([&] { ++completed; });
    UniversalReward reward;
    // Any amount above zero will do; an empty reward would leave rewardShow false and not exercise
    // the panel.
    reward.MoneyReward = 1;
    panel->SetMission(&quest);
    panel->ShowCompletedQwestInfo("Mission complete", reward);
    panel->HideQwestInfo();
    EXPECT_EQ(completed, 1);
    // An achievement's panel has no quest.
    panel->SetMission(nullptr);
    panel->ShowCompletedQwestInfo("Achievment unlocked", reward);
    panel->HideQwestInfo();
    EXPECT_EQ(completed, 1);
}

// Title sits at child index 0, ahead of the pooled lines, so clearing the container must tell
// lines from other children. Two rewards give 1 + 2 = 3 children; after hiding, one reward gives 1
// + 1 = 2. A line left behind would raise the second count, and a lost Title would lower it.
TEST_F(HudTest, ThePanelReturnsEveryPooledLineEvenBehindAChildOfItsOwn) {
    Engine::GameObject* window = Make("Window");
    Engine::GameObject* content = Make("Content", &window->transform());
    Make("Title", &content->transform());  // not a pooled line
    panel->MissionCompletePanel = window;
    panel->ContentContainer = &content->transform();
    Engine::GameObject* line = Template(R"({"name": "Line", "components": {"QwestCompleteLineContent": {}}})");
    panel->LineWithTextSample = line->GetComponent<QwestCompleteLineContent>();
    UniversalReward both, money;
    both.MoneyReward = 200;
    both.ExperienceReward = 300;
    money.MoneyReward = 10;
    panel->ShowCompletedQwestInfo("Mission complete", both);
    EXPECT_EQ(content->transform().ChildCount(), 3);
    panel->HideQwestInfo();
    panel->ShowCompletedQwestInfo("Mission complete", money);
    EXPECT_EQ(content->transform().ChildCount(), 2);
    EXPECT_EQ(content->transform().GetChild(0)->gameObject().Name(), "Title");
    panel->HideQwestInfo();
}

// Each step takes 0.02 off: 5.03 becomes 5.01 with no offer, then 4.99 and 4.97 with one offer
// each. A quarter of the quest's full 90 seconds is 22.5, added to the 4.97 that is left, while
// the message shows the whole number 22.
TEST_F(HudTest, HelpIsOfferedEveryStepUnderFiveSecondsAndAQuarterOf90AddsAndLogs22) {
    Engine::GameObject* helpObject = Make("Help");
    helpObject->AddComponent<HelpfullAdsManager>();
    Game::GlobalComponent::GameManager::ShowDebugs = true;
    auto& task = Task<Probe>();
    hub->StartQwest(AddQuest("Timed", {&task}, 90));
    // Offers are counted by the log line that each attempt leaves while help is not ready.
    auto offers = [&] {
        int n = 0;
        for (const auto& entry : Log().Entries())
            if (entry.text == "zarpo-log help not ready") ++n;
        return n;
    };
    // Writing the value directly skips the first 85 seconds of the countdown, while the full time
    // of 90 stays in place for the quarter below.
    timer->currentTimerValue = 5.03f;
    Rt().Step(0.02);  // 5.01: not yet
    EXPECT_EQ(offers(), 0);
    Rt().Step(0.02);
    Rt().Step(0.02);
    EXPECT_EQ(offers(), 2);
    // The share is taken of the full time, not of what remains: a quarter of 4.97 would add little
    // more than a second.
    timer->AddAdditionalTimeOfProcentMaxTime(0.25f);
    EXPECT_NEAR(timer->currentTimerValue, 4.97f + 22.5f, 1e-4);
    EXPECT_TRUE(Logged("+22 seconds"));
}

// ---------------------------------------------------------------- quest list

class QuestListTest : public HudTest {
protected:
    // The list stays inactive until its sprites and rows are in place, and each test activates it
    // after starting its quests. Each row gets its image and child text before the record
    // component that works with them.
    void SetUp() override {
        HudTest::SetUp();
        Engine::GameObject* listObject = Make("QuestList");
        listObject->SetActive(false);
        list = listObject->AddComponent<QwestPanelManager>();
        list->markSprite = &mark;
        list->defaultSprite = &plain;
        // Row 0 is kept for the case of no quests, which leaves rows 1 to 3 for quests.
        for (int i = 0; i < 4; ++i) {
            Engine::GameObject* row = Make("Row" + std::to_string(i), &listObject->transform());
            row->AddComponent<Engine::Image>();
            Make("Text", &row->transform())->AddComponent<Engine::Text>();
            list->Records.emplace_back(row->AddComponent<QwestUIRecord>());
        }
    }
    // One flag per row in row order, so a test can compare the whole list at once.
    std::vector<bool> Active() const {
        std::vector<bool> on;
        for (const auto& r : list->Records) on.push_back(r->gameObject().ActiveSelf());
        return on;
    }
    // The quests come back in the order they were started. Tests that care about row order compare
    // with hub->ActiveQwests instead.
    std::vector<Quest*> StartQuests(int n) {
        std::vector<Quest*> quests;
        for (int i = 0; i < n; ++i) {
            Quest* q = AddQuest("Q" + std::to_string(i), {&Task<Probe>()});
            hub->StartQwest(q);
            quests.push_back(q);
        }
        return quests;
    }
    // The two sprites are blank and are told apart by address alone.
    Engine::Sprite mark, plain;
    QwestPanelManager* list = nullptr;
};

TEST_F(QuestListTest, NoQuestShowsRowZeroAlone) {
    list->gameObject().SetActive(true);
    EXPECT_EQ(Active(), (std::vector<bool>{true, false, false, false}));
}

// Quests fill the rows from 1 in the order of ActiveQwests, and row 0 is hidden as soon as there
// is one.
TEST_F(QuestListTest, TwoQuestsFillRowsOneAndTwoAndTheMarkedOneIsHighlighted) {
    std::vector<Quest*> quests = StartQuests(2);
    list->gameObject().SetActive(true);
    EXPECT_EQ(Active(), (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(list->Records[1]->Qwest, hub->ActiveQwests[0]);
    EXPECT_EQ(list->Records[1]->GetComponentInChildren<Engine::Text>()->GetText(),
              hub->ActiveQwests[0]->GetQwestStatus());
    auto sprite = [&](int row) {
        return list->Records[static_cast<size_t>(row)]->GetComponent<Engine::Image>()->GetSprite();
    };
    // Picks whichever quest is not marked, so the test does not depend on which of the two the hub
    // marks.
    Quest* other = hub->MarkedQwest == quests[0] ? quests[1] : quests[0];
    int otherRow = list->Records[1]->Qwest == other ? 1 : 2;
    // The two quests occupy rows 1 and 2, so 3 - otherRow is the row of the marked one: 3 - 1 = 2
    // and 3 - 2 = 1.
    EXPECT_EQ(sprite(3 - otherRow), &mark);
    EXPECT_EQ(sprite(otherRow), &plain);
    list->Records[static_cast<size_t>(otherRow)]->RecordClick();
    EXPECT_EQ(hub->MarkedQwest, other);
    EXPECT_EQ(sprite(otherRow), &mark);
    // Whichever row is cancelled, the remaining quest must end up in row 1, so the list is filled
    // again from the top.
    list->Records[static_cast<size_t>(otherRow)]->CancelQwest();
    EXPECT_FALSE(hub->IsActive(other));
    EXPECT_EQ(Active(), (std::vector<bool>{false, true, false, false}));
}

// Five quests meet three usable rows: the rows are filled and the other two quests are left out
// without an error. The list is opened twice, because the warning must not be repeated on the
// second opening.
TEST_F(QuestListTest, MoreQuestsThanRowsFillTheRowsThereAreAndWarnOnce) {
    StartQuests(5);
    list->gameObject().SetActive(true);
    list->gameObject().SetActive(false);
    list->gameObject().SetActive(true);
    EXPECT_EQ(Active(), (std::vector<bool>{false, true, true, true}));
    int warnings = 0;
    for (const auto& entry : Log().Entries())
        if (entry.text.find("rows for 3") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

}  // namespace
