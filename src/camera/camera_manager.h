// The scene component that owns the game camera and drives the camera
// system's frame: the input step comes first, so that everything after it in
// the frame and the next physics steps read this frame's input slots. It
// keeps the registered camera modes, one of them current.
#pragma once

#include "camera/camera_mode.h"
#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/rendering.h"

#include <map>

namespace Game::Character {

class CameraManager : public Engine::Component, public GlobalComponent::Singleton<CameraManager> {
public:
    // The registered manager; else the first one a scene search finds.
    static CameraManager* Instance() { return InstanceOrFind(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Adds the mode under its kind and switches its object off.
    void RegisterMode(CameraMode* mode);
    // Switches to the mode; returns the current mode.
    CameraMode* SetMode(CameraMode* mode, bool fastTranslation = false);
    CameraMode* SetMode(Modes::Type type, bool fastTranslation = false);
    // The registered mode of the kind; an error names the kind when there is none.
    CameraMode* GetCameraModeByType(Modes::Type type) const;
    void ResetCameraMode() { SetMode(ActivateModeOnStart.Get(), false); }
    void SetCameraTarget(Engine::Transform* target);
    CameraMode* GetCurrentCameraMode() const { return currMode.Get(); }

    // The game camera: set in the scene, else the camera on the manager's
    // object, else the scene's main camera.
    Engine::Ref<Engine::Camera> VantorCamera;
    // The start mode, also the one ResetCameraMode returns to.
    Engine::Ref<CameraMode> ActivateModeOnStart;
    Engine::Ref<Engine::Transform> CameraTarget;
    bool FastTranslation = false;
    std::map<Modes::Type, Engine::Ref<CameraMode>> cameraModes;

private:
    Engine::Ref<CameraMode> currMode;
};

}  // namespace Game::Character
