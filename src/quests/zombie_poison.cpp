/*
 * Runs a poison gauge against the player and scales entity health and an attack multiplier by wave
 * number or survival time. The rule fills the gauge once IncreaseTime seconds pass without a
 * counted hit or death; at its limit the player loses health, and a hit or death lowers it again.
 * The gauge is process-wide, and SetValue is where its active state follows from the value and its
 * events are raised. The modifiers take their position from ArenaWave or SurvivalTimer, read a
 * curve up to its last key and continue on a straight line beyond it.
 */
#include "quests/zombie_poison.h"

#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "quests/npc_generator_interpreters.h"
#include "quests/survival_timer.h"

#include <algorithm>
#include <stdexcept>

namespace Vorlan::GameModes {

ENGINE_REGISTER(ZombiePosionInterpreter);
ENGINE_REGISTER(WaveHitEntityModifier);
ENGINE_REGISTER(SurvivalHitEntityModifier);
ENGINE_REGISTER(WaveAttackModifier);
ENGINE_REGISTER(SurvivalAttackModifier);

// ---------------------------------------------------------------- poison value

namespace {
struct Poison {
    float value = 0;
    float activateValue = 0;
    bool activate = false;
};
Poison& P() {
    static Poison state;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { state = Poison{}; }), true);
    (void)resetRegistered;
    return state;
}
Engine::Event<>& ResetEvent(Engine::Event<>& event) {
    Engine::Runtime::AddResetHook([&event] { event.Clear(); });
    return event;
}
}  // namespace

float ZombiePosionTimer::Value() { return P().value; }
// A bare reference: writing a new limit neither clamps the value nor updates the active state
// until the next SetValue, so RuleBegin sets the limit first.
float& ZombiePosionTimer::ActivateValue() { return P().activateValue; }
bool ZombiePosionTimer::Activate() { return P().activate; }
void ZombiePosionTimer::SetActivate(bool value) { P().activate = value; }

void ZombiePosionTimer::SetValue(float value) {
    Poison& p = P();
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    p.value = std::clamp(value, 0.0f, std::max(p.activateValue, 0.0f));
    // Exact comparison works since clamp returns the bound itself: with a limit of 5, 4.9 + 0.2 is
    // stored as 5 and is active.
    bool active = p.value == p.activateValue;
    if (active == p.activate) return;
    p.activate = active;
    if (active)
        OnActivate().Raise();
    else
        OnDeactivate().Raise();
}

Engine::Event<>& ZombiePosionTimer::OnActivate() {
    static Engine::Event<> event;
    static Engine::Event<>& registered = ResetEvent(event);
    return registered;
}

Engine::Event<>& ZombiePosionTimer::OnDeactivate() {
    static Engine::Event<> event;
    static Engine::Event<>& registered = ResetEvent(event);
    return registered;
}

// ---------------------------------------------------------------- poison rule

void ZombiePosionInterpreter::Fields(Engine::FieldVisitor& v) {
    v.Field("IncreaseTime", IncreaseTime);
    v.Field("DecreaseTime", DecreaseTime);
    v.Field("MaxTime", MaxTime);
    v.Field("PercentDamagePerSecond", PercentDamagePerSecond);
    v.Field("ZombieGenerator", ZombieGenerator);
}

::Player* ZombiePosionInterpreter::FindPlayer() {
    if (!m_Player)
        if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance()) m_Player = access->Player();
    return m_Player.Get();
}

void ZombiePosionInterpreter::RuleBegin() {
    ZombiePosionTimer::ActivateValue() = MaxTime;
    ZombiePosionTimer::SetValue(0);
    LastDamageTime = Engine::Time::TimeSinceStart();
    if (auto* generator = ZombieGenerator.Get()) {
        // Removing first keeps one subscription even if the rule begins again without an end.
        generator->OnEntityGenerate.Remove(this, &ZombiePosionInterpreter::GenerateHandler);
        generator->OnEntityDegenerate.Remove(this, &ZombiePosionInterpreter::DegenerateHandler);
        generator->OnEntityGenerate.Add(this, &ZombiePosionInterpreter::GenerateHandler);
        generator->OnEntityDegenerate.Add(this, &ZombiePosionInterpreter::DegenerateHandler);
    }
}

void ZombiePosionInterpreter::RuleProcess() {
    float dt = Engine::Time::DeltaTime();
    // IncreaseTime is a waiting period, not a rate: with 10 and a MaxTime of 5, the gauge starts
    // after 10 quiet seconds and is full about 5 later.
    if (Engine::Time::TimeSinceStart() - LastDamageTime > IncreaseTime)
        ZombiePosionTimer::SetValue(ZombiePosionTimer::Value() + dt);
    if (!ZombiePosionTimer::Activate()) return;
    ::Player* player = FindPlayer();
    // Used as a fraction of maximum health: 0.05 with a maximum of 200 takes 10 per second, spread
    // by frame time.
    if (player && !player->IsDead()) player->Health.Change(-PercentDamagePerSecond * player->Health.Max * dt);
}

void ZombiePosionInterpreter::RuleRestart() { ZombiePosionTimer::SetValue(0); }

void ZombiePosionInterpreter::RuleEnd() {
    ZombiePosionTimer::SetValue(0);
    LastDamageTime = Engine::Time::TimeSinceStart();
    if (auto* generator = ZombieGenerator.Get()) {
        generator->OnEntityGenerate.Remove(this, &ZombiePosionInterpreter::GenerateHandler);
        generator->OnEntityDegenerate.Remove(this, &ZombiePosionInterpreter::DegenerateHandler);
    }
}

void ZombiePosionInterpreter::GenerateHandler(HitEntity* entity) {
    if (!entity) return;
    // Once per entity, however often the pool hands it out again.
    DegenerateHandler(entity);
    // Listeners that hold only this interpreter fit in place: a spawn allocates nothing.
    entity->DiedEvent.AddFor(this, [this] { DieHandler(); });
    entity->DamageEvent.AddFor(this, [this](float damage, HitEntity* owner) { DamageHandler(damage, owner); });
}

void ZombiePosionInterpreter::DegenerateHandler(HitEntity* entity) {
    if (!entity) return;
    entity->DiedEvent.RemoveAllOf(this);
    entity->DamageEvent.RemoveAllOf(this);
}

void ZombiePosionInterpreter::DieHandler() {
    ZombiePosionTimer::SetValue(ZombiePosionTimer::Value() - DecreaseTime);
    // Restarts the wait as well: with a DecreaseTime of 2, a gauge of 5 falls to 3 and stays there
    // for IncreaseTime seconds.
    LastDamageTime = Engine::Time::TimeSinceStart();
}

void ZombiePosionInterpreter::DamageHandler(float, HitEntity* owner) {
    // Damage without an owner counts like the player's; only an owner of another faction is
    // ignored.
    if (owner && owner->Faction != ::Faction::Player) return;
    ZombiePosionTimer::SetValue(ZombiePosionTimer::Value() - DecreaseTime);
    LastDamageTime = Engine::Time::TimeSinceStart();
}

// ---------------------------------------------------------------- curves

void DifficultyCurve::Read(Engine::FieldVisitor& v, const Engine::Asset& owner, const char* curve, const char* coef,
                           const char* offset) {
    v.Field(curve, document_);
    v.Field(coef, InfiniteCoef);
    v.Field(offset, InfiniteOffset);
    if (document_.is_null()) return;
    try {
        Curve = Engine::AnimationCurve(document_);
    } catch (const std::invalid_argument& e) {
        throw Engine::EngineError("asset '" + owner.Name() + "'." + curve + ": " + e.what());
    }
}

void CurveHitEntityModifier::Fields(Engine::FieldVisitor& v) {
    Health.Read(v, *this, "HealthCurve", "HealthInfiniteCoef", "HealthInfiniteOffset");
    v.Field("m_Attacks", m_Attacks);
}

float CurveHitEntityModifier::LastCurveTime() {
    // Found on first use and cached, negative meaning not yet found; it takes the last key's time,
    // so keys must be in time order.
    if (m_LastCurveTime < 0 && Health.Curve.Length() > 0)
        m_LastCurveTime = Health.Curve[Health.Curve.Length() - 1].time;
    return m_LastCurveTime;
}

float CurveHitEntityModifier::ModifyHealth() {
    float x = CurveTime();
    if (x < 0) return 1;
    if (x <= LastCurveTime()) return Health.Curve.Evaluate(x);
    // Beyond the last key: wave 12 with a coefficient of 50 and an offset of 100 gives 700.
    return Health.InfiniteCoef * x + Health.InfiniteOffset;
}

void CurveHitEntityModifier::Modify(HitEntity* entity) {
    if (!entity) return;
    float health = ModifyHealth();
    // The curve gives health in points, not a multiplier, and the entity starts full.
    entity->Health.Max = health;
    entity->Health.Current = health;
    if (auto* attacks = entity->GetComponent<Vorlan::AttaskSystem::AnimatedAttackBehaviour>())
        attacks->ShareAttacks(this, m_Attacks);
}

float WaveHitEntityModifier::CurveTime() const { return static_cast<float>(ArenaWave::Number()); }
float SurvivalHitEntityModifier::CurveTime() const { return SurvivalTimer::CurrentTime() / 60.0f; }

void CurveAttackModifier::Fields(Engine::FieldVisitor& v) {
    Multiplay.Read(v, *this, "MultiplayCurve", "InfiniteCoef", "InfiniteOffset");
}

void CurveAttackModifier::OnEnable() {
    // Scale() is const and relies on this value, so OnEnable must run before it and after the
    // curve is read.
    LastCurveTime = 0;
    for (const Engine::Keyframe& key : Multiplay.Curve.Keys()) LastCurveTime = std::max(LastCurveTime, key.time);
}

float CurveAttackModifier::Scale() const {
    float x = CurveTime();
    if (x < 0) return 1;
    if (LastCurveTime >= x) return Multiplay.Curve.Evaluate(x);
    return Multiplay.InfiniteCoef * x + Multiplay.InfiniteOffset;
}

float WaveAttackModifier::CurveTime() const { return static_cast<float>(ArenaWave::Number()); }
// Integer division gives whole minutes: 119 seconds is 1 here but about 1.98 for
// SurvivalHitEntityModifier, so this one rises in steps.
float SurvivalAttackModifier::CurveTime() const { return static_cast<float>(SurvivalTimer::CurrentTimeToInt() / 60); }

}  // namespace Vorlan::GameModes
