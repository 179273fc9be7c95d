#include "camera/camera_mode.h"

#include "camera/config.h"

namespace Game::Character::Modes {

const char* NameOf(Type type) {
    switch (type) {
    case Type::ThirdPerson: return "ThirdPerson";
    case Type::ThirdPersonVehicle: return "ThirdPersonVehicle";
    case Type::RTS: return "RTS";
    case Type::RPG: return "RPG";
    case Type::LookAt: return "LookAt";
    case Type::Orbit: return "Orbit";
    case Type::Dead: return "Dead";
    case Type::FPS: return "FPS";
    case Type::Debug: return "Debug";
    case Type::None: return "None";
    case Type::Shop: return "Shop";
    case Type::Fly: return "Fly";
    case Type::ThirdPersonBig: return "ThirdPersonBig";
    }
    return "";
}

}  // namespace Game::Character::Modes

void CameraMode::Fields(Engine::FieldVisitor& v) {
    v.Field("Target", Target);
    v.Field("DefaultConfiguration", DefaultConfiguration);
}

void CameraMode::Init() { config = GetComponent<Game::Character::Config>(); }

void CameraMode::SetCameraConfigMode(const std::string& name) {
    if (Game::Character::Config* store = config.Get()) store->SetCameraMode(name);
}

Game::Character::Config* CameraMode::Configuration() const { return config.Get(); }

ENGINE_REGISTER_NAMED(Game::Character::Config, Config);
ENGINE_REGISTER_NAMED(Game::Character::Modes::ThirdPersonCameraMode, ThirdPersonCameraMode);
ENGINE_REGISTER_NAMED(Game::Character::Modes::DeadCameraMode, DeadCameraMode);
