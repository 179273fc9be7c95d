// Game modes as data: a mode lists rules, a rule lists rule interpreters, and
// an interpreter is one small behaviour with begin, per-frame, end and restart
// entry points. The interpreter kinds live with the modes that use them; this
// is the frame they plug into, with the contract of the scene's mode manager.
#pragma once

#include "platform/engine.h"

#include <vector>

namespace Vorlan::GameModes {

// A shared asset: the same interpreter can sit in several rules and modes and
// keeps its field values for the whole run, so kinds reset their own run
// state in RuleBegin and RuleRestart.
class RuleInterpreter : public Engine::Asset {
public:
    const char* KindName() const override { return "RuleInterpreter"; }

    virtual void RuleBegin() {}
    virtual void RuleProcess() {}
    virtual void RuleEnd() {}
    virtual void RuleRestart() {}

protected:
    RuleInterpreter() = default;
};

class Rule : public Engine::Asset {
public:
    const char* KindName() const override { return "Rule"; }
    void Fields(Engine::FieldVisitor& v) override { v.Field("m_RuleInterpreters", m_RuleInterpreters); }

    // A copy of the list; empty slots stay in it as null.
    std::vector<RuleInterpreter*> RuleInterpreters() const;

    std::vector<Engine::Ref<RuleInterpreter>> m_RuleInterpreters;
};

class GameMode : public Engine::Asset {
public:
    const char* KindName() const override { return "GameMode"; }
    void Fields(Engine::FieldVisitor& v) override { v.Field("m_rules", m_rules); }

    // A copy of the list; empty slots stay in it as null.
    std::vector<Rule*> Rules() const;
    // Every interpreter of every rule, rules in order and interpreters in order
    // inside a rule, each at its first occurrence only; built on first use and
    // kept for the life of the asset.
    const std::vector<Engine::Ref<RuleInterpreter>>& Interpreters();

    std::vector<Engine::Ref<Rule>> m_rules;

private:
    std::vector<Engine::Ref<RuleInterpreter>> m_Interpreters;
    bool interpretersBuilt_ = false;
};

// Appends the interpreters of the mode's rules that `list` does not hold yet,
// skipping empty rule and interpreter slots.
void AppendInterpreters(const GameMode& mode, std::vector<Engine::Ref<RuleInterpreter>>& list);

// The flattened interpreter list of a mode, taken when it is built.
class RunningGameMode {
public:
    explicit RunningGameMode(const GameMode* mode);
    const std::vector<Engine::Ref<RuleInterpreter>>& Interpreters() const { return m_interpreters; }

private:
    std::vector<Engine::Ref<RuleInterpreter>> m_interpreters;
};

// The contract of the scene's mode manager, as the static front reaches it.
class IGameModeManager {
public:
    virtual ~IGameModeManager() = default;

    virtual GameMode* CurrentMod() const = 0;
    virtual void SetCurrentMod(GameMode* value) = 0;
    virtual bool IsActivated() const = 0;

    virtual Engine::Event<>& OnActivate() = 0;
    virtual Engine::Event<>& OnDeactivate() = 0;
    virtual Engine::Event<>& OnRestart() = 0;
    virtual Engine::Event<>& OnFinal() = 0;
    virtual Engine::Event<GameMode*>& OnChangeGameMode() = 0;

    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void Restart() = 0;
    virtual void Final() = 0;
};

class GameModeGetter : public Engine::Asset {
public:
    virtual GameMode* GetGameMode() = 0;
};

class RandomGameModeGetter : public GameModeGetter {
public:
    const char* KindName() const override { return "RandomGameModeGetter"; }
    void Fields(Engine::FieldVisitor& v) override { v.Field("m_Modes", m_Modes); }

    // A uniformly drawn element; none from an empty list.
    GameMode* GetGameMode() override;

    std::vector<Engine::Ref<GameMode>> m_Modes;
};

}  // namespace Vorlan::GameModes
