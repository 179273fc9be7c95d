/*
 * Ties the start and end of a run to the rest of the game. The death, menu and map rules undo in
 * RuleEnd what RuleBegin set up, and a death or an exit to the menu leads to Manager::Final. The
 * scene rules start an additive load in RuleBegin, hear of its end through the scene events and
 * the waiting panel, then resume the game, and RuleEnd starts the unload. Flags and
 * remove-before-add let a rule begin again without doubling its listeners.
 */
#include "quests/end_of_run_interpreters.h"

#include "core/gameplay_utils.h"
#include "platform/log.h"
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_interactions_manager.h"
#include "quests/dialog_manager.h"
#include "quests/game_mode_manager.h"
#include "quests/qwest_profile.h"
#include "ui/menu_panel_manager.h"
#include "ui/ui_game.h"
#include "ui/waiting_panel_controller.h"
#include "world/mini_map.h"

namespace Vorlan::GameModes::Inheritors {

ENGINE_REGISTER(DeadIsEndGameInterpreter);
ENGINE_REGISTER(MenuIsEndGameInterpreter);
ENGINE_REGISTER(MapSettingInterpreter);
ENGINE_REGISTER(TutorialInterpreter);
ENGINE_REGISTER(LoadSceneInterpreter);
ENGINE_REGISTER(TeleportLoadSceneInterpreter);

using Game::GlobalComponent::Quality::WaitingPanelController;

namespace {
::Player* ThePlayer() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    return access ? access->Player() : nullptr;
}

void ResurrectIfDead() {
    if (::Player* player = ThePlayer(); player && player->IsDead()) player->Resurrect();
}

// One frame, then the death manager may let the next death through.
Engine::Routine EndOfRunDeath() {
    co_await Engine::NextFrame();
    if (PlayerDieManager* manager = PlayerDieManager::Instance()) manager->ResetDeadEventTriggered();
}
}  // namespace

void DeadIsEndGameInterpreter::RuleBegin() {
    PlayerDieManager* manager = PlayerDieManager::Instance();
    if (!manager) return;
    // Removing first keeps a single subscription when the rule begins twice without an end
    // between.
    manager->PlayerDiedEvent.Remove(this, &DeadIsEndGameInterpreter::PlayerDied);
    manager->PlayerDiedEvent.Add(this, &DeadIsEndGameInterpreter::PlayerDied);
    // Takes the place of the death sequence until RuleEnd sets it back to null, not to whatever
    // was there before.
    manager->m_PlayerDieCoroutine = EndOfRunDeath;
}

void DeadIsEndGameInterpreter::RuleEnd() {
    PlayerDieManager* manager = PlayerDieManager::Instance();
    if (!manager) return;
    manager->PlayerDiedEvent.Remove(this, &DeadIsEndGameInterpreter::PlayerDied);
    manager->m_PlayerDieCoroutine = nullptr;
}

void DeadIsEndGameInterpreter::PlayerDied(float) { Manager::Final(); }

void MenuIsEndGameInterpreter::RuleBegin() {
    Game::UI::UIGame* hud = Game::UI::UIGame::Instance();
    if (!hud) {
        Engine::Debug::LogError(Name() + ": no in-game HUD to hear the exit to the menu");
        return;
    }
    // A repeated begin replaces the old listener; losing its id would leave it on the HUD with no
    // way to remove it.
    if (listening_) hud->OnExitInMenu.Remove(listener_);
    listener_ = hud->OnExitInMenu.Add([] { Manager::Final(); });
    listening_ = true;
}

void MenuIsEndGameInterpreter::RuleEnd() {
    if (!listening_) return;
    // If left in place, a later exit to the menu would call Final outside this run. The flag is
    // cleared even when the HUD is already gone.
    if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) hud->OnExitInMenu.Remove(listener_);
    listening_ = false;
}

void MapSettingInterpreter::RuleBegin() {
    // A second begin must not save the run's own setting as the old one. With a signal of true
    // before and m_HasSignal false, it would store false, and RuleEnd would restore false.
    if (m_Activate) return;
    MiniMap* map = MiniMap::InstanceOrNull();
    m_OldSignal = map ? map->HasSignal() : true;
    if (map) map->SetHasSignal(m_HasSignal);
    m_Activate = true;
}

void MapSettingInterpreter::RuleEnd() {
    if (!m_Activate) return;
    if (MiniMap* map = MiniMap::InstanceOrNull()) map->SetHasSignal(m_OldSignal);
    m_Activate = false;
}

void TutorialInterpreter::RuleBegin() {
    using Game::DialogSystem::DialogManager;
    // A restart while a dialog is still pending does not schedule a second one.
    if (!HasCoroutine && DialogManager::HasInstance()) {
        // Pending before the routine first runs, so that even a wait of no
        // time reads the flag it set.
        HasCoroutine = true;
        DialogManager::Instance().StartRoutine(ShowLater());
    }
    using Game::GlobalComponent::Qwest::ArenaTutorial;
    ArenaTutorial::SetState(ArenaTutorial::TutorialState::WinArena);
    HasCoroutine = true;
}

Engine::Routine TutorialInterpreter::ShowLater() {
    co_await Engine::WaitForSeconds(m_DeferredCall);
    // RuleEnd may have cleared the flag during the wait, and the dialog manager may have gone, so
    // both are checked again. With a delay of 2, a run ended after 1 second shows nothing.
    if (HasCoroutine && !m_TutorialDialog.is_null() && Game::DialogSystem::DialogManager::HasInstance())
        Game::DialogSystem::DialogManager::Instance().StartDialog(m_TutorialDialog.dump());
    HasCoroutine = false;
}

// ---------------------------------------------------------------- scenes

bool LoadSceneInterpreter::NamesABuildScene() const {
    // An empty name is refused before the lookup, and a negative index means the build has no such
    // scene.
    return !m_LoadableScene.empty() && Engine::SceneManager::BuildIndexOf(m_LoadableScene) >= 0;
}

void LoadSceneInterpreter::CheckLoaded() const {
    if (!NamesABuildScene())
        throw Engine::EngineError("m_LoadableScene: '" + m_LoadableScene + "' is no scene of the build");
}

Engine::Scene LoadSceneInterpreter::LoadableScene() const {
    return Engine::SceneManager::GetSceneByName(m_LoadableScene);
}

void LoadSceneInterpreter::OnEnable() {
    // Read afresh because scene events went unheard while the component was disabled.
    m_loaded = LoadableScene().IsLoaded();
    if (subscribed_) return;
    Engine::SceneManager::sceneLoaded().Add(this, &LoadSceneInterpreter::SceneLoaded);
    Engine::SceneManager::sceneUnloaded().Add(this, &LoadSceneInterpreter::SceneUnloaded);
    subscribed_ = true;
}

void LoadSceneInterpreter::OnDisable() {
    if (!subscribed_) return;
    Engine::SceneManager::sceneLoaded().Remove(this, &LoadSceneInterpreter::SceneLoaded);
    Engine::SceneManager::sceneUnloaded().Remove(this, &LoadSceneInterpreter::SceneUnloaded);
    subscribed_ = false;
}

void LoadSceneInterpreter::SceneLoaded(Engine::Scene scene, Engine::LoadSceneMode) {
    if (scene.Name() != m_LoadableScene) return;
    // Set before OnLoaded, so that code run from there, overrides included, already sees the scene
    // as loaded.
    m_loaded = true;
    OnLoaded();
}

void LoadSceneInterpreter::SceneUnloaded(Engine::Scene scene) {
    if (scene.Name() == m_LoadableScene) m_loaded = false;
}

// True when no load operation is held. A running load, or a finished one whose scene is still
// there, gives false. A finished one whose scene has since been unloaded is dropped here, so the
// scene is loaded again.
bool LoadSceneInterpreter::NeedLoadScene() {
    m_loaded = LoadableScene().IsLoaded();
    if (asyncLoadSceneOperation && asyncLoadSceneOperation->IsDone() && !m_loaded) asyncLoadSceneOperation.reset();
    return !asyncLoadSceneOperation;
}

void LoadSceneInterpreter::RuleBegin() {
    if (!NamesABuildScene()) {
        Engine::Debug::LogError(Name() + ": m_LoadableScene '" + m_LoadableScene + "' is no scene of the build");
        return;
    }
    if (!NeedLoadScene()) return;
    asyncLoadSceneOperation = Engine::SceneManager::LoadSceneAsync(m_LoadableScene, Engine::LoadSceneMode::Additive);
    // The waiting panel may outlive this component, so both callbacks hold a Ref and test it; a
    // vanished component ends the wait instead of blocking it.
    if (WaitingPanelController* waiting = WaitingPanelController::Instance())
        waiting->StartWaiting(
            [self = Engine::Ref<LoadSceneInterpreter>(this)] {
                if (self) self->OnLoaded();
            },
            [self = Engine::Ref<LoadSceneInterpreter>(this)] { return !self || self->m_loaded; });
}

void LoadSceneInterpreter::RuleEnd() {
    // Merely starts the unload; SceneUnloaded clears m_loaded when the scene is gone.
    if (m_loaded && LoadableScene().IsValid())
        asyncUnloadSceneOperation = Engine::SceneManager::UnloadSceneAsync(m_LoadableScene);
}

void LoadSceneInterpreter::OnLoaded() {
    Game::GlobalComponent::GameplayUtils::ResumeGame();
    ContinueGame();
}

void LoadSceneInterpreter::ContinueGame() {
    WaitingPanelController* waiting = WaitingPanelController::Instance();
    // While the overlay is up the panel stays closed, and a later call has to open it.
    if (waiting && waiting->IsActivate()) return;
    Game::UI::UIGame* hud = Game::UI::UIGame::Instance();
    if (hud && hud->PanelManager) hud->PanelManager->OpenPanel(hud->GamePanel.Get());
}

void TeleportLoadSceneInterpreter::RuleBegin() {
    LoadSceneInterpreter::RuleBegin();
    // Revives the player at the start of the load, and OnLoaded does it again in case he died
    // while the scene was loading.
    ResurrectIfDead();
}

void TeleportLoadSceneInterpreter::RuleRestart() { ResurrectIfDead(); }

void TeleportLoadSceneInterpreter::OnLoaded() {
    LoadSceneInterpreter::OnLoaded();
    // A further wait after the load, whose end opens the game panel; the base call above leaves it
    // closed if an overlay is still up.
    if (WaitingPanelController* waiting = WaitingPanelController::Instance())
        waiting->StartWaiting(
            [self = Engine::Ref<TeleportLoadSceneInterpreter>(this)] {
                if (self) self->ContinueGame();
            },
            50);
    // Comes after the base call has resumed the game, and repeats harmlessly to the same point
    // when OnLoaded runs a second time.
    if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance())
        access->TeleportPlayerToPosition(playerPoint.position, playerPoint.rotation);
    ResurrectIfDead();
}

}  // namespace Vorlan::GameModes::Inheritors
