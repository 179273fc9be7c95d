// The shared yes/no panel: who pauses and resumes, what an answer runs, the
// wait for CanShow, the last question winning and the sprites of the moment.
#include "ui/universal_yes_no_panel.h"

#include "core/gameplay_utils.h"
#include "platform/ui.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "support/engine_fixture.h"

#include <memory>
#include <string>
#include <vector>

using Game::GlobalComponent::GameplayUtils;
using Game::UI::UniversalYesNoPanel;

namespace {

// Fixture with a fully wired panel, hidden at first, whose buttons carry images so that the chosen
// sprites can be read back. The tests ask with DisplayOffer, open or close the static CanShow
// gate, run frames and answer. They then compare visibility, time scale and the callbacks that
// ran. CanShow is shared by all panels, so a test that needs the gate closed sets it before
// asking.
class YesNoPanelTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine::GameObject* root = Make("YesNo");
        panel = root->AddComponent<UniversalYesNoPanel>();
        Engine::GameObject* content = Make("Content", &root->transform());
        content->SetActive(false);
        panel->Content = content;
        Engine::GameObject* header = Make("Header", &content->transform());
        // The header row is the parent and its text a child, so switching the row off hides the
        // text with it.
        panel->HeaderContent = header;
        panel->HeaderText = Make("Text", &header->transform())->AddComponent<Engine::Text>();
        panel->MessageText = Make("Message", &content->transform())->AddComponent<Engine::Text>();
        // Each pair holds a name and the address of the panel's member, so the loop can assign
        // through the pointer. Both members must have the same type for the list to compile.
        for (auto [name, button] : {std::pair{"Yes", &panel->YesButton}, std::pair{"No", &panel->NoButton}}) {
            Engine::GameObject* go = Make(name, &content->transform());
            go->AddComponent<Engine::Image>();
            *button = go->AddComponent<Engine::Button>();
        }
        // The order matters: 0 is yes, 1 is no, 2 is ads and 3 is money, and the sprite test
        // compares by these indices. The vector owns the sprites and the panel is handed plain
        // pointers.
        for (const char* name : {"yes", "no", "ads", "money"}) {
            sprites.push_back(Engine::Sprite::Create(name, Engine::Rect(0, 0, 1, 1), Engine::Vector2(0.5f, 0.5f)));
        }
        panel->yesSprite = sprites[0].get();
        panel->noSprite = sprites[1].get();
        panel->ShowAdsSprite = sprites[2].get();
        panel->LoseMoneySprite = sprites[3].get();
    }
    Engine::Sprite* YesSprite() { return panel->YesButton->GetComponent<Engine::Image>()->GetSprite(); }
    Engine::Sprite* NoSprite() { return panel->NoButton->GetComponent<Engine::Image>()->GetSprite(); }

    UniversalYesNoPanel* panel = nullptr;
    std::vector<std::unique_ptr<Engine::Sprite>> sprites;
};

// One panel goes through every row in turn, so a row also shows that the one before it left
// nothing behind.
TEST_F(YesNoPanelTest, PauseResumeAndCallbacksByWhoPausedAndWhatWasAnswered) {
    struct Case {
        const char* name;
        bool alreadyPaused;
        bool canShow;
        bool answerYes;
        bool secondQuestion;
        // After asking (and a frame), then after answering.
        bool shownAfterAsk;
        // A scale of 0 means paused and 1 running. When the game was paused before the question,
        // both values are 0, because the panel must not resume a pause it did not start.
        float scaleAfterAsk;
        float scaleAfterAnswer;
        // The callbacks append to one string, so an extra call shows as well: running both
        // questions would give "yes1yes2".
        std::string calls;
    };
    const std::vector<Case> cases = {
        {"yes while running", false, true, true, false, true, 0, 1, "yes1"},
        {"no while running", false, true, false, false, true, 0, 1, "no1"},
        {"already paused", true, true, true, false, true, 0, 0, "yes1"},
        {"waiting for CanShow", false, false, true, false, false, 1, 1, "yes1"},
        {"second question wins", false, true, true, true, true, 0, 1, "yes2"},
        {"second question while paused by the first", false, true, false, true, true, 0, 1, "no2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Time::SetTimeScale(1);
        if (c.alreadyPaused) GameplayUtils::PauseGame();
        UniversalYesNoPanel::CanShow() = c.canShow;
        std::string calls;
        // The callbacks hold calls by reference and n by value. Each question thus keeps its own
        // number, and calls has to live until the answer.
        auto ask = [&](int n) {
            panel->DisplayOffer(
                std::string("Header"), "Question " + std::to_string(n),
                [&calls, n] { calls += "yes" + std::to_string(n); },
                [&calls, n] { calls += "no" + std::to_string(n); });
        };
        ask(1);
        // The second question finds the scale at 0 already, but the pause came from the first one.
        // The panel must still count it as its own, or the answer would leave the game at 0
        // instead of 1.
        if (c.secondQuestion) ask(2);
        Frame();
        EXPECT_EQ(panel->Shown(), c.shownAfterAsk);
        EXPECT_EQ(Engine::Time::TimeScale(), c.scaleAfterAsk);
        // True only when the panel itself stopped the time. It is false if the game was paused
        // before, and also while the question is waiting, since a waiting question does not pause.
        EXPECT_EQ(panel->timeWasFrozen, !c.alreadyPaused && c.shownAfterAsk);
        if (!c.canShow) {
            EXPECT_TRUE(panel->Waiting());
            // Opening the gate shows nothing by itself; the waiting question notices it in the
            // next frame and pauses then.
            UniversalYesNoPanel::CanShow() = true;
            Frame();
            EXPECT_TRUE(panel->Shown());
            EXPECT_FALSE(panel->Waiting());
            EXPECT_EQ(Engine::Time::TimeScale(), 0);
        }
        EXPECT_EQ(panel->MessageText->GetText(), c.secondQuestion ? "Question 2" : "Question 1");
        if (c.answerYes)
            panel->YesClick();
        else
            panel->NoClick();
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(panel->Shown());
        EXPECT_EQ(Engine::Time::TimeScale(), c.scaleAfterAnswer);
        // Both callbacks are dropped whichever answer was given, so neither can run for a later
        // question.
        EXPECT_FALSE(panel->currentYesAction);
        EXPECT_FALSE(panel->currentNoAction);
        EXPECT_FALSE(panel->timeWasFrozen);
        // Undoes the pause made for the "already paused" row, which the panel leaves in place.
        GameplayUtils::ResumeGame();
    }
}

// The wait has to count frames and not scaled time: at scale 0 a timed wait would never end, and
// the question would never appear.
TEST_F(YesNoPanelTest, AWaitingQuestionIsCheckedEveryFrameWhileTheGameIsPaused) {
    GameplayUtils::PauseGame();
    UniversalYesNoPanel::CanShow() = false;
    panel->DisplayOffer("Resurrect?", [] {});
    panel->DisplayOffer("Resurrect now?", [] {});  // one waiting routine, the last texts
    Frames(3);
    EXPECT_FALSE(panel->Shown());
    UniversalYesNoPanel::CanShow() = true;
    Frame();
    EXPECT_TRUE(panel->Shown());
    EXPECT_EQ(panel->MessageText->GetText(), "Resurrect now?");
    EXPECT_FALSE(panel->timeWasFrozen);  // the game was paused before
}

// The first question leaves a waiting routine behind, and the second shows at once because the
// gate is open. After the answer, that routine must not bring the panel back or pause the game
// again.
TEST_F(YesNoPanelTest, AnAnswerBeforeTheWaitEndsLeavesNothingToShowLater) {
    UniversalYesNoPanel::CanShow() = false;
    panel->DisplayOffer("First", [] {});
    UniversalYesNoPanel::CanShow() = true;
    panel->DisplayOffer("Second", [] {});  // shown at once
    panel->YesClick();
    // Gives a leftover routine two chances to act.
    Frames(2);
    EXPECT_FALSE(panel->Shown());
    EXPECT_EQ(Engine::Time::TimeScale(), 1);
}

TEST_F(YesNoPanelTest, TheHeaderRowFollowsWhetherAHeaderIsGivenAndYesCanBeDisabled) {
    // Passing a header at all turns the row on, whatever its text. The last argument disables Yes.
    panel->DisplayOffer(std::string(""), "Empty header", nullptr, nullptr, true);
    EXPECT_TRUE(panel->HeaderContent->ActiveSelf());
    EXPECT_EQ(panel->HeaderText->GetText(), "");
    EXPECT_FALSE(panel->YesButton->Interactable());
    panel->HidePanel();
    // The same panel is asked again without those arguments, so the row must go off and Yes must
    // work again; neither setting carries over.
    panel->DisplayOffer("No header", [] {});
    EXPECT_FALSE(panel->HeaderContent->ActiveSelf());
    EXPECT_TRUE(panel->YesButton->Interactable());
    // An answer without a callback only hides.
    panel->NoClick();
    EXPECT_FALSE(panel->Shown());
}

// A dead player gets sprites 2 and 3, a living one 0 and 1. The choice is made inside
// DisplayOffer, even if the panel has to wait before showing.
TEST_F(YesNoPanelTest, SpritesAreChosenWhenAskedByWhetherThePlayerIsDead) {
    auto* players = Make("Players")->AddComponent<PlayerManager>();
    Engine::GameObject* hero = Make("Hero");
    auto* player = hero->AddComponent<::Player>();
    // The panel is told nothing about the player by the caller; it is the manager's current player
    // whose Dead flag decides.
    players->SetCurrentPlayer(player);
    player->Dead = true;
    UniversalYesNoPanel::CanShow() = false;  // asked during the death message
    panel->DisplayOffer("Resurrect?", [] {});
    EXPECT_EQ(YesSprite(), sprites[2].get());
    EXPECT_EQ(NoSprite(), sprites[3].get());
    player->Dead = false;  // resurrected before the panel shows: the sprites stay
    UniversalYesNoPanel::CanShow() = true;
    Frame();
    EXPECT_EQ(YesSprite(), sprites[2].get());
    // Hiding alone changes no sprite; the new question looks at the player again and finds him
    // alive.
    panel->HidePanel();
    panel->DisplayOffer("Leave?", [] {});
    EXPECT_EQ(YesSprite(), sprites[0].get());
    EXPECT_EQ(NoSprite(), sprites[1].get());
}

}  // namespace
