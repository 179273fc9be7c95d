/*
 * Fires guns whose shot is a pooled body in flight. An attack first passes PrepareAttack of
 * RangedWeapon, which refuses it or spends one round; then Launch takes a copy from the pool at
 * the muzzle, Push gives it velocity, and Init hands it the owner and this gun's damage values.
 * The camera-aimed attack still casts a ray, but to find the aim point and to notice a target too
 * near for a flight. Homing attacks skip Push and give the projectile a target instead.
 */
#include "combat/range_weapon_projectile.h"

#include "combat/explosion.h"
#include "combat/projectile.h"
#include "combat/target_manager.h"
#include "core/pool_manager.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/hit_entity.h"

namespace Game::Weapons {

using Engine::Vector3;
using GlobalComponent::PoolManager;

void RangeWeaponProjectile::Fields(Engine::FieldVisitor& v) {
    RangedWeapon::Fields(v);
    v.Field("Projectile", Projectile);
    v.Field("ProjectileSpeedRate", ProjectileSpeedRate);
    v.Field("CurveRate", CurveRate);
    v.Field("BaseRigidbody", BaseRigidbody);
}

// Reads the prefab itself, so its type and values can be checked without taking a copy from the
// pool. Null when no prefab is set or it has no Projectile component.
Game::Weapons::Projectile* RangeWeaponProjectile::TemplateProjectile() const {
    Engine::GameObject* prefab = Projectile.Get();
    return prefab ? prefab->GetComponent<Game::Weapons::Projectile>() : nullptr;
}

Engine::Transform& RangeWeaponProjectile::MuzzleOrSelf() {
    Engine::Transform* muzzle = Muzzle.Get();
    return muzzle ? *muzzle : transform();
}

// Null without a prefab or a pool; the attacks then skip the flight but still raise the alarm.
Game::Weapons::Projectile* RangeWeaponProjectile::Launch() {
    Engine::GameObject* prefab = Projectile.Get();
    if (!prefab || !PoolManager::HasInstance()) return nullptr;
    Engine::Transform& muzzle = MuzzleOrSelf();
    Engine::GameObject* copy = PoolManager::Instance().GetFromPool(prefab, muzzle.Position(), muzzle.Rotation());
    return copy->GetComponent<Game::Weapons::Projectile>();
}

Vector3 RangeWeaponProjectile::BaseVelocity() const {
    const Engine::Rigidbody* base = BaseRigidbody.Get();
    return base ? base->Velocity() : Vector3::Zero();
}

void RangeWeaponProjectile::Push(Game::Weapons::Projectile* projectile, Vector3 direction) const {
    // VelocityChange ignores mass, so the sum is the speed gained. The upward share is added after
    // normalising: direction (0, 0, 2), CurveRate 0.2 and rate 50 give (0, 10, 50), plus the
    // velocity of the vehicle, if one is set.
    if (Engine::Rigidbody* body = projectile->Body())
        body->AddForce(BaseVelocity() + (direction.Normalized() + Vector3::Up() * CurveRate) * ProjectileSpeedRate,
                       Engine::ForceMode::VelocityChange);
}

void RangeWeaponProjectile::Attack(HitEntity* owner) {
    if (!PrepareAttack()) return;
    TargetManager* targets = TargetManager::Instance();
    if (!targets) return;
    Vector3 direction;
    const CastResult cast = targets->ShootFromCamera(owner, GetScatterVector(), direction, AttackDistance, this, true);
    Vector3 aimPoint = cast.HitPosition;
    // With nothing hit, a point 100 units along the view line stands in, so a projectile starting
    // at the offset muzzle still converges on the crosshair.
    if (!cast.TargetObject) {
        const Engine::Camera* camera = targets->Camera.Get();
        aimPoint = (camera ? camera->transform().Position() : MuzzleOrSelf().Position()) + direction * 100;
    }
    if (cast.RayLength < MinDistanceForShoot) {
        // Point blank: no projectile flies; the template's values hit and explode here.
        if (const Game::Weapons::Projectile* shape = TemplateProjectile()) {
            HitEntity* victim = cast.HitEntity.Get();
            if (DebugLog)
                Engine::Debug::Log(std::string("Point-blank hit: ") +
                                   (victim ? victim->gameObject().Name() : "nothing"));
            if (victim)
                victim->OnHit(shape->HitDamageType, WeaponOwner.Get(), shape->ProjectileDamage, aimPoint, direction, 0);
            if (Engine::GameObject* blastPrefab = shape->ExplosionPrefab.Get();
                blastPrefab && PoolManager::HasInstance())
                if (auto* blast = PoolManager::Instance().GetFromPool<Explosion>(blastPrefab, aimPoint))
                    blast->Init(WeaponOwner.Get(), shape->ExplosionDamage, shape->ExplosionRange, shape->ExplosionForce,
                                {});
        }
    } else if (Game::Weapons::Projectile* projectile = Launch()) {
        Engine::Transform& muzzle = MuzzleOrSelf();
        Vector3 launch = aimPoint - muzzle.Position();
        // An aim point behind the muzzle would send the projectile backwards. With forward (0, 0,
        // 1) and launch (0.5, 0, -1) the dot product is -1, so the shot direction is used instead.
        if (Vector3::Dot(launch, muzzle.Forward()) < 0) launch = direction;
        Push(projectile, launch);
        projectile->Init(WeaponOwner.Get(), -1, Damage, WeaponDamageType, DefenceIgnorence);
    }
    OnShootAlarm(nullptr);
}

// The caller supplies the direction, so there is no cast and no point-blank case.
void RangeWeaponProjectile::Attack(HitEntity*, Vector3 direction) {
    if (!PrepareAttack()) return;
    if (Game::Weapons::Projectile* projectile = Launch()) {
        Push(projectile, direction);
        projectile->Init(WeaponOwner.Get(), -1, Damage, WeaponDamageType, DefenceIgnorence);
    }
    OnShootAlarm(nullptr);
}

void RangeWeaponProjectile::HomingAttack(HitEntity*, Vector3 targetPosition) {
    if (!PrepareAttack()) return;
    // Tested on the template before Launch, so a prefab that cannot home takes no copy out of the
    // pool.
    if (!dynamic_cast<HomingProjectile*>(TemplateProjectile())) return;
    if (auto* homing = dynamic_cast<HomingProjectile*>(Launch()))
        homing->Init(targetPosition, WeaponOwner.Get(), -1, Damage, WeaponDamageType, DefenceIgnorence);
    OnShootAlarm(nullptr);
}

void RangeWeaponProjectile::HomingAttack(HitEntity* owner, HitEntity* target) {
    if (!PrepareAttack()) return;
    // The cartridge is spent, but nothing flies at its own owner.
    if (target == owner || !dynamic_cast<HomingProjectile*>(TemplateProjectile())) return;
    if (auto* homing = dynamic_cast<HomingProjectile*>(Launch()))
        homing->Init(target, WeaponOwner.Get(), -1, Damage, WeaponDamageType, DefenceIgnorence);
    // The alarm can name the victim here because the target is known at launch; the other attacks
    // pass null.
    OnShootAlarm(target);
}

ENGINE_REGISTER(RangeWeaponProjectile);

}  // namespace Game::Weapons
