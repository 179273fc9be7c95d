// A camera mode's parameter store: named configurations, one of them current.
#pragma once

#include "platform/engine.h"

#include <string>

namespace Game::Character {

class Config : public Engine::Component {
public:
    // The current, target configuration.
    std::string currentMode = "Default";

    void Fields(Engine::FieldVisitor& v) override { v.Field("currentMode", currentMode); }

    // Starts the switch to the named configuration.
    bool SetCameraMode(const std::string& mode) {
        currentMode = mode;
        return true;
    }
    const std::string& GetCurrentMode() const { return currentMode; }
};

}  // namespace Game::Character
