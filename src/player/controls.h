// The game's one door to the on-screen controls: the named virtual axes and
// buttons that the widgets publish, and the switch between control panels.
// Names are read as views, so a read builds no string; a name nobody
// publishes reads 0 or not held.
#pragma once

#include "platform/input.h"

#include <cstdint>
#include <string_view>

enum class ControlsType : int32_t {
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

class Controls {
public:
    static float GetAxis(std::string_view name) { return Engine::VirtualInput::GetAxis(name); }
    static bool GetButton(std::string_view name) { return Engine::VirtualInput::GetButton(name); }
    static bool GetButtonDown(std::string_view name) { return Engine::VirtualInput::GetButtonDown(name); }
    static bool GetButtonUp(std::string_view name) { return Engine::VirtualInput::GetButtonUp(name); }

    // Shows the panel of the type; nothing without a panel manager.
    static void SetControlsByType(ControlsType type);
    // Shows the panel of the type and its sub-panel by index.
    static void SetControlsSubPanel(ControlsType type, int index);
};
