#include "camera/camera_manager.h"

#include "camera/camera_effects.h"
#include "player/input_manager.h"

#include <stdexcept>
#include <string>

namespace Game::Character {

void CameraManager::Fields(Engine::FieldVisitor& v) {
    v.Field("VantorCamera", VantorCamera);
    v.Field("ActivateModeOnStart", ActivateModeOnStart);
    v.Field("CameraTarget", CameraTarget);
}

void CameraManager::Awake() {
    ForceInstance(this);
    if (!VantorCamera) {
        Engine::Camera* own = GetComponent<Engine::Camera>();
        VantorCamera = own ? own : Engine::Camera::Main();
    }
    cameraModes.clear();
    // The manager's object and its siblings carry the modes; the siblings of
    // an object at the top of its scene are the scene's other top objects.
    if (Engine::Transform* parent = transform().Parent()) {
        for (Engine::Transform* child : parent->Children())
            if (CameraMode* mode = child->GetGameObject()->GetComponent<CameraMode>()) RegisterMode(mode);
    } else {
        for (Engine::GameObject* root : gameObject().GetScene().GetRootGameObjects())
            if (CameraMode* mode = root->GetComponent<CameraMode>()) RegisterMode(mode);
    }
    if (ActivateModeOnStart) SetMode(ActivateModeOnStart.Get(), false);
}

void CameraManager::RegisterMode(CameraMode* mode) {
    if (!mode) return;
    cameraModes[mode->Type()] = mode;
    if (&mode->gameObject() != &gameObject()) mode->gameObject().SetActive(false);
}

CameraMode* CameraManager::SetMode(CameraMode* mode, bool fastTranslation) {
    if (mode == currMode.Get()) return currMode.Get();
    FastTranslation = fastTranslation;
    if (CameraMode* old = currMode.Get()) {
        old->OnDeactivate();
        if (&old->gameObject() != &gameObject()) old->gameObject().SetActive(false);
    }
    currMode = mode;
    if (!mode) return nullptr;
    mode->SetCameraTarget(CameraTarget.Get());
    mode->Init();
    mode->gameObject().SetActive(true);
    mode->OnActivate();
    mode->Reset();
    return mode;
}

CameraMode* CameraManager::SetMode(Modes::Type type, bool fastTranslation) {
    return SetMode(GetCameraModeByType(type), fastTranslation);
}

CameraMode* CameraManager::GetCameraModeByType(Modes::Type type) const {
    auto it = cameraModes.find(type);
    if (it == cameraModes.end() || !it->second)
        throw std::runtime_error(std::string("Camera Manager not contains moode for '") + Modes::NameOf(type) +
                                 "' mode type.");
    return it->second.Get();
}

void CameraManager::SetCameraTarget(Engine::Transform* target) {
    CameraTarget = target;
    if (CameraMode* mode = currMode.Get()) mode->SetCameraTarget(target);
}

void CameraManager::Update() {
    Input::InputManager::Instance()->GameUpdate();
    if (CameraMode* mode = currMode.Get()) mode->GameUpdate();
}

void CameraManager::FixedUpdate() {
    if (CameraMode* mode = currMode.Get()) mode->FixedStepUpdate();
}

void CameraManager::LateUpdate() {
    CameraMode* mode = currMode.Get();
    if (!mode) return;
    if (Engine::Time::DeltaTime() > 0) mode->PostUpdate();
    if (CameraEffects::EffectManager* effects = CameraEffects::EffectManager::Instance()) effects->PostUpdate();
}

ENGINE_REGISTER(CameraManager);

}  // namespace Game::Character
