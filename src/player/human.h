// The humanoid base of the player: replacement by a ragdoll when knocked down
// or killed, knock-down by collisions and by speed, swimming and drowning,
// footstep and splash sounds, the attack state the weapon holder reads, and
// loot on death.
#pragma once

#include "combat/weapon.h"
#include "core/pool_manager.h"
#include "core/slow_update_proc.h"
#include "platform/audio.h"
#include "platform/event.h"
#include "platform/rendering.h"
#include "player/hit_entity.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AnimationController;
class RagdollWakeUper;
class RagdollDrowning;
class SurfaceSensor;

namespace Game::Weapons {
class WeaponController;
}

class Human : public HitEntity, public Game::GlobalComponent::IInitable {
public:
    static constexpr float OnBackCollisionRelativeForceCouter = 2.0f;
    static constexpr float OnBigDynamicCollisionForceCounter = 3.0f;
    static constexpr float OnCollisionDamageCounter = 1.0f;
    static constexpr float VelocityReduction = 5.0f;
    static constexpr float VelocityTreshold = 35.0f;
    static constexpr float AlarmShoutRange = 20.0f;
    static constexpr float MinVelocityToFall = 22.0f;
    static constexpr float CheckSpeedTime = 2.0f;
    static constexpr float lowInputMultiplier = 4.0f;
    static constexpr float MinPlayerHealthToHealthPack = 50;

    // A body driven from elsewhere, never the local player.
    bool Remote = false;

    // Settings.
    Engine::Ref<Engine::AudioSource> AudioSource;
    std::vector<std::string> footsteps;
    std::vector<std::string> SwimSplashes;
    float SwimOffset = -1.6f;
    float SwimLerpMult = 5;
    float DamagePerDrow = 10;
    Engine::Ref<Engine::ParticleSystem> WaterEffect;
    Engine::Ref<Engine::GameObject> Ragdoll;
    Engine::Ref<Engine::GameObject> RagdollWakeUper;
    float DestroyTime = 0;
    int LayerNumber = 12;
    Engine::Ref<Engine::GameObject> rootModel;
    // The body is a robot that can turn into a car.
    bool IsTransformer = false;
    float OnCollisionKnockingTreshold = 10;

    // Run-time state.
    bool IsSwiming = false;
    bool IsDrowning = false;
    Engine::Ref<Engine::GameObject> currentRagdoll;
    Engine::Ref<Engine::GameObject> specificRagdoll;
    Engine::Ref<::RagdollDrowning> ragdollDrowning;
    float DestroyRagdollTime = 0;
    Engine::Ref<AnimationController> animController;
    Engine::Ref<Game::Weapons::WeaponController> weaponController;
    Game::Weapons::AttackState attackState;
    Engine::Vector3 lastPosition;
    Engine::Vector3 velocityDamage;
    float checkSpeedTimer = 0;
    int footstepIndex = 0;
    int splashIndex = 0;
    float timeToClipEnd = 0;

    // Raised on every knock-down with the new ragdoll's get-up driver, or none.
    Engine::Event<::RagdollWakeUper*> OnRagdoll;

    void Fields(Engine::FieldVisitor& v) override;
    // Replaces the entity's creation hook.
    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;

    void Initialization(bool setUpHealth) override;
    void Drowning(float waterHeight, float drowningDamageCounter) override;
    void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos, Engine::Vector3 hitVector,
               float defenceReduction) override;
    void OnDie() override;

    void Init() override;
    void DeInit() override;
    virtual Engine::Rigidbody* MainRigidbody();
    virtual void Footsteps();
    virtual void Swim();
    virtual void OnDieSpecific();
    virtual void ReplaceOnRagdoll(bool canWakeUp, bool isDrowning);
    virtual void ReplaceOnRagdoll(bool canWakeUp, Engine::Vector3 forceVector, bool isDrowning);
    virtual void ReplaceOnRagdoll(bool canWakeUp, Engine::GameObject*& initRagdoll, bool isDrowning);
    virtual void DropPickup();
    virtual void OnCollisionSpecific(const Engine::Collision& collision);
    virtual void VelocityCheck();

    // The weapon holder aims when true, holds when false.
    void Aim(bool aim);
    void Attack();
    void Attack(HitEntity* entity);
    void Attack(Engine::Vector3 direction);
    // The attack picture of this update, with or without an attack request.
    Game::Weapons::AttackState& UpdateAttackState(bool attack);

    // Knock-down invulnerability: counters behind flags; true while above 0.
    bool RDCollInvul() const { return rdCollInvulCount_ > 0; }
    void SetRDCollInvul(bool on) { Count(rdCollInvulCount_, on); }
    bool RDExpInvul() const { return rdExpInvulCount_ > 0; }
    void SetRDExpInvul(bool on) { Count(rdExpInvulCount_, on); }
    bool RDFullInvul() const { return RDCollInvul() && RDExpInvul(); }
    void SetRDFullInvul(bool on) {
        SetRDCollInvul(on);
        SetRDExpInvul(on);
    }

    Engine::GameObject* CurrentRagdoll() const { return currentRagdoll.Get(); }
    Engine::Transform* GetRagdollHips() const;
    Engine::Transform* GetHips();
    Engine::Transform* GetMetarig();
    Game::Weapons::WeaponArchetype GetWeaponType() const;
    Game::Weapons::RangedWeaponType GetRangedWeaponType() const;
    bool ChangeTypeOfWeapon(Game::Weapons::WeaponArchetype archetype);
    bool CheckWeaponAmmoExist() const;
    void CheckReloadOnWakeUp();
    void SetRootModel(Engine::GameObject* model) { rootModel = model; }
    void InitializationWithoutHPAndAnimator();
    // The driver of the vehicle whose status owns the collided object; none
    // while no vehicle status exists in the game.
    HitEntity* FindCollisionDriver(const Engine::Collision&) const { return nullptr; }
    void ClearCurrentRagdoll();
    // The pose of the model bone onto the ragdoll part and its children by name.
    void CopyTransformRecurse(const Engine::Transform& model, Engine::Transform& ragdoll);
    // The surface sensor of the body: its locomotion controller's, else one among its children.
    SurfaceSensor* BodySurfaceSensor() const;

    // The shared layer numbers of "Character" and "BigDynamic".
    static int CharacterLayerNumber;
    static int BigDynamicLayerNumber;

protected:
    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
    Engine::Ref<Engine::Rigidbody> mainRigidbody;
    Engine::Ref<Engine::Transform> metarig;
    Engine::Ref<Engine::Transform> hips;
    std::vector<std::shared_ptr<Engine::AudioClip>> footstepClips;
    std::vector<std::shared_ptr<Engine::AudioClip>> splashClips;

private:
    static void Count(int& counter, bool on) {
        if (on)
            ++counter;
        else if (counter > 0)
            --counter;
    }
    void ResolveClips();
    bool InsidePool() const;
    int rdCollInvulCount_ = 0;
    int rdExpInvulCount_ = 0;
    bool clipsResolved_ = false;
};
