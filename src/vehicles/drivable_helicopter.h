// The helicopter: stepped out of on the ground, jumped out of in the air.
#pragma once

#include "vehicles/drivable_vehicle.h"

namespace Game::Vehicle {

class DrivableHelicopter : public DrivableVehicle {
public:
    VehicleType GetVehicleType() const override { return VehicleType::Copter; }
    // Any wheel or skid collider below it touches the ground.
    bool IsGrounded();
};

}  // namespace Game::Vehicle
