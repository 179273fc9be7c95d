// Survival difficulty: the zombie poison that punishes a player who stops
// fighting, and the curves that make spawned enemies stronger the longer a
// survival or wave run lasts.
#pragma once

#include "ai/spawn_generators.h"
#include "combat/animated_attack_behaviour.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "quests/game_mode.h"

class HitEntity;
class Player;

namespace Vorlan::GameModes::Inheritors {
class NPCGeneratorInterpreter;
}

namespace Vorlan::GameModes {

// The poison in seconds, 0 .. ActivateValue; active exactly at the maximum.
class ZombiePosionTimer {
public:
    static float Value();
    // Clamped; announces a change of the active flag.
    static void SetValue(float value);
    static float& ActivateValue();
    static bool Activate();
    // Stores the flag only.
    static void SetActivate(bool value);
    static Engine::Event<>& OnActivate();
    static Engine::Event<>& OnDeactivate();
};

class ZombiePosionInterpreter : public RuleInterpreter {
public:
    const char* KindName() const override { return "ZombiePosionInterpreter"; }

    float IncreaseTime = 3;
    float DecreaseTime = 2;
    float MaxTime = 10;
    // A fraction of the player's maximum health per second.
    float PercentDamagePerSecond = 0.05f;
    Engine::Ref<Inheritors::NPCGeneratorInterpreter> ZombieGenerator;

    float LastDamageTime = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void RuleBegin() override;
    void RuleProcess() override;
    void RuleRestart() override;
    void RuleEnd() override;

    void GenerateHandler(HitEntity* entity);
    void DegenerateHandler(HitEntity* entity);
    void DieHandler();
    void DamageHandler(float damage, HitEntity* owner);

private:
    ::Player* FindPlayer();
    Engine::Ref<::Player> m_Player;
};

// A curve over x that goes on as coef * x + offset past its last key.
struct DifficultyCurve {
    Engine::AnimationCurve Curve{std::vector<Engine::Keyframe>{}};
    float InfiniteCoef = 0;
    float InfiniteOffset = 0;
    // Parses the curve document; an error names the asset and field.
    void Read(Engine::FieldVisitor& v, const Engine::Asset& owner, const char* curve, const char* coef,
              const char* offset);

private:
    Engine::Json::Value document_;
};

// Health and attacks of a spawned enemy from a curve over a driving value
// (the wave number, or survival minutes).
class CurveHitEntityModifier : public SpawnSystem::HitEntityModifier {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void Modify(HitEntity* entity) override;
    // The time of the curve's last key, looked up while unknown.
    float LastCurveTime();
    float ModifyHealth();
    virtual float CurveTime() const = 0;

    DifficultyCurve Health;
    Vorlan::AttaskSystem::AttackList m_Attacks;

private:
    float m_LastCurveTime = -1;
};

class WaveHitEntityModifier : public CurveHitEntityModifier {
public:
    const char* KindName() const override { return "WaveHitEntityModifier"; }
    float CurveTime() const override;
};

class SurvivalHitEntityModifier : public CurveHitEntityModifier {
public:
    const char* KindName() const override { return "SurvivalHitEntityModifier"; }
    // Survival minutes, fractional.
    float CurveTime() const override;
};

// Scales an attack's damage by a curve over a driving value.
class CurveAttackModifier : public Vorlan::AttaskSystem::AttackModifier {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void OnEnable() override;
    float Scale() const;
    float PreModify(const Vorlan::AttaskSystem::Attack& attack) override { return attack.Damage() * Scale(); }
    float PostModify(const Vorlan::AttaskSystem::Attack& attack) override { return attack.Damage(); }
    virtual float CurveTime() const = 0;

    DifficultyCurve Multiplay;
    float LastCurveTime = 0;
};

class WaveAttackModifier : public CurveAttackModifier {
public:
    const char* KindName() const override { return "WaveAttackModifier"; }
    float CurveTime() const override;
};

class SurvivalAttackModifier : public CurveAttackModifier {
public:
    const char* KindName() const override { return "SurvivalAttackModifier"; }
    // Survival minutes, whole.
    float CurveTime() const override;
};

}  // namespace Vorlan::GameModes
