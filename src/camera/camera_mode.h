// The base of every camera mode: a component on its own object beside the
// camera manager, which switches the object on while the mode is current.
// It holds what every mode shares (target, camera, input slots, collision
// service, parameter store) and runs the per-frame parameter blend.
#pragma once

#include "camera/config.h"
#include "platform/engine.h"

#include <string_view>

namespace Engine {
class Camera;
}

namespace Game::Character {
class CameraCollision;
namespace Input {
class InputManager;
}
}  // namespace Game::Character

namespace Game::Character::Modes {

// The mode kinds; one registered mode per kind.
enum class Type {
    ThirdPerson = 0,
    ThirdPersonVehicle = 1,
    RTS = 2,
    RPG = 3,
    LookAt = 4,
    Orbit = 5,
    Dead = 6,
    FPS = 7,
    Debug = 8,
    None = 9,
    Shop = 10,
    Fly = 11,
    ThirdPersonBig = 12,
};

// The kind's name ("Fly"); the number for a value without one.
std::string TypeName(Type type);

}  // namespace Game::Character::Modes

class CameraMode : public Engine::Component {
public:
    using ModeType = Game::Character::Modes::Type;

    void Fields(Engine::FieldVisitor& v) override;
    void OnGUI() override;

    virtual ModeType Type() const = 0;
    virtual void Init();
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void SetCameraTarget(Engine::Transform* target) { Target = target; }
    // Starts the store's blend to the named configuration.
    virtual void SetCameraConfigMode(std::string_view name);
    virtual void Reset() {}
    // The per-frame step: the orthographic key, the debug sphere, the store's blend.
    virtual void GameUpdate();
    virtual void FixedStepUpdate() {}
    // Places the camera, after all per-frame work.
    virtual void PostUpdate() {}

    Game::Character::Config* Configuration() const { return config.Get(); }
    // The target's head: its position (the last look-at point without one)
    // raised by the collision service's head offset, or by 1.2 while crouching.
    Engine::Vector3 GetTargetHeadPos() const;
    void EnableCollision(bool on);
    // Perspective <-> orthographic, keeping the view's size at the look-at point.
    void EnableOrthoCamera(bool on);
    bool IsOrthoCamera() const;
    // d / (ln d + 1) of the look-at distance (or orthographic size) when above 1, else d.
    float GetZoomFactor() const;
    void CreateTargetDummy();
    void UpdateTargetDummy();
    // Three debug lines from the look-at point.
    void DebugDraw() const;

    Engine::Ref<Engine::Transform> Target;
    bool ShowTargetDummy = false;
    bool EnableLiveGUI = false;
    std::string DefaultConfiguration = "Default";
    Engine::Ref<Game::Character::CameraCollision> collision;
    Engine::Ref<Game::Character::Input::InputManager> InputManager;
    Engine::Ref<Engine::Camera> VantorCamera;
    Engine::Ref<Game::Character::Config> config;
    Engine::Vector3 cameraTarget;
    float targetDistance = 0;
    bool disableInput = false;
    Engine::Ref<Engine::GameObject> targetDummy;
};
