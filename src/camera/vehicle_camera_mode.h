// The camera while the hero drives: the follow camera of the driven vehicle,
// which also swings behind the vehicle by itself once it is fast (and over
// its rear end while it reverses fast), taking the stick's sideways turn
// away as it does.
#pragma once

#include "camera/follow_camera_mode.h"

namespace Game::GlobalComponent {

class VehicleCameraMode : public FollowCameraMode {
public:
    ModeType Type() const override { return ModeType::ThirdPersonVehicle; }
    void Fields(Engine::FieldVisitor& v) override;

    // Blend weight of facing the vehicle's forward axis: 0 the stick turns
    // the view, 1 the view swings behind the vehicle.
    float carRotationInputStrength = 0;
    // Per-frame share of the way to the weight's goal.
    float carRotationInputSpeed = 0.05f;
    // Km/h, absolute, above which the weight moves towards 1.
    float carMinimumSpeedToFaceForward = 15;

protected:
    void BeforeFollow() override;
    void FollowWithoutDeadZone(Engine::Vector3 filtered) override;
    float GoalPitch() const override;
    float TurnBeforeStick() override;

private:
    void UpdateTargetVelocity();
    bool missingVehicleWarned_ = false;
};

}  // namespace Game::GlobalComponent
