// Every gun of the game: the magazine and its reserve (the player's ammunition
// container of its kind, the gun's own count, or the owner's stamina), the
// per-update answer whether it may shoot, the shot itself (one cast through
// the crosshair, a spread of pellets for a shotgun), the reload and the noise
// alarm each cast raises.
#pragma once

#include "combat/weapon.h"

#include <string>

class Player;

namespace Engine {
class Transform;
class AudioSource;
}  // namespace Engine

namespace Game::Weapons {

class WeaponController;
class JointAmmoContainer;

class RangedWeapon : public Weapon {
public:
    Game::Weapons::RangedWeaponType RangedWeaponType = Game::Weapons::RangedWeaponType::Pistol;
    bool BigGun = false;
    ShotSFXType ShotSfx = ShotSFXType::Gun;
    Engine::Ref<Engine::GameObject> Tracer;
    std::string RechargeSound;
    int ShotgunBulletsCount = 8;
    float RechargeDelay = 1;
    // Degrees of the spread's half-angle.
    float ScatterAngle = 0;
    float FireKickPower = 0;
    // False: reloads fill the magazine without touching a reserve.
    bool IsFiniteAmmo = true;
    float ShootAlarmRange = 10;
    Engine::Ref<Engine::Transform> Muzzle;
    bool IgnoreMuzzleDirection = false;
    bool IsRecharging = false;
    Engine::Ref<JointAmmoContainer> AmmoContainer;
    float RangedFireDistanceNPC = 15;
    int AmmoCartridgeCapacity = 1;
    int AmmoOutOfCartridgeCount = 0;
    int ammoInCartridgeCount = 0;
    // Stamina per shot; non-zero makes a stamina gun.
    float EnergyCost = 0;
    Engine::Vector3 LastHitDirectionVector;
    Engine::Vector3 LastHitPosition;
    double LastGetStateTime = 0;
    double rechargeStartTime = 0;
    bool scatterCalculateFromMuzzle = false;
    Engine::Ref<::Player> player;
    float maxScatterRadius = 0;
    AttackEvent AmmoChangedEvent;
    AttackEvent RechargeStartedEvent;
    AttackEvent RechargeSuccessfullEvent;
    AttackEvent AfterAttackEvent;
    Engine::Ref<WeaponController> Controller;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnDrawGizmos();

    void StartUp() override;
    void Init() override;
    void DeInit() override;
    void Attack(HitEntity* owner) override;
    void Attack(HitEntity* owner, Engine::Vector3 direction) override;
    void Attack(HitEntity* owner, HitEntity* victim) override;

    virtual int AmmoInCartridgeCount() const;
    virtual void SetAmmoInCartridgeCount(int count) { ammoInCartridgeCount = count; }
    // Reserve plus magazine.
    virtual int AmmoCount() const;
    // "12", "12 / ∞" or "12 / 30".
    virtual std::string AmmoCountText() const;
    // Whether the gun may shoot in this update; see the steps in the source.
    virtual RangedAttackState GetRangedAttackState();
    virtual void ChangeAmmo(int amount);

    bool IsCartridgeEmpty() const { return AmmoInCartridgeCount() <= 0; }
    // The reserve: the container's count, else the gun's own.
    int ReserveCount() const;
    void CheckRecharge();
    void RechargeCall() { StartRecharge(); }
    float GetRechargeStatus() const;
    void RechargeStart();
    void RechargeFinish();
    void Discharge();
    // The start of every shot: one cartridge and the holder's attack event.
    bool PrepareAttack();
    Engine::Vector3 ScatterVector() { return GetScatterVector(); }
    Engine::Vector3 GetScatterVector();
    void SetScatterCalculateFromMuzzle() { scatterCalculateFromMuzzle = true; }
    void SetWeaponController() {}
    void PlayRechargeSound(Engine::AudioSource* source) { PlaySound(source, RechargeSound); }
    static void IsEmpty(Engine::AudioSource* source);
    void OnShootAlarm(HitEntity* victim);

    // The "Character" layer's number, -1 while unknown, resolved on the first Init.
    static int CharacterLayer();

protected:
    // The friendly guard, cooldown, reload and a loaded magazine decide the
    // state; false when the magazine is empty and the empty steps must.
    bool LeadingState(RangedAttackState& state);
    bool IsDefaultPlayerOwner() const;
    void SaveContainer();
    // The reserve loses or gains cartridges: the container, else the gun's own.
    void AddToReserve(int amount);
    // What one cast did: damage, hit sound, tracer, alarm.
    void AfterCast(HitEntity* owner, Engine::Vector3 direction);

private:
    void StartRecharge();
    Engine::Routine RechargeSequence();
    bool warnedNoInventory_ = false;
};

// A gun that draws its shots from the owner's stamina.
class EnergyAmmoRangedWeapon : public RangedWeapon {
public:
    float EnergyPerShot = 1;
    void Fields(Engine::FieldVisitor& v) override;
    int AmmoInCartridgeCount() const override;
    int AmmoCount() const override { return AmmoInCartridgeCount(); }
    std::string AmmoCountText() const override;
    RangedAttackState GetRangedAttackState() override;
    void ChangeAmmo(int amount) override;
    void DeInit() override {}
};

// A gun whose barrel spins up before the first shot and down a second after the last.
class MinigunRangedWeapon : public RangedWeapon {
public:
    Engine::Ref<Engine::GameObject> RotatedObject;
    Engine::Ref<Engine::Transform> RotationAxisY;
    float RotateToShooting = 10;
    float CrankingCounter = 1;
    float currentRotateSpeed = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void FixedUpdate() override;
    RangedAttackState GetRangedAttackState() override;
    void DeInit() override;
};

// The hero's eye beams.
class FireEyes : public RangedWeapon {
public:
    Engine::Ref<Engine::Transform> SecondMuzzle;
    void Fields(Engine::FieldVisitor& v) override;
};

}  // namespace Game::Weapons
