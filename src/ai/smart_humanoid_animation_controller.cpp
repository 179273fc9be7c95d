/*
 * Moves a fighter's body and feeds its animator from one Input per Move call. Move copies the
 * rigidbody's velocity, derives turn and movement amounts, rotates the root, probes the ground,
 * adjusts the velocity for ground or air, updates the animator and writes the velocity back. On
 * the ground OnAnimatorMove then replaces that velocity with the animation's root motion. Init
 * must bind the NPC's parts first, and DeInit undoes the changes made to them before letting go.
 */
#include "ai/smart_humanoid_animation_controller.h"

#include "ai/base_npc.h"
#include "combat/explosion.h"
#include "combat/target_manager.h"
#include "core/pool_manager.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kRad2Deg = 57.29578f;
}

void SmartHumanoidAnimationController::Fields(Engine::FieldVisitor& v) {
    v.Field("AutoTurnThresholdAngle", AutoTurnThresholdAngle);
    v.Field("AutoTurnSpeed", AutoTurnSpeed);
    v.Field("StationaryTurnSpeed", StationaryTurnSpeed);
    v.Field("MovingTurnSpeed", MovingTurnSpeed);
    v.Field("MoveSpeedMultiplier", MoveSpeedMultiplier);
    v.Field("GroundLayerMask", GroundLayerMask);
    v.Field("GroundStickyEffect", GroundStickyEffect);
    v.Field("ZeroFrictionMaterial", ZeroFrictionMaterial);
    v.Field("HighFrictionMaterial", HighFrictionMaterial);
    v.Field("GravityMultiplier", GravityMultiplier);
    v.Field("LookAtWeights", LookAtWeights);
    v.Field("SmashPrefab", SmashPrefab);
}

// Parameter names are hashed once here, so the updates in Move need no string lookups. Each name
// has to match the parameter in the animator's controller.
void SmartHumanoidAnimationController::Awake() {
    using Engine::Animator;
    forwardHash = Animator::StringToHash("Forward");
    turnHash = Animator::StringToHash("Turn");
    onGroundHash = Animator::StringToHash("OnGround");
    strafeHash = Animator::StringToHash("Strafe");
    strafeDirHash = Animator::StringToHash("StrafeDir");
    isMovingHash = Animator::StringToHash("IsMoving");
    doMeleeHash = Animator::StringToHash("DoMelee");
    meleeHash = Animator::StringToHash("Melee");
    meleeWeaponTypeHash = Animator::StringToHash("MeleeWeaponType");
    rangedWeaponTypeHash = Animator::StringToHash("RangedWeaponType");
    rangedWeaponShootHash = Animator::StringToHash("RangedWeaponShoot");
    rangedWeaponRechargeHash = Animator::StringToHash("RangedWeaponRecharge");
    forceGetHash = Animator::StringToHash("ForceGet");
    deadInCarHash = Animator::StringToHash("DeadInCar");
    vehicleTypeHash = Animator::StringToHash("VehicleType");
    startInCarHash = Animator::StringToHash("StartInCar");
    isRobot = CompareTag("Robot");
    if (isRobot) doSmashHash = Animator::StringToHash("DoSmash");
    // A ground probe returns at most currentHits.size() hits, so this capacity spares GroundCheck
    // later allocations.
    groundHits.reserve(currentHits.size());
}

// The collider comes from the NPC's root model and may be absent, in which case SetFriction does
// nothing. rootTransform is a plain pointer into the NPC, so it must not outlive the binding that
// DeInit ends.
void SmartHumanoidAnimationController::Init(BaseNPC* npc) {
    controlledAnimator = npc->NPCAnimator.Get();
    rbody = npc->NPCRigidbody.Get();
    Engine::GameObject* model = npc->RootModel.Get();
    mainCollider = model ? model->GetComponent<Engine::Collider>() : nullptr;
    rootTransform = &npc->transform();
    // Robots are told by their NPC's tag.
    isRobot = CompareTag("Robot") || npc->CompareTag("Robot");
    if (isRobot) doSmashHash = Engine::Animator::StringToHash("DoSmash");
}

// Gravity, root motion and the collider's material are all switched during Move, so they are
// restored while the references are still held.
void SmartHumanoidAnimationController::DeInit() {
    if (Engine::Rigidbody* body = rbody.Get()) body->SetUseGravity(true);
    if (Engine::Animator* animator = controlledAnimator.Get()) animator->SetApplyRootMotion(true);
    if (Engine::Collider* collider = mainCollider.Get()) collider->SetMaterial(nullptr);
    controlledAnimator = nullptr;
    rbody = nullptr;
    mainCollider = nullptr;
    rootTransform = nullptr;
    // A copy reused soon after a vehicle exit must move and fight at once.
    cannotMove = false;
    CancelInvoke("setMoveStatus");
    // The next copy starts as airborne, so its first ground contact counts as a landing in
    // GroundCheck.
    onGround = false;
}

// The order matters: the turn comes before GroundCheck, which looks along the new forward
// direction, and GroundCheck settles onGround before friction, velocities and animator read it.
// The steps work on the velocity member, which reaches the body only at the end.
void SmartHumanoidAnimationController::Move(const Input& newInput) {
    Engine::Animator* animator = controlledAnimator.Get();
    Engine::Rigidbody* body = rbody.Get();
    if (!animator || !body || !rootTransform) return;
    input = newInput;
    lookPos = input.LookPos;
    velocity = body->Velocity();
    ConvertMoveInput();
    TurnTowardsLookPos();
    ApplyExtraTurnRotation();
    GroundCheck();
    SetFriction();
    if (onGround)
        HandleGroundVelocities();
    else
        HandleAirborneVelocities();
    UpdateAnimator();
    body->SetVelocity(velocity);
}

void SmartHumanoidAnimationController::ConvertMoveInput() {
    Engine::Vector3 local = rootTransform->InverseTransformDirection(input.CamMove);
    // The angle is in radians from straight ahead: 0 for forward, about 1.57 for a move to the
    // right, and 0 when there is no input at all.
    turnAmount = std::atan2(local.x, local.z);
    forwardAmount = local.z;
    strafeAmount = local.x;
    // While aiming, the raw stick axes drive forward and strafe, but turnAmount still comes from
    // CamMove.
    if (input.AttackState.Aim) {
        forwardAmount = input.InputMove.y;
        strafeAmount = input.InputMove.x;
    }
}

// Lets a fighter that is not moving forwards or backwards face its look point. A point one unit to
// the right and one ahead gives atan2(1, 1) = 0.785 radians, or 45 degrees; nothing is added
// unless the angle exceeds the threshold.
void SmartHumanoidAnimationController::TurnTowardsLookPos() {
    if (std::fabs(forwardAmount) >= 0.01f) return;
    Engine::Vector3 local = rootTransform->InverseTransformPoint(lookPos);
    float angle = std::atan2(local.x, local.z) * kRad2Deg;
    // A sum, not a product: the designers' speed only nudges the turn.
    if (std::fabs(angle) > AutoTurnThresholdAngle) turnAmount += angle + AutoTurnSpeed * 0.001f;
}

void SmartHumanoidAnimationController::ApplyExtraTurnRotation() {
    // The forward amount blends the two speeds: 0 gives the stationary one, 1 the moving one. A
    // turnAmount of 1.57 at speed 180 over 0.02 s rotates the root by about 5.7 degrees.
    float speed = Engine::Mathf::Lerp(StationaryTurnSpeed, MovingTurnSpeed, forwardAmount);
    float degrees = turnAmount * speed * Engine::Time::DeltaTime();
    if (degrees != 0) rootTransform->Rotate(Engine::Vector3(0, degrees, 0));
}

void SmartHumanoidAnimationController::GroundCheck() {
    Engine::Rigidbody* body = rbody.Get();
    Engine::Vector3 position = rootTransform->Position();
    // The ray starts 0.1 above the root so that a floor level with the feet is still hit; with a
    // length of 0.5 it reaches 0.4 below them.
    Engine::Ray ray(position + Engine::Vector3::Up() * 0.1f, Engine::Vector3::Down());
    int count = Engine::Physics::RaycastNonAlloc(ray, std::span(currentHits), 0.5f, GroundLayerMask);
    groundHits.assign(currentHits.begin(), currentHits.begin() + count);
    // RaycastNonAlloc promises no order, and the loop below must meet the nearest surface first.
    std::sort(groundHits.begin(), groundHits.end(),
              [](const Engine::RaycastHit& a, const Engine::RaycastHit& b) { return a.distance < b.distance; });
    // A body rising this fast is not tested: onGround and gravity stay as they were, and it is not
    // pulled back to the floor.
    if (velocity.y >= MaxCheckGroundVerticalVelocity * 0.5f) return;
    bool wasOnGround = onGround;
    onGround = false;
    // Gravity is on unless the loop finds solid ground, so walking off an edge starts a fall.
    body->SetUseGravity(true);
    for (const Engine::RaycastHit& hit : groundHits) {
        if (!hit.collider || hit.collider->IsTrigger()) continue;
        onGround = true;
        // Sticking to the ground is skipped while rising or when something stands within 0.4 ahead
        // at foot level. Otherwise the root moves towards the hit by at most GroundStickyEffect
        // times the frame time, so a value of 5 over 0.02 s allows 0.1.
        if (velocity.y <= 0 && !Engine::Physics::Raycast(position, rootTransform->Forward(), 0.4f, GroundLayerMask)) {
            Engine::Vector3 stuck =
                Engine::Vector3::MoveTowards(position, hit.point, GroundStickyEffect * Engine::Time::DeltaTime());
            rootTransform->SetPosition(stuck);
            Engine::Vector3 euler = rootTransform->EulerAngles();
            // Keeps only the heading, so that the body stands upright whatever tilt it had.
            rootTransform->SetRotation(Engine::Quaternion::Euler(0, euler.y, 0));
        }
        body->SetUseGravity(false);
        break;
    }
    // Raised only on the change from air to ground. The speed must be read here, since
    // HandleGroundVelocities zeroes velocity.y later in the same Move: landing at -8 reports 8.
    if (!wasOnGround && onGround && OnFallImpactCallback.HasListeners())
        OnFallImpactCallback.Raise(std::fabs(velocity.y));
}

void SmartHumanoidAnimationController::SetFriction() {
    Engine::Collider* collider = mainCollider.Get();
    if (!collider) return;
    // The limit applies to the squared length, so input shorter than 0.001 counts as none. Grip is
    // high only when standing on the ground, which holds the body in place; moving or airborne
    // bodies get the frictionless material.
    bool standing = input.CamMove.SqrMagnitude() < 1e-6f;
    collider->SetMaterial(onGround && standing ? HighFrictionMaterial.Get() : ZeroFrictionMaterial.Get());
}

// With input, the horizontal velocity is left for OnAnimatorMove to replace; without input the
// body stops at once.
void SmartHumanoidAnimationController::HandleGroundVelocities() {
    velocity.y = 0;
    if (input.CamMove.SqrMagnitude() < 1e-6f) {
        velocity.x = 0;
        velocity.z = 0;
    }
}

void SmartHumanoidAnimationController::HandleAirborneVelocities() {
    Engine::Rigidbody* body = rbody.Get();
    Engine::Vector3 airMove = input.CamMove * AirSpeed;
    // The share of the gap to the wanted air speed closed in this frame. Were AirControl 2, a
    // frame of 0.02 s would give 0.04, taking a velocity of 0 to 0.2 on the way to 5. The clamp
    // keeps a long frame from overshooting.
    float t = Engine::Mathf::Clamp01(AirControl * Engine::Time::DeltaTime());
    velocity.x = Engine::Mathf::Lerp(velocity.x, airMove.x, t);
    velocity.z = Engine::Mathf::Lerp(velocity.z, airMove.z, t);
    body->SetUseGravity(true);
    // The body's own gravity already supplies one share, so only the multiplier less one is added;
    // a multiplier of 1 adds nothing.
    body->AddForce(Engine::Physics::Gravity() * (GravityMultiplier - 1));
}

// Dereferences the animator without a test, relying on the check at the top of Move.
void SmartHumanoidAnimationController::UpdateAnimator() {
    Engine::Animator& animator = *controlledAnimator;
    float dt = Engine::Time::DeltaTime();
    const Game::Weapons::AttackState& attack = input.AttackState;
    // Root motion carries the body only on the ground; in the air the velocity computed by
    // HandleAirborneVelocities has to stand.
    animator.SetApplyRootMotion(onGround);
    animator.SetBool(strafeHash, attack.Aim);
    animator.SetFloat(strafeDirHash, strafeAmount);
    animator.SetFloat(forwardHash, forwardAmount, 0.1f, dt);
    animator.SetBool(isMovingHash, std::fabs(strafeAmount) >= 0.1f || forwardAmount > 0.1f || forwardAmount < -0.1f);
    // The turn parameter keeps its last value while aiming, when the strafe parameters describe
    // the movement.
    if (!attack.Aim) animator.SetFloat(turnHash, turnAmount, 0.1f, dt);
    animator.SetBool(onGroundHash, onGround);
    animator.SetSpeed(AnimSpeedMultiplier);
    // Both attack flags are cleared on each update and raised again below, so they last only as
    // long as the input asks for the attack.
    animator.SetBool(doMeleeHash, false);
    if (isRobot) animator.SetBool(doSmashHash, false);
    // Without a melee attack only the ranged parameters are refreshed. During one they keep their
    // previous values, as the melee numbers do here.
    if (attack.MeleeAttackState == Game::Weapons::MeleeAttackState::None) {
        animator.SetInteger(rangedWeaponTypeHash, static_cast<int>(attack.RangedWeaponType));
        animator.SetBool(rangedWeaponShootHash, attack.RangedAttackState == Game::Weapons::RangedAttackState::Shoot);
        animator.SetBool(rangedWeaponRechargeHash,
                         attack.RangedAttackState == Game::Weapons::RangedAttackState::Recharge);
        return;
    }
    animator.SetBool(doMeleeHash, true);
    // A robot with a smash prefab smashes unless a player or another robot is directly ahead, in
    // which case it falls through to the ordinary melee parameters. DoMelee is raised in both
    // cases.
    if (isRobot && SmashPrefab && !HasRobotInFront()) {
        animator.SetBool(doSmashHash, true);
        return;
    }
    animator.SetInteger(meleeHash, static_cast<int>(attack.MeleeAttackState));
    animator.SetInteger(meleeWeaponTypeHash, static_cast<int>(attack.MeleeWeaponType));
}

// Rotation follows the animation even in the air, but velocity only on the ground.
void SmartHumanoidAnimationController::OnAnimatorMove() {
    Engine::Animator* animator = controlledAnimator.Get();
    Engine::Rigidbody* body = rbody.Get();
    if (!animator || !body) return;
    body->SetRotation(animator->RootRotation());
    float dt = Engine::Time::DeltaTime();
    // A frame of no duration would make the division below fail.
    if (!onGround || dt <= 0) return;
    // Turns the animation's step into a speed: 0.03 units in 0.02 s with a multiplier of 1 gives
    // 1.5 per second. The vertical part is dropped so that animation cannot lift the body off the
    // ground.
    Engine::Vector3 v = animator->DeltaPosition() * MoveSpeedMultiplier / dt;
    v.y = 0;
    body->SetVelocity(v);
}

void SmartHumanoidAnimationController::OnAnimatorIK(int) {
    Engine::Animator* animator = controlledAnimator.Get();
    if (!animator) return;
    animator->SetLookAtWeight(LookAtWeights.weight, LookAtWeights.bodyWeight, LookAtWeights.headWeight,
                              LookAtWeights.eyesWeight, LookAtWeights.clampWeight);
    // An explicit LookTarget takes precedence over the look point of the latest Move.
    animator->SetLookAtPosition(LookTarget ? LookTarget->Position() : lookPos);
}

// The parameters are set before the trigger, so that the transition it starts sees the right
// vehicle type and flags. cannotMove is set even when no animator is bound.
void SmartHumanoidAnimationController::StartInCar(int vehicleType, bool force, bool driverDead) {
    cannotMove = true;
    if (Engine::Animator* animator = controlledAnimator.Get()) {
        animator->SetInteger(vehicleTypeHash, vehicleType);
        animator->SetBool(forceGetHash, force);
        animator->SetBool(deadInCarHash, driverDead);
        animator->SetTrigger(startInCarHash);
    }
    // The call is made by name and needs the setMoveStatus entry registered at the end of the
    // code; DeInit cancels it if the copy is released earlier.
    Invoke("setMoveStatus", CannotMoveTime);
}

// Places a pooled explosion one unit ahead of the root and passes it the owner and the objects to
// ignore. Without a prefab, or before Init, nothing happens.
void SmartHumanoidAnimationController::Smash(HitEntity* owner, const std::vector<Engine::GameObject*>& ignored) {
    Engine::GameObject* prefab = SmashPrefab.Get();
    if (!prefab || !rootTransform) return;
    Engine::Vector3 at = rootTransform->Position() + rootTransform->Forward();
    auto* explosion = Game::GlobalComponent::PoolManager::Instance().GetFromPool<Game::Weapons::Explosion>(
        prefab, at, Engine::Quaternion::Identity());
    if (explosion) explosion->Init(owner, ignored);
}

// Casts from 3 units above the root over a distance of 5. Only the first thing hit counts, so a
// wall in front of a robot gives false. Despite the name, a player ahead also gives true.
bool SmartHumanoidAnimationController::HasRobotInFront() const {
    // The way ahead is judged on what shots hit; without a target manager it counts as clear.
    TargetManager* targets = TargetManager::Instance();
    if (!rootTransform || !targets) return false;
    Engine::RaycastHit hit;
    Engine::Vector3 origin = rootTransform->Position() + Engine::Vector3::Up() * 3;
    if (!Engine::Physics::Raycast(origin, rootTransform->Forward(), hit, 5, targets->ShootingLayerMask)) return false;
    Engine::GameObject* other = hit.GetGameObject();
    return other && (other->CompareTag("Player") || other->CompareTag("Robot"));
}

// ---------------------------------------------------------------- ForceGetOutReset

void ForceGetOutReset::OnStateMachineEnter(Engine::Animator&, int) { reseted = false; }

void ForceGetOutReset::OnStateEnter(Engine::Animator&, const Engine::AnimatorStateInfo&, int) {}

// Clears the flag set by StartInCar once nine tenths of the state have played. reseted makes this
// happen once per entry into the state machine, so a flag raised again later in the same pass is
// left alone.
void ForceGetOutReset::OnStateUpdate(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int) {
    if (reseted || info.normalizedTime <= 0.9f) return;
    animator.SetBool("ForceGet", false);
    reseted = true;
}

namespace {
// The comma expression runs Register for its effect and yields true, which lets a constant's
// initialisation register the behaviour without an explicit call.
const bool hookRegistered =
    (Engine::StateMachineBehaviour::Register("ForceGetOutReset", [] { return std::make_unique<ForceGetOutReset>(); }),
     true);
}  // namespace

// Lists setMoveStatus under the exact string that Invoke and CancelInvoke use; renaming one means
// renaming all three.
ENGINE_REGISTER(SmartHumanoidAnimationController,
                { t.methods["setMoveStatus"] = ENGINE_METHOD(SmartHumanoidAnimationController, setMoveStatus); });
