/*
 * Checks the rule interpreters that start, end or accompany a run of a game mode. Some tests put
 * one interpreter into a mode and drive it through Manager, while others call RuleBegin,
 * RuleRestart and RuleEnd directly to control the exact order. Finished runs are counted from the
 * manager's final event. The recurring demand is that ending a rule undoes what beginning it did,
 * whether that was a subscription, a map setting, a delayed call or a loaded scene, even when the
 * end comes early.
 */
#include "player/player_die_manager.h"
#include "quests/dialog_manager.h"
#include "quests/end_of_run_interpreters.h"
#include "quests/game_mode_manager.h"
#include "quests/qwest_profile.h"
#include "support/hero_fixture.h"
#include "ui/ui_game.h"
#include "ui/waiting_panel_controller.h"
#include "world/mini_map.h"

#include <string>

using namespace Vorlan::GameModes;
using namespace Vorlan::GameModes::Inheritors;
using Game::GlobalComponent::Quality::WaitingPanelController;

namespace {

// The mode holds plain pointers to its rule, and the rule to its interpreter, so both are members
// here and each test keeps its interpreter alive while the mode is active.
class EndOfRun : public TestSupport::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        Manager::OnFinal().Add([this] { ++finals; });
        Make("Modes")->AddComponent<GameModeManager>();
        rule.m_RuleInterpreters.clear();
        mode.m_rules = {&rule};
    }
    // Runs the interpreter as the only one of an active mode.
    void Run(RuleInterpreter* i) {
        // The rule is filled before activation, because activating the mode is what begins its
        // interpreters.
        rule.m_RuleInterpreters = {i};
        Manager::SetCurrentMod(&mode);
        Manager::Activate();
    }

    Rule rule;
    GameMode mode;
    // Raised by each final event, so a doubled subscription would show up as a count too high.
    int finals = 0;
};

}  // namespace

TEST_F(EndOfRun, EveryDeathOfThePlayerFinishesTheRunOnce) {
    auto* deaths = Make("Deaths")->AddComponent<PlayerDieManager>();
    DeadIsEndGameInterpreter dead;
    Run(&dead);
    // The flag is on only while the rule is in force, and deactivating the mode clears it again.
    ASSERT_TRUE(deaths->m_PlayerDieCoroutine);
    deaths->PlayerDiedEvent.Raise(1);
    deaths->PlayerDiedEvent.Raise(2);  // a second death after a resurrection
    // One finish for each death, and the subscription survives the first of them.
    EXPECT_EQ(finals, 2);
    Manager::Deactivate();
    EXPECT_FALSE(deaths->m_PlayerDieCoroutine);
    deaths->PlayerDiedEvent.Raise(3);
    EXPECT_EQ(finals, 2);
}

TEST_F(EndOfRun, LeavingForTheMenuFinishesTheRunAndNeedsTheHud) {
    // Without a HUD there is nothing to subscribe to. Beginning reports the error under the rule's
    // name, and ending afterwards must still work although nothing was attached.
    MenuIsEndGameInterpreter menu;
    menu.SetName("MenuEnd");
    ExpectError("MenuEnd: no in-game HUD");
    menu.RuleBegin();
    EXPECT_EQ(finals, 0);
    menu.RuleEnd();

    auto* hud = Make("Hud")->AddComponent<Game::UI::UIGame>();
    Run(&menu);
    hud->OnExitInMenu.Raise();
    EXPECT_EQ(finals, 1);
    Manager::Deactivate();
    // The HUD outlives the mode, so raising its event again shows that the listener was removed.
    hud->OnExitInMenu.Raise();
    EXPECT_EQ(finals, 1);
}

TEST_F(EndOfRun, EndingRestoresTheSignalInForceBeforeTheMode) {
    auto* map = Make("Map")->AddComponent<MiniMap>();
    map->SetHasSignal(true);
    MapSettingInterpreter signal;
    signal.m_HasSignal = false;
    // The first begin remembers the signal as true and turns it off. The second must not remember
    // again, or a later end would restore whatever someone else had set.
    signal.RuleBegin();
    EXPECT_FALSE(map->HasSignal());
    map->SetHasSignal(true);  // someone else meanwhile
    signal.RuleBegin();       // applied already: nothing changes
    EXPECT_TRUE(map->HasSignal());
    // Set to false so that the true checked below can come only from the restored value.
    map->SetHasSignal(false);
    signal.RuleEnd();
    EXPECT_TRUE(map->HasSignal());
}

TEST_F(EndOfRun, TutorialDialogFollowsTheStartUnlessTheModeEndedFirst) {
    using Game::GlobalComponent::Qwest::ArenaTutorial;
    auto* dialogs = Make("Dialogs")->AddComponent<Game::DialogSystem::DialogManager>();
    TutorialInterpreter tutorial;
    // The dialog waits two seconds after the begin. That outlasts the 30 frames run before the end
    // or restart below, but not the 70 frames run in all afterwards.
    tutorial.m_DeferredCall = 2;
    tutorial.m_TutorialDialog =
        Engine::Json::Parse(R"({"DialogName": "Arena", "Replics": [{"Actor": "Coach", "Replica": "Fight!"}]})");
    tutorial.RuleBegin();
    // The tutorial state changes at once, without waiting for the delay.
    EXPECT_EQ(ArenaTutorial::State(), ArenaTutorial::TutorialState::WinArena);
    Frames(30);
    tutorial.RuleEnd();
    Frames(60);
    // Ending the rule cancelled the pending call, so even 60 more frames bring no dialog.
    EXPECT_TRUE(dialogs->Queue().empty());

    tutorial.RuleBegin();
    Frames(30);
    tutorial.RuleRestart();  // pending: no second routine
    Frames(40);
    // The restart left the first wait running. Had it begun anew, 40 frames would be too few.
    ASSERT_EQ(dialogs->Queue().size(), 1u);
    EXPECT_EQ(dialogs->Queue()[0].DialogName, "Arena");
    Frames(90);
    // A second routine started by the restart would have queued its dialog by now.
    EXPECT_EQ(dialogs->Queue().size(), 1u);
    EXPECT_FALSE(tutorial.HasCoroutine);
}

// A restart resurrects a dead player where he lies; beginning again after an
// end loads the scene again and brings him to the point.
TEST_F(EndOfRun, TeleportModeLoadsTheSceneBringsThePlayerAndResurrectsHim) {
    Player* hero = MakeHero();
    Engine::GameObject* overlay = Make("Waiting");
    Make("WaitingPanel")->AddComponent<WaitingPanelController>()->PanelWaiting = overlay;
    overlay->SetActive(false);
    // Registered from JSON like real content, so the nested player point is read as well.
    auto* arena = dynamic_cast<TeleportLoadSceneInterpreter*>(Rt().RegisterAsset(
        Engine::Json::Parse(R"({"type": "TeleportLoadSceneInterpreter", "name": "ToArena", "m_LoadableScene": "Arena",
            "playerPoint": {"position": [100, 0, 3]}})"),
        "modes.json"));
    ASSERT_NE(arena, nullptr);
    arena->RuleBegin();
    EXPECT_TRUE(overlay->ActiveSelf());
    // Time enough for the load to finish, the overlay to go and the player to be moved.
    Frames(90, Step);
    EXPECT_TRUE(arena->Loaded());
    EXPECT_FALSE(overlay->ActiveSelf());
    EXPECT_LT((hero->transform().Position() - Engine::Vector3(100, 0, 3)).Magnitude(), 0.5f);

    // Five metres from the arrival point, far enough for the 0.5 tolerance to tell reviving on the
    // spot from being teleported again.
    hero->transform().SetPosition({95, 0, 0});
    Frames(5, Step);
    // Measured after a few frames, once he has settled on the ground.
    Engine::Vector3 lying = hero->transform().Position();
    hero->Die();
    arena->RuleRestart();
    EXPECT_FALSE(hero->IsDead());
    Frames(5, Step);
    EXPECT_LT((hero->transform().Position() - lying).Magnitude(), 0.5f);

    arena->RuleEnd();
    // Unloading takes some frames too, so the result is not checked at once.
    Frames(10, Step);
    EXPECT_FALSE(arena->Loaded());
    EXPECT_FALSE(Engine::SceneManager::GetSceneByName("Arena").IsLoaded());
    // He dies while no mode runs, so the next begin has to revive him as well as bring him to the
    // point.
    hero->Die();
    arena->RuleBegin();
    Frames(90, Step);
    EXPECT_TRUE(arena->Loaded());
    EXPECT_FALSE(hero->IsDead());
    EXPECT_LT((hero->transform().Position() - Engine::Vector3(100, 0, 3)).Magnitude(), 0.5f);
    arena->RuleEnd();
    Frames(10, Step);
}

TEST_F(EndOfRun, SceneRuleNamingNoSceneIsRefused) {
    std::string error;
    // The scene name is checked twice. Registering an asset throws, with the source, the asset and
    // the field in the message.
    try {
        Rt().RegisterAsset(
            Engine::Json::Parse(R"({"type": "LoadSceneInterpreter", "name": "Nowhere", "m_LoadableScene": "Moon"})"),
            "modes.json");
    } catch (const Engine::EngineError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "modes.json: asset 'Nowhere': m_LoadableScene: 'Moon' is no scene of the build");
    Engine::GameObject* overlay = Make("Waiting");
    overlay->SetActive(false);
    Make("WaitingPanel")->AddComponent<WaitingPanelController>()->PanelWaiting = overlay;
    // An interpreter made in code skips that check, so its begin logs the error instead and leaves
    // the waiting overlay hidden, as no load will come to remove it.
    LoadSceneInterpreter made;
    made.SetName("Made");
    made.m_LoadableScene = "Moon";
    ExpectError("Made: m_LoadableScene 'Moon' is no scene of the build");
    made.RuleBegin();
    EXPECT_FALSE(overlay->ActiveSelf());
}

// A run that ends before its scene has loaded unloads nothing; the load still
// completes and runs OnLoaded.
TEST_F(EndOfRun, EndBeforeTheSceneLoadedRequestsNoUnload) {
    // The subclass counts the calls of OnLoaded and passes them on, so the base behaviour stays in
    // place.
    struct Counting : LoadSceneInterpreter {
        int loaded = 0;
        void OnLoaded() override {
            ++loaded;
            LoadSceneInterpreter::OnLoaded();
        }
    };
    Counting rule;
    rule.m_LoadableScene = "Arena";
    // Enabled and disabled by hand, because this rule is a local object and no registered asset.
    rule.OnEnable();
    rule.RuleBegin();
    // Ended in the same frame as the begin, before the load can have finished.
    rule.RuleEnd();
    Frames(20, Step);
    EXPECT_TRUE(Engine::SceneManager::GetSceneByName("Arena").IsLoaded());
    EXPECT_EQ(rule.loaded, 1);  // no waiting panel: only the loaded notice
    rule.OnDisable();
}
