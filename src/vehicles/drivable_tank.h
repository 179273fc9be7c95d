// The tank: a drivable vehicle of the Tank kind.
#pragma once

#include "vehicles/drivable_vehicle.h"

namespace Game::Vehicle {

class DrivableTank : public DrivableVehicle {
public:
    VehicleType GetVehicleType() const override { return VehicleType::Tank; }
};

}  // namespace Game::Vehicle
