/*
 * Keeps the registered camera modes with at most one current, and runs that one through the frame.
 * Awake collects the modes and enters the start mode; SetMode hands the camera to the next mode
 * and takes a snapshot of its pose. LateUpdate lets the mode place the camera and, while a switch
 * is pending, pulls the snapshot toward that placement and writes the result back. The methods
 * share currMode, transition and oldModeTransform.
 */
#include "camera/camera_manager.h"

#include "camera/camera_math.h"
#include "camera/config.h"
#include "camera/effect_manager.h"
#include "player/input_manager.h"

#include <cmath>
#include <stdexcept>

namespace Game::Character {

using Engine::Quaternion;
using Engine::Vector3;

// ---------------------------------------------------------------- the switch blend

CameraManager::CameraTransform::CameraTransform(const Engine::Camera& camera)
    : pos(camera.transform().Position()), rot(camera.transform().Rotation()), fov(camera.FieldOfView()) {}

bool CameraManager::CameraTransform::Interpolate(Engine::Camera& camera, float speed, float timeMax) {
    using Engine::Mathf::Infinity;
    float dt = Engine::Time::DeltaTime();
    // The smoothing time shrinks as the switch ages: with a speed of 0.5 and a timeMax of 1 it is
    // 0.5 on the first call and 0.25 once half a second has passed. Near 0 the pose practically
    // lands on the target, which ends a blend even when the mode keeps moving.
    float smooth = speedRatio * speed;
    Engine::Transform& t = camera.transform();
    pos = Vector3::SmoothDamp(pos, t.Position(), posVel, smooth, Infinity, dt);

    // Each Euler angle is damped by itself through the angle variant, which takes the short way
    // across 0/360 degrees: from 350 to 10 it turns 20 degrees, not 340.
    Vector3 from = rot.EulerAngles();
    Vector3 to = t.Rotation().EulerAngles();
    Vector3 e(Engine::Mathf::SmoothDampAngle(from.x, to.x, rotVel.x, smooth, Infinity, dt),
              Engine::Mathf::SmoothDampAngle(from.y, to.y, rotVel.y, smooth, Infinity, dt),
              Engine::Mathf::SmoothDampAngle(from.z, to.z, rotVel.z, smooth, Infinity, dt));
    // A NaN in any angle would spoil the stored rotation for the later frames, so the previous one
    // stays.
    if (!std::isnan(e.x) && !std::isnan(e.y) && !std::isnan(e.z)) rot = Quaternion::Euler(e);
    Utils::Math::CorrectRotationUp(rot);
    fov = Engine::Mathf::SmoothDamp(fov, camera.FieldOfView(), fovVel, 0.05f, Infinity, dt);

    // Compared before the camera is overwritten below; afterwards it would be compared with
    // itself. The position limit is on the squared length, so about 0.03 units count as arrived.
    bool finished = (t.Position() - pos).SqrMagnitude() < 0.001f &&
                    (Quaternion::Approximately(t.Rotation(), rot) || Quaternion::Angle(t.Rotation(), rot) < 0.001f) &&
                    std::fabs(camera.FieldOfView() - fov) < 0.001f;

    timeout += dt;
    speedRatio = 1 - Engine::Mathf::Clamp01(timeout / timeMax);
    t.SetPosition(pos);
    t.SetRotation(rot);
    camera.SetFieldOfView(fov);
    return !finished;
}

// ---------------------------------------------------------------- start-up

void CameraManager::Fields(Engine::FieldVisitor& v) {
    v.Field("VantorCamera", VantorCamera);
    v.Field("NormalTransitionSpeed", NormalTransitionSpeed);
    v.Field("NormalTransitionTimeMax", NormalTransitionTimeMax);
    v.Field("FastTransitionSpeed", FastTransitionSpeed);
    v.Field("FastTransitionTimeMax", FastTransitionTimeMax);
    v.Field("GuiSkin", GuiSkin);
    v.Field("ActivateModeOnStart", ActivateModeOnStart);
    v.Field("CameraTarget", CameraTarget);
}

// Registration switches the found modes off, and since currMode is cleared first, a start mode
// among them too; SetMode at the end switches that one on. With no old mode there is no snapshot,
// so the first mode takes the camera without a blend.
void CameraManager::Awake() {
    if (!CameraTarget) {
        Engine::Debug::LogWarning("Empty CameraTarget! Creating dummy one...");
        CameraTarget = &Engine::GameObject::Create("DummyTarget")->transform();
    }
    ForceInstance(this);
    cameraModes.clear();
    currMode.Reset();
    if (!VantorCamera) {
        Engine::Camera* own = GetComponent<Engine::Camera>();
        VantorCamera = own ? own : Engine::Camera::Main();
    }
    // The manager's object and its siblings, in order.
    std::vector<Engine::GameObject*> siblings;
    if (Engine::Transform* parent = transform().Parent())
        for (Engine::Transform* child : parent->Children()) siblings.push_back(child->GetGameObject());
    else
        siblings = gameObject().GetScene().GetRootGameObjects();
    for (Engine::GameObject* go : siblings)
        if (CameraMode* mode = go->GetComponent<CameraMode>()) RegisterMode(mode);
    SetMode(ActivateModeOnStart.Get(), false);
}

// An entry whose reference has gone empty gives way to the new mode. A refused duplicate is still
// switched off, since the last line asks only whether the mode is the current one.
void CameraManager::RegisterMode(CameraMode* mode) {
    if (!mode) return;
    auto [it, added] = cameraModes.emplace(mode->Type(), mode);
    if (!added && it->second.Get() && it->second.Get() != mode) {
        // Two modes of one kind: start-up goes on with the first.
        Engine::Debug::LogError("Camera Manager: the modes '" + it->second->gameObject().Name() + "' and '" +
                                mode->gameObject().Name() + "' are both of the kind '" + Modes::TypeName(mode->Type()) +
                                "'; '" + it->second->gameObject().Name() + "' is kept");
    } else if (!added) {
        it->second = mode;
    }
    if (mode != currMode.Get()) mode->gameObject().SetActive(false);
}

// ---------------------------------------------------------------- switching

CameraMode* CameraManager::SetMode(CameraMode* mode, bool fastTranslation) {
    if (mode == currMode.Get()) return currMode.Get();
    FastTranslation = fastTranslation;
    if (CameraMode* old = currMode.Get()) {
        old->OnDeactivate();
        old->gameObject().SetActive(false);
        if (Engine::Camera* camera = VantorCamera.Get()) {
            // Taken before the new mode's Init can move the camera. A switch during a running
            // blend starts from the half-blended pose, with velocities and time back at zero.
            oldModeTransform = CameraTransform(*camera);
            transition = true;
        }
    }
    currMode = mode;
    if (!mode) return nullptr;
    // The target comes before Init, which measures the distance to it, and the object is switched
    // on only once Init has run.
    mode->SetCameraTarget(CameraTarget.Get());
    mode->Init();
    mode->gameObject().SetActive(true);
    mode->OnActivate();
    mode->Reset();
    return currMode.Get();
}

CameraMode* CameraManager::SetMode(ModeType type, bool fast) { return SetMode(GetCameraModeByType(type), fast); }

CameraMode* CameraManager::GetCameraModeByType(ModeType type) const {
    auto it = cameraModes.find(type);
    if (it == cameraModes.end() || !it->second)
        throw std::out_of_range("Camera Manager not contains moode for '" + Modes::TypeName(type) + "' mode type.");
    return it->second.Get();
}

// Does nothing when the start mode is already current, because SetMode returns early; the mode's
// own Reset is not run then.
void CameraManager::ResetCameraMode() { SetMode(ActivateModeOnStart.Get(), false); }

void CameraManager::SetCameraTarget(Engine::Transform* target) {
    CameraTarget = target;
    if (CameraMode* mode = currMode.Get()) mode->SetCameraTarget(target);
}

void CameraManager::SetDefaultConfiguration(ModeType type, std::string configuration) {
    auto it = cameraModes.find(type);
    if (it == cameraModes.end() || !it->second)
        throw ConfigKeyError("The given key '" + Modes::TypeName(type) + "' was not present in the dictionary.");
    it->second->DefaultConfiguration = std::move(configuration);
}

void CameraManager::SetCameraStatus(bool status) {
    if (Engine::Camera* camera = VantorCamera.Get()) camera->gameObject().SetActive(status);
}

bool CameraManager::IsInCameraFrustrum(Vector3 point) const {
    Engine::Camera* camera = VantorCamera.Get();
    if (!camera) return false;
    return Engine::TestPlanesAABB(camera->FrustumPlanes(), Engine::Bounds(point, PointBounds));
}

// ---------------------------------------------------------------- the frame

void CameraManager::Update() {
    CameraMode* mode = currMode.Get();
    if (!mode) return;
    Input::InputManager::Instance()->GameUpdate();
    mode->GameUpdate();
}

void CameraManager::LateUpdate() {
    CameraMode* mode = currMode.Get();
    if (!mode) return;
    if (Engine::Time::DeltaTime() > 0) mode->PostUpdate();
    if (transition) {
        if (Engine::Camera* camera = VantorCamera.Get()) {
            transition = oldModeTransform.Interpolate(*camera, TransitionSpeed(), TransitionTimeMax());
            // The flag is settled before the callbacks run, so a switch made inside one can set it
            // again and blend from the next frame.
            if (!transition) finishedCallbak.Raise();
        }
    }
    if (CameraEffects::EffectManager* effects = CameraEffects::EffectManager::Instance()) effects->PostUpdate();
}

void CameraManager::FixedUpdate() {
    if (CameraMode* mode = currMode.Get()) mode->FixedStepUpdate();
}

ENGINE_REGISTER(CameraManager);

}  // namespace Game::Character
