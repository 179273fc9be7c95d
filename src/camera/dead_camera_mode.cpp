/*
 * Runs the base set-up, then caches its own object's Config; registers the mode by name.
 */
#include "camera/dead_camera_mode.h"

#include "camera/config.h"

namespace Game::Character::Modes {

void DeadCameraMode::Init() {
    CameraMode::Init();
    config = GetComponent<Config>();
}

}  // namespace Game::Character::Modes

ENGINE_REGISTER_NAMED(Game::Character::Modes::DeadCameraMode, DeadCameraMode);
