// The kinds of control panel: one per way of moving.
#pragma once

enum class ControlsType {
    None = 0,
    Any = 1,
    Character = 2,
    OnFoot = 3,
    OnFly = 4,
    Car = 5,
    Tank = 6,
    Moto = 7,
    Bike = 8,
    Boat = 9,
    Copter = 10,
    Plane = 11,
    Mech = 12,
};
inline constexpr int ControlsTypeCount = 13;
