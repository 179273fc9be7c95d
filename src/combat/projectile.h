// Pooled projectiles of the launchers: a physical body that damages what it
// strikes and explodes (BallisticProjectile), one that also leaves a damage
// area behind (EffectAreaProjectile), and one that flies to a point in front
// of the launcher and then homes on a target or a position
// (HomingProjectile). Each returns to the pool when it has exploded.
#pragma once

#include "combat/defence.h"
#include "platform/engine.h"

#include <vector>

class HitEntity;

namespace Engine {
class ParticleSystem;
class Rigidbody;
class SphereCollider;
struct Collision;
}  // namespace Engine

namespace Game::Weapons {

class EffectArea;
class Explosion;

class Projectile : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> ExplosionPrefab;
    Engine::Ref<Engine::GameObject> Trail;
    float ExplosionRange = 0;
    float ExplosionDamage = 0;
    float ExplosionForce = 0;
    float ProjectileDamage = 0;
    ::DamageType HitDamageType = ::DamageType::Explosion;
    float DefenceIgnorance = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    // Taken from the pool: a copy starts from its template's values, not
    // from those its last launch passed.
    void OnEnable() override;

    virtual void onHit() = 0;
    virtual void Init(HitEntity* projectileOwner) = 0;
    // -1 for explosionMaxDamage or projectileDamage keeps the template's value.
    virtual void Init(HitEntity* projectileOwner, float explosionMaxDamage, float projectileDamage,
                      ::DamageType damageType, float damageReduction) = 0;
    virtual void DeInit() = 0;

    Engine::Rigidbody* Body() const;

protected:
    void ShowTrail(bool on);
    // The explosion of the template at the projectile's position, or none.
    Explosion* TakeExplosion();
    // The direct hit of a contact on the struck collider's entity.
    void DirectHit(const Engine::Collision& collision, HitEntity* owner, ::DamageType type, float piercing) const;
    void StopBody();

private:
    struct TemplateValues {
        float range = 0, damage = 0, force = 0, projectileDamage = 0;
        ::DamageType type = ::DamageType::Explosion;
        float piercing = 0;
    } template_;
};

class BallisticProjectile : public Projectile {
public:
    Engine::Ref<Engine::ParticleSystem> DetachedTrail;
    float DetachedTrailLifeTime = 0;
    Engine::Ref<Engine::Rigidbody> rigidBody;
    Engine::Ref<HitEntity> currentOwner;
    float finalExplosionDamage = 0;
    float finalExplosionForce = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void OnCollisionEnter(const Engine::Collision& collision) override;

    using Projectile::Init;
    void Init(HitEntity* projectileOwner) override;
    void Init(HitEntity* projectileOwner, float explosionMaxDamage, float projectileDamage, ::DamageType damageType,
              float damageReduction) override;
    void onHit() override;
    void DeInit() override;

private:
    void StartDetachedTrail();
};

class EffectAreaProjectile : public BallisticProjectile {
public:
    Engine::Ref<Engine::GameObject> AreaEffectPrefab;
    float ReturnToPoolDelay = 5;
    Engine::Ref<Engine::GameObject> effectArea;
    Engine::Ref<EffectArea> effectAreaScript;

    void Fields(Engine::FieldVisitor& v) override;
    void OnCollisionEnter(const Engine::Collision& collision) override;
    void DeInit() override;

private:
    void Impact(const Engine::Collision& collision);
};

class HomingProjectile : public Projectile {
public:
    // The first waypoint, in the projectile's own axes at launch.
    Engine::Vector3 FirstPoint;
    // Metres per second along the path.
    float Speed = 10;
    float homingStep = 0;
    Engine::Ref<Engine::Rigidbody> rigidbody;
    Engine::Ref<HitEntity> currentOwner;
    Engine::Vector3 currentTargetPos, endPosition, startPosition;
    Engine::Ref<HitEntity> currentTarget;
    bool homingToFirstPos = false, homingToTarget = false, haveTarget = false, havePosition = false;
    Engine::Ref<Engine::SphereCollider> sphereCollider;
    bool isSimple = false;

    void Fields(Engine::FieldVisitor& v) override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;

    using Projectile::Init;
    void Init(HitEntity* projectileOwner) override;
    // The plain flight: the launcher's velocity moves it.
    void Init(HitEntity* projectileOwner, float explosionMaxDamage, float projectileDamage, ::DamageType damageType,
              float damageReduction) override;
    void Init(Engine::Vector3 position, HitEntity* projectileOwner, float explosionMaxDamage, float projectileDamage,
              ::DamageType damageType, float damageReduction);
    void Init(HitEntity* target, HitEntity* projectileOwner, float explosionMaxDamage, float projectileDamage,
              ::DamageType damageType, float damageReduction);
    void onHit() override;
    void DeInit() override;

private:
    void SetUpHoming(HitEntity* projectileOwner, float explosionMaxDamage, float projectileDamage,
                     ::DamageType damageType, float damageReduction);
    void SetCollider(bool on);
    // startPosition moved toward aim by the distance flown on this leg.
    void StepToward(Engine::Vector3 aim);
};

}  // namespace Game::Weapons
