// The car: entered unless a door animation runs or it is deep in water, on
// the ground while any wheel is, and leaned back towards upright from the
// compression of its wheels while driven.
#pragma once

#include "platform/physics.h"
#include "vehicles/drivable_vehicle.h"

#include <vector>

namespace Game::Vehicle {

class SteeringWheels;

class DrivableCar : public DrivableVehicle {
public:
    Engine::Ref<SteeringWheels> steeringWheels;
    // The vehicle part shown while a door is open.
    Engine::Ref<VehicleSpecific> vehicleSpecific;
    bool whileDoorOpenLock = false;
    // Every wheel collider of the car, the inactive ones of a parked car included.
    std::vector<Engine::Ref<Engine::WheelCollider>> wheels;
    bool HasEnterAnim = true;
    bool HasExitAnim = true;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;

    bool HasEnterAnimation() const override { return HasEnterAnim; }
    bool HasExitAnimation() const override { return HasExitAnim; }
    bool IsAbleToEnter() override;
    void CheckLocationOnGround() override;
    void ApplyStabilization(float force) override;
};

}  // namespace Game::Vehicle
