// The camera kit's touch layer, which the kit's presets read on a device
// through InputWrapper. Its controls are the components on its object; with
// none, every query answers not held, 0 or (0, 0).
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <string_view>

namespace Game::Character::Input {

class MobileControls : public Engine::Component, public GlobalComponent::Singleton<MobileControls> {
public:
    // The registered layer; when none is alive, one is made on the camera
    // root's child "MobileControls".
    static MobileControls* Instance();

    void Awake() override;

    bool GetButton(std::string_view key) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    float GetAxis(std::string_view key) const;
    float GetZoom(std::string_view key) const;
    float GetRotation(std::string_view key) const;
    Engine::Vector2 GetPan(std::string_view key);

    bool isPanning = false;
};

}  // namespace Game::Character::Input
