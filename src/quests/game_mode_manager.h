// The scene's game-mode manager, which runs the current mode's interpreters,
// and the static front `Manager`, the one process-wide handle through which
// panels and interpreters choose, start, restart, finish and end the current
// mode and through which listeners hear of it. The front remembers the active
// flag and the mode across scene loads and hands them to the next manager.
#pragma once

#include "platform/engine.h"
#include "quests/game_mode.h"

#include <memory>
#include <vector>

// A shared asset holding the mode that the next manager reads at creation and
// follows while it lives.
class VariableGameModeGetter : public Vorlan::GameModes::GameModeGetter {
public:
    const char* KindName() const override { return "VariableGameModeGetter"; }
    void Fields(Engine::FieldVisitor& v) override { v.Field("m_Mode", m_Mode); }

    Vorlan::GameModes::GameMode* GetGameMode() override { return m_Mode.Get(); }
    // Stores the mode and announces it, also when it is the same one.
    void SetGameMode(Vorlan::GameModes::GameMode* mode);

    Engine::Ref<Vorlan::GameModes::GameMode> m_Mode;
    Engine::Event<Vorlan::GameModes::GameMode*> ChangeGameMode;
};

class GameModeManager : public Engine::Component, public Vorlan::GameModes::IGameModeManager {
public:
    using GameMode = Vorlan::GameModes::GameMode;
    using RuleInterpreter = Vorlan::GameModes::RuleInterpreter;

    Engine::Ref<VariableGameModeGetter> m_VariableGameMode;
    // The current mode's interpreters, each once, in rule order.
    std::vector<Engine::Ref<RuleInterpreter>> ValidateRuleInterpreters;

    void Fields(Engine::FieldVisitor& v) override { v.Field("m_VariableGameMode", m_VariableGameMode); }
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    GameMode* CurrentMod() const override { return m_CurrentGameMode.Get(); }
    // On a change while active, interpreters new to the list begin before the
    // dropped ones end; those in both modes get no call.
    void SetCurrentMod(GameMode* value) override;
    bool IsActivated() const override { return m_activated; }

    Engine::Event<>& OnActivate() override { return onActivate_; }
    Engine::Event<>& OnDeactivate() override { return onDeactivate_; }
    Engine::Event<>& OnRestart() override { return onRestart_; }
    Engine::Event<>& OnFinal() override { return onFinal_; }
    Engine::Event<GameMode*>& OnChangeGameMode() override { return onChangeGameMode_; }

    void Activate() override;
    void Deactivate() override;
    // While inactive this activates instead; OnRestart follows either way.
    void Restart() override;
    // Only announces the end of a run: interpreters go on until Deactivate.
    void Final() override;

    // The handler of the getter's ChangeGameMode.
    void ChangeGameMOde(GameMode* mode) { SetCurrentMod(mode); }

private:
    // Calls `op` on every interpreter of the list as it stands when the pass
    // begins, so that a pass which changes the mode does not walk a list being
    // rebuilt. The snapshot buffers are kept, one per nesting depth, so that a
    // steady pass allocates nothing.
    void Pass(void (RuleInterpreter::*op)());

    bool m_activated = false;
    Engine::Ref<GameMode> m_CurrentGameMode;
    Engine::Ref<VariableGameModeGetter> subscribedGetter_;
    Engine::Event<> onActivate_;
    Engine::Event<> onDeactivate_;
    Engine::Event<> onRestart_;
    Engine::Event<> onFinal_;
    Engine::Event<GameMode*> onChangeGameMode_;
    std::vector<std::unique_ptr<std::vector<Engine::Ref<RuleInterpreter>>>> passBuffers_;
    size_t passDepth_ = 0;
};

// The static game-mode front. With no manager registered, Activate and
// Deactivate only set the remembered flag, which the next manager honours.
class Manager {
public:
    using GameMode = Vorlan::GameModes::GameMode;
    using IGameModeManager = Vorlan::GameModes::IGameModeManager;

    // The registered manager's mode; none without a manager, even right after a set.
    static GameMode* CurrentMod();
    static void SetCurrentMod(GameMode* value);
    static bool IsActivated();
    static void Activate();
    static void Deactivate();
    // Both ignored without an active registered manager.
    static void Restart();
    static void Final();

    static void Include(IGameModeManager* manager);
    static void Exclude(IGameModeManager* manager);

    static Engine::Event<>& OnActivate();
    static Engine::Event<>& OnDeactivate();
    static Engine::Event<>& OnRestart();
    static Engine::Event<>& OnFinal();
    static Engine::Event<GameMode*>& OnChangeGameMode();

    // The forwarders Include subscribes to the registered manager's events.
    static void OnActivateInvoke();
    static void OnDeactivateInvoke();
    static void OnRestartInvoke();
    static void OnFinalInvoke();
    static void OnChangeGameModeInvoke(GameMode* mode);
};

namespace Vorlan::GameModes {

// Bound to an interface control: chooses a mode through a shared getter.
class GameModeSetter : public Engine::Component {
public:
    virtual void SetGameMod() = 0;
};

class SingleGameModeSetter : public GameModeSetter {
public:
    Engine::Ref<VariableGameModeGetter> m_ModeGetter;
    Engine::Ref<GameMode> m_SettableGameMode;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("m_ModeGetter", m_ModeGetter);
        v.Field("m_SettableGameMode", m_SettableGameMode);
    }
    void SetGameMod() override;
};

}  // namespace Vorlan::GameModes
