// The desktop cursor lock as the camera kit reads it: the debug view and the
// third-person preset's mouse look act only while the cursor is locked.
#pragma once

#include "platform/engine.h"
#include "platform/input.h"

namespace Game::Character {

class CursorLocking : public Engine::Component {
public:
    static bool IsLocked() { return Engine::Cursor::LockState() == Engine::CursorLockMode::Locked; }
};

}  // namespace Game::Character
