// Hand weapons as far as the hero's body reads them: the kinds, the attack
// picture a humanoid fills every update, and what a gun or a melee weapon
// answers about its next attack.
#pragma once

#include "combat/defence.h"
#include "combat/weapon_name_list.h"
#include "platform/engine.h"

#include <cstdint>
#include <vector>

class HitEntity;

namespace Engine {
class Sprite;
}

namespace Game::Weapons {

enum class WeaponArchetype : int32_t { Ranged = 0, Grenade = 1, Melee = 2 };
enum class WeaponTypes : int32_t { None = -1, Melee = 0, Pistol = 1, Rifle = 2, Heavy = 3, Shotgun = 4, SMG = 5 };
enum class AttackMethod : int32_t { None = -1, Attack = 0, AttackByDirection = 1, AttackEntity = 2 };
enum class AmmoTypes : int32_t {
    None = -1,
    mm9 = 0,
    Magnum357 = 1,
    NATO556mm = 2,
    mm762 = 3,
    cal12 = 4,
    Rocket = 5,
    HomingRocket = 6,
    Grenade = 7,
    Battery = 8,
    HVBattery = 9,
};
// The kinds of ammunition by name, as the shop's texts show them.
const char* NameOf(AmmoTypes type);

enum class RangedAttackState : int32_t {
    None = -1,
    Idle = 0,
    Shoot = 1,
    Recharge = 2,
    ShootInFriendly = 3,
    EmptyShot = 4
};
enum class RangedWeaponType : int32_t {
    None = -1,
    Pistol = 0,
    Revolver = 1,
    Shotgun = 2,
    SemiRiffle = 3,
    AssaultRifle = 4,
    Launcher = 5,
    Lasergun = 6,
    RocketLauncher = 7,
    Minigun = 8,
    FireEyes = 9,
};
// The strike animations; attack moves count from 0.
enum class MeleeAttackState : int32_t { None = -2, Idle = -1 };

enum class MeleeWeaponType : int32_t { Hand = 0, Knife = 1, DoubleHand = 2, BattleAxe = 3 };

// The per-update attack picture of a humanoid, read by the animation controller.
struct AttackState {
    Game::Weapons::MeleeAttackState MeleeAttackState = Game::Weapons::MeleeAttackState::None;
    Game::Weapons::RangedAttackState RangedAttackState = Game::Weapons::RangedAttackState::None;
    Game::Weapons::RangedWeaponType RangedWeaponType = Game::Weapons::RangedWeaponType::None;
    Game::Weapons::MeleeWeaponType MeleeWeaponType = Game::Weapons::MeleeWeaponType::Hand;
    bool Aim = false;
    bool CanAttack = false;
};

class Weapon : public Engine::Component {
public:
    Engine::Ref<HitEntity> WeaponOwner;
    WeaponArchetype Archetype = WeaponArchetype::Ranged;
    WeaponTypes Type = WeaponTypes::Melee;
    AmmoTypes AmmoType = AmmoTypes::mm9;
    WeaponNameList WeaponNameInList = WeaponNameList::Fists;
    std::string Name;
    float AttackDistance = 0;
    float Damage = 0;
    ::DamageType WeaponDamageType = ::DamageType::Bullet;
    float DefenceIgnorence = 0;
    // Seconds between attacks.
    float AttackDelay = 0;
    Engine::Ref<Engine::Sprite> image;
    float lastAttackTime = 0;

    void Fields(Engine::FieldVisitor& v) override;

    // While less than AttackDelay of game time has passed since the last attack.
    bool IsOnCooldown() const;

    virtual void Attack(HitEntity* owner) = 0;
    virtual void Attack(HitEntity* owner, Engine::Vector3 direction) = 0;
    virtual void Attack(HitEntity* owner, HitEntity* victim) = 0;
};

class RangedWeapon : public Weapon {
public:
    Game::Weapons::RangedWeaponType RangedWeaponType = Game::Weapons::RangedWeaponType::Pistol;
    bool IsRecharging = false;
    int ammoInCartridgeCount = 0;

    void Fields(Engine::FieldVisitor& v) override;

    virtual int AmmoCount() const { return ammoInCartridgeCount; }
    // Whether the gun may shoot in this update: reloading, cooling down or ready.
    virtual RangedAttackState GetRangedAttackState();

    void Attack(HitEntity*) override {}
    void Attack(HitEntity*, Engine::Vector3) override {}
    void Attack(HitEntity*, HitEntity*) override {}
};

// A gun that draws its shots from a charge instead of cartridges.
class EnergyAmmoRangedWeapon : public RangedWeapon {
public:
    float EnergyPerShot = 1;
    void Fields(Engine::FieldVisitor& v) override;
};

class MeleeWeapon : public Weapon {
public:
    Game::Weapons::MeleeWeaponType MeleeType = Game::Weapons::MeleeWeaponType::Hand;
    // The strike animations the weapon draws from.
    std::vector<int32_t> MeleeAnims;
    int animationRandom = 0;

    void Fields(Engine::FieldVisitor& v) override;

    // Idle on cooldown, None without strikes, else a strike drawn at random.
    int GetMeleeAttackState();

    void Attack(HitEntity*) override {}
    void Attack(HitEntity*, Engine::Vector3) override {}
    void Attack(HitEntity*, HitEntity*) override {}
};

}  // namespace Game::Weapons
