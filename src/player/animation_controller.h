// The hero's locomotion: once per physics step the player (or a cut-scene
// walker, or an AI preset) hands it an Input record; it decides the animation
// state, turns the stick into forward, turn and strafe amounts, turns the
// body, scales the capsule, keeps the body on the ground or lets it fall,
// handles jumps and landings, applies the animation's root motion and writes
// the animation parameters. Flight, climbing, the rope and the vehicle and
// attack animations are stages of the same pipeline behind their switches.
#pragma once

#include "ai/smart_humanoid_animation_controller.h"
#include "combat/weapon.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/physics.h"
#include "player/obstacle_helper.h"

#include <functional>
#include <string>
#include <vector>

class ClimbingSensors;
class Player;
class Rope;
class SurfaceSensor;

namespace Game::Weapons {
class WeaponController;
}
namespace Game::Vehicle {
class DrivableVehicle;
enum class VehicleType : int32_t;
}  // namespace Game::Vehicle

enum class RopeShootState { FlyStarting = 0, DragStarting = 1, Flying = 2, Default = 3 };

enum class AnimState { Move = 0, MoveAim, Crouch, Death, Obstacle, Jump, WallClimb, GetInOutVehicle, Fly, FlyAim };

class AnimationController : public Engine::Component,
                            public Engine::AnimatorMoveHandler,
                            public Engine::AnimatorIKHandler {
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
        // The hero's look weights: a stronger head and some body.
        LookAtWeights IdlelookAtWeights{1, 0.2f, 2.5f, 0, 0.5f};
        LookAtWeights AimlookAtWeights{1, 0.2f, 2.5f, 0, 0.5f};
        LookAtWeights FlyAimlookAtWeights{1, 0.2f, 2.5f, 0, 0.5f};
        void Fields(Engine::FieldVisitor& v);
    };

    // Settings.
    AdvancedSettings advancedSettings;
    float jumpPower = 12;
    float airSpeed = 6;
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
    float flyRotationLerpMult = 10;
    float maxAngleNearTheGround = 5;
    Engine::Vector3 verticalCapsule{0, 1, 0};
    Engine::Vector3 horizontalCapsule{0, 0.55f, 0};
    std::vector<Engine::Ref<Engine::GameObject>> flyInputs;
    float flyInputsCd = 1;
    float superheroAirSpeed = 5;
    float superheroFastAirSpeed = 10;
    float maxGlideAngle = 45;

    // Wall climbing and vaults.
    float climbingSpeed = 2;
    float climbingForwardSpeed = 3;
    float jumpOffTheWallForce = 500;
    float climbDotParameter = 0.5f;
    Engine::Ref<ClimbingSensors> climbingSensors;
    // The rope line at the wrist.
    Engine::Ref<::Rope> rope;
    int wallsLayerMask = 0;
    int dragLayerMask = 0;
    int doNotShootThroughThisLayerMask = 0;
    float maxRopeXzDistance = 100;
    // The reach of a shot straight up or down, where the horizontal reach gives none.
    static constexpr float MaxRopeDistance = 200;
    float ropeStartForce = 1000;
    float ropeForce = 800;
    Engine::Vector3 targetOffset{0, 1, 0};
    float flyStartDelay = 0.4f;
    float dragDelay = 0.5f;
    float ropeExpandTime = 0.2f, ropeStraighteningTime = 0.2f;
    float dragVerticalSpeedComponent = 5;
    float cooldownTime = 1;
    float staminaCost = 0;
    std::vector<Engine::Ref<Engine::GameObject>> shootRopeButtons;
    std::vector<Engine::Ref<Engine::GameObject>> disabledShootButtons;
    Engine::Ref<Engine::GameObject> LowStaminaText;
    static constexpr float RopeButtonDelay = 0.5f;
    static constexpr float LowStaminaWarningTime = 2;

    // Run-time state.
    AnimState animState = AnimState::Move;
    AnimState defAnimState = AnimState::Move;
    Input input;
    float forwardAmount = 0, turnAmount = 0, strafeAmount = 0;
    float turnAnimMult = 1;
    Engine::Vector3 lookPos;
    // Off for one frame of a ground smash.
    bool useIkLook = true;
    // Looked at instead of the input's point when set.
    Engine::Ref<Engine::Transform> lookTarget;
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
    bool resetNearWalls = false;
    bool flyCameraEnabled = false;
    // Normalised impulse of the last contact with static city geometry in flight.
    Engine::Vector3 collisionNormal;
    // No toggle yet: the first one is always allowed.
    float flyInputsCDstart = -Engine::Mathf::Infinity;
    bool ropeActive = false;
    RopeShootState ropeState = RopeShootState::Default;
    // The rope's target: its point, normal and collider.
    Engine::RaycastHit target;
    Engine::Vector3 movingTargetOffset;
    float startTime = 0;
    // No shot yet: the first one is never cooled down.
    float cooldownStartTime = -Engine::Mathf::Infinity;
    // The low-stamina warning was shown for this shortage.
    bool once = false;
    // Physics-step time the rope buttons have been hidden.
    float activateTimer = 0;
    // A get-in or get-out animation runs.
    bool isGetinOutState = false;
    // The body is being fitted into the seat (set by the get-in clip's
    // "StartTweak" event, cleared by the interaction manager).
    bool tweakStart = false;
    bool meleePerformed = false;
    // The ground smash of a hero that has one, and where it lands
    // (right, up, forward from the hero).
    Engine::Ref<Engine::GameObject> smashPrefab;
    Engine::Vector3 smashOffset{0, 0, 1};
    // Metres ahead within which a robot or the player turns a smash into a strike.
    static constexpr float RobotAheadDistance = 4;
    bool hasWall = false;
    Engine::Vector3 wallNormal;
    bool tweening = false;
    bool reverseTurn = false;
    Obstacle obstacle;
    // The vault trigger armed for the next animation update; empty when none.
    std::string climbTrigger;
    int climbTriggerHash = 0;
    float climbVelocity = 1;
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
    // The look step: head and body towards the look point, offset by the weapon's aim.
    void OnAnimatorIK(int layer) override;

    void Initialization();
    void InicializeWithoutDestroyChildAnimator();
    void SetAnimator(Engine::Animator* animator) { mainAnimator = animator; }
    // The pick-up-from-floor state "Unarmed Grab Torch From Floor".
    void pickup();

    // ---- vehicles
    bool IsGettingInOrOut() const { return isGetinOutState; }
    bool TweakStart() const { return tweakStart; }
    void SetTweakStart(bool on) { tweakStart = on; }
    void GetInOutVehicle(Game::Vehicle::VehicleType vehicleType, bool isGettingIn, bool force, bool isLeft, bool jump,
                         bool jumpInAir);
    // A scene that starts with the hero already seated.
    void StartInCar(Game::Vehicle::VehicleType vehicleType, bool force, bool driverDead);
    void SetGetInTrigger(Game::Vehicle::DrivableVehicle* vehicle);
    void NotAnimatedGetInOutVehicle(bool on, Engine::GameObject* hidedObject);
    void ExitAnimStart();
    void ExitAnimEnd();
    void ExitAnimEndDelay(float delay);
    // The get-in clip's event: the fitting into the seat starts.
    void StartTweak() { tweakStart = true; }
    // The delay of a get-out: 0.7 of the first clip playing on layer 0, one frame without one.
    float ExitDelay() const;
    // ---- attacks
    // The smash animation's event.
    void Smash();
    bool HasRobotInFront() const;
    void Move(const Input& in);
    void Reset();
    void ResetDrag();
    void UpdatePlayerStats();
    void SetCapsuleToVertical();
    void SetCapsuleToHorizontal();
    void ResetCollisionNormal();
    // Flight makes the hero immune to knock-downs by explosions or by collisions;
    // clearing one in flight lowers at once what this flight raised.
    void SetExplosionInvulStatus(bool on);
    void SetCollisionInvulStatus(bool on);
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
    Engine::Animator* MainAnimator() const { return mainAnimator.Get(); }
    ::SurfaceSensor* SurfaceSensor() const;
    bool UseSuperheroLandings() const { return useSuperheroLandings; }
    bool UseSuperFly() const { return useSuperFly; }
    bool KeepFlyingAfterRagdoll() const { return keepFlyingAfterRagdoll; }
    float MaxHigh() const { return maxHigh; }
    float OverHighDamagePerTic() const { return overHighDamagePerTic; }
    bool FlyNearWalls() const { return flyNearWalls; }
    bool UseRopeWhileFlying() const { return useRopeWhileFlying; }
    bool IsGliding() const { return gliding; }
    void SetIsGliding(bool on) { gliding = on; }
    const std::vector<Engine::Ref<Engine::GameObject>>& FlyInputs() const { return flyInputs; }
    void SetUseSuperFly(bool on) { useSuperFly = on; }
    void SetKeepFlyingAfterRagdoll(bool on) { keepFlyingAfterRagdoll = on; }
    void SetUseRopeWhileFlying(bool on) { useRopeWhileFlying = on; }
    void SetMaxHigh(float v) { maxHigh = v; }
    void SetOverHighDamagePerTic(float v) { overHighDamagePerTic = v; }

    void OnCollisionEnter(const Engine::Collision& collision) override;
    void OnCollisionStay(const Engine::Collision& collision) override;
    void OnCollisionExit(const Engine::Collision& collision) override;

    bool CanShootInCurrentState() const;
    bool NeedSpeedCheckInCurrentState() const;
    bool NeedCollisionCheckInCurrentState() const;
    bool HasWall() const { return hasWall; }
    void SetHasWall(bool on);
    bool IsWallClimbing() const { return animState == AnimState::WallClimb; }
    bool EnableClimbWalls() const { return enableClimbWalls; }
    void SetEnableClimbWalls(bool on) { enableClimbWalls = on; }
    float ClimbingSpeed() const { return climbingSpeed; }
    void SetClimbingSpeed(float v) { climbingSpeed = v; }
    // Ends a vault (animation event) or any climb (resurrection).
    void ClimbEnd();
    // A normal steep enough to climb.
    bool IsClimbAngle(Engine::Vector3 normal) const;
    bool IsRopeFlying() const { return ropeActive; }
    bool UseRope() const { return useRope; }
    ::Rope* Rope() const;
    const std::vector<Engine::Ref<Engine::GameObject>>& ShootRopeButtons() const { return shootRopeButtons; }
    const std::vector<Engine::Ref<Engine::GameObject>>& DisabledShootRopeButtons() const {
        return disabledShootButtons;
    }
    // From the rigid body to the rope's target point.
    Engine::Vector3 TargetDirection() const;
    float TargetDistance() const;
    // The speed of a pull at distance d: none past the reach of the curve.
    static float PullSpeed(float d);
    // Rope state Default, then a shot (an animation event).
    void RopeFlyReshoot();
    void HideLowStamina();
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
    void SuperFlyManagement();
    void StartSuperFly();
    void StopSuperFly();
    void ToggleFlyInputs();
    void RestoreFlyInputs();
    bool HeightForGlide() const;
    void StartGlide();
    void StopGlide();
    bool IsStaticCityLayer(int layer) const {
        return layer >= 0 && (layer == simpleStaticLayer_ || layer == complexStaticLayer_);
    }
    void ObstacleCheck();
    void WallClimbCheck();
    void JumpOffTheWall();
    void FaceTheWall(const Engine::Collision& collision);
    void ClimbingMotion(Engine::Animator& a, Engine::Rigidbody& body);
    void ObstacleMotion(Engine::Animator& a, Engine::Rigidbody& body);
    void RopeStage();
    void ShootRope();
    void BeginFlyStage();
    void BeginDragStage();
    void RopeFlightStart();
    void RopeFlying();
    void FinishRopeFlight();
    void CancelRopeFlight();
    void Pull();
    void PushBody(Engine::Rigidbody& r, float along, float up, Engine::Vector3 offset);
    void HideShowButtons();
    void SpendRopeStamina();
    void RopeSound();
    void FlightMovement();
    void GlideCheck();
    // The attack parameters, written at the end of every animation update.
    void AttackAnimation();
    bool HasParameter(int hash) const;

    Engine::Ref<Engine::Rigidbody> rbody;
    Engine::Ref<Engine::Collider> coll;
    Engine::Ref<Engine::CapsuleCollider> capsule;
    Engine::Ref<Game::Weapons::WeaponController> weaponController;
    Engine::Ref<::Player> player;
    bool isPlayer = false;
    Engine::Ref<Engine::Transform> cameraTransform;
    Engine::RoutineHandle sprintRamp_;
    bool stepOnGround_ = true;
    std::vector<Engine::RaycastHit> ropeHits_;
    int simpleStaticLayer_ = -1, complexStaticLayer_ = -1, smallDynamicLayer_ = -1;
    // What this flight raised of the hero's knock-down invulnerability counters.
    bool flightRaisedCollInvul_ = false, flightRaisedExpInvul_ = false;

    struct ParameterIds {
        int Flying, NearWall, Gliding, UseSuperheroLandings, Strafe, StrafeDir, Forward, IsOnWater, Sprint, IsFlying,
            GroundedSpeedMultiplier, IsMoving, Turn, Crouch, Reset, Die, OnGround, Jump, JumpLeg, RangedWeaponShoot,
            RangedWeaponType, RangedWeaponRecharge, DoSmash, DoMelee, MeleeWeaponAttackSpeed, Melee, MeleeWeaponType;
    } ids_{};
};
