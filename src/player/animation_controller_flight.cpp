// The flight and glide stages of the hero's locomotion: flight follows the
// player's move state, the body is steered from the stick and the camera,
// flattened near the ground and slid along walls; a fast fall from a height
// becomes a glide with the camera in its flight mode.
#include "camera/camera_manager.h"
#include "player/animation_controller.h"
#include "player/player.h"
#include "player/surface_sensor.h"

#include <cmath>

namespace Mathf = Engine::Mathf;
using Engine::Quaternion;
using Engine::Vector3;

// Compares the player's flying flag with isSuperFlying, so that StartSuperFly and StopSuperFly
// each run once per change; no player counts as not flying. While flying, the collision callbacks
// keep collisionNormal, which FlightMovement reads to slide along walls, turning the body before
// it writes the velocity. GlideCheck works on the controller's own velocity instead of the body's,
// and its camera mode is given up before flight begins.
void AnimationController::SuperFlyManagement() {
    ::Player* hero = player.Get();
    bool flying = hero && hero->IsFlying();
    if (flying && gliding) StopGlide();
    if (flying && !isSuperFlying)
        StartSuperFly();
    else if (!flying && isSuperFlying)
        StopSuperFly();
}

void AnimationController::StartSuperFly() {
    ::Player* hero = player.Get();
    if (hero) hero->AbortMoveToCar();
    if (Engine::Rigidbody* body = rbody.Get()) body->SetDrag(1);
    // The flag records that this flight raised the counter, so it is lowered once and not again
    // after SetCollisionInvulStatus has already done it.
    if (hero && rdCollInvulOnFly && !flightRaisedCollInvul_) {
        hero->SetRDCollInvul(true);
        flightRaisedCollInvul_ = true;
    }
    if (hero && rdExpInvulOnFly && !flightRaisedExpInvul_) {
        hero->SetRDExpInvul(true);
        flightRaisedExpInvul_ = true;
    }
    ToggleFlyInputs();
    isSuperFlying = true;
    // Vaults and wall jumps that end in flight now return to Fly instead of Move.
    defAnimState = AnimState::Fly;
    StartSuperFlyEvent.Raise();
}

void AnimationController::StopSuperFly() {
    ResetDrag();
    collisionNormal = Vector3();
    resetNearWalls = true;
    // Only what this flight raised: a buff may hold the same counters.
    if (::Player* hero = player.Get()) {
        if (flightRaisedCollInvul_) hero->SetRDCollInvul(false);
        if (flightRaisedExpInvul_) hero->SetRDExpInvul(false);
    }
    flightRaisedCollInvul_ = flightRaisedExpInvul_ = false;
    ToggleFlyInputs();
    isSuperFlying = false;
    defAnimState = AnimState::Move;
    // Listeners run before the body is levelled and the capsule stood upright below.
    StopSuperFlyEvent.Raise();
    // Drops the pitch and roll left from flight and keeps the heading.
    Vector3 e = transform().EulerAngles();
    transform().SetRotation(Quaternion::Euler(0, e.y, 0));
    if (Engine::Rigidbody* body = rbody.Get()) body->SetRotation(transform().Rotation());
    SetCapsuleToVertical();
}

// Switching this on in mid-flight raises nothing until the next StartSuperFly.
void AnimationController::SetCollisionInvulStatus(bool on) {
    rdCollInvulOnFly = on;
    if (on || !isSuperFlying || !flightRaisedCollInvul_) return;
    if (::Player* hero = player.Get()) hero->SetRDCollInvul(false);
    flightRaisedCollInvul_ = false;
}

void AnimationController::SetExplosionInvulStatus(bool on) {
    rdExpInvulOnFly = on;
    if (on || !isSuperFlying || !flightRaisedExpInvul_) return;
    if (::Player* hero = player.Get()) hero->SetRDExpInvul(false);
    flightRaisedExpInvul_ = false;
}

void AnimationController::ResetCollisionNormal() {
    collisionNormal = Vector3();
    // Makes the next FlightMovement hold its rotation for one step, although the normal is already
    // zero.
    resetNearWalls = true;
}

void AnimationController::ToggleFlyInputs() {
    float now = Engine::Time::TimeSinceStart();
    // A toggle inside the cooldown is dropped, not postponed. With a cooldown of 1, taking off at
    // 10.0 and landing at 10.4 leaves the objects flipped; RestoreFlyInputs can switch them on
    // from 11.0.
    if (now - flyInputsCDstart < flyInputsCd) return;
    for (auto& input : flyInputs)
        if (Engine::GameObject* go = input.Get()) go->SetActive(!go->ActiveSelf());
    flyInputsCDstart = now;
}

void AnimationController::RestoreFlyInputs() {
    if (flyInputs.empty()) return;
    Engine::GameObject* first = flyInputs.front().Get();
    // The first entry stands for the whole list: if it is active, nothing is touched.
    if (!first || first->ActiveSelf()) return;
    if (Engine::Time::TimeSinceStart() - flyInputsCDstart < flyInputsCd) return;
    for (auto& input : flyInputs)
        if (Engine::GameObject* go = input.Get()) go->SetActive(true);
}

void AnimationController::FlightMovement() {
    Engine::Rigidbody* body = rbody.Get();
    if (!body) return;
    float dt = Engine::Time::DeltaTime();
    body->SetUseGravity(false);
    // Without a contact, resetNearWalls still counts as a wall for this one step, then is cleared.
    flyNearWalls = collisionNormal != Vector3() || resetNearWalls;
    resetNearWalls = false;

    // The look point in the hero's frame, so the angles below are offsets from the current facing.
    Vector3 d = transform().InverseTransformPoint(lookPos);
    bool stick = std::fabs(input.inputMove.x) >= 0.1f || std::fabs(input.inputMove.y) >= 0.1f;
    Quaternion turn = Quaternion::Identity();
    // Smoothing takes a share of the angle: a 0.02 s step turns by 0.2 of it, otherwise the whole
    // angle is taken at once.
    float smooth = input.smoothAimRotation ? dt * 10 : 1;
    // A sprint only pitches towards the look point; slower flight only yaws, and only with the
    // stick pushed or while aiming.
    if (input.sprint)
        turn = Quaternion::Euler(-std::atan2(d.y, d.z) * Mathf::Rad2Deg * smooth, 0, 0);
    else if (stick || isAiming)
        turn = Quaternion::Euler(0, std::atan2(d.x, d.z) * Mathf::Rad2Deg * smooth, 0);
    Vector3 euler = (transform().Rotation() * turn).EulerAngles();
    float yaw = euler.y, pitch = euler.x;

    const Engine::Transform* cam = cameraTransform.Get();
    Vector3 camForward = cam ? cam->Forward() : transform().Forward();
    Vector3 camRight = cam ? cam->Right() : transform().Right();
    bool pushingForward = input.inputMove.y > 0;

    ::SurfaceSensor* sensor = surfaceSensor.Get();
    bool nearSurface = sensor && (sensor->AboveGround() || sensor->AboveWater() || sensor->InWater());
    if (nearSurface) {
        // The Euler pitch as reported (0 to 360): an upward pitch reads near 360 and is limited too.
        pitch = std::min(pitch, maxAngleNearTheGround);
        // The vector is not normalised again, so a steep look down also slows the flight: (0,
        // -0.6, 0.8) keeps 0.8 of the speed.
        if (camForward.y < 0 && pushingForward) camForward.y = 0;
    }
    if (sensor && sensor->InWater()) {
        Vector3 p = transform().Position();
        // Closes a share of the gap to the surface, 0.04 in a 0.02 s step; the clamp keeps a long
        // step from overshooting.
        p.y = Mathf::Lerp(p.y, sensor->CurrWaterSurfaceHeight(), Mathf::Clamp(2 * dt, 0.0f, 1.0f));
        transform().SetPosition(p);
    }

    Quaternion rotation;
    if (flyNearWalls) {
        turnAnimMult = -1;
        // A negative dot product means heading into the wall. The part along the wall is kept and
        // normalised, so sliding costs no speed.
        if (Vector3::Dot(camForward, collisionNormal) < 0 && pushingForward)
            camForward = Vector3::ProjectOnPlane(camForward, collisionNormal).Normalized();
        rotation = transform().Rotation();
    } else {
        turnAnimMult = 1;
        rotation = Quaternion::Euler(pitch, yaw, 0);
    }

    float speed, strafeSpeed = superFlyStrafeSpeed;
    if (input.sprint) {
        speed = superFlySprintSpeed;
        transform().SetRotation(rotation);
        SetCapsuleToHorizontal();
    } else {
        speed = input.inputMove.y >= 0 ? superFlySpeed : superFlyBackwardsSpeed;
        // Near a wall the target is the present rotation, so the Slerp changes nothing; elsewhere
        // it levels pitch and roll while following the yaw.
        Quaternion target = flyNearWalls ? rotation : Quaternion::Euler(0, yaw, 0);
        transform().SetRotation(Quaternion::Slerp(transform().Rotation(), target, dt * flyRotationLerpMult));
        SetCapsuleToVertical();
    }
    body->SetRotation(transform().Rotation());

    // A released stick writes nothing: the body drifts under the flight's drag.
    if (!stick) return;
    Vector3 v;
    // Slower flight follows the camera and can strafe. A sprint ignores strafe: near a surface it
    // uses the flattened camera direction, in the open the body's own pitched forward.
    if (!input.sprint)
        v = camForward * forwardAmount * speed + camRight * strafeAmount * strafeSpeed;
    else if (nearSurface)
        v = camForward * forwardAmount * speed;
    else
        v = transform().Forward() * forwardAmount * speed;
    // Replaces the velocity outright, so speed does not build up from step to step.
    body->SetVelocity(v);
}

void AnimationController::OnCollisionEnter(const Engine::Collision& collision) {
    if (!collision.gameObject) return;
    int layer = collision.gameObject->Layer();
    if (isSuperFlying && IsStaticCityLayer(layer)) collisionNormal = collision.impulse.Normalized();
    // A rope flight ends on the wall it reaches: clinging where it is steep enough.
    if (ropeState == RopeShootState::Flying && (wallsLayerMask & (1 << layer)) && collision.ContactCount() > 0) {
        // The real contact replaces the aimed point before either ending runs.
        target.point = collision.contacts[0].point;
        target.normal = collision.contacts[0].normal;
        if (IsClimbAngle(target.normal))
            FinishRopeFlight();
        else
            CancelRopeFlight();
    }
}

void AnimationController::OnCollisionStay(const Engine::Collision& collision) {
    if (collision.gameObject && isSuperFlying && IsStaticCityLayer(collision.gameObject->Layer()))
        collisionNormal = collision.impulse.Normalized();
    // Stands outside the layer test, so a climb takes its normal from whatever it touches.
    if (animState == AnimState::WallClimb) FaceTheWall(collision);
}

void AnimationController::OnCollisionExit(const Engine::Collision& collision) {
    if (!isSuperFlying || !collision.gameObject) return;
    // If another static collider is still touched, its next OnCollisionStay sets the normal again.
    if (IsStaticCityLayer(collision.gameObject->Layer())) collisionNormal = Vector3();
}

// ---------------------------------------------------------------- gliding

bool AnimationController::HeightForGlide() const {
    // The height matters only for starting; a running glide lasts until the fall slows.
    if (gliding) return true;
    // Triggers are no floor; any solid hit means too low.
    Vector3 origin = transform().Position() + Vector3::Up() * 0.1f;
    // The ray starts 0.1 up, so the default 5 reaches 4.9 below the hero's position.
    return !Engine::Physics::Raycast(origin, Vector3::Down(), minHeightForGlide, advancedSettings.GroundLayerMask,
                                     Engine::QueryTriggerInteraction::Ignore);
}

void AnimationController::GlideCheck() {
    // The fall must be strictly faster than the limit: at the default 10, a vertical speed of -12
    // passes and -10 does not.
    bool glide = -velocity.y > fallToGlideSpeed && HeightForGlide();
    if (!glide) {
        StopGlide();
        return;
    }
    if (!gliding) StartGlide();
    Vector3 heading = transform().Forward();
    heading.y = 0;
    heading = heading.Normalized();
    // With the defaults, a full push forward gives 5 + 10 = 15, none gives 5, and a full pull back
    // gives -5. The fall speed is left alone.
    Vector3 h = heading * superheroAirSpeed + input.camMove * superheroFastAirSpeed;
    velocity.x = h.x;
    velocity.z = h.z;
}

void AnimationController::StartGlide() {
    using Game::Character::CameraManager;
    if (CameraManager* cameras = CameraManager::Instance()) cameras->SetMode(CameraManager::ModeType::Fly, false);
    flyCameraEnabled = true;
    gliding = true;
}

void AnimationController::StopGlide() {
    // GlideCheck calls this whenever no glide is due, and without this return it would keep
    // resetting the camera mode.
    if (!gliding) return;
    if (auto* cameras = Game::Character::CameraManager::Instance()) cameras->ResetCameraMode();
    flyCameraEnabled = false;
    gliding = false;
}
