/*
 * A blast is started by the long Init, which fills the shared working fields and then walks the
 * colliders in range one at a time. For each collider the current* fields are set first, and the
 * helpers that test cover, damage and push read them from there instead of taking arguments, so
 * they are meaningful only inside that loop. Damage and force both scale with one falloff factor.
 * The presenter runs the visible effect on its own routine, because the blast is back in the pool
 * before the effect ends. A dying prop feeds this same path.
 */
#include "combat/explosion.h"

#include "ai/base_status_npc.h"
#include "ai/body_part_damage_reciever.h"
#include "combat/hit_target.h"
#include "core/point_sound_manager.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/human.h"
#include "player/ragdoll_status.h"
#include "vehicles/drivable_tank.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/vehicle_status.h"
#include "world/pseudo_dynamic_object.h"

#include <algorithm>

namespace Game::Weapons {

namespace {
bool warnedNoPresenter = false;
bool warnedNoRange = false;
// The comma expression registers the hook while statics are initialised and yields true. The hook
// rearms both warnings on a runtime reset; otherwise flags set in one run would silence the next.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] {
                                         warnedNoPresenter = false;
                                         warnedNoRange = false;
                                     }),
                                     true);
}  // namespace

// ---------------------------------------------------------------- explosion

void Explosion::Fields(Engine::FieldVisitor& v) {
    v.Field("AffectedLayerMask", AffectedLayerMask);
    v.Field("ExplosionBlockerLayerMask", ExplosionBlockerLayerMask);
    v.Field("ExplosionFxPrefab", ExplosionFxPrefab);
    v.Field("ExplosionRange", ExplosionRange);
    v.Field("MaxDamage", MaxDamage);
    v.Field("DamageType", DamageType);
    v.Field("MinDamageToReplaceHumanOnRagdoll", MinDamageToReplaceHumanOnRagdoll);
    v.Field("ChangeHumanOnRagdoll", ChangeHumanOnRagdoll);
    v.Field("MaxForce", MaxForce);
    v.Field("ForceMultipliers", ForceMultipliers);
}

void Explosion::Awake() {
    // Must run before any Init, since both the pool's Init and the callers' overloads overwrite
    // these three fields.
    template_ = {MaxDamage, ExplosionRange, MaxForce};
    explodedEntities.reserve(100);
}

// This matters for callers that pass no damage, range or force: their overloads read the current
// fields, so a copy last fired with force 5000 would otherwise push that hard again.
void Explosion::Init() {
    MaxDamage = template_.maxDamage;
    ExplosionRange = template_.range;
    MaxForce = template_.force;
}

void Explosion::Init(HitEntity* initiator, float maxDamage, float explosionRange,
                     const std::vector<Engine::GameObject*>& ignored) {
    explosionInitiator = initiator;
    MaxDamage = maxDamage;
    currentMaxDamage = maxDamage;
    ExplosionRange = explosionRange;
    // The centre is read once here, so the copy must already stand at the blast point when Init is
    // called.
    center = transform().Position();
    ignoredObjects.assign(ignored.begin(), ignored.end());
    if (ExplosionSFX* presenter = ExplosionSFX::Instance()) {
        presenter->Emit(center, ExplosionFxPrefab.Get(), nullptr, 1);
    } else if (!warnedNoPresenter) {
        warnedNoPresenter = true;
        Engine::Debug::LogWarning("No ExplosionSFX in the scene: explosions are not shown");
    }
    if (ExplosionRange > 0) {
        ExplosionProcess();
    } else if (!warnedNoRange) {
        // Without a radius the falloff is not a number or heals.
        warnedNoRange = true;
        Engine::Debug::LogWarning("Explosion " + gameObject().Name() + " has no range: it hurts nothing");
    }
    // Reached even when the blast has no range, so each copy goes back. It comes last because the
    // loop above still needs this object's fields.
    if (GlobalComponent::PoolManager::HasInstance()) GlobalComponent::PoolManager::Instance().ReturnToPool(this);
}

// The order decides the kind. A PseudoDynamicObject wins even if it also carries an entity, a body
// part is itself a HitEntity and so is tested before the general case, and RagdollMark counts only
// where no entity was found.
ExplodableTypes Explosion::GetExplodableType(const Engine::Collider& collider) {
    if (collider.GetComponent<PseudoDynamicObject>()) return ExplodableTypes::PDO;
    HitEntity* entity = HitEntityOf(collider);
    if (dynamic_cast<BodyPartDamageReciever*>(entity)) return ExplodableTypes::BodyPartDMGReceiver;
    if (entity) return ExplodableTypes::HitEntity;
    if (collider.GetComponent<RagdollMark>()) return ExplodableTypes::Ragdoll;
    return ExplodableTypes::None;
}

// Spares the whole hierarchy under each ignored object, so a collider on a child is spared too.
// Entries whose object has since been destroyed read as null and match nothing.
bool Explosion::Ignored(const Engine::Collider& collider) const {
    const Engine::Transform* t = collider.GetTransform();
    for (const auto& ref : ignoredObjects)
        if (const Engine::GameObject* go = ref.Get(); go && t->IsChildOf(go->GetTransform())) return true;
    return false;
}

// Tests the straight line from the centre to currentTargetPos, which must already belong to the
// collider in hand. Triggers give no cover.
bool Explosion::TargetIsBlocked() const {
    return Engine::Physics::Linecast(center, currentTargetPos, ExplosionBlockerLayerMask,
                                     Engine::QueryTriggerInteraction::Ignore);
}

bool Explosion::AlreadyExploded(const HitEntity* entity) const {
    return std::any_of(explodedEntities.begin(), explodedEntities.end(),
                       [entity](const Engine::Ref<HitEntity>& e) { return e.Get() == entity; });
}

void Explosion::ExplosionProcess() {
    explodedEntities.clear();
    Engine::Physics::OverlapSphere(center, ExplosionRange, overlap_, AffectedLayerMask);
    found_.clear();
    // Raw pointers would dangle if a hit destroyed a collider further down the list; a Ref reads
    // as null instead.
    for (Engine::Collider* c : overlap_) found_.emplace_back(c);
    for (size_t i = 0; i < found_.size(); ++i) {
        // An earlier hit may have killed, pooled or destroyed this one.
        Engine::Collider* collider = found_[i].Get();
        if (!collider || !collider->IsActiveAndEnabled()) continue;
        if (!ignoredObjects.empty() && Ignored(*collider)) continue;
        // Distance is taken to the nearest point of the bounds, not to the pivot, so a large
        // object is hurt according to its near side.
        currentTargetPos = collider->ClosestPointOnBounds(center);
        Engine::Vector3 offset = currentTargetPos - center;
        currentDistance = offset.Magnitude();
        currentDirection = offset.Normalized();
        // Falls from 1 at the centre to 0 at the edge. With range 10, damage 100 and force 1000, a
        // target 4 away gets factor 0.6, so damage 60 and force 600.
        const float factor = 1 - currentDistance / ExplosionRange;
        currentForce = MaxForce * factor;
        currentDamage = currentMaxDamage * factor;
        switch (GetExplodableType(*collider)) {
        case ExplodableTypes::HitEntity: ExplodeHitEntity(HitEntityOf(*collider), *collider); break;
        case ExplodableTypes::BodyPartDMGReceiver:
            // The cast relies on GetExplodableType having just checked the same entity. A part
            // with no RerouteEntity passes null, which ExplodeHitEntity ignores.
            ExplodeHitEntity(static_cast<BodyPartDamageReciever*>(HitEntityOf(*collider))->RerouteEntity.Get(),
                             *collider);
            break;
        case ExplodableTypes::PDO:
            if (!TargetIsBlocked())
                collider->GetComponent<PseudoDynamicObject>()->ReplaceOnDynamic(
                    currentDirection * currentForce * ForceMultipliers.PDO, Engine::Vector3::Zero());
            break;
        case ExplodableTypes::Ragdoll:
            ExplodeRigidbody(collider->GetComponent<Engine::Rigidbody>(),
                             currentDirection * currentForce * ForceMultipliers.ragdoll, Engine::Vector3::Zero());
            break;
        default: break;
        }
    }
    found_.clear();
    explodedEntities.clear();
}

// Damages an entity at most once per blast, however many of its colliders are found, then knocks
// it down or pushes it according to its type.
void Explosion::ExplodeHitEntity(HitEntity* entity, Engine::Collider& collider) {
    // Every bone of a lying body is its own entity: the body counts once.
    if (auto* bone = dynamic_cast<RagdollDamageReciever*>(entity); bone && bone->RdStatus)
        entity = bone->RdStatus.Get();
    // A blocked entity is not recorded, so another of its colliders, say an arm showing past a
    // wall, can still take the hit later in the loop.
    if (!entity || !entity->Enabled() || AlreadyExploded(entity) || TargetIsBlocked()) return;
    entity->OnHit(DamageType, explosionInitiator.Get(), currentDamage, currentTargetPos, currentDirection, 0);
    explodedEntities.emplace_back(entity);
    // With the flag off, entities only take damage: the pushes on lying bodies and vehicles below
    // are skipped as well.
    if (!ChangeHumanOnRagdoll) return;
    // The added up vector gives a small fixed lift that does not shrink with distance.
    const Engine::Vector3 knock = currentDirection * currentForce * ForceMultipliers.human + Engine::Vector3::Up();
    // The rerouted entity decides, so an NPC first found through a body part is knocked down too.
    if (auto* human = dynamic_cast<Human*>(entity)) {
        // Checked after OnHit, so someone this very hit has killed is not replaced a second time
        // here.
        if (!human->IsDead() && !human->RDExpInvul()) human->ReplaceOnRagdoll(true, knock, false);
    } else if (auto* npc = dynamic_cast<HumanoidStatusNPC*>(entity)) {
        if (!npc->IsDead() && npc->Ragdollable) npc->ReplaceOnRagdoll(true, knock);
    } else if (auto* body = dynamic_cast<RagdollStatus*>(entity)) {
        // The push goes to the bone whose collider was found first, since the body's other bones
        // are stopped by the once-only check. The body's own rigidbody is the fallback.
        Engine::Rigidbody* rigid = collider.AttachedRigidbody();
        if (!rigid) rigid = body->GetComponent<Engine::Rigidbody>();
        ExplodeRigidbody(rigid, currentDirection * currentForce * ForceMultipliers.ragdoll, Engine::Vector3::Zero());
    } else if (auto* vehicle = dynamic_cast<Vehicle::VehicleStatus*>(entity)) {
        Vehicle::DrivableVehicle* root = vehicle->rootDrivableVehicle.Get();
        Engine::Rigidbody* rigid = root ? root->MainRigidbody() : nullptr;
        if (!rigid) return;
        const float m =
            dynamic_cast<Vehicle::DrivableTank*>(root) ? ForceMultipliers.hevyVehicle : ForceMultipliers.car;
        // A random lift varies the throw. For a level direction (1, 0, 0), force 600, multiplier 1
        // and r 0.5, the impulse is (600, 300, 0).
        const float r = Engine::Random::Range(0.3f, 1.0f);
        const Engine::Vector3 up = Engine::Vector3::Up();
        const float s = currentDirection.y < 0 ? 1.0f : -1.0f;
        // Torque is multiplied by mass because resistance to spin grows with it, while the push is
        // not, so heavier vehicles are thrown less far. The sign s reverses the spin when the
        // target lies below the centre.
        ExplodeRigidbody(rigid, (currentDirection + up * r) * (m * currentForce),
                         Engine::Vector3::Cross(currentDirection, up) * (m * currentForce * rigid->Mass() * s));
    }
}

void Explosion::ExplodeRigidbody(Engine::Rigidbody* body, Engine::Vector3 force, Engine::Vector3 torque) {
    // Loose ragdoll parts reach this without an earlier cover test, so it is made here. Bodies
    // lighter than MinMassToBeExploded are left alone, while one of exactly 4.5 is pushed.
    if (TargetIsBlocked() || !body || body->Mass() < MinMassToBeExploded) return;
    body->AddForce(force, Engine::ForceMode::Impulse);
    if (torque != Engine::Vector3::Zero()) body->AddTorque(torque, Engine::ForceMode::Impulse);
}

// ---------------------------------------------------------------- presenter

void ExplosionSFX::Fields(Engine::FieldVisitor& v) { v.Field("PrefabDestructTime", PrefabDestructTime); }

void ExplosionSFX::Awake() {
    emmiters.clear();
    for (Engine::ParticleSystem* p : GetComponentsInChildren<Engine::ParticleSystem>(true)) emmiters.emplace_back(p);
    ForceInstance(this);
}

// Plays the custom sound if given, else the general explosion sound. Without a prefab the
// presenter moves itself to the spot and emits one particle from each of its own systems.
void ExplosionSFX::Emit(Engine::Vector3 pos, Engine::GameObject* prefab,
                        const std::shared_ptr<Engine::AudioClip>& customSound, float customVolume) {
    ExplosionPrefab = prefab;
    if (auto* sounds = GlobalComponent::PointSoundManager::Instance()) {
        if (customSound)
            sounds->PlaySoundAtPoint(pos, customSound, customVolume);
        else
            sounds->PlaySoundAtPoint(pos, GlobalComponent::TypeOfSound::Explosion);
    }
    if (!prefab) {
        transform().SetPosition(pos);
        for (const auto& ref : emmiters)
            if (Engine::ParticleSystem* p = ref.Get()) p->Emit(1);
        return;
    }
    StartRoutine(ShowPrefab(prefab, pos));
}

// The prefab comes as a Ref by value, so the routine's frame keeps its own copy across the wait.
Engine::Routine ExplosionSFX::ShowPrefab(Engine::Ref<Engine::GameObject> prefab, Engine::Vector3 pos) {
    if (!prefab || !GlobalComponent::PoolManager::HasInstance()) co_return;
    auto& pool = GlobalComponent::PoolManager::Instance();
    Engine::Ref<Engine::GameObject> shown(pool.GetFromPool(prefab.Get(), pos, Engine::Quaternion::Identity()));
    co_await Engine::WaitForSeconds(PrefabDestructTime);
    // Both are checked again because the shown copy or the pool may have gone during the wait.
    if (shown && GlobalComponent::PoolManager::HasInstance())
        GlobalComponent::PoolManager::Instance().ReturnToPool(shown.Get());
}

// ---------------------------------------------------------------- exploding prop

void EffectDyingHitEntity::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("m_DeadEffectPrefab", m_DeadEffectPrefab);
    v.Field("m_Offset", m_Offset);
}

void EffectDyingHitEntity::OnDie() {
    // A prop that is already dead must not set off a second blast.
    if (Dead) return;
    HitEntity::OnDie();
    if (!GlobalComponent::PoolManager::HasInstance()) return;
    auto& pool = GlobalComponent::PoolManager::Instance();
    if (Explosion* prefab = m_DeadEffectPrefab.Get()) {
        // The offset is added in world axes and does not turn with the prop.
        m_DeadEffect = pool.GetFromPool(prefab, transform().Position() + m_Offset, transform().Rotation());
        if (Explosion* blast = m_DeadEffect.Get())
            blast->Init(LastHitOwner.Get(), prefab->MaxDamage, prefab->ExplosionRange,
                        std::vector<Engine::GameObject*>{&gameObject()});
    }
    // Done after the blast, which needs the prop's position and has finished by the time Init
    // returns.
    pool.ReturnToPool(&gameObject());
}

ENGINE_REGISTER(Explosion);
ENGINE_REGISTER(ExplosionSFX);
ENGINE_REGISTER(EffectDyingHitEntity);

}  // namespace Game::Weapons
