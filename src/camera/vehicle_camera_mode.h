// The camera while the hero drives: behind the driven vehicle along its
// heading, at the distance and target offset of the vehicle configuration
// the controller names ("Default", "Bike", "Tank", "Helicopter").
#pragma once

#include "camera/camera_mode.h"

namespace Game::GlobalComponent {

class VehicleCameraMode : public CameraMode {
public:
    // Used while the configuration store is missing.
    static constexpr float FallbackDistance = 6;
    static inline const Engine::Vector3 FallbackTargetOffset{0, 1.5f, 0};

    ModeType Type() const override { return ModeType::ThirdPersonVehicle; }
    void Init() override;
    void OnActivate() override;
    void PostUpdate() override;
};

}  // namespace Game::GlobalComponent
