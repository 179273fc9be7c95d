/*
 * Turns one input picture per step into a character's movement and animation. Move copies the
 * input, picks a state, turns, probes the ground and builds `velocity`, which it reads from the
 * body near the start and writes back at the end. OnAnimatorMove then works from what Move left
 * behind (state, ground flag, look point) to apply root motion, aiming, flight, climbing or
 * obstacle motion. FixedUpdate adds the aiming speed and the walk speed-up. FindComponents,
 * directly or through Initialization, has to run first: it finds the body and animator and fills
 * the parameter ids.
 */
#include "player/animation_controller.h"

#include "camera/camera_manager.h"
#include "combat/weapon_controller.h"
#include "player/climbing_sensors.h"
#include "player/player.h"
#include "player/rope.h"
#include "player/surface_sensor.h"

#include <algorithm>
#include <cmath>

namespace Mathf = Engine::Mathf;
using Engine::Quaternion;
using Engine::Vector3;

namespace {
// Held weakly: a destroyed controller reads as none.
Engine::Ref<AnimationController> lastStarted;
// The comma expression runs AddResetHook during static initialization and yields true; the bool
// exists to give that call a place. It stands below `lastStarted` so that the reference is
// constructed before the hook that resets it.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { lastStarted.Reset(); }), true);
}  // namespace

// With several controllers, the one whose Awake or Start ran last wins. Callers must expect null
// before the first Awake and after a reset.
AnimationController* AnimationController::instance() { return lastStarted.Get(); }

// The string is the name the visitor sees, apart from the member's own name. Mixed capitals such
// as "FlyHeightFactor" belong to that name.
void AnimationController::AdvancedSettings::Fields(Engine::FieldVisitor& v) {
    v.Field("stationaryTurnSpeed", stationaryTurnSpeed);
    v.Field("movingTurnSpeed", movingTurnSpeed);
    v.Field("crouchHeightFactor", crouchHeightFactor);
    v.Field("FlyHeightFactor", FlyHeightFactor);
    v.Field("autoTurnThresholdAngle", autoTurnThresholdAngle);
    v.Field("autoTurnSpeed", autoTurnSpeed);
    v.Field("zeroFrictionMaterial", zeroFrictionMaterial);
    v.Field("highFrictionMaterial", highFrictionMaterial);
    v.Field("jumpRepeatDelayTime", jumpRepeatDelayTime);
    v.Field("runCycleLegOffset", runCycleLegOffset);
    v.Field("GroundLayerMask", GroundLayerMask);
    v.Field("groundStickyEffect", groundStickyEffect);
    v.Field("climbVelocityLow", climbVelocityLow);
    v.Field("climbVelocityMedium", climbVelocityMedium);
    v.Field("climbVelocityHigh", climbVelocityHigh);
    v.Field("DefaultSpeedMult", DefaultSpeedMult);
    v.Field("UnderWaterSpeedMult", UnderWaterSpeedMult);
    v.Field("IdlelookAtWeights", IdlelookAtWeights);
    v.Field("AimlookAtWeights", AimlookAtWeights);
    v.Field("FlyAimlookAtWeights", FlyAimlookAtWeights);
}

// Lists tuning values and references; running state such as `animState` or `velocity` stays out.
// Two entries are also written at run time: FixedUpdate and SprintRamp change
// `moveToSprintMultiplier`, and HandleAirborneVelocities sets `gravityMultiplier` while
// `useGravityMults` is on.
void AnimationController::Fields(Engine::FieldVisitor& v) {
    v.Field("advancedSettings", advancedSettings);
    v.Field("jumpPower", jumpPower);
    v.Field("smashPrefab", smashPrefab);
    v.Field("smashOffset", smashOffset);
    v.Field("airSpeed", airSpeed);
    v.Field("airControl", airControl);
    v.Field("gravityMultiplier", gravityMultiplier);
    v.Field("useGravityMults", useGravityMults);
    v.Field("jumpGravityMultiplier", jumpGravityMultiplier);
    v.Field("fallGravityMultiplier", fallGravityMultiplier);
    v.Field("maxFallSpeed", maxFallSpeed);
    v.Field("obstaclesLayerMask", obstaclesLayerMask);
    v.Field("jumpToFallSpeed", jumpToFallSpeed);
    v.Field("moveToSprintMultiplier", moveToSprintMultiplier);
    v.Field("moveSpeedMultiplier", moveSpeedMultiplier);
    v.Field("animSpeedMultiplier", animSpeedMultiplier);
    v.Field("useSuperheroLandings", useSuperheroLandings);
    v.Field("debugLog", debugLog);
    v.Field("characterModel", characterModel);
    v.Field("sprintButton", sprintButton);
    v.Field("mainAnimator", mainAnimator);
    v.Field("surfaceSensor", surfaceSensor);
    v.Field("useSuperFly", useSuperFly);
    v.Field("keepFlyingAfterRagdoll", keepFlyingAfterRagdoll);
    v.Field("rdCollInvulOnFly", rdCollInvulOnFly);
    v.Field("rdExpInvulOnFly", rdExpInvulOnFly);
    v.Field("useRopeWhileFlying", useRopeWhileFlying);
    v.Field("enableClimbWalls", enableClimbWalls);
    v.Field("useRope", useRope);
    v.Field("maxHigh", maxHigh);
    v.Field("overHighDamagePerTic", overHighDamagePerTic);
    v.Field("superFlyDefaultSpeed", superFlyDefaultSpeed);
    v.Field("superFlyDefaultSprintSpeed", superFlyDefaultSprintSpeed);
    v.Field("fallToGlideSpeed", fallToGlideSpeed);
    v.Field("minHeightForGlide", minHeightForGlide);
    v.Field("flyRotationLerpMult", flyRotationLerpMult);
    v.Field("maxAngleNearTheGround", maxAngleNearTheGround);
    v.Field("verticalCapsule", verticalCapsule);
    v.Field("horizontalCapsule", horizontalCapsule);
    v.Field("flyInputs", flyInputs);
    v.Field("flyInputsCd", flyInputsCd);
    v.Field("superheroAirSpeed", superheroAirSpeed);
    v.Field("superheroFastAirSpeed", superheroFastAirSpeed);
    v.Field("maxGlideAngle", maxGlideAngle);
    v.Field("climbingSpeed", climbingSpeed);
    v.Field("climbingForwardSpeed", climbingForwardSpeed);
    v.Field("jumpOffTheWallForce", jumpOffTheWallForce);
    v.Field("climbDotParameter", climbDotParameter);
    v.Field("climbingSensors", climbingSensors);
    v.Field("rope", rope);
    v.Field("wallsLayerMask", wallsLayerMask);
    v.Field("dragLayerMask", dragLayerMask);
    v.Field("doNotShootThroughThisLayerMask", doNotShootThroughThisLayerMask);
    v.Field("maxRopeXzDistance", maxRopeXzDistance);
    v.Field("ropeStartForce", ropeStartForce);
    v.Field("ropeForce", ropeForce);
    v.Field("targetOffset", targetOffset);
    v.Field("flyStartDelay", flyStartDelay);
    v.Field("dragDelay", dragDelay);
    v.Field("ropeExpandTime", ropeExpandTime);
    v.Field("ropeStraighteningTime", ropeStraighteningTime);
    v.Field("dragVerticalSpeedComponent", dragVerticalSpeedComponent);
    v.Field("cooldownTime", cooldownTime);
    v.Field("staminaCost", staminaCost);
    v.Field("shootRopeButtons", shootRopeButtons);
    v.Field("disabledShootButtons", disabledShootButtons);
    v.Field("LowStaminaText", LowStaminaText);
}

void AnimationController::Awake() { lastStarted = this; }

// Claims the slot a second time, so among controllers that all woke before any started, the last
// to start is the one returned.
void AnimationController::Start() { lastStarted = this; }

// ---------------------------------------------------------------- set-up

void AnimationController::FindComponents() {
    // The sensor, animator and climbing references keep a value assigned beforehand; the other
    // components are looked up afresh on each call.
    rbody = GetComponent<Engine::Rigidbody>();
    // ResetDrag goes back to this value, so this must run while the body still has its normal
    // drag.
    if (Engine::Rigidbody* body = rbody.Get()) defaultDrag = body->Drag();
    coll = GetComponent<Engine::Collider>();
    weaponController = GetComponent<Game::Weapons::WeaponController>();
    player = GetComponentInParent<::Player>();
    isPlayer = player.Get() != nullptr;
    if (!surfaceSensor) surfaceSensor = GetComponentInChildren<::SurfaceSensor>(true);
    if (!mainAnimator) mainAnimator = GetComponentInChildren<Engine::Animator>(true);
    if (!climbingSensors) climbingSensors = GetComponentInChildren<ClimbingSensors>(true);
    // Null for a collider of another shape. The capsule methods then do nothing, and CanJump
    // measures from `originalHeight` instead of the capsule's top.
    capsule = dynamic_cast<Engine::CapsuleCollider*>(coll.Get());
    if (Engine::CapsuleCollider* c = capsule.Get()) {
        // The standing height that ScaleCapsule multiplies and the headroom test uses. Read it
        // while the capsule is at full height, or later scaling starts from a shrunken one.
        originalHeight = c->Height();
        // Puts the bottom of the capsule at the object's origin: height 1.8 gives a centre at 0.9
        // and a span from 0 to 1.8.
        c->SetCenter(Vector3(0, c->Height() * Half, 0));
    }
    ComputeParameterIds();
}

// The hashes fill `ids_` by position, so their order must match the order of its members. All come
// from the same helper and have one type, so two swapped names still compile and drive the wrong
// parameters.
void AnimationController::ComputeParameterIds() {
    auto h = [](const char* name) { return Engine::Animator::StringToHash(name); };
    ids_ = {h("Flying"),
            h("NearWall"),
            h("Gliding"),
            h("UseSuperheroLandings"),
            h("Strafe"),
            h("StrafeDir"),
            h("Forward"),
            h("IsOnWater"),
            h("Sprint"),
            h("IsFlying"),
            h("GroundedSpeedMultiplier"),
            h("IsMoving"),
            h("Turn"),
            h("Crouch"),
            h("Reset"),
            h("Die"),
            h("OnGround"),
            h("Jump"),
            h("JumpLeg"),
            h("RangedWeaponShoot"),
            h("RangedWeaponType"),
            h("RangedWeaponRecharge"),
            h("DoSmash"),
            h("DoMelee"),
            h("MeleeWeaponAttackSpeed"),
            h("Melee"),
            h("MeleeWeaponType")};
}

// Runs the component lookup alone: a child's animator keeps its avatar, and the player stats,
// camera and layers are not fetched.
void AnimationController::InicializeWithoutDestroyChildAnimator() { FindComponents(); }

void AnimationController::Initialization() {
    // Goes first, because the steps below use the `player` and `mainAnimator` it finds.
    FindComponents();
    // The main state machine is the one on this object; a model's own state
    // machine below it hands over its avatar and goes.
    if (Engine::Animator* own = GetComponent<Engine::Animator>()) mainAnimator = own;
    // Handles the first other animator that has an avatar and stops there; further ones stay. The
    // avatar is handed over before the donor is destroyed.
    for (Engine::Animator* other : GetComponentsInChildren<Engine::Animator>(true)) {
        if (other == mainAnimator.Get() || !other->HasAvatar()) continue;
        if (Engine::Animator* main = mainAnimator.Get()) main->SetAvatar(other->Avatar());
        Engine::DestroyImmediate(other);
        break;
    }
    UpdatePlayerStats();
    // Without a camera manager or its camera, `cameraTransform` keeps the value it had.
    if (auto* cameras = Game::Character::CameraManager::Instance())
        if (Engine::Camera* camera = cameras->VantorCamera.Get()) cameraTransform = &camera->transform();
    simpleStaticLayer_ = Engine::LayerMask::NameToLayer("SimpleStaticObject");
    complexStaticLayer_ = Engine::LayerMask::NameToLayer("ComplexStaticObject");
    smallDynamicLayer_ = Engine::LayerMask::NameToLayer("SmallDynamic");
}

// Derives the flight speeds from the default fields and not from the current speeds, so calling it
// again does not multiply them twice. With a default speed of 20 and a multiplier of 1.5, forward
// is 30 and sideways and backwards are 15. Without a player the old values stay.
void AnimationController::UpdatePlayerStats() {
    ::Player* hero = player.Get();
    if (!hero) return;
    using Game::Character::Stats::StatsList;
    meleeWeaponAttackSpeedMultipler = hero->stats.GetPlayerStat(StatsList::MeleeWeaponAttackSpeed);
    float m = hero->stats.GetPlayerStat(StatsList::SuperFlySpeedMult);
    superFlySpeed = superFlyDefaultSpeed * m;
    superFlyStrafeSpeed = superFlyBackwardsSpeed = superFlyDefaultSpeed * m * 0.5f;
    superFlySprintSpeed = superFlyDefaultSprintSpeed * m;
}

::SurfaceSensor* AnimationController::SurfaceSensor() const { return surfaceSensor.Get(); }

// A character without a player counts as not swimming.
bool AnimationController::IsSwimming() const {
    ::Player* hero = player.Get();
    return hero && hero->IsSwiming;
}

// ---------------------------------------------------------------- the step

void AnimationController::Move(const Input& in) {
    // Without an animator the whole step is skipped, and `input` keeps the previous picture.
    if (!mainAnimator) return;
    // A copy, because ConvertMoveInput scales it in place. OnAnimatorMove and FixedUpdate read
    // this scaled copy between steps.
    input = in;
    // Comes before UpdateAnimState, which reads `isSuperFlying` to turn Jump into Fly.
    if (isPlayer && useSuperFly) SuperFlyManagement();
    UpdateAnimState();
    if (!isSuperFlying) ObstacleCheck();
    lookPos = input.lookPos;
    Engine::Rigidbody* body = rbody.Get();
    // From here to the SetVelocity at the end, the steps edit this member. A velocity set directly
    // on the body in between would be overwritten.
    velocity = body ? body->Velocity() : Vector3();
    // The order of the next calls matters: this sets `forwardAmount` and `turnAmount`,
    // TurnTowardsLookPoint tests the first and adds to the second, and ApplyExtraTurnRotation
    // spends the sum.
    ConvertMoveInput();
    TurnTowardsLookPoint();
    ScaleCapsule();
    ApplyExtraTurnRotation();
    // Refreshes `animOnGround`, which the friction and the choice between grounded and airborne
    // velocity below depend on.
    GroundCheck();
    SetFriction();
    bool superFlyingPlayer = isPlayer && isSuperFlying;
    // A swimmer enters this branch, but ShouldStickToGround refuses it. Its velocity is changed by
    // neither handler, and the airborne gravity is not applied to it.
    if (animOnGround || IsSwimming()) {
        if (ShouldStickToGround() && !superFlyingPlayer) HandleGroundedVelocities();
    } else if (!superFlyingPlayer) {
        HandleAirborneVelocities();
    }
    if (isPlayer) {
        if (enableClimbWalls && !isSuperFlying) WallClimbCheck();
        // The rope stage is skipped for a sprint flight in the Fly state; in FlyAim it still runs
        // while sprinting.
        bool ropeAllowed = useRope || (isSuperFlying && useRopeWhileFlying);
        if (ropeAllowed && !(animState == AnimState::Fly && input.sprint)) RopeStage();
    }
    UpdateAnimator();
    if (body) body->SetVelocity(velocity);
}

// Death beats crouch and crouch beats aim. With none of them the state falls back to
// `defAnimState`, so without aim, Fly outlasts a call only while `defAnimState` is Fly.
void AnimationController::UpdateAnimState() {
    bool aiming = input.AttackState && input.AttackState->Aim;
    switch (animState) {
    case AnimState::Move:
    case AnimState::MoveAim:
    case AnimState::Crouch:
    case AnimState::Fly:
    case AnimState::FlyAim: {
        bool flying = animState == AnimState::Fly || animState == AnimState::FlyAim;
        if (input.die)
            animState = AnimState::Death;
        else if (input.crouch && !flying)
            animState = AnimState::Crouch;
        else if (aiming)
            animState = flying ? AnimState::FlyAim : AnimState::MoveAim;
        else
            animState = defAnimState;
        break;
    }
    // The `die` input is not looked at here; `reset` is the way out.
    case AnimState::Death:
        if (input.reset) animState = defAnimState;
        break;
    // The other ways out of Jump are in GroundCheck (landing) and HandleAirborneVelocities
    // (falling fast enough).
    case AnimState::Jump:
        if (isSuperFlying) animState = AnimState::Fly;
        break;
    // Other states, such as WallClimb and Obstacle, are kept whatever the input says.
    default: break;
    }
}

void AnimationController::ConvertMoveInput() {
    // Without sprint both vectors shrink: a forward value of 1 becomes 0.6 at a multiplier of 0.6.
    // FixedUpdate looks for exactly this product to start the speed-up.
    if (!input.sprint) {
        input.camMove = input.camMove * moveToSprintMultiplier;
        input.inputMove = input.inputMove * moveToSprintMultiplier;
    }
    Vector3 m = transform().InverseTransformDirection(input.camMove);
    // While aiming, or flying without sprint, the stick moves the character forwards and sideways
    // without turning it, so the raw axes are used and the turn is zero.
    if (isAiming || (isSuperFlying && !input.sprint)) {
        turnAmount = 0;
        forwardAmount = input.inputMove.y;
        strafeAmount = input.inputMove.x;
    } else {
        forwardAmount = m.z;
        // The angle from straight ahead in radians: input to the right gives about 1.57, to the
        // left about -1.57, and no input gives 0.
        turnAmount = std::atan2(m.x, m.z);
        strafeAmount = m.x;
    }
}

void AnimationController::TurnTowardsLookPoint() {
    // Applies when there is hardly any forward movement; otherwise the move input alone sets the
    // turn.
    if (std::fabs(forwardAmount) >= 0.01f) return;
    Vector3 local = transform().InverseTransformPoint(lookPos);
    float a = std::atan2(local.x, local.z) * Mathf::Rad2Deg;
    // Here `a` is in degrees while `turnAmount` holds radians from the input, hence the small
    // factor. At 90 degrees, with an auto-turn speed of 2 and a threshold below 90, this adds
    // 0.18.
    if (std::fabs(a) > advancedSettings.autoTurnThresholdAngle)
        turnAmount += a * advancedSettings.autoTurnSpeed * 0.001f;
}

// Eases the capsule towards the height its state asks for. A crouch counts on the ground; both
// flight states use their own factor; any other state returns to full height.
void AnimationController::ScaleCapsule() {
    Engine::CapsuleCollider* c = capsule.Get();
    if (!c) return;
    float factor = 1;
    if (animState == AnimState::Crouch && animOnGround)
        factor = advancedSettings.crouchHeightFactor;
    else if (animState == AnimState::Fly || animState == AnimState::FlyAim)
        factor = advancedSettings.FlyHeightFactor;
    float target = factor * originalHeight;
    float dt = Engine::Time::DeltaTime();
    // Height changes by 4 units a second and the centre below by 2. A centre at half the height
    // then keeps the feet in place while the capsule shrinks or grows. From 1.8 to 0.9 at a step
    // of 0.02 the height moves 0.08 a step and arrives after 12 steps.
    if (std::fabs(c->Height() - target) > 0.01f) c->SetHeight(Mathf::MoveTowards(c->Height(), target, 4 * dt));
    // A capsule laid down for a sprint flight keeps the centre the flight gave it.
    if (c->Direction() == 1) c->SetCenter(Vector3::MoveTowards(c->Center(), Vector3(0, target * Half, 0), 2 * dt));
}

void AnimationController::ApplyExtraTurnRotation() {
    // MoveAim is left out because OnAnimatorMove turns it towards the look point.
    if (animState != AnimState::Move && animState != AnimState::Crouch && animState != AnimState::Fly) return;
    // Lerp clamps: a backward stick turns at the stationary speed.
    float speed = Mathf::Lerp(advancedSettings.stationaryTurnSpeed, advancedSettings.movingTurnSpeed, forwardAmount);
    // For example, a speed of 180, a turn of 1.57 and a step of 0.02 rotate by about 5.7 degrees.
    float degrees = speed * turnAmount * Engine::Time::DeltaTime();
    if (degrees != 0) transform().Rotate(Vector3(0, degrees, 0));
}

// Decides both the pull to the ground in GroundCheck and whether Move may zero the vertical
// velocity. Were Jump allowed here, a take-off could be pulled back down.
bool AnimationController::ShouldStickToGround() const {
    if (animState == AnimState::Jump || animState == AnimState::WallClimb || animState == AnimState::Fly ||
        animState == AnimState::FlyAim)
        return false;
    return !ropeActive && !IsSwimming();
}

// Drops pitch and roll: (10, 90, 5) becomes (0, 90, 0). The player's transform is set as well as
// the body; for others the body alone is turned.
void AnimationController::KeepYawOnly() {
    Vector3 e = transform().EulerAngles();
    Quaternion yaw = Quaternion::Euler(0, e.y, 0);
    if (Engine::Rigidbody* body = rbody.Get()) body->SetRotation(yaw);
    if (isPlayer) transform().SetRotation(yaw);
}

void AnimationController::GroundCheck() {
    // During an obstacle move the ground flag, gravity and landing logic stay frozen.
    if (animState == AnimState::Obstacle) return;
    Engine::Rigidbody* body = rbody.Get();
    bool swimming = IsSwimming();
    // Without a rope, swimming forces Move on each step, overriding a crouch or aim that
    // UpdateAnimState has just chosen.
    if (swimming && !ropeActive) {
        if (body) body->SetUseGravity(false);
        animState = AnimState::Move;
    }
    bool wasOnGround = animOnGround;
    bool probe = true;
    // Rising at half the jump power or faster counts as a jump just begun. With a jump power of
    // 12, the probe is skipped until the speed is below 6, so a sensor still close to the ground
    // does not end the jump right after take-off.
    if (velocity.y < jumpPower * Half) {
        animOnGround = false;
        if (body) body->SetUseGravity(!isSuperFlying && !swimming);
    } else if (isSuperFlying) {
        // In flight the ground is probed even while climbing fast.
        animOnGround = false;
    } else {
        probe = false;  // rising fast: the ground flag stays as it is
    }
    if (probe) {
        ::SurfaceSensor* sensor = surfaceSensor.Get();
        // Without a sensor the character counts as airborne.
        animOnGround = sensor && sensor->AboveGround();
        float now = Engine::Time::TimeSinceStart();
        // Moves on for as long as the character is in the air; CanJump measures its delay from
        // here.
        if (!animOnGround) lastAirTime = now;
        // A true flag means the sensor exists, so it is used below without a null test.
        if (animOnGround && ShouldStickToGround() && !isSuperFlying) {
            Vector3 p = transform().Position();
            Vector3 groundPoint(p.x, sensor->CurrGroundSurfaceHeight(), p.z);
            Vector3 forward = transform().Forward();
            // The pull and the levelling are skipped while rising, or when something on the ground
            // layers lies within 0.7 ahead of the origin.
            if (velocity.y <= 0 && !Engine::Physics::Raycast(p, forward, 0.7f, advancedSettings.GroundLayerMask,
                                                             Engine::QueryTriggerInteraction::Ignore)) {
                // The pull grows with forward speed, from a floor of 0.1, and a gap above 0.2
                // raises it to at least the sticky effect. With an effect of 5 and a step of 0.02,
                // a speed of 3 allows 0.3 a step, standing still 0.01, and standing with a large
                // gap 0.5. MoveTowards stops at the ground point.
                float s = std::max(0.1f, Vector3::Dot(velocity, forward));
                if (std::fabs(p.y - groundPoint.y) > 0.2f) s = std::max(s, advancedSettings.groundStickyEffect);
                Vector3 glued = Vector3::MoveTowards(
                    p, groundPoint, s * Engine::Time::DeltaTime() * advancedSettings.groundStickyEffect);
                if (glued != p) {
                    if (body)
                        body->SetPosition(glued);
                    else
                        transform().SetPosition(glued);
                }
                KeepYawOnly();
            }
            StopGlide();
            // Must follow the probe: gravity was switched on above before the ground was known.
            if (body) body->SetUseGravity(false);
        }
        if (animOnGround && animState == AnimState::Jump) animState = defAnimState;
    }
    // Landing.
    if (animOnGround && !wasOnGround && !isSuperFlying && OnFallImpactCallback) {
        // Hands over the sample stored below and not the current velocity, which the contact may
        // already have changed. The sideways stop that follows depends on a callback being set.
        OnFallImpactCallback(prevFallVelocity);
        velocity.x = 0;
        velocity.z = 0;
    }
    // FixedUpdate counts `fuCounts` up, so the sample, in local space, is renewed about every
    // fifth fixed step. It comes after the landing test so that a landing still sees the speed
    // from before it.
    if (fuCounts >= 5) {
        prevFallVelocity = transform().InverseTransformDirection(velocity);
        fuCounts = 0;
    }
}

void AnimationController::SetFriction() {
    Engine::Collider* c = coll.Get();
    // No friction and no tilt: in the air, and on the ground while moving.
    auto slide = [&] {
        if (Engine::PhysicMaterial* zero = advancedSettings.zeroFrictionMaterial.Get();
            zero && c->Material().Get() != zero)
            c->SetMaterial(zero);
        if (Engine::Rigidbody* body = rbody.Get()) {
            // Adds the two tilt locks and keeps the constraints already set. Both this and the
            // material are written when they differ from the current value.
            auto frozen = body->Constraints() | Engine::RigidbodyConstraints::FreezeRotationX |
                          Engine::RigidbodyConstraints::FreezeRotationZ;
            if (frozen != body->Constraints()) body->SetConstraints(frozen);
        }
    };
    // Airborne characters slide, flying or not; a flying one whose ground flag is set keeps its
    // material and constraints.
    if (!c || !animOnGround || isSuperFlying) {
        if (c && !animOnGround) slide();
        return;
    }
    // Standing still takes the high friction; the tilt locks are left as they were.
    if (input.camMove.Magnitude() < Mathf::Epsilon) {
        if (Engine::PhysicMaterial* high = advancedSettings.highFrictionMaterial.Get();
            high && c->Material().Get() != high)
            c->SetMaterial(high);
    } else {
        slide();
    }
}

// Runs when ShouldStickToGround allows it, so zeroing the vertical speed here does not cut off a
// jump, a climb or a rope.
void AnimationController::HandleGroundedVelocities() {
    velocity.y = 0;
    if (input.camMove.Magnitude() < Mathf::Epsilon) {
        velocity.x = 0;
        velocity.z = 0;
    }
    if (input.jump && CanJump()) {
        // Raised before the state changes, so listeners still find the character grounded.
        JumpEvent.Raise();
        animOnGround = false;
        animState = AnimState::Jump;
        // `camMove` has already been scaled: without sprint, 0.6 at an air speed of 6 gives 3.6
        // sideways. The full jump power makes the next GroundCheck skip its probe if the body
        // keeps most of that speed.
        velocity = Vector3(input.camMove.x * airSpeed, jumpPower, input.camMove.z * airSpeed);
    }
    // Clears a tilt left on the model once the character is grounded.
    if (Engine::GameObject* model = characterModel.Get()) model->transform().SetLocalRotation(Quaternion::Identity());
}

bool AnimationController::CanJump() const {
    Engine::Animator* animator = mainAnimator.Get();
    // The animator has to be back in its "Grounded" state, so a landing or attack state on the
    // base layer still blocks the jump.
    if (!animator || !animator->GetCurrentAnimatorStateInfo(BaseLayer).IsName("Grounded")) return false;
    if (!(Engine::Time::TimeSinceStart() > lastAirTime + advancedSettings.jumpRepeatDelayTime)) return false;
    switch (animState) {
    case AnimState::MoveAim:
    case AnimState::Crouch:
    case AnimState::Death:
    case AnimState::Obstacle:
    case AnimState::Fly:
    case AnimState::FlyAim: return false;
    default: break;
    }
    Vector3 up = transform().Up();
    Vector3 top = capsule ? capsule->TopPoint() : transform().Position() + up * originalHeight;
    // The ray starts 0.2 below the top and is 0.7 long, so it needs 0.5 of free space above the
    // head. Starting inside the capsule keeps a ceiling that touches the head in reach.
    Vector3 origin = top - up * 0.2f;
    bool blocked = Engine::Physics::Raycast(origin, up, 0.7f, advancedSettings.GroundLayerMask,
                                            Engine::QueryTriggerInteraction::Ignore);
    if (debugLog) {
        Vector3 end = origin + up * 0.7f;
        const float from[3] = {origin.x, origin.y, origin.z}, to[3] = {end.x, end.y, end.z};
        const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
        Engine::Debug::DrawLine(from, to, blocked ? red : green, 10);
    }
    return !blocked;
}

Engine::Rigidbody* AnimationController::GravityBody() const {
    // The hero's own body; a humanoid that is not the player uses the controller's.
    if (::Player* hero = player.Get())
        if (Engine::Rigidbody* main = hero->MainRigidbody()) return main;
    return rbody.Get();
}

void AnimationController::HandleAirborneVelocities() {
    Engine::Rigidbody* body = rbody.Get();
    // The rope and the wall climb carry the character themselves, so neither the engine's gravity
    // nor the extra force below acts then.
    bool gravityOn = !ropeActive && animState != AnimState::WallClimb;
    if (body) body->SetUseGravity(gravityOn);
    float dt = Engine::Time::DeltaTime();
    if (useGravityMults) {
        // Move counts as falling; any other state, Jump above all, uses the jump multiplier. In
        // this mode the input does not steer in the air.
        gravityMultiplier = animState == AnimState::Move ? fallGravityMultiplier : jumpGravityMultiplier;
    } else {
        // Closes a share of the gap to the wanted speed: a step of 0.02 with an air control of 2
        // closes 4 percent. The clamp at 1 keeps a long step from overshooting.
        float share = Mathf::Clamp(dt * airControl, 0.0f, 1.0f);
        velocity.x = Mathf::Lerp(velocity.x, input.camMove.x * airSpeed, share);
        velocity.z = Mathf::Lerp(velocity.z, input.camMove.z * airSpeed, share);
    }
    if (gravityOn)
        if (Engine::Rigidbody* main = GravityBody()) {
            Vector3 g = Engine::Physics::Gravity();
            // The engine already applies normal gravity, so the difference alone is added. With
            // gravity -9.81, a multiplier of 2 and a mass of 80, the extra force is about -785,
            // which doubles the fall in total.
            if (gravityMultiplier != 1) main->AddForce((g * gravityMultiplier - g) * main->Mass());
        }
    if (isPlayer) {
        velocity = velocity + transform().Forward() * 0.1f;
        // Once the fall passes this speed, Jump becomes Move, which selects the fall multiplier
        // from the next airborne step on.
        if (-velocity.y > jumpToFallSpeed && animState == AnimState::Jump) animState = AnimState::Move;
        GlideCheck();
        // Comes after GlideCheck, so the limit holds for whatever vertical speed is left by then.
        if (velocity.y < -maxFallSpeed) velocity.y = -maxFallSpeed;
    }
}

// ---------------------------------------------------------------- animation

void AnimationController::UpdateAnimator() {
    Engine::Animator* a = mainAnimator.Get();
    if (!a || !a->IsInitialized()) return;
    float dt = Engine::Time::DeltaTime();
    bool swimming = IsSwimming();
    a->SetBool(ids_.Flying, ropeState == RopeShootState::FlyStarting || ropeState == RopeShootState::Flying);
    // Root motion is off in ordinary air time, where the body's velocity carries the character.
    a->SetApplyRootMotion(animOnGround || isSuperFlying || swimming);
    a->SetBool(ids_.NearWall, hasWall);
    a->SetBool(ids_.Gliding, gliding);
    a->SetBool(ids_.UseSuperheroLandings, useSuperheroLandings);
    a->SetBool(ids_.Strafe, isAiming);
    a->SetFloat(ids_.StrafeDir, strafeAmount);
    a->SetFloat(ids_.Forward, forwardAmount, 0.1f, dt);
    ::Player* hero = player.Get();
    bool transformerDrowning = hero && hero->IsTransformer && hero->IsDrowning;
    a->SetBool(ids_.IsOnWater, swimming && !transformerDrowning);
    a->SetBool(ids_.Sprint, input.sprint);
    a->SetBool(ids_.IsFlying, isSuperFlying);
    if (hero && hero->IsTransformer)
        a->SetFloat(ids_.GroundedSpeedMultiplier,
                    hero->IsDrowning ? advancedSettings.UnderWaterSpeedMult : advancedSettings.DefaultSpeedMult);
    a->SetBool(ids_.IsMoving, strafeAmount != 0 || std::fabs(forwardAmount) > 0.1f);
    // While aiming, Turn and Crouch keep the last values they were given.
    if (!isAiming) {
        a->SetFloat(ids_.Turn, turnAmount * turnAnimMult, 0.1f, dt);
        a->SetBool(ids_.Crouch, animState == AnimState::Crouch);
    }
    if (input.reset) {
        a->SetTrigger(ids_.Reset);
        a->ResetTrigger(ids_.Die);
    }
    // Runs after the reset block: when both inputs are set, Die stays triggered and Reset is
    // cleared.
    if (input.die) {
        a->SetTrigger(ids_.Die);
        a->ResetTrigger(ids_.Reset);
    }
    a->SetBool(ids_.OnGround, animOnGround);
    if (!animOnGround && !swimming) a->SetFloat(ids_.Jump, velocity.y);
    if (animOnGround) {
        float cycle = a->GetCurrentAnimatorStateInfo(BaseLayer).normalizedTime + advancedSettings.runCycleLegOffset;
        // Keeps the fraction of the run cycle: 3.7 with an offset of 0.2 is 3.9, then 0.9, which
        // is the second half and gives the negative leg. Subtracting the floor also brings a
        // negative sum into 0 to 1.
        cycle -= std::floor(cycle);
        a->SetFloat(ids_.JumpLeg, (cycle < Half ? 1.0f : -1.0f) * forwardAmount);
    }
    bool moving = input.camMove.Magnitude() > 0;
    // Fires once: the name marks the trigger as pending and the hash is what is sent, so code that
    // asks for a climb trigger must set both.
    if (!climbTrigger.empty()) {
        a->SetTrigger(climbTriggerHash);
        climbTrigger.clear();
    }
    // A multiplier below 1 is ignored, and standing, airborne or flying animation plays at normal
    // speed.
    a->SetSpeed(animSpeedMultiplier >= 1 && moving && animOnGround && !isSuperFlying ? animSpeedMultiplier : 1);
    AttackAnimation();
}

void AnimationController::OnAnimatorMove() {
    if (isGetinOutState) return;
    Engine::Animator* a = mainAnimator.Get();
    Engine::Rigidbody* body = rbody.Get();
    if (!a || !body) return;
    float dt = Engine::Time::DeltaTime();
    Vector3 d = transform().InverseTransformPoint(lookPos);
    if (animState == AnimState::MoveAim) {
        // Without smoothing the whole angle is turned at once. With it, a step of 0.02 turns 20
        // percent of what remains. The body receives the same rotation, so the two agree.
        float angle = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
        if (input.smoothAimRotation) angle *= dt * 10;
        transform().Rotate(Vector3(0, angle, 0));
        body->SetRotation(transform().Rotation());
    } else if (isSuperFlying) {
        FlightMovement();
    } else if (animState == AnimState::WallClimb) {
        ClimbingMotion(*a, *body);
    } else if (animState == AnimState::Obstacle) {
        ObstacleMotion(*a, *body);
    } else {
        body->SetRotation(a->DeltaRotation() * a->RootRotation());
        if ((animOnGround || IsSwimming()) && dt > 0) {
            // The distance the animation moved, divided by the time, gives a speed: 0.08 in 0.02
            // seconds is 4. It replaces the velocity Move wrote; the test for `dt` above avoids a
            // division by zero.
            Vector3 v = a->DeltaPosition() * moveSpeedMultiplier / dt;
            v.y = 0;
            body->SetVelocity(v);
        }
    }
    // Without an attack picture nothing is reloading.
    bool recharging =
        input.AttackState && input.AttackState->RangedAttackState == Game::Weapons::RangedAttackState::Recharge;
    // Takes effect in the next ConvertMoveInput and FixedUpdate. While reloading, the state stays
    // an aim state but the character moves and turns as if not aiming.
    isAiming = (animState == AnimState::MoveAim || animState == AnimState::FlyAim) && !recharging;
}

void AnimationController::OnAnimatorIK(int) {
    Engine::Animator* a = mainAnimator.Get();
    if (!a || !useIkLook || !input.AttackState) return;
    const Game::Weapons::AttackState& attack = *input.AttackState;
    // The idle weights and an unset offset apply unless the character aims or can attack; then the
    // flight or ground weights and the current weapon's offset take over.
    const LookAtWeights* w = &advancedSettings.IdlelookAtWeights;
    Engine::Vector2 offset;
    if (attack.Aim || attack.CanAttack) {
        w = isSuperFlying ? &advancedSettings.FlyAimlookAtWeights : &advancedSettings.AimlookAtWeights;
        if (auto* weapons = weaponController.Get())
            if (const Game::Weapons::Weapon* weapon = weapons->CurrentWeapon()) offset = weapon->AimOffset;
    }
    a->SetLookAtWeight(w->weight, w->bodyWeight, w->headWeight, w->eyesWeight, w->clampWeight);
    // A look target overrides the point from the input, and OnAnimatorMove turns towards it too
    // until the next Move.
    if (Engine::Transform* t = lookTarget.Get()) lookPos = t->Position();
    // The offset is an angle: scaled by the distance to the look point.
    float d = Vector3::Distance(transform().Position(), lookPos);
    // An offset of 0.05 shifts the point by 0.5 at a distance of 10 and by 1 at 20, so the angle
    // stays about the same.
    a->SetLookAtPosition(lookPos + transform().Right() * offset.x * d + transform().Up() * offset.y * d);
}

// ---------------------------------------------------------------- the controller's own step

void AnimationController::FixedUpdate() {
    Engine::Rigidbody* body = rbody.Get();
    if (isAiming && body) {
        Vector3 dir = transform().Forward() * forwardAmount + transform().Right() * strafeAmount;
        // The direction is normalized, so a slight push gives the same speed as a full one and a
        // diagonal is no faster. With no input it stops the body.
        body->SetVelocity(dir.Normalized() * 2 * moveSpeedMultiplier);
    }
    ++fuCounts;
    if (useSuperFly) RestoreFlyInputs();
    // Compares with the flag from the previous fixed step, so the rotation is reset once per
    // landing and not throughout the time on the ground.
    if (animOnGround && !stepOnGround_)
        if (::Player* hero = player.Get()) hero->ResetRotation();
    stepOnGround_ = animOnGround;
    previousIsAnimOnGround = animOnGround;

    // Exact equality works because a forward value of 1 times the base 0.6 gives this very number.
    // As the multiplier rises, the product leaves 0.6 without falling below it, so the ramp goes
    // on. Easing the stick until the product is under 0.6 stops it and returns to the base; a full
    // sprint, unscaled at 1, matches neither branch.
    if (input.inputMove.y == 0.6f && !sprintRamp_.IsRunning()) {
        sprintRamp_ = StartRoutine(SprintRamp());
    } else if (input.inputMove.y < 0.6f) {
        if (sprintRamp_.IsRunning()) StopRoutine(sprintRamp_);
        moveToSprintMultiplier = 0.6f;
    }
    // Comes last, so with a gun the base speed wins over the ramp, whose loop also ends at its
    // next test.
    if (hasGun) {
        moveToSprintMultiplier = 0.6f;
        if (Engine::GameObject* button = sprintButton.Get()) button->SetActive(false);
    }
}

Engine::Routine AnimationController::SprintRamp() {
    if (debugLog) Engine::Debug::Log("move .6");
    // From 0.6 to 0.8 in steps of 0.01 takes about 20 waits of 0.2 seconds, some 4 seconds in all.
    // The gun is tested again after each wait.
    while (moveToSprintMultiplier < 0.8f && !hasGun) {
        if (debugLog) Engine::Debug::Log("move .6 1");
        co_await Engine::WaitForSeconds(0.2);
        moveToSprintMultiplier += 0.01f;
        if (debugLog) Engine::Debug::Log("move .6 2");
    }
    if (debugLog) Engine::Debug::Log("move 1");
}

// ---------------------------------------------------------------- the rest

void AnimationController::Reset() {
    input.AttackState = nullptr;
    input.crouch = input.jump = input.die = input.shootRope = false;
    input.camMove = input.inputMove = Vector3();
    animOnGround = true;
    // May still be Fly here; the Move call at the end sorts that out through the `defAnimState`
    // set before it.
    animState = defAnimState;
    forwardAmount = turnAmount = strafeAmount = 0;
    velocity = Vector3();
    prevFallVelocity = Vector3();
    // Tells the sensor too, since the GroundCheck inside Move would otherwise take over its old
    // answer.
    if (::SurfaceSensor* sensor = surfaceSensor.Get()) sensor->SetAboveGround(true);
    hasWall = false;
    isSuperFlying = false;
    if (::Player* hero = player.Get()) {
        // A flight cut short keeps no knock-down immunity it gave.
        if (flightRaisedCollInvul_) hero->SetRDCollInvul(false);
        if (flightRaisedExpInvul_) hero->SetRDExpInvul(false);
    }
    flightRaisedCollInvul_ = flightRaisedExpInvul_ = false;
    // Must come before Move: UpdateAnimState then turns a leftover Fly into Move.
    defAnimState = AnimState::Move;
    // Runs one step with the cleared input, so the animator receives the reset values at once.
    Move(input);
}

void AnimationController::ResetDrag() {
    if (Engine::Rigidbody* body = rbody.Get()) body->SetDrag(defaultDrag);
}

void AnimationController::SetCapsuleToVertical() {
    Engine::CapsuleCollider* c = capsule.Get();
    // An upright capsule is left alone; otherwise the centre that ScaleCapsule is easing would
    // jump to the fixed one.
    if (!c || c->Direction() == 1) return;
    c->SetDirection(1);
    c->SetCenter(verticalCapsule);
}

void AnimationController::SetCapsuleToHorizontal() {
    Engine::CapsuleCollider* c = capsule.Get();
    if (!c) return;
    // Lays the capsule along the forward axis. While it lies there, ScaleCapsule still adjusts the
    // height but leaves the centre alone.
    c->SetDirection(2);
    c->SetCenter(horizontalCapsule);
}

// In a plain jump or fall the answer is no; flight, water and ground allow shooting unless a rope
// or a wall climb is active.
bool AnimationController::CanShootInCurrentState() const {
    if (ropeActive || animState == AnimState::WallClimb) return false;
    return isSuperFlying || IsSwimming() || animOnGround;
}

bool AnimationController::NeedSpeedCheckInCurrentState() const {
    return !isSuperFlying && !useSuperheroLandings && !useRope && animOnGround && isGetinOutState;
}

// The rope and gliding are tested first, so they switch the check off even in flight. In flight
// the immunity setting decides.
bool AnimationController::NeedCollisionCheckInCurrentState() const {
    if (ropeActive || gliding) return false;
    if (isSuperFlying) return !rdCollInvulOnFly;
    return true;
}

// The same three states in which ApplyExtraTurnRotation turns the character; keep the two lists in
// step.
bool AnimationController::CanRotate() const {
    return animState == AnimState::Move || animState == AnimState::Crouch || animState == AnimState::Fly;
}

// Needs the jump input in the current picture as well as a fitting state on the ground.
bool AnimationController::CanClimb() const {
    bool state =
        animState == AnimState::Move || animState == AnimState::MoveAim || animState == AnimState::GetInOutVehicle;
    return input.jump && state && !ropeActive && animOnGround;
}

// Forces a crouch when there is no room to stand, and returns true when it did so. A character
// already crouching gets false without a test.
bool AnimationController::PreventStandingInLowHeadroom() {
    if (animState == AnimState::Crouch) return false;
    Engine::CapsuleCollider* c = capsule.Get();
    if (!c) return false;
    float r = c->Radius() * Half;
    Engine::RaycastHit hit;
    // With a height of 1.8 and a radius of 0.4, the sphere has radius 0.2, starts with its centre
    // 0.2 above the feet and travels 1.6. Its centre ends at standing height and its top 0.2
    // above. The narrower sphere passes walls the capsule merely brushes.
    if (Engine::Physics::SphereCast(transform().Position() + Vector3::Up() * r, r, Vector3::Up(), hit,
                                    originalHeight - r, advancedSettings.GroundLayerMask,
                                    Engine::QueryTriggerInteraction::Ignore)) {
        animState = AnimState::Crouch;
        return true;
    }
    return false;
}

void AnimationController::HideLowStamina() {
    if (Engine::GameObject* warning = LowStaminaText.Get()) warning->SetActive(false);
}

// Makes these methods reachable by name. The strings are what callers look up, so a renamed method
// should keep its old string or have its callers changed too.
ENGINE_REGISTER(AnimationController, {
    t.methods["HideLowStamina"] = ENGINE_METHOD(AnimationController, HideLowStamina);
    t.methods["ClimbEnd"] = ENGINE_METHOD(AnimationController, ClimbEnd);
    t.methods["RopeFlyReshoot"] = ENGINE_METHOD(AnimationController, RopeFlyReshoot);
    t.methods["StartTweak"] = ENGINE_METHOD(AnimationController, StartTweak);
    t.methods["ExitAnimEnd"] = ENGINE_METHOD(AnimationController, ExitAnimEnd);
    t.methods["Smash"] = ENGINE_METHOD(AnimationController, Smash);
});
