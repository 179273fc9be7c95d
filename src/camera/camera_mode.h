// The base of the camera modes, as far as the rest of the game reaches it:
// each mode is a component on its own object beside the camera manager, with
// a parameter store whose configuration the game names by the hero's state.
#pragma once

#include "platform/engine.h"

#include <string>

namespace Game::Character {
class Config;
}

namespace Game::Character::Modes {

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

// The kind's name as the messages print it.
const char* NameOf(Type type);

}  // namespace Game::Character::Modes

class CameraMode : public Engine::Component {
public:
    Engine::Ref<Engine::Transform> Target;
    std::string DefaultConfiguration = "Default";

    void Fields(Engine::FieldVisitor& v) override;

    virtual Game::Character::Modes::Type Type() const = 0;
    // Takes the parameter store of the mode's own object.
    virtual void Init();
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void SetCameraTarget(Engine::Transform* target) { Target = target; }
    // Starts the store's switch to the named configuration.
    virtual void SetCameraConfigMode(const std::string& name);
    virtual void Reset() {}
    virtual void GameUpdate() {}
    virtual void FixedStepUpdate() {}
    virtual void PostUpdate() {}

    Game::Character::Config* Configuration() const;

protected:
    Engine::Ref<Game::Character::Config> config;
};

namespace Game::Character::Modes {

// The hero on foot.
class ThirdPersonCameraMode : public CameraMode {
public:
    Modes::Type Type() const override { return Modes::Type::ThirdPerson; }
};

// The dead or knocked-down hero.
class DeadCameraMode : public CameraMode {
public:
    Modes::Type Type() const override { return Modes::Type::Dead; }
};

}  // namespace Game::Character::Modes
