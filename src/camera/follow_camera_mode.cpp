/*
 * Places a camera behind a fast target in two passes. The physics step filters the target's
 * position, settles targetDistance against collisions and moves targetPos. PostUpdate then reads
 * the view angles back from the camera, adds the stick, derives cameraTarget from targetPos and
 * writes the camera's rotation and position. Init has to come first, because it finds the store
 * that Store() demands and seeds both filters. One value runs the other way: UpdateDir computes
 * rollbackDistance from the speed, and the next physics step adds it to the wanted distance.
 */
#include "camera/follow_camera_mode.h"

#include "camera/camera_math.h"
#include "camera/config.h"
#include "camera/debug_draw.h"
#include "camera/follow_steps.h"
#include "camera/third_person_camera_mode.h"
#include "platform/rendering.h"
#include "player/controls.h"
#include "player/input_manager.h"

#include <cmath>
#include <stdexcept>

namespace Game::GlobalComponent {

using Engine::Vector2;
using Engine::Vector3;
using Engine::Mathf::Deg2Rad;
using Engine::Mathf::Rad2Deg;
using Game::Character::Config;
using Game::Character::Input::InputType;
using Game::Character::Utils::Math;
namespace Modes = Game::Character::Modes;

void FollowCameraMode::Fields(Engine::FieldVisitor& v) {
    CameraMode::Fields(v);
    v.Field("LerpFromLastPos", LerpFromLastPos);
    v.Field("dbgRing", dbgRing);
}

Config& FollowCameraMode::Store() const {
    if (Config* store = config.Get()) return *store;
    throw std::logic_error("The camera mode on '" + gameObject().Name() + "' has no parameter store");
}

Vector3 FollowCameraMode::TargetPosition() const {
    const Engine::Transform* target = Target.Get();
    return target ? target->Position() : targetPos;
}

void FollowCameraMode::Init() {
    CameraMode::Init();
    if (LerpFromLastPos && Target) targetPos = TargetPosition();
    if (Engine::Camera* camera = VantorCamera.Get()) camera->transform().LookAt(cameraTarget);
    config = GetComponent<Config>();
    lastTargetPos = TargetPosition();
    targetVelocity = Vector3::Zero();
    if (dbgRing) {
        // The old ring is destroyed first, so a repeated Init does not leave a second one in the
        // scene.
        if (Engine::GameObject* old = debugRing.Get()) Engine::Destroy(old);
        debugRing = Modes::RingPrimitive::Create(3, 3, 0.1f, 50, Engine::Color::Red());
        debugRing->SetActive(true);
    }
    targetFilter = Game::Character::Input::PositionFilter(10, 1);
    targetFilter.Reset(TargetPosition());
    velocityFilter = Game::Character::Input::PositionFilter(10, 1);
    velocityFilter.Reset(Vector3::Zero());
    velocityFilter.value = Vector3::Zero();
    Game::Character::Utils::DebugDraw::Enabled = true;
    resetTimeout = 0;
}

void FollowCameraMode::OnActivate() {
    if (Config* store = config.Get()) store->SetCameraMode(DefaultConfiguration);
    targetVelocity = Vector3::Zero();
    activateTimeout = 1;
}

// ---------------------------------------------------------------- physics step

void FollowCameraMode::FixedStepUpdate() {
    targetFilter.AddSample(TargetPosition());
    // Collision is tested around targetPos as the previous step left it, since the point moves
    // only further down.
    UpdateCollision();
    BeforeFollow();
    Config& store = Store();
    Vector2 d = store.GetVector2("DeadZone");
    if (d.SqrMagnitude() > Engine::Mathf::Epsilon) {
        Engine::Camera* camera = VantorCamera.Get();
        if (dbgRing) Modes::PlaceDeadZoneRing(debugRing.Get(), d, targetPos, camera);
        Modes::PullToDeadZone(targetPos, targetFilter.GetValue(), springVelocity, d, store.GetFloat("Spring"), camera,
                              Engine::Time::DeltaTime());
    } else {
        FollowWithoutDeadZone(targetFilter.GetValue());
    }
}

void FollowCameraMode::UpdateCollision() {
    Modes::UpdateFollowCollision(*this, Store().GetFloat("Distance") + rollbackDistance, *this,
                                 Engine::Time::DeltaTime());
}

// ---------------------------------------------------------------- placement

void FollowCameraMode::PostUpdate() {
    Game::Character::Input::InputManager* input = InputManager.Get();
    // The steps below use VantorCamera without a check of their own and rely on this one.
    if (!input || !VantorCamera) return;
    // A reset holds the view behind the target for 0.1 s through UpdateDir; it also cuts a longer
    // hold that is still running down to that.
    if (input->GetInput(InputType::Reset, false)) activateTimeout = 0.1f;
    UpdateFOV();
    RotateCamera();
    UpdateDistance();
    UpdateDir();
}

void FollowCameraMode::UpdateFOV() { VantorCamera->SetFieldOfView(Store().GetFloat("FOV")); }

Vector3 FollowCameraMode::GetOffsetPos() const { return Modes::CameraOffset(*this); }

void FollowCameraMode::UpdateDistance() {
    Vector3 base = targetPos + GetOffsetPos();
    // A share of 1 looks at the offset point and 0 at the head; 0.75 moves the look-at point a
    // quarter of the way to the head.
    float t = Engine::Mathf::Clamp01(1 - currCollisionTargetDist);
    cameraTarget = base + (GetTargetHeadPos() - base) * t;
}

void FollowCameraMode::RotateCamera() {
    Config& store = Store();
    Vector2 m(Controls::GetAxis("Horizontal_R"), Controls::GetAxis("Vertical_R"));
    rotationInput = m.SqrMagnitude() > Engine::Mathf::Epsilon;
    rotationInputTimeout += Engine::Time::DeltaTime();
    if (rotationInput) {
        rotationInputTimeout = 0;
        autoRotSpeed = store.GetFloat("AutoTurnMinSpeed");
    }
    // The angles are read from the camera each frame instead of being carried over, so a turn made
    // by other code becomes the starting point here.
    Math::ToSpherical(VantorCamera->transform().Forward(), rotX, rotY);
    float stickShare = TurnBeforeStick();
    rotY += store.GetFloat("RotationSpeedY") * m.y;
    rotX += store.GetFloat("RotationSpeedX") * m.x * stickShare;
    // The limits are degrees with the opposite sign to rotY. With RotationYMax at 60, a rotY of
    // -1.2 rad gives q of about 68.8 and is set back to about -1.047 rad.
    float q = -rotY * Rad2Deg;
    float max = store.GetFloat("RotationYMax"), min = store.GetFloat("RotationYMin");
    if (q > max)
        rotY = -max * Deg2Rad;
    else if (q < min)
        rotY = -min * Deg2Rad;
}

float FollowCameraMode::VelocityPitch() const {
    Vector3 v = velocityFilter.GetValue();
    if (v.SqrMagnitude() <= Engine::Mathf::Epsilon) return 0;
    return -Engine::Quaternion::LookRotation(v).EulerAngles().x * Deg2Rad;
}

void FollowCameraMode::UpdateDir() {
    Config& store = Store();
    float dt = Engine::Time::DeltaTime();
    activateTimeout -= dt;
    // While the hold lasts, yaw and pitch are overwritten, so the stick's turn from RotateCamera
    // has no effect. Without a target only the pitch is held.
    if (activateTimeout > 0) {
        if (const Engine::Transform* target = Target.Get()) {
            Vector3 f = target->Forward();
            rotX = Engine::Mathf::Atan2(f.x, f.z);
        }
        rotY = GoalPitch();
    }
    UpdateAutoReset();
    Vector3 forward;
    Math::ToCartesian(rotX, rotY, forward);
    Engine::Transform& camera = VantorCamera->transform();
    camera.SetForward(forward);
    float distance = store.GetFloat("Distance");
    // The clamp limits the extra distance to one more Distance. With Distance 6, SpeedRollback
    // 0.01 and a speed of 30 the share is 0.3, which adds 1.8.
    rollbackDistance =
        distance * Engine::Mathf::Clamp01(store.GetFloat("SpeedRollback") * velocityFilter.GetValue().Magnitude());
    // This has to follow SetForward, because the camera is set back along its new direction to
    // keep cameraTarget in the centre of the view.
    camera.SetPosition(cameraTarget - camera.Forward() * targetDistance);
    AfterPlacement();
}

void FollowCameraMode::UpdateAutoReset() {
    Config& store = Store();
    if (!store.GetBool("AutoReset")) return;
    float dt = Engine::Time::DeltaTime();
    resetTimeout -= dt;
    // Stick input within the last 0.1 s refills the pause, so the automatic turn starts only after
    // the stick has rested for about AutoResetTimeout.
    if (rotationInputTimeout < 0.1f) resetTimeout = store.GetFloat("AutoResetTimeout");
    if (resetTimeout > 0) {
        autoCameraVelocityTurn = false;
        return;
    }
    resetTimeout = 0;
    float minSpeed = store.GetFloat("AutoTurnMinSpeed");
    float goalYaw = rotX;
    float w = store.GetFloat("WhenRotateSpeed");
    float speed = targetVelocity.Magnitude() * 3.6f;
    // Two thresholds keep the turn from flickering on and off. With WhenRotateSpeed at 30, a
    // velocity of 10 gives 36 and starts it, and it goes on while the value stays above 3.
    // Otherwise goalYaw remains the current yaw and only the pitch returns to GoalPitch.
    if (speed > w || (autoCameraVelocityTurn && speed > 0.1f * w)) {
        goalYaw = Engine::Mathf::Atan2(targetVelocity.x, targetVelocity.z);
        autoCameraVelocityTurn = true;
    } else {
        autoRotSpeed = minSpeed;
        if (autoCameraVelocityTurn && speed < 0.1f * w) autoCameraVelocityTurn = false;
    }
    Vector3 current, goal;
    Math::ToCartesian(rotX, rotY, current);
    Math::ToCartesian(goalYaw, GoalPitch(), goal);
    Engine::Quaternion r = Engine::Quaternion::FromToRotation(current, goal);
    // The angle left, in degrees, serves as the wanted speed. With 90 left, a speed of 10, an
    // acceleration of 1.1 and a maximum of 60, this frame turns at 11 degrees per second and the
    // next at 12.1. Near the goal the lower bound keeps the speed from shrinking with the angle.
    float a = Engine::Quaternion::Angle(Engine::Quaternion::Identity(), r);
    // The designers' clamp: its lower bound may pass its upper one, and then
    // the lower bound holds whenever the angle is below it.
    autoRotSpeed = Engine::Mathf::Clamp(
        a, autoRotSpeed,
        Engine::Mathf::Min(autoRotSpeed * store.GetFloat("AutoTurnAcceleration"), store.GetFloat("AutoTurnMaxSpeed")));
    Engine::Quaternion limited =
        Engine::Quaternion::RotateTowards(Engine::Quaternion::Identity(), r, autoRotSpeed * dt);
    // A step that comes to nothing, as on arrival, drops the speed to its minimum, so the next
    // turn accelerates afresh.
    if (Engine::Quaternion::Approximately(limited, Engine::Quaternion::Identity())) autoRotSpeed = minSpeed;
    Math::ToSpherical(limited * current, rotX, rotY);
}

}  // namespace Game::GlobalComponent
