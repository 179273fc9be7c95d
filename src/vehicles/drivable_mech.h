// The walking mech: a drivable vehicle of the Mech kind, boarded and left
// without the hero's get-in and get-out animations.
#pragma once

#include "vehicles/drivable_vehicle.h"

namespace Game::Mech {

class DrivableMech : public Game::Vehicle::DrivableVehicle {
public:
    Game::Vehicle::VehicleType GetVehicleType() const override { return Game::Vehicle::VehicleType::Mech; }
    bool HasEnterAnimation() const override { return false; }
    bool HasExitAnimation() const override { return false; }
};

}  // namespace Game::Mech
