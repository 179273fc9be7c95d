// The game's one door to the on-screen controls: the named virtual axes and
// buttons that the widgets publish, and the choice of the panel shown. Names
// are read as views, so a read builds no string; a name nobody publishes
// reads 0 or not held.
#pragma once

#include "platform/input.h"
#include "player/controls_type.h"
#include "vehicles/vehicle_type.h"

#include <string_view>

class Controls {
public:
    static float GetAxis(std::string_view name) { return Engine::VirtualInput::GetAxis(name); }
    static bool GetButton(std::string_view name) { return Engine::VirtualInput::GetButton(name); }
    static bool GetButtonDown(std::string_view name) { return Engine::VirtualInput::GetButtonDown(name); }
    static bool GetButtonUp(std::string_view name) { return Engine::VirtualInput::GetButtonUp(name); }

    // The vehicle's panel; a boat, a plane, any or none leave the panel shown.
    static void SetControlsByVehicle(Game::Vehicle::VehicleType type);
    static void SetControlsByType(ControlsType type);
    static void SetControlsSubPanel(ControlsType type, int index);
};
