// The camera mode of a dead or knocked-down hero, as far as the hero's body
// switches to it: its kind and its parameter store. It places nothing.
#pragma once

#include "camera/camera_mode.h"

namespace Game::Character::Modes {

class DeadCameraMode : public CameraMode {
public:
    ModeType Type() const override { return ModeType::Dead; }
    void Init() override;
};

}  // namespace Game::Character::Modes
