/*
 * Turns a target's position into a camera placement in two stages. The physics step filters the
 * position, updates the collision figures and draws targetPos after the filtered point. PostUpdate
 * then reads the input into rotX and rotY, builds cameraTarget and sets the camera back from it by
 * targetDistance. The stages meet in the fields of FollowState, and the order inside PostUpdate
 * matters because UpdateDir consumes what the earlier steps computed. Init looks up the parameter
 * store that the steps read through Store.
 */
#include "camera/third_person_camera_mode.h"

#include "camera/camera_collision.h"
#include "camera/camera_math.h"
#include "camera/config.h"
#include "camera/debug_draw.h"
#include "camera/default_configs.h"
#include "camera/follow_steps.h"
#include "combat/target_manager.h"
#include "platform/rendering.h"
#include "player/input_manager.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace Game::Character::Modes {

using Engine::Vector2;
using Engine::Vector3;
using Engine::Mathf::Deg2Rad;
using Engine::Mathf::Rad2Deg;
using Input::InputType;
using Utils::Math;

namespace {

// The yaw of a transform's forward axis.
float YawOf(const Engine::Transform& t) {
    // Yaw is 0 along world +z and a quarter turn along +x.
    Vector3 f = t.Forward();
    return Engine::Mathf::Atan2(f.x, f.z);
}

// The signed shortest difference a - b of two angles in radians.
float AngleDifference(float a, float b) {
    // std::remainder brings the difference into -π..π: 3.1 and -3.1 differ by 6.2, which becomes
    // about -0.08.
    float d = std::remainder(a - b, 2 * Engine::Mathf::PI);
    return d;
}

}  // namespace

// ---------------------------------------------------------------- the ring

void RingPrimitive::Build(float a, float b, float thickness, int segments) {
    a = Engine::Mathf::Clamp(a, 0.0f, 100.0f);
    b = Engine::Mathf::Clamp(b, 0.0f, 100.0f);
    thickness = Engine::Mathf::Clamp(thickness, 0.0f, 100.0f);
    int n = Engine::Mathf::Clamp(segments, 3, 100);
    // assign overwrites whatever an earlier Build left, so the same component can be rebuilt with
    // another segment count.
    vertices.assign(size_t(2 * n), {});
    uv.assign(size_t(2 * n), {});
    normals.assign(size_t(2 * n), {0, -1, 0});
    triangles.clear();
    // A zero b would divide by zero, so the ratio falls back to 0.
    float ratio = b > 0 ? a / b : 0;
    for (int i = 0; i < n; ++i) {
        float angle = 2 * Engine::Mathf::PI * static_cast<float>(i) / static_cast<float>(n);
        float s = std::sin(angle), c = std::cos(angle);
        vertices[size_t(2 * i)] = {a * s, 0, b * c};
        vertices[size_t(2 * i + 1)] = {(a - thickness) * s, 0, (b - thickness) * c};
        uv[size_t(2 * i)] = {0.5f + 0.5f * ratio * s, 0.5f + 0.5f * ratio * c};
        uv[size_t(2 * i + 1)] = {0.5f + 0.5f * s, 0.5f + 0.5f * c};
        int outer = 2 * i, inner = 2 * i + 1;
        // Outer vertices sit at even indices and inner ones at odd. The modulo closes the ring:
        // with 50 segments the last one, i = 49, joins back to vertices 0 and 1.
        int nextOuter = 2 * ((i + 1) % n), nextInner = nextOuter + 1;
        // Each triangle's first two indices swapped: the ring faces down before its turn.
        for (int t : {nextOuter, outer, inner, nextOuter, inner, nextInner}) triangles.push_back(t);
    }
}

Engine::GameObject* RingPrimitive::Create(float a, float b, float thickness, int segments, Engine::Color color) {
    Engine::GameObject* ring = Engine::GameObject::Create("DebugRing");
    ring->AddComponent<RingPrimitive>()->Build(a, b, thickness, segments);
    auto material = std::make_shared<Engine::Material>(Engine::Shader::Find("VertexLit"));
    material->SetColor(color);
    ring->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
    // The mesh is built facing down; the half turn makes it face up, and an ellipse centred on the
    // origin keeps its outline.
    ring->transform().Rotate(Vector3::Right(), 180, Engine::Transform::Space::World);
    return ring;
}

void RingPrimitive::Generate(Engine::GameObject* ring, float a, float b, float thickness, int segments) {
    // A null object, or one without a RingPrimitive, is left alone.
    if (auto* mesh = ring ? ring->GetComponent<RingPrimitive>() : nullptr) mesh->Build(a, b, thickness, segments);
}

ENGINE_REGISTER(RingPrimitive);

// ---------------------------------------------------------------- set-up

void ThirdPersonCameraMode::Fields(Engine::FieldVisitor& v) {
    CameraMode::Fields(v);
    v.Field("AutoResetTimeout", AutoResetTimeout);
    v.Field("AutoResetSpeed", AutoResetSpeed);
    v.Field("AutoReset", AutoReset);
    v.Field("LerpFromLastPos", LerpFromLastPos);
    v.Field("dbgRing", dbgRing);
    v.Field("AutoAimSensitivity", AutoAimSensitivity);
    v.Field("AutoAimDuration", AutoAimDuration);
    v.Field("maxRotationY", maxRotationY);
    v.Field("minRotationY", minRotationY);
}

Config& ThirdPersonCameraMode::Store() const {
    // Throwing on a missing store lets the steps use the reference without a null check.
    // OnActivate asks config directly instead and merely skips the configuration.
    if (Config* store = config.Get()) return *store;
    throw std::logic_error("The camera mode on '" + gameObject().Name() + "' has no parameter store");
}

float ThirdPersonCameraMode::FrameTime() const { return Engine::Time::UnscaledDeltaTime(); }

void ThirdPersonCameraMode::Init() {
    CameraMode::Init();
    Engine::Transform* target = Target.Get();
    if (LerpFromLastPos && target) targetPos = target->Position();
    if (Engine::Camera* camera = VantorCamera.Get()) camera->transform().LookAt(cameraTarget);
    config = GetComponent<Config>();
    if (target) lastTargetPos = target->Position();
    targetVelocity = 0;
    if (dbgRing) {
        // Init may run again, so the ring of an earlier run is destroyed before a new one replaces
        // the reference.
        if (Engine::GameObject* old = debugRing.Get()) Engine::Destroy(old);
        debugRing = RingPrimitive::Create(3, 3, 0.1f, 50, Engine::Color::Red());
        debugRing->SetActive(true);
    }
    targetFilter = Input::PositionFilter(10, 1);
    // Without a target the filter is seeded with the smoothed point, so that its value and
    // targetPos start out together.
    targetFilter.Reset(target ? target->Position() : targetPos);
    Utils::DebugDraw::Enabled = true;
    resetTimeout = 0;
}

void ThirdPersonCameraMode::OnActivate() {
    if (Config* store = config.Get()) store->SetCameraMode(DefaultConfiguration);
    targetVelocity = 0;
    // While this runs down, UpdateDir holds the view behind the target at the default pitch, here
    // for about a second.
    activateTimeout = 1;
}

// ---------------------------------------------------------------- physics step

void ThirdPersonCameraMode::FixedStepUpdate() {
    Engine::Transform* target = Target.Get();
    // The sample goes in before GetValue, so the filtered point already takes account of this
    // step's position. Without a target the filter gets no new samples.
    if (target) targetFilter.AddSample(target->Position());
    Vector3 f = targetFilter.GetValue();
    // Runs before targetPos moves, so the collision step works from the point as it stood at the
    // start of this step.
    UpdateCollision();
    Config& store = Store();
    float dt = Engine::Time::DeltaTime();
    float spring = store.GetFloat("Spring");
    Vector2 d = store.GetVector2("DeadZone");
    if (d.SqrMagnitude() > Engine::Mathf::Epsilon) {
        Engine::Camera* camera = VantorCamera.Get();
        if (dbgRing) PlaceDeadZoneRing(debugRing.Get(), d, targetPos, camera);
        PullToDeadZone(targetPos, f, springVelocity, d, spring, camera, dt);
    } else {
        // Both branches share springVelocity, so the motion carries on when the dead zone is
        // switched on or off.
        targetPos = Vector3::SmoothDamp(targetPos, f, springVelocity, spring, Engine::Mathf::Infinity, dt);
    }
}

void ThirdPersonCameraMode::UpdateCollision() {
    // The object is passed twice because it is both the CameraMode and the FollowState.
    UpdateFollowCollision(*this, Store().GetFloat("Distance"), *this, Engine::Time::DeltaTime());
}

Vector3 ThirdPersonCameraMode::GetOffsetPos() const { return CameraOffset(*this); }

// ---------------------------------------------------------------- frame

void ThirdPersonCameraMode::GameUpdate() {
    CameraMode::GameUpdate();
    Config& store = Store();
    // With neither spring nor dead zone there is nothing to smooth, so the point is also taken
    // from the filter each frame and not just in the physics step.
    if (store.GetFloat("Spring") <= 0 && store.GetVector2("DeadZone").SqrMagnitude() <= Engine::Mathf::Epsilon)
        targetPos = targetFilter.GetValue();
    UpdateTargetDummy();
}

void ThirdPersonCameraMode::PostUpdate() {
    Input::InputManager* input = InputManager.Get();
    // This skips the whole placement, not just the input: with disableInput set, this method does
    // not move the camera.
    if (disableInput || !input || !VantorCamera) return;
    // A short hold of the default view. UpdateDir subtracts the frame time before testing, so at
    // 0.016 s a frame a single press holds it for six frames.
    if (input->GetInput(InputType::Reset, false)) activateTimeout = 0.1f;
    UpdateFOV();
    if (input->GetInput(InputType::Rotate).Valid) RotateCamera(input->GetInput(InputType::Rotate, Vector2()));
    UpdateFollow();
    UpdateDistance();
    UpdateYRotation();
    UpdateDir();
    UpdateAutoAim();
}

void ThirdPersonCameraMode::UpdateFOV() { VantorCamera->SetFieldOfView(Store().GetFloat("FOV")); }

void ThirdPersonCameraMode::ReadRotation(Vector2 move) {
    Config& store = Store();
    rotationInput = move.SqrMagnitude() > Engine::Mathf::Epsilon;
    // Time since the last drag. UpdateFollow and UpdateYRotation clamp it to 0..1 as a weight, so
    // their automatic turns fade in over the first second after a drag.
    rotationInputTimeout += FrameTime();
    if (rotationInput) {
        rotationInputTimeout = 0;
        hasRotated = true;
    }
    // The angles are read back from the camera because UpdateAutoReset and UpdateAutoAim turn the
    // view without writing rotX or rotY. Without this a drag would start from outdated angles.
    Math::ToSpherical(VantorCamera->transform().Forward(), rotX, rotY);
    rotY += store.GetFloat("RotationSpeedY") * move.y;
    rotX += store.GetFloat("RotationSpeedX") * move.x;
}

void ThirdPersonCameraMode::RotateCamera(Vector2 move) {
    ReadRotation(move);
    rotY = Engine::Mathf::Clamp(rotY, minRotationY * Deg2Rad, maxRotationY * Deg2Rad);
    // The camera is turned here, ahead of UpdateDir, because UpdateDistance turns the offset by
    // the camera's axes. Euler pitch is positive down, hence the minus.
    VantorCamera->transform().SetRotation(Engine::Quaternion::Euler(-rotY * Rad2Deg, rotX * Rad2Deg, 0));
}

void ThirdPersonCameraMode::UpdateFollow() {
    float dt = FrameTime();
    Vector3 moved = targetPos - lastTargetPos;
    moved.y = 0;
    // Only level movement counts, and the cap keeps a teleport from giving a huge speed. Moving
    // 0.1 units in a 0.02 s frame gives a targetVelocity of 5; a zero frame time gives 0.
    float step = Engine::Mathf::Clamp(moved.Magnitude(), 0.0f, 5.0f);
    targetVelocity = dt > Engine::Mathf::Epsilon ? step / dt : 0;
    const Input::Input& slot = InputManager->GetInput(InputType::Move);
    // Leaves only after targetVelocity is set, since UpdateYRotation needs it even without move
    // input.
    if (!slot.Valid) return;
    Vector2 u = InputManager->GetInput(InputType::Move, Vector2()).Normalized();
    // The sine is the sideways share of the move input: 0 straight ahead, 1 fully right, -1 fully
    // left. At speed 5, FollowCoef 1, full weight and a 0.02 s frame, moving right adds 0.2 * 5 *
    // 0.02 = 0.02 radians of yaw.
    rotX += Engine::Mathf::Clamp01(rotationInputTimeout) * 0.2f * targetVelocity * Store().GetFloat("FollowCoef") *
            std::sin(Engine::Mathf::Atan2(u.x, u.y)) * dt;
}

void ThirdPersonCameraMode::UpdateDistance() {
    Vector3 base = targetPos + GetOffsetPos();
    // currCollisionTargetDist is the look-at ratio. At 1 the camera looks at the offset point; at
    // 0.25 the look-at point lies three quarters of the way to the head, so a pulled-in camera
    // centres on the character.
    float t = Engine::Mathf::Clamp01(1 - currCollisionTargetDist);
    cameraTarget = base + (GetTargetHeadPos() - base) * t;
}

void ThirdPersonCameraMode::UpdateYRotation() {
    if (rotationInput || targetVelocity <= 0.1f) return;
    Config& store = Store();
    // Works in degrees, positive down, as the store's DefaultYRotation does. At speed 5,
    // AutoYRotation 1 and a 0.02 s frame the pitch covers a tenth of the remaining way, once a
    // full second has passed since the last drag.
    float q = -rotY * Rad2Deg;
    q = Engine::Mathf::Lerp(q, store.GetFloat("DefaultYRotation"),
                            Engine::Mathf::Clamp01(rotationInputTimeout) *
                                Engine::Mathf::Clamp01(targetVelocity * store.GetFloat("AutoYRotation") * FrameTime()));
    rotY = -q * Deg2Rad;
}

void ThirdPersonCameraMode::UpdateDir() {
    activateTimeout -= FrameTime();
    // Overwrites what the drag, the follow turn and the pitch return did to the angles this frame,
    // so they have no say until the timer ends.
    if (activateTimeout > 0) {
        rotY = -Store().GetFloat("DefaultYRotation") * Deg2Rad;
        if (Engine::Transform* target = Target.Get()) rotX = YawOf(*target);
    }
    Vector3 dir;
    Math::ToCartesian(rotX, rotY, dir);
    UpdateAutoReset(dir);
    Engine::Transform& camera = VantorCamera->transform();
    camera.SetForward(dir);
    camera.SetPosition(cameraTarget - camera.Forward() * targetDistance);
    // Recorded last, because the next UpdateFollow measures the movement against it.
    lastTargetPos = targetPos;
}

void ThirdPersonCameraMode::UpdateAutoReset(Vector3& dir) {
    if (!AutoReset) return;
    float dt = FrameTime();
    resetTimeout -= dt;
    // A drag within the last 0.1 s refills the countdown, so the swing back starts only after
    // AutoResetTimeout has run out undisturbed.
    if (rotationInputTimeout < 0.1f) resetTimeout = AutoResetTimeout;
    Engine::Transform* target = Target.Get();
    if (resetTimeout >= 0 || !hasRotated || !target) return;
    float goalPitch = -Store().GetFloat("DefaultYRotation") * Deg2Rad;
    // Within 0.1 radians (about 6 degrees) of both goals the reset counts as done, and it stays
    // off until the next drag sets hasRotated.
    float goalYaw = YawOf(*target);
    // The shortest way round: behind a hero facing world -z the yaws meet at ±π.
    if (std::fabs(AngleDifference(goalYaw, rotX)) < 0.1f && std::fabs(goalPitch - rotY) < 0.1f) hasRotated = false;
    Vector3 goal;
    Math::ToCartesian(goalYaw, goalPitch, goal);
    // Takes a share of the remaining turn each frame, so the swing slows as it nears the goal: at
    // AutoResetSpeed 1 and 0.02 s the share is 0.2. Only dir changes here, not the angles.
    Engine::Quaternion turn = Engine::Quaternion::FromToRotation(dir, goal);
    dir = Engine::Quaternion::Slerp(Engine::Quaternion::Identity(), turn, dt * AutoResetSpeed * 10) * dir;
}

void ThirdPersonCameraMode::UpdateAutoAim() {
    // Without an aiming service in the scene there is nothing to turn toward.
    const TargetManager* aim = TargetManager::Instance();
    if (!aim || !aim->UseAutoAim) return;
    Engine::Transform* autoTarget = aim->AutoAimTarget.Get();
    if (autoTarget && !autoTarget->gameObject().ActiveInHierarchy()) return;
    bool aimHeld = InputManager->GetInput(InputType::Aim, false);
    // One press gives one turn. After it has run its AutoAimDuration, the aim input must be
    // released or the target lost before another can start.
    if (currentAutoAimPerformed) {
        if (!aimHeld || !autoTarget) {
            currentAutoAimPerformed = false;
            currentAutoAimDuration = 0;
        }
        return;
    }
    if (!aimHeld || !autoTarget) return;
    float dt = FrameTime();
    // This runs after UpdateDir has placed the camera, so it changes the direction but not the
    // position. At AutoAimSensitivity 1 and 0.02 s, a point 10 units straight to the side adds 0.2
    // sideways to 0.98 forward.
    Engine::Transform& camera = VantorCamera->transform();
    Vector3 point = autoTarget->Position() + aim->TargetLocalOffset();
    Vector3 f = camera.Forward();
    // Toward the unnormalised vector to the aim point, as the turn has always been.
    camera.SetForward(f + ((point - camera.Position()) - f) * Engine::Mathf::Clamp01(AutoAimSensitivity * dt));
    currentAutoAimDuration += dt;
    if (currentAutoAimDuration >= AutoAimDuration) currentAutoAimPerformed = true;
}

// ---------------------------------------------------------------- large characters

float ThirdPersonCameraModeBIG::FrameTime() const { return Engine::Time::DeltaTime(); }

// The store's limits are positive down while rotY is positive up, so the test is made on the
// negated angle. With RotationYMax 40, a rotY of -0.9 is about 52 degrees down and is set to about
// -0.7. The camera itself is not turned until UpdateDir.
void ThirdPersonCameraModeBIG::RotateCamera(Vector2 move) {
    ReadRotation(move);
    Config& store = Store();
    float down = -rotY * Rad2Deg;
    float max = store.GetFloat("RotationYMax"), min = store.GetFloat("RotationYMin");
    if (down > max)
        rotY = -max * Deg2Rad;
    else if (down < min)
        rotY = -min * Deg2Rad;
}

ENGINE_REGISTER(ThirdPersonCameraMode);
ENGINE_REGISTER(ThirdPersonCameraModeBIG);

}  // namespace Game::Character::Modes
