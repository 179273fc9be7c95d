/*
 * Runs trigger areas that collect the colliders inside them; the derived classes add a changing
 * radius and periodic damage. Activation switches the sensor on and gathers what already overlaps
 * it, after which enter and exit events update the lists. Derived steps call their base first,
 * because they build on the active flag and collider list it maintains. Damage is dealt to
 * entities rather than colliders, so a victim made of several body parts is listed once.
 */
#include "combat/effect_area.h"

#include "ai/body_part_damage_reciever.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "player/hit_entity.h"

#include <algorithm>

namespace Game::Weapons {

namespace {
// A body part stands for the entity it reroutes to, which may be null. Other entities, and null
// itself, come back unchanged.
HitEntity* Rerouted(HitEntity* entity) {
    if (auto* part = dynamic_cast<BodyPartDamageReciever*>(entity)) return part->RerouteEntity.Get();
    return entity;
}
float Now() { return Engine::Time::TimeSinceStart(); }
}  // namespace

// ---------------------------------------------------------------- area

void EffectArea::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("TriggerCollider", TriggerCollider);
    v.Field("EffectDuration", EffectDuration);
    v.Field("AffectedLayers", AffectedLayers);
}

void EffectArea::Awake() {
    // A collider set in the fields takes precedence over the one on this object.
    if (!TriggerCollider) TriggerCollider = GetComponent<Engine::Collider>();
    if (Engine::Collider* c = TriggerCollider.Get()) {
        c->SetIsTrigger(true);
        // The sensor stays off until Activate, so an idle area collects nothing through it.
        c->SetEnabled(false);
    }
}

void EffectArea::SetIgnorable(const std::vector<Engine::Collider*>& colliders) {
    ignoreColliders.assign(colliders.begin(), colliders.end());
}

void EffectArea::Activate(HitEntity* initiator) {
    // Stored even when the area is already running; damage ticks pass it on as the owner of the
    // hit.
    areaInitiator = initiator;
    Activate();
}

void EffectArea::Activate() {
    // A second call while the area is active does not restart its duration.
    if (effectIsActive) return;
    effectIsActive = true;
    activationTime = Now();
    if (Engine::Collider* c = TriggerCollider.Get()) {
        c->SetEnabled(true);
        // Colliders already inside are gathered by a query instead of waiting for enter events. If
        // an event reports one of them as well, AddCollider rejects the duplicate.
        for (Engine::Collider* inside : CheckTrigger(*c)) AddCollider(*inside);
    }
    StartEffect();
}

void EffectArea::Deactivate() {
    if (!effectIsActive) return;
    if (Engine::Collider* c = TriggerCollider.Get()) c->SetEnabled(false);
    affectedColliders.clear();
    effectIsActive = false;
    StopEffect();
}

void EffectArea::StartEffect() {
    if (!DebugLog) return;
    for (const auto& ref : affectedColliders)
        if (Engine::Collider* c = ref.Get()) Engine::Debug::Log(c->gameObject().Name());
}

void EffectArea::OnEnable() {
    // Areas with practically no duration follow the component: they start when it is enabled and
    // stop when it is disabled. Timed ones need a call to Activate.
    if (EffectDuration < 0.001f) Activate();
}

void EffectArea::OnDisable() {
    if (EffectDuration < 0.001f) Deactivate();
}

void EffectArea::FixedUpdate() {
    // A duration of 0 sets no time limit. With a duration of 3 and activation at 10, the area ends
    // on the first fixed step at 13 or later.
    if (effectIsActive && EffectDuration != 0 && Now() - activationTime >= EffectDuration) Deactivate();
}

bool EffectArea::AddCollider(Engine::Collider& col) {
    // The mask has one bit per layer: an object on layer 3 passes only if bit 8 is set.
    if (!(AffectedLayers & (1 << col.gameObject().Layer()))) return false;
    auto same = [&col](const Engine::Ref<Engine::Collider>& r) { return r.Get() == &col; };
    if (std::any_of(ignoreColliders.begin(), ignoreColliders.end(), same)) return false;
    if (std::any_of(affectedColliders.begin(), affectedColliders.end(), same)) return false;
    affectedColliders.emplace_back(&col);
    return true;
}

bool EffectArea::RemoveCollider(const Engine::Collider& col) {
    if (!(AffectedLayers & (1 << col.gameObject().Layer()))) return false;
    return std::erase_if(affectedColliders,
                         [&col](const Engine::Ref<Engine::Collider>& r) { return r.Get() == &col; }) > 0;
}

void EffectArea::OnTriggerEnter(Engine::Collider& col) { AddCollider(col); }
void EffectArea::OnTriggerExit(Engine::Collider& col) { RemoveCollider(col); }

// Repeats the sensor's shape as a physics query, so the contents can be read without trigger
// events. Ignored colliders are still in the result; AddCollider filters them.
std::vector<Engine::Collider*> EffectArea::CheckTrigger(const Engine::Collider& sensor) const {
    const Engine::Vector3 at = transform().Position();
    std::vector<Engine::Collider*> found;
    if (auto* sphere = dynamic_cast<const Engine::SphereCollider*>(&sensor)) {
        found = Engine::Physics::OverlapSphere(at + sphere->Center(), sphere->Radius(), AffectedLayers);
    } else if (auto* box = dynamic_cast<const Engine::BoxCollider*>(&sensor)) {
        found = Engine::Physics::OverlapBox(at + box->Center(), box->GetBounds().extents, sensor.transform().Rotation(),
                                            AffectedLayers);
    } else if (auto* capsule = dynamic_cast<const Engine::CapsuleCollider*>(&sensor)) {
        Engine::Vector3 axis = capsule->Direction() == 0   ? Engine::Vector3::Right()
                               : capsule->Direction() == 2 ? Engine::Vector3::Forward()
                                                           : Engine::Vector3::Up();
        // The query takes the centres of the two end spheres, not the tips. A height of 2 and a
        // radius of 0.5 put them 0.5 either side of the centre.
        const float half = capsule->Height() / 2 - capsule->Radius();
        found =
            Engine::Physics::OverlapCapsule(at + capsule->Center() + axis * half, at + capsule->Center() - axis * half,
                                            capsule->Radius(), AffectedLayers);
    } else {
        // Other collider shapes are approximated by a sphere of radius 1.
        found = Engine::Physics::OverlapSphere(at, 1, AffectedLayers);
    }
    // The sensor is not inside itself.
    std::erase(found, const_cast<Engine::Collider*>(&sensor));
    return found;
}

// ---------------------------------------------------------------- growing area

void EffectGrowingArea::Fields(Engine::FieldVisitor& v) {
    EffectArea::Fields(v);
    v.Field("DebugLog_EGArea", DebugLog_EGArea);
    v.Field("MinRadius", MinRadius);
    v.Field("MaxRadius", MaxRadius);
    v.Field("GrowPerSecond", GrowPerSecond);
    v.Field("StartFromMin", StartFromMin);
}

void EffectGrowingArea::Awake() {
    EffectArea::Awake();
    defaultRadius = StartFromMin ? MinRadius : MaxRadius;
    // Null for a sensor that is not a sphere; SetAreaRadius then changes nothing, while currRadius
    // is still tracked.
    sphereTriggerCollider = dynamic_cast<Engine::SphereCollider*>(TriggerCollider.Get());
    currRadius = defaultRadius;
    SetAreaRadius(currRadius);
}

void EffectGrowingArea::Activate() {
    EffectArea::Activate();
    currRadius = defaultRadius;
    SetAreaRadius(currRadius);
}

void EffectGrowingArea::FixedUpdate() {
    EffectArea::FixedUpdate();
    // The range is tested before the step, so the radius stops just past a bound. With a maximum
    // of 5 and steps of 0.2, growth ends on the first value above 5. A negative rate shrinks the
    // area towards MinRadius in the same way.
    if (!effectIsActive || GrowPerSecond == 0 || currRadius < MinRadius || currRadius > MaxRadius) return;
    currRadius += GrowPerSecond * Engine::Time::DeltaTime();
    SetAreaRadius(currRadius);
}

void EffectGrowingArea::SetAreaRadius(float radius) {
    if (Engine::SphereCollider* sphere = sphereTriggerCollider.Get()) sphere->SetRadius(radius);
}

// ---------------------------------------------------------------- damage over time

void DamageOverTimeArea::Fields(Engine::FieldVisitor& v) {
    EffectGrowingArea::Fields(v);
    v.Field("DebugLog_DoTArea", DebugLog_DoTArea);
    v.Field("TicPeriod", TicPeriod);
    v.Field("DamagePerTic", DamagePerTic);
    v.Field("DamageType", DamageType);
}

void DamageOverTimeArea::SetIgnorable(const std::vector<HitEntity*>& entities) {
    ignoreHitEntities.assign(entities.begin(), entities.end());
}

void DamageOverTimeArea::AddEntity(HitEntity* entity) {
    // Rerouting comes first so that the ignore and duplicate checks compare victims, not their
    // parts.
    entity = Rerouted(entity);
    if (!entity) return;
    auto same = [entity](const Engine::Ref<HitEntity>& r) { return r.Get() == entity; };
    if (std::any_of(ignoreHitEntities.begin(), ignoreHitEntities.end(), same)) return;
    if (std::any_of(affectedHitEntities.begin(), affectedHitEntities.end(), same)) return;
    affectedHitEntities.emplace_back(entity);
}

void DamageOverTimeArea::Activate() {
    EffectGrowingArea::Activate();
    // Uses the colliders the base has just gathered. Those without a hit entity give null, which
    // AddEntity drops.
    for (const auto& ref : affectedColliders)
        if (Engine::Collider* c = ref.Get()) AddEntity(c->GetComponent<HitEntity>());
}

void DamageOverTimeArea::Deactivate() {
    EffectGrowingArea::Deactivate();
    affectedHitEntities.clear();
}

void DamageOverTimeArea::OnTriggerEnter(Engine::Collider& col) {
    EffectGrowingArea::OnTriggerEnter(col);
    AddEntity(col.GetComponent<HitEntity>());
}

void DamageOverTimeArea::OnTriggerExit(Engine::Collider& col) {
    EffectGrowingArea::OnTriggerExit(col);
    HitEntity* entity = Rerouted(col.GetComponent<HitEntity>());
    std::erase_if(affectedHitEntities, [entity](const Engine::Ref<HitEntity>& r) { return r.Get() == entity; });
}

// Checks the victims against a fresh query, so one that left or was switched off without an exit
// event is not hit by the next tick.
void DamageOverTimeArea::DropEntitiesOutside() {
    Engine::Collider* sensor = TriggerCollider.Get();
    if (!sensor) return;
    const std::vector<Engine::Collider*> inside = CheckTrigger(*sensor);
    std::erase_if(affectedHitEntities, [&inside](const Engine::Ref<HitEntity>& r) {
        HitEntity* entity = r.Get();
        if (!entity || !entity->gameObject().ActiveInHierarchy()) return true;
        // An entity stays as long as at least one collider inside resolves to it.
        return std::none_of(inside.begin(), inside.end(),
                            [entity](Engine::Collider* c) { return Rerouted(c->GetComponent<HitEntity>()) == entity; });
    });
}

void DamageOverTimeArea::FixedUpdate() {
    EffectGrowingArea::FixedUpdate();
    // The base step may have just ended the area, so the flag is read after it. The period counts
    // from the last tick: with 0.5 and a tick at 12.0, the next comes at 12.5 or later, and missed
    // ticks are not made up.
    if (!effectIsActive || Now() - lastTicTime < TicPeriod) return;
    DropEntitiesOutside();
    // Walked by index because a hit may change the list during the loop, which would invalidate
    // iterators.
    for (size_t i = 0; i < affectedHitEntities.size(); ++i) {
        HitEntity* entity = affectedHitEntities[i].Get();
        if (!entity || !entity->gameObject().ActiveInHierarchy()) continue;
        // The hit carries no position or direction, and its defence reduction of 0 means no
        // piercing.
        entity->OnHit(DamageType, areaInitiator.Get(), DamagePerTic, Engine::Vector3::Zero(), Engine::Vector3::Zero(),
                      0);
    }
    // The dead are removed after the round, so the loop's indices do not shift under it.
    std::erase_if(affectedHitEntities, [](const Engine::Ref<HitEntity>& r) { return !r || r->IsDead(); });
    lastTicTime = Now();
}

ENGINE_REGISTER(EffectArea);
ENGINE_REGISTER(EffectGrowingArea);
ENGINE_REGISTER(DamageOverTimeArea);

}  // namespace Game::Weapons
