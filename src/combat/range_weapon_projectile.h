// Rocket and grenade launchers: guns with the magazine, reload and state of
// RangedWeapon that launch a pooled projectile from the muzzle instead of
// casting a ray. A point-blank aim explodes at once without a projectile.
#pragma once

#include "combat/ranged_weapon.h"

namespace Engine {
class Rigidbody;
}

namespace Game::Weapons {

class Projectile;

class RangeWeaponProjectile : public RangedWeapon {
public:
    static constexpr float MinDistanceForShoot = 1;

    // A template carrying a Projectile.
    Engine::Ref<Engine::GameObject> Projectile;
    float ProjectileSpeedRate = 50;
    // Upward share added to the launch direction.
    float CurveRate = 0;
    // The vehicle whose velocity the projectile inherits.
    Engine::Ref<Engine::Rigidbody> BaseRigidbody;

    void Fields(Engine::FieldVisitor& v) override;

    // The player's launch, aimed through the camera.
    void Attack(HitEntity* owner) override;
    void Attack(HitEntity* owner, Engine::Vector3 direction) override;
    using RangedWeapon::Attack;
    void HomingAttack(HitEntity* owner, Engine::Vector3 targetPosition);
    void HomingAttack(HitEntity* owner, HitEntity* target);

private:
    Game::Weapons::Projectile* TemplateProjectile() const;
    // A projectile from the pool at the muzzle, or none.
    Game::Weapons::Projectile* Launch();
    Engine::Vector3 BaseVelocity() const;
    void Push(Game::Weapons::Projectile* projectile, Engine::Vector3 direction) const;
    Engine::Transform& MuzzleOrSelf();
};

}  // namespace Game::Weapons
