// The scene component that owns the game camera and drives the camera
// system's frame: the input step first (so that everything after it in the
// frame and the next physics steps read this frame's input slots), then the
// current mode; after all per-frame work the mode places the camera, a
// pending mode switch blends toward that pose, and the camera effects add
// their offsets last. Every switch away from a mode glides from a snapshot of
// the camera over a smoothing time that falls to zero, so switches never jump.
#pragma once

#include "camera/camera_mode.h"
#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/rendering.h"

#include <functional>
#include <map>
#include <string>

namespace Game::Character {

class CameraManager : public Engine::Component, public GlobalComponent::Singleton<CameraManager> {
public:
    using ModeType = Modes::Type;
    using OnTransitionFinished = std::function<void()>;

    // The camera pose a switch glides from, with its smoothing state.
    struct CameraTransform {
        Engine::Vector3 pos;
        Engine::Quaternion rot;
        float fov = 60;
        Engine::Vector3 posVel;
        Engine::Vector3 rotVel;
        float fovVel = 0;
        float timeout = 0;
        float speedRatio = 1;

        CameraTransform() = default;
        explicit CameraTransform(const Engine::Camera& camera);
        // Pulls this pose toward the camera's (which holds the new mode's pose
        // of this frame) and puts the camera there. True while the blend goes on.
        bool Interpolate(Engine::Camera& camera, float speed, float timeMax);
    };

    // The registered manager; else the first one a scene search finds.
    static CameraManager* Instance() { return InstanceOrFind(); }
    // The registered manager or null; no search.
    static CameraManager* Existing() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

    // Adds the mode under its kind and switches its object off. A second mode
    // of a kind is refused with an error; the first stays.
    void RegisterMode(CameraMode* mode);
    // Switches to the mode; the current one when it is that mode already.
    CameraMode* SetMode(CameraMode* mode, bool fastTranslation = false);
    // With the registered mode of the kind; fails as GetCameraModeByType.
    CameraMode* SetMode(ModeType type, bool fast = false);
    // std::out_of_range "Camera Manager not contains moode for '<kind>' mode type."
    CameraMode* GetCameraModeByType(ModeType type) const;
    void ResetCameraMode();
    void SetCameraTarget(Engine::Transform* target);
    CameraMode* GetCurrentCameraMode() const { return currMode.Get(); }
    // ConfigKeyError for a kind that is not registered.
    void SetDefaultConfiguration(ModeType type, std::string configuration);
    // Switches the camera's object on or off.
    void SetCameraStatus(bool status);
    // A 0.1 box around the point touches the inside of the frustum.
    bool IsInCameraFrustrum(Engine::Vector3 point) const;
    float TransitionSpeed() const { return FastTranslation ? FastTransitionSpeed : NormalTransitionSpeed; }
    float TransitionTimeMax() const { return FastTranslation ? FastTransitionTimeMax : NormalTransitionTimeMax; }
    void Initialize() {}
    Engine::ListenerId RegisterTransitionCallback(OnTransitionFinished callback) {
        return finishedCallbak.Add(std::move(callback));
    }
    void UnregisterTransitionCallback(Engine::ListenerId id) { finishedCallbak.Remove(id); }

    static inline const Engine::Vector3 PointBounds{0.1f, 0.1f, 0.1f};

    Engine::Ref<Engine::Camera> VantorCamera;
    float NormalTransitionSpeed = 0.5f;
    float NormalTransitionTimeMax = 1;
    float FastTransitionSpeed = 0.2f;
    float FastTransitionTimeMax = 0.5f;
    bool FastTranslation = false;
    std::string GuiSkin;
    Engine::Ref<CameraMode> ActivateModeOnStart;
    Engine::Ref<Engine::Transform> CameraTarget;
    std::map<ModeType, Engine::Ref<CameraMode>> cameraModes;
    bool transition = false;
    Engine::Ref<CameraMode> currMode;
    CameraTransform oldModeTransform;
    Engine::Event<> finishedCallbak;
};

}  // namespace Game::Character
