// The tank: a drivable vehicle of the Tank kind, boarded and left without the
// hero's get-in and get-out animations.
#pragma once

#include "vehicles/drivable_vehicle.h"

namespace Game::Vehicle {

class DrivableTank : public DrivableVehicle {
public:
    VehicleType GetVehicleType() const override { return VehicleType::Tank; }
    bool HasEnterAnimation() const override { return false; }
    bool HasExitAnimation() const override { return false; }
};

}  // namespace Game::Vehicle
