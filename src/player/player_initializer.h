// What a player object carries for its set-up: the list of its main
// components and what its character may do, and the initialiser that sets
// those components up in a fixed order.
#pragma once

#include "camera/camera_mode.h"
#include "platform/engine.h"
#include "player/controls.h"

#include <string>
#include <vector>

class AnimationController;
class Player;
class PlayerInitializer;
class SurfaceSensor;

namespace Game::Weapons {
class WeaponController;
}

class PlayerInitializer : public Engine::Component {
public:
    Engine::Ref<AnimationController> PlayerAm;
    Engine::Ref<Game::Weapons::WeaponController> PlayerWc;
    Engine::Ref<Player> PlayerStatus;
    Engine::Ref<::SurfaceSensor> WaterSensor;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;

    // The locomotion controller, the weapon holder, the player with full
    // health, then the surface sensor.
    void Initialaize();
};

class PlayerSetuperHelper : public Engine::Component {
public:
    Engine::Ref<::Player> PlayerScript;
    Engine::Ref<Game::Weapons::WeaponController> WeaponController;
    Engine::Ref<::AnimationController> AnimationController;
    Engine::Ref<PlayerInitializer> Initializer;
    Game::Character::Modes::Type CameraModeType = Game::Character::Modes::Type::ThirdPerson;
    std::string CollisionConfigName = "Default";
    bool Rope = false;
    bool SuperFly = false;
    bool SuperKick = false;
    std::vector<ControlsType> TransformationControlsPanels;

    void Fields(Engine::FieldVisitor& v) override;
};
