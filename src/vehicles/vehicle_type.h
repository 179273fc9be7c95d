// The kinds of vehicle. The hero's get-in and get-out animations write it to
// the animation parameter "VehicleType"; a vehicle controller taking its
// driver hands it to Controls to show that vehicle's control panel.
#pragma once

#include <cstdint>

namespace Game::Vehicle {

enum class VehicleType : int32_t {
    None = -1,
    Car = 0,
    Any = 1,
    Motorbike = 2,
    Bicycle = 3,
    Tank = 4,
    Copter = 5,
    Boat = 6,
    Plane = 7,
    Mech = 8,
};

}  // namespace Game::Vehicle
