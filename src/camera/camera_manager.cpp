#include "camera/camera_manager.h"

#include "player/input_manager.h"

namespace Game::Character {

void CameraManager::Fields(Engine::FieldVisitor& v) { v.Field("VantorCamera", VantorCamera); }

void CameraManager::Awake() {
    ForceInstance(this);
    if (!VantorCamera) {
        Engine::Camera* own = GetComponent<Engine::Camera>();
        VantorCamera = own ? own : Engine::Camera::Main();
    }
}

void CameraManager::Update() { Input::InputManager::Instance()->GameUpdate(); }

ENGINE_REGISTER(CameraManager);

}  // namespace Game::Character
