// The base of every hand weapon (fists, melee weapons, guns, launchers): its
// kinds, the attack picture a humanoid fills every update, the cooldown, the
// owner in whose name it deals damage and the two events its holder listens to.
#pragma once

#include "combat/defence.h"
#include "combat/weapon_name_list.h"
#include "platform/engine.h"
#include "platform/event.h"

#include <cstdint>
#include <string>
#include <vector>

class HitEntity;

namespace Engine {
class AudioSource;
class Sprite;
}  // namespace Engine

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
enum class ShotSFXType : int32_t { None = -1, Gun = 0, Laser = 1, AlternativeLaser = 2 };

// The strike animations; attack moves count from 0.
enum class MeleeAttackState : int32_t {
    None = -2,
    Idle = -1,
    PunchLeft1 = 0,
    PunchLeft2 = 1,
    PunchLeft3 = 2,
    PunchRight1 = 3,
    PunchRight2 = 4,
    PunchRight3 = 5,
    PunchRight4 = 6,
    StabRight1 = 20,
    StabRight2 = 21,
    StabRight3 = 22,
    DoubleArmHit1 = 30,
    DoubleArmHit2 = 31,
    DoubleArmHit3 = 32,
    BattleAxeHit1 = 40,
    BattleAxeHit2 = 41,
    LowKickLeft1 = 100,
    LowKickRight1 = 101,
    HighKickLeft1 = 102,
    HighKickRight1 = 103,
    HighKickRight2 = 104,
    HighKick360Right1 = 105,
    GroundSmash = 125,
};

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

class Weapon;
using AttackEvent = Engine::Event<Weapon*>;
using DamageEvent = Engine::Event<Weapon*, HitEntity*, HitEntity*, Engine::Vector3, Engine::Vector3, float>;

// Delays arrive as floats (0.1f is a hair above 0.1): a cooldown that has run
// to within this many seconds of its end counts as over, as the engine's
// waits do, so a 0.1 s delay at 0.02 s frames ends on the fifth frame.
inline constexpr double CooldownTolerance = 1e-6;

class Weapon : public Engine::Component {
public:
    Engine::Ref<HitEntity> WeaponOwner;
    bool m_isCooldown = false;
    bool DebugLog = false;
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
    // Clip names: the attack sound plays on the holder's source, the hit sound at the hit point.
    std::string SoundAttack;
    std::string SoundHit;
    Engine::Ref<Engine::Sprite> image;
    std::vector<Engine::Ref<Engine::GameObject>> WeaponObjects;
    Engine::Vector2 AimOffset;
    // Game time of the last attack. Held in double so that a cooldown an hour
    // into the game still ends on the frame it would at the start.
    double lastAttackTime = 0;
    AttackEvent PerformAttackEvent;
    DamageEvent InflictDamageEvent;

    void Fields(Engine::FieldVisitor& v) override;
    // The start-up step runs once, at creation.
    void Awake() override { StartUp(); }

    virtual void StartUp();
    virtual void Init();
    virtual void DeInit() {}
    virtual void Attack(HitEntity* owner) = 0;
    virtual void Attack(HitEntity* owner, Engine::Vector3 direction) = 0;
    virtual void Attack(HitEntity* owner, HitEntity* victim) = 0;

    // While less than AttackDelay of game time has passed since the last attack.
    bool IsOnCooldown() const;
    void SetWeaponOwner(HitEntity* newOwner);
    static void PlaySound(Engine::AudioSource* source, const std::string& clip);
    void PlayAttackSound(Engine::AudioSource* source) { PlaySound(source, SoundAttack); }
    void PlayHitSound(Engine::Vector3 hitPosition);
};

}  // namespace Game::Weapons
