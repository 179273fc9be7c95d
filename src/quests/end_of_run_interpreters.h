// Rule interpreters that frame a run rather than its play: the player's death
// or leaving for the menu ends it, the mini-map's signal is set for it, and a
// tutorial dialog follows its start.
#pragma once

#include "platform/engine.h"
#include "quests/game_mode.h"
#include "quests/npc_generator_interpreters.h"

#include <string>

namespace Vorlan::GameModes::Inheritors {

// While it runs, the player's death finishes the run instead of the death
// manager's own sequence; the player stays dead until resurrected.
class DeadIsEndGameInterpreter : public RuleInterpreter {
public:
    const char* KindName() const override { return "DeadIsEndGameInterpreter"; }
    void RuleBegin() override;
    void RuleEnd() override;
    void PlayerDied(float time);
};

// Leaving the game scene for the menu finishes the run.
class MenuIsEndGameInterpreter : public RuleInterpreter {
public:
    const char* KindName() const override { return "MenuIsEndGameInterpreter"; }
    // Needs the HUD root: without one it is an error and nothing listens.
    void RuleBegin() override;
    void RuleEnd() override;

private:
    Engine::ListenerId listener_ = 0;
    bool listening_ = false;
};

// Sets the mini-map's signal for the run and restores the one before it.
class MapSettingInterpreter : public RuleInterpreter {
public:
    const char* KindName() const override { return "MapSettingInterpreter"; }
    bool m_HasSignal = true;
    void Fields(Engine::FieldVisitor& v) override { v.Field("m_HasSignal", m_HasSignal); }
    void RuleBegin() override;
    void RuleEnd() override;

private:
    bool m_Activate = false;
    bool m_OldSignal = true;
};

// Shows its dialog m_DeferredCall seconds after a start or restart, unless
// the run ended meanwhile; the arena tutorial moves on to its fight.
class TutorialInterpreter : public RuleInterpreter {
public:
    const char* KindName() const override { return "TutorialInterpreter"; }
    float m_DeferredCall = 2;
    // A dialog document as the dialog manager reads it.
    Engine::Json::Value m_TutorialDialog;
    bool HasCoroutine = false;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("m_DeferredCall", m_DeferredCall);
        v.Field("m_TutorialDialog", m_TutorialDialog);
    }
    void RuleBegin() override;
    void RuleRestart() override { RuleBegin(); }
    void RuleEnd() override { HasCoroutine = false; }

private:
    Engine::Routine ShowLater();
};

// Plays the mode in a scene loaded on top of the city, unloaded at the end.
class LoadSceneInterpreter : public RuleInterpreter {
public:
    const char* KindName() const override { return "LoadSceneInterpreter"; }
    std::string m_LoadableScene;

    void Fields(Engine::FieldVisitor& v) override { v.Field("m_LoadableScene", m_LoadableScene); }
    // The scene must be one of the build's: the wait for it would never end.
    void CheckLoaded() const override;
    void OnEnable() override;
    void OnDisable() override;
    void RuleBegin() override;
    void RuleEnd() override;
    // Runs twice per load: on the loaded notice, and once the waiting panel's
    // check has passed.
    virtual void OnLoaded();
    // Opens the game panel unless the waiting overlay is still up.
    void ContinueGame();
    // Looked up by name on each use: a scene loaded again is a new scene.
    Engine::Scene LoadableScene() const;
    bool Loaded() const { return m_loaded; }

private:
    bool NamesABuildScene() const;
    bool NeedLoadScene();
    void SceneLoaded(Engine::Scene scene, Engine::LoadSceneMode mode);
    void SceneUnloaded(Engine::Scene scene);

    Engine::AsyncOperationPtr asyncLoadSceneOperation;
    Engine::AsyncOperationPtr asyncUnloadSceneOperation;
    bool m_loaded = false;
    bool subscribed_ = false;
};

// Also brings the player into the loaded scene, alive.
class TeleportLoadSceneInterpreter : public LoadSceneInterpreter {
public:
    const char* KindName() const override { return "TeleportLoadSceneInterpreter"; }
    SpatialPoint playerPoint;

    void Fields(Engine::FieldVisitor& v) override {
        LoadSceneInterpreter::Fields(v);
        v.Field("playerPoint", playerPoint);
    }
    void RuleBegin() override;
    // Resurrects a dead player where he lies; no teleport.
    void RuleRestart() override;
    void OnLoaded() override;
};

}  // namespace Vorlan::GameModes::Inheritors
