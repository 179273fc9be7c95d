// The game's one door to the on-screen controls: the named virtual axes and
// buttons that the widgets publish. Names are read as views, so a read builds
// no string; a name nobody publishes reads 0 or not held.
#pragma once

#include "platform/input.h"

#include <string_view>

class Controls {
public:
    static float GetAxis(std::string_view name) { return Engine::VirtualInput::GetAxis(name); }
    static bool GetButton(std::string_view name) { return Engine::VirtualInput::GetButton(name); }
    static bool GetButtonDown(std::string_view name) { return Engine::VirtualInput::GetButtonDown(name); }
    static bool GetButtonUp(std::string_view name) { return Engine::VirtualInput::GetButtonUp(name); }
};
