// The quest timer, the cancel button and the completion panel.
#include "core/gameplay_utils.h"
#include "quest_fixture.h"

using namespace QuestTesting;

namespace {

class HudTest : public QuestTest {
protected:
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
    Frames(10 * 30 + 1);
    EXPECT_TRUE(hub->IsAvailable(quest));
}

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
    police.RelationRewards = {{Faction::Police, -2}, {Faction::Gang, 0}, {Faction::Mafia, 1}};
    both.MoneyReward = 200;
    both.ExperienceReward = 300;
    Case cases[] = {
        {"money", 0, false, money, {"+200 money!"}},
        {"gems show no bonus", 1, false, gems, {"+5 gems!"}},
        {"experience", 0, false, experience, {"+300 EXP!"}},
        {"relations", 0, false, police, {"-Police respect", "+Mafia respect"}},
        {"transformer at VIP 0", 0, true, both, {"+300 EXP!"}},
        {"transformer at VIP 1", 1, true, both, {"+200 + 20 EXP!", "+300 + 60 EXP!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    panel->ShowCompletedQwestInfo("Mission complete", UniversalReward());
    EXPECT_FALSE(panel->rewardShow);
}

TEST_F(HudTest, ClosingThePanelRunsTheQuestsCompletionOnce) {
    Quest quest;
    int completed = 0;
    quest.OnCompleted.Add([&] { ++completed; });
    UniversalReward reward;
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

}  // namespace
