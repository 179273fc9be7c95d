// The hero's locomotion: once per physics step the player (or a cut-scene
// walker, or an AI preset) hands it an Input record; it decides the animation
// state, turns the stick into forward, turn and strafe amounts, turns the
// body, scales the capsule, keeps the body on the ground or lets it fall,
// handles jumps and landings, applies the animation's root motion and writes
// the animation parameters. Flight, climbing, the rope and the vehicle and
// attack animations are stages of the same pipeline behind their switches.
#pragma once

#include "combat/weapon.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/physics.h"

#include <functional>
#include <string>
#include <vector>

class Player;
class SurfaceSensor;

namespace Game::Weapons {
class WeaponController;
}

enum class AnimState { Move = 0, MoveAim, Crouch, Death, Obstacle, Jump, WallClimb, GetInOutVehicle, Fly, FlyAim };

class AnimationController : public Engine::Component, public Engine::AnimatorMoveHandler {
public:
    static constexpr int BaseLayer = 0;
    static constexpr float Half = 0.5f;
    static constexpr float ExitTimeMultipler = 0.7f;
    static constexpr float MaxmaxHeightObstacle = 3;

    // What the driver asks for in one step.
    struct Input {
        Engine::Vector3 camMove;
        Engine::Vector3 inputMove;
        Engine::Vector3 lookPos;
        bool crouch = false, jump = false, die = false, reset = false;
        bool smoothAimRotation = false;
        bool aimTurn = false, fly = false;
        bool sprint = false;
        bool shootRope = false;
        // May be none (a driver without attacks).
        Game::Weapons::AttackState* AttackState = nullptr;
    };

    struct AdvancedSettings {
        float stationaryTurnSpeed = 180;
        float movingTurnSpeed = 360;
        float crouchHeightFactor = 0.6f;
        float FlyHeightFactor = 1.2f;
        float autoTurnThresholdAngle = 100;
        float autoTurnSpeed = 2;
        Engine::Ref<Engine::PhysicMaterial> zeroFrictionMaterial;
        Engine::Ref<Engine::PhysicMaterial> highFrictionMaterial;
        float jumpRepeatDelayTime = 0.25f;
        float runCycleLegOffset = 0.2f;
        int GroundLayerMask = Engine::Physics::DefaultRaycastLayers;
        float groundStickyEffect = 1;
        float climbVelocityLow = 1, climbVelocityMedium = 1, climbVelocityHigh = 1;
        float DefaultSpeedMult = 1;
        float UnderWaterSpeedMult = 0.5f;
        void Fields(Engine::FieldVisitor& v);
    };

    // Settings.
    AdvancedSettings advancedSettings;
    float jumpPower = 12;
    float airSpeed = 6;
    // Scaled by the speed buff.
    float climbingSpeed = 2;
    float airControl = 2;
    float gravityMultiplier = 1;
    bool useGravityMults = false;
    float jumpGravityMultiplier = 1;
    float fallGravityMultiplier = 1;
    float maxFallSpeed = 110;
    // What the climbing and the NPCs' ground projection take for obstacles.
    int obstaclesLayerMask = Engine::Physics::DefaultRaycastLayers;
    int ObstaclesLayerMask() const { return obstaclesLayerMask; }
    float jumpToFallSpeed = 3;
    float moveToSprintMultiplier = 0.6f;
    float moveSpeedMultiplier = 1;
    float animSpeedMultiplier = 1;
    bool useSuperheroLandings = false;
    bool debugLog = false;
    Engine::Ref<Engine::GameObject> characterModel;
    Engine::Ref<Engine::GameObject> sprintButton;
    // The on-screen rope and flight controls, shown by what the character may do.
    std::vector<Engine::Ref<Engine::GameObject>> shootRopeButtons;
    std::vector<Engine::Ref<Engine::GameObject>> flyInputs;
    Engine::Ref<Engine::Animator> mainAnimator;
    Engine::Ref<::SurfaceSensor> surfaceSensor;

    // Switches of the flight, climbing and rope stages.
    bool useSuperFly = false;
    bool keepFlyingAfterRagdoll = true;
    bool rdCollInvulOnFly = false;
    bool rdExpInvulOnFly = false;
    bool useRopeWhileFlying = false;
    bool enableClimbWalls = false;
    bool useRope = false;
    float maxHigh = 100;
    float overHighDamagePerTic = 25;
    float superFlyDefaultSpeed = 10;
    float superFlyDefaultSprintSpeed = 30;
    float superFlySpeed = 10, superFlyBackwardsSpeed = 5, superFlyStrafeSpeed = 5, superFlySprintSpeed = 30;
    float fallToGlideSpeed = 10;
    float minHeightForGlide = 5;

    // Run-time state.
    AnimState animState = AnimState::Move;
    AnimState defAnimState = AnimState::Move;
    Input input;
    float forwardAmount = 0, turnAmount = 0, strafeAmount = 0;
    float turnAnimMult = 1;
    Engine::Vector3 lookPos;
    Engine::Vector3 velocity;
    bool animOnGround = true;
    bool previousIsAnimOnGround = true;
    float lastAirTime = 0;
    Engine::Vector3 prevFallVelocity;
    int fuCounts = 0;
    bool isAiming = false;
    bool hasGun = false;
    bool isSuperFlying = false;
    bool gliding = false;
    bool flyNearWalls = false;
    bool ropeActive = false;
    bool isGetinOutState = false;
    float meleeWeaponAttackSpeedMultipler = 1;
    float originalHeight = 0;
    float defaultDrag = 0;

    // Raised when a jump starts.
    Engine::Event<> JumpEvent;
    // The one fall-impact callback, given the fall velocity on landing.
    std::function<void(Engine::Vector3)> OnFallImpactCallback;
    Engine::Event<> StartSuperFlyEvent;
    Engine::Event<> StopSuperFlyEvent;

    // The controller that started last (also the one woken last, before any started).
    static AnimationController* instance();
    static AnimationController* Instance() { return instance(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnAnimatorMove() override;

    void Initialization();
    void InicializeWithoutDestroyChildAnimator();
    void SetAnimator(Engine::Animator* animator) { mainAnimator = animator; }
    void Move(const Input& in);
    void Reset();
    void ResetDrag();
    void UpdatePlayerStats();
    void SetCapsuleToVertical();
    void SetCapsuleToHorizontal();
    void ResetCollisionNormal() {}
    // Flight makes the hero immune to knock-downs by explosions or by collisions.
    void SetExplosionInvulStatus(bool on) { rdExpInvulOnFly = on; }
    void SetCollisionInvulStatus(bool on) { rdCollInvulOnFly = on; }
    bool ExplosionInvulStatus() const { return rdExpInvulOnFly; }
    bool CollisionInvulStatus() const { return rdCollInvulOnFly; }

    bool IsAming() const { return isAiming; }
    float GetForwardAmount() const { return forwardAmount; }
    float GetStrafeAmount() const { return strafeAmount; }
    AnimState CurAnimState() const { return animState; }
    bool AnimOnGround() const { return animOnGround; }
    void SetAnimOnGround(bool v) { animOnGround = v; }
    Engine::Vector3 Velocity() const { return velocity; }
    Engine::Vector2 SpeedMults() const { return {moveSpeedMultiplier, animSpeedMultiplier}; }
    void SetSpeedMults(Engine::Vector2 m) {
        moveSpeedMultiplier = m.x;
        animSpeedMultiplier = m.y;
    }
    float AirSpeed() const { return airSpeed; }
    void SetAirSpeed(float v) { airSpeed = v; }
    float ClimbingSpeed() const { return climbingSpeed; }
    void SetClimbingSpeed(float v) { climbingSpeed = v; }
    Engine::Animator* MainAnimator() const { return mainAnimator.Get(); }
    ::SurfaceSensor* SurfaceSensor() const;
    bool UseSuperheroLandings() const { return useSuperheroLandings; }
    bool UseSuperFly() const { return useSuperFly; }
    bool KeepFlyingAfterRagdoll() const { return keepFlyingAfterRagdoll; }
    float MaxHigh() const { return maxHigh; }
    float OverHighDamagePerTic() const { return overHighDamagePerTic; }
    bool FlyNearWalls() const { return flyNearWalls; }

    bool CanShootInCurrentState() const;
    bool NeedSpeedCheckInCurrentState() const;
    bool NeedCollisionCheckInCurrentState() const;
    bool CanStartSuperFly() const { return animState != AnimState::WallClimb && !ropeActive; }
    bool CanJump() const;
    bool CanRotate() const;
    bool CanClimb() const;
    bool PreventStandingInLowHeadroom();
    // The hero is swimming (only a player swims).
    bool IsSwimming() const;

private:
    void FindComponents();
    void ComputeParameterIds();
    void UpdateAnimState();
    void ConvertMoveInput();
    void TurnTowardsLookPoint();
    void ScaleCapsule();
    void ApplyExtraTurnRotation();
    void GroundCheck();
    void SetFriction();
    bool ShouldStickToGround() const;
    void HandleGroundedVelocities();
    void HandleAirborneVelocities();
    void UpdateAnimator();
    void KeepYawOnly();
    Engine::Rigidbody* GravityBody() const;
    Engine::Routine SprintRamp();

    // The stages of the flight, climbing, rope and attack Parts.
    void SuperFlyManagement() {}
    void ObstacleCheck() {}
    void WallClimbCheck() {}
    void RopeStage() {}
    void FlightMovement() {}
    void GlideCheck() {}
    void AttackAnimation() {}

    Engine::Ref<Engine::Rigidbody> rbody;
    Engine::Ref<Engine::Collider> coll;
    Engine::Ref<Engine::CapsuleCollider> capsule;
    Engine::Ref<Game::Weapons::WeaponController> weaponController;
    Engine::Ref<::Player> player;
    bool isPlayer = false;
    Engine::Ref<Engine::Transform> cameraTransform;
    Engine::RoutineHandle sprintRamp_;
    bool stepOnGround_ = true;

    struct ParameterIds {
        int Flying, NearWall, Gliding, UseSuperheroLandings, Strafe, StrafeDir, Forward, IsOnWater, Sprint, IsFlying,
            GroundedSpeedMultiplier, IsMoving, Turn, Crouch, Reset, Die, OnGround, Jump, JumpLeg;
    } ids_{};
};
