/*
 * Takes pooled projectiles from launch to explosion. Awake saves the designer's values, OnEnable
 * restores them whenever a copy is enabled, and Init lays the values of one launch over them, so
 * Init has to come after enabling. Ballistic bodies are not steered here; homing ones are moved in
 * FixedUpdate, first to a waypoint and then to a target or position. A collision deals the direct
 * hit, starts the explosion and ends in DeInit, which clears the launch state and gives the object
 * back to the pool.
 */
#include "combat/projectile.h"

#include "ai/body_part_damage_reciever.h"
#include "combat/effect_area.h"
#include "combat/explosion.h"
#include "combat/hit_target.h"
#include "core/pool_manager.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/hit_entity.h"
#include "player/player.h"
#include "player/stats_list.h"

namespace Game::Weapons {

using Engine::Vector3;
using GlobalComponent::PoolManager;
using PoolEvent = GlobalComponent::PoolEventProcessor::PoolEvent;

namespace {
// Compared exactly, which works because -1 has an exact float form. Any other negative value is
// stored as given.
constexpr float Keep = -1;
// The distance from launch before a plain homing projectile can strike.
constexpr float SimpleArmingDistance = 1.2f;
// Both tolerances are in metres. The waypoint may be cut short by up to 10 cm, while the end
// position has to be met within 1 cm.
constexpr float FirstPointReached = 0.1f;
constexpr float EndPointReached = 0.01f;
}  // namespace

// ---------------------------------------------------------------- base

void Projectile::Fields(Engine::FieldVisitor& v) {
    v.Field("ExplosionPrefab", ExplosionPrefab);
    v.Field("Trail", Trail);
    v.Field("ExplosionRange", ExplosionRange);
    v.Field("ExplosionDamage", ExplosionDamage);
    v.Field("ExplosionForce", ExplosionForce);
    v.Field("ProjectileDamage", ProjectileDamage);
    v.Field("HitDamageType", HitDamageType);
    v.Field("DefenceIgnorance", DefenceIgnorance);
}

void Projectile::Awake() {
    // The list fills TemplateValues by position, so its order must match the order of the struct's
    // members.
    template_ = {ExplosionRange, ExplosionDamage, ExplosionForce, ProjectileDamage, HitDamageType, DefenceIgnorance};
}

void Projectile::OnEnable() {
    ExplosionRange = template_.range;
    ExplosionDamage = template_.damage;
    ExplosionForce = template_.force;
    ProjectileDamage = template_.projectileDamage;
    HitDamageType = template_.type;
    DefenceIgnorance = template_.piercing;
}

Engine::Rigidbody* Projectile::Body() const { return GetComponent<Engine::Rigidbody>(); }

void Projectile::ShowTrail(bool on) {
    if (Engine::GameObject* trail = Trail.Get()) trail->SetActive(on);
}

Explosion* Projectile::TakeExplosion() {
    Engine::GameObject* prefab = ExplosionPrefab.Get();
    // Callers treat null as "no blast" and still finish with DeInit.
    if (!prefab || !PoolManager::HasInstance()) return nullptr;
    return PoolManager::Instance().GetFromPool<Explosion>(prefab, transform().Position(),
                                                          Engine::Quaternion::Identity());
}

void Projectile::DirectHit(const Engine::Collision& collision, HitEntity* owner, ::DamageType type,
                           float piercing) const {
    Engine::Collider* struck = collision.collider.Get();
    HitEntity* entity = struck ? HitEntityOf(*struck) : nullptr;
    if (!entity) return;
    // Used when the collision lists no contacts: the hit is then placed at the projectile itself,
    // with a default normal.
    Vector3 point = transform().Position();
    Vector3 normal;
    if (!collision.contacts.empty()) {
        point = collision.contacts[0].point;
        normal = collision.contacts[0].normal;
    }
    entity->OnHit(type, owner, ProjectileDamage, point, normal, piercing);
}

void Projectile::StopBody() {
    if (Engine::Rigidbody* body = Body()) {
        // The body is reused, so without this the next launch would start with the speed and spin
        // of the last one.
        body->SetVelocity(Vector3::Zero());
        body->SetAngularVelocity(Vector3::Zero());
    }
}

// ---------------------------------------------------------------- ballistic

void BallisticProjectile::Fields(Engine::FieldVisitor& v) {
    Projectile::Fields(v);
    v.Field("DetachedTrail", DetachedTrail);
    v.Field("DetachedTrailLifeTime", DetachedTrailLifeTime);
}

void BallisticProjectile::Init(HitEntity* projectileOwner) {
    // Only the direct damage is kept here. The explosion damage becomes 0, not the template's
    // value.
    Init(projectileOwner, 0, Keep, ::DamageType::Explosion, 0);
}

void BallisticProjectile::Init(HitEntity* projectileOwner, float explosionMaxDamage, float projectileDamage,
                               ::DamageType damageType, float damageReduction) {
    currentOwner = projectileOwner;
    HitDamageType = damageType;
    DefenceIgnorance = damageReduction;
    if (explosionMaxDamage != Keep) ExplosionDamage = explosionMaxDamage;
    if (projectileDamage != Keep) ProjectileDamage = projectileDamage;
    // Computed after the overrides above. A player's stats scale only these copies: 80 damage with
    // a multiplier of 1.5 explodes for 120, while ExplosionDamage stays 80 for the code that wants
    // the plain value.
    finalExplosionDamage = ExplosionDamage;
    finalExplosionForce = ExplosionForce;
    if (auto* hero = dynamic_cast<::Player*>(projectileOwner)) {
        using Character::Stats::StatsList;
        finalExplosionDamage *= hero->stats.GetPlayerStat(StatsList::ExplosionDamageMult);
        finalExplosionForce *= hero->stats.GetPlayerStat(StatsList::ExplosionForceMult);
    }
    rigidBody = Body();
    ShowTrail(true);
    if (DetachedTrail) StartDetachedTrail();
}

void BallisticProjectile::StartDetachedTrail() {
    if (!PoolManager::HasInstance()) return;
    PoolManager& pool = PoolManager::Instance();
    Engine::GameObject* emitterObject =
        pool.GetFromPool(DetachedTrail->GetGameObject(), transform().Position(), transform().Rotation());
    // Parented without keeping the world pose, then zeroed, so the pooled emitter sits exactly on
    // the projectile whatever pose it had before.
    emitterObject->transform().SetParent(&transform(), false);
    emitterObject->transform().SetLocalPosition(Vector3::Zero());
    emitterObject->transform().SetLocalRotation(Engine::Quaternion::Identity());
    auto* emitter = emitterObject->GetComponent<Engine::ParticleSystem>();
    if (emitter) emitter->Play();
    // The callback captures a reference and a copied number rather than this, so it needs nothing
    // from the projectile when it runs.
    Engine::Ref<Engine::GameObject> left(emitterObject);
    const float lifeTime = DetachedTrailLifeTime;
    // The trail fades where the projectile left it.
    pool.AddBeforeReturnEvent(&gameObject(), PoolEvent([left, lifeTime](Engine::GameObject*) {
        Engine::GameObject* trail = left.Get();
        if (!trail || !PoolManager::HasInstance()) return;
        PoolManager& manager = PoolManager::Instance();
        // Detached with its world pose kept, so the trail stays where the impact was instead of
        // going away with its parent.
        trail->transform().SetParent(nullptr, true);
        auto* particles = trail->GetComponent<Engine::ParticleSystem>();
        // Stops new particles only; those already in the air live on during the delay below.
        if (particles) particles->Stop(true, Engine::ParticleSystemStopBehavior::StopEmitting);
        manager.AddBeforeReturnEvent(trail, PoolEvent([](Engine::GameObject* copy) {
                                         // Whatever is left is wiped when the trail itself goes
                                         // back, so its next user does not start with old
                                         // particles.
                                         if (auto* p = copy->GetComponent<Engine::ParticleSystem>()) p->Clear();
                                     }));
        manager.ReturnToPoolWithDelay(trail, lifeTime);
    }));
}

void BallisticProjectile::OnCollisionEnter(const Engine::Collision& collision) {
    // One impact can report several contacts. Once the object is inactive, later ones are ignored
    // and cannot set off a second explosion.
    if (!gameObject().ActiveInHierarchy()) return;
    // Must precede onHit, whose DeInit clears the owner that the hit is credited to.
    DirectHit(collision, currentOwner.Get(), HitDamageType, DefenceIgnorance);
    onHit();
}

void BallisticProjectile::onHit() {
    // The explosion also needs the owner and the position, so it is set up before DeInit.
    if (Explosion* blast = TakeExplosion())
        blast->Init(currentOwner.Get(), finalExplosionDamage, ExplosionRange, finalExplosionForce, {});
    DeInit();
}

void BallisticProjectile::DeInit() {
    ShowTrail(false);
    StopBody();
    currentOwner.Reset();
    if (PoolManager::HasInstance()) PoolManager::Instance().ReturnToPool(this);
}

// ---------------------------------------------------------------- leaves an area

void EffectAreaProjectile::Fields(Engine::FieldVisitor& v) {
    BallisticProjectile::Fields(v);
    v.Field("AreaEffectPrefab", AreaEffectPrefab);
    v.Field("ReturnToPoolDelay", ReturnToPoolDelay);
}

// Calls Impact instead of onHit because placing the area needs the collision, which onHit does not
// receive.
void EffectAreaProjectile::OnCollisionEnter(const Engine::Collision& collision) {
    if (!gameObject().ActiveInHierarchy()) return;
    DirectHit(collision, currentOwner.Get(), HitDamageType, DefenceIgnorance);
    Impact(collision);
}

void EffectAreaProjectile::Impact(const Engine::Collision& collision) {
    // The template's values: no stat multipliers, the explosion's own force.
    if (Explosion* blast = TakeExplosion()) blast->Init(currentOwner.Get(), ExplosionDamage, ExplosionRange, {});
    if (Engine::GameObject* prefab = AreaEffectPrefab.Get(); prefab && PoolManager::HasInstance()) {
        const Vector3 here = transform().Position();
        Engine::Quaternion facing = Engine::Quaternion::LookRotation(Vector3::Zero() - here, collision.impulse);
        effectArea = PoolManager::Instance().GetFromPool(prefab, here, facing);
        effectAreaScript = effectArea ? effectArea->GetComponent<EffectArea>() : nullptr;
        // Activated while the owner is still known; DeInit clears it just below.
        if (EffectArea* area = effectAreaScript.Get()) area->Activate(currentOwner.Get());
    }
    DeInit();
}

void EffectAreaProjectile::DeInit() {
    ShowTrail(false);
    StopBody();
    currentOwner.Reset();
    if (!PoolManager::HasInstance()) return;
    PoolManager& pool = PoolManager::Instance();
    if (Engine::GameObject* area = effectArea.Get()) {
        const EffectArea* script = effectAreaScript.Get();
        // The area outlives the projectile by its own duration plus the delay: a duration of 8 s
        // with the default 5 returns it after 13 s. Without a script only the delay counts.
        pool.ReturnToPoolWithDelay(area, ReturnToPoolDelay + (script ? script->EffectDuration : 0));
    }
    // Forgotten here so that a later launch which leaves no area does not return this one a second
    // time.
    effectArea.Reset();
    effectAreaScript.Reset();
    pool.ReturnToPool(this);
}

// ---------------------------------------------------------------- homing

void HomingProjectile::Fields(Engine::FieldVisitor& v) {
    Projectile::Fields(v);
    v.Field("FirstPoint", FirstPoint);
    v.Field("Speed", Speed);
}

// The 0 has no effect: the overload it calls ignores the explosion damage.
void HomingProjectile::Init(HitEntity* projectileOwner) { Init(projectileOwner, 0, Keep, ::DamageType::Explosion, 0); }

void HomingProjectile::SetCollider(bool on) {
    if (Engine::SphereCollider* sphere = sphereCollider.Get()) sphere->SetEnabled(on);
}

void HomingProjectile::SetUpHoming(HitEntity* projectileOwner, float explosionMaxDamage, float projectileDamage,
                                   ::DamageType damageType, float damageReduction) {
    currentOwner = projectileOwner;
    HitDamageType = damageType;
    DefenceIgnorance = damageReduction;
    if (explosionMaxDamage != Keep) ExplosionDamage = explosionMaxDamage;
    if (projectileDamage != Keep) ProjectileDamage = projectileDamage;
    rigidbody = Body();
    sphereCollider = GetComponent<Engine::SphereCollider>();
    // Armed later on its path, so that it does not strike its launcher.
    SetCollider(false);
    ShowTrail(true);
    // Both the arming distance and the first leg are measured from here, so the projectile must be
    // in its launch position before Init is called.
    startPosition = transform().Position();
    homingStep = 0;
}

void HomingProjectile::Init(HitEntity* projectileOwner, float /*explosionMaxDamage*/, float projectileDamage,
                            ::DamageType damageType, float damageReduction) {
    // The plain flight keeps its explosion damage; -1 keeps the template's
    // direct damage too (stored, it would heal on a hit).
    SetUpHoming(projectileOwner, Keep, projectileDamage, damageType, damageReduction);
    currentTargetPos = startPosition + FirstPoint;
    // FixedUpdate tests isSimple first and returns, so the waypoint and the other two flags steer
    // nothing in this mode.
    havePosition = homingToFirstPos = isSimple = true;
}

void HomingProjectile::Init(Vector3 position, HitEntity* projectileOwner, float explosionMaxDamage,
                            float projectileDamage, ::DamageType damageType, float damageReduction) {
    SetUpHoming(projectileOwner, explosionMaxDamage, projectileDamage, damageType, damageReduction);
    endPosition = position;
    const Engine::Transform& t = transform();
    // Turns FirstPoint from the projectile's axes into world space. With FirstPoint (0, 1, 2) and
    // the projectile facing world +X, upright, the waypoint is the start plus (2, 1, 0).
    currentTargetPos = startPosition + t.Right() * FirstPoint.x + t.Up() * FirstPoint.y + t.Forward() * FirstPoint.z;
    havePosition = homingToFirstPos = true;
}

void HomingProjectile::Init(HitEntity* target, HitEntity* projectileOwner, float explosionMaxDamage,
                            float projectileDamage, ::DamageType damageType, float damageReduction) {
    SetUpHoming(projectileOwner, explosionMaxDamage, projectileDamage, damageType, damageReduction);
    // A body part is replaced by its entity, so the flight aims at the whole victim rather than at
    // one limb.
    if (auto* part = dynamic_cast<BodyPartDamageReciever*>(target)) target = part->RerouteEntity.Get();
    currentTarget = target;
    const Engine::Transform& t = transform();
    currentTargetPos = startPosition + t.Right() * FirstPoint.x + t.Up() * FirstPoint.y + t.Forward() * FirstPoint.z;
    haveTarget = homingToFirstPos = true;
}

void HomingProjectile::StepToward(Vector3 aim) {
    // homingStep is the total flown on this leg, not one frame's move. At speed 10 and steps of
    // 0.02 s it grows by 0.2 m, so after ten steps it is 2 m, and on a 4 m leg t is 0.5.
    homingStep += Engine::Time::DeltaTime() * Speed;
    const float distance = Vector3::Distance(startPosition, aim);
    // A leg of no length counts as finished, which avoids dividing by zero. The clamp keeps the
    // projectile from flying past the aim.
    const float t = distance > 0 ? Engine::Mathf::Clamp01(homingStep / distance) : 1.0f;
    transform().SetPosition(Vector3::Lerp(startPosition, aim, t));
}

void HomingProjectile::FixedUpdate() {
    if (isSimple) {
        if (Vector3::Distance(transform().Position(), startPosition) >= SimpleArmingDistance) SetCollider(true);
        return;
    }
    if (homingToFirstPos) {
        StepToward(currentTargetPos);
        transform().LookAt(currentTargetPos);
        if (Vector3::Distance(transform().Position(), currentTargetPos) < FirstPointReached) {
            homingToFirstPos = false;
            homingToTarget = true;
            // The second leg starts from the place actually reached, which may be just short of
            // the waypoint, so there is no jump. homingStep has to restart with it, or the
            // projectile would begin the new leg already part way along.
            startPosition = transform().Position();
            homingStep = 0;
            SetCollider(true);
        }
        return;
    }
    if (!homingToTarget) return;
    if (haveTarget) {
        HitEntity* target = currentTarget.Get();
        if (!target) return;
        // Worked out anew each step to follow a moving target. The leg's start stays fixed, so the
        // straight line from it swings with the target.
        const Vector3 aim = target->transform().Position() + target->NPCShootVectorOffset();
        StepToward(aim);
        transform().LookAt(target->transform());
    } else if (havePosition) {
        // Turned before moving: after the last step the projectile may stand on endPosition, which
        // leaves no direction to look in.
        transform().LookAt(endPosition);
        StepToward(endPosition);
        // Ends the steering only; the explosion comes from OnCollisionEnter.
        if (Vector3::Distance(transform().Position(), endPosition) < EndPointReached) havePosition = false;
    }
}

void HomingProjectile::OnCollisionEnter(const Engine::Collision& collision) {
    if (!gameObject().ActiveInHierarchy()) return;
    DirectHit(collision, currentOwner.Get(), ::DamageType::Explosion, 0);
    onHit();
}

void HomingProjectile::onHit() {
    // Uses the plain ExplosionDamage: a homing launch applies no player multipliers.
    if (Explosion* blast = TakeExplosion()) blast->Init(currentOwner.Get(), ExplosionDamage, ExplosionRange, {});
    DeInit();
}

void HomingProjectile::DeInit() {
    ShowTrail(false);
    StopBody();
    // Left disarmed for the next launch, which arms it again along its path.
    SetCollider(false);
    if (PoolManager::HasInstance()) PoolManager::Instance().ReturnToPool(this);
    currentOwner.Reset();
    // The Init overloads only ever set these flags, so they must all be cleared here. A leftover
    // isSimple, for example, would keep the next launch from steering at all.
    homingToFirstPos = homingToTarget = haveTarget = havePosition = isSimple = false;
}

ENGINE_REGISTER(BallisticProjectile);
ENGINE_REGISTER(EffectAreaProjectile);
ENGINE_REGISTER(HomingProjectile);

}  // namespace Game::Weapons
