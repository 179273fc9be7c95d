// The HUD's danger panel: a warning line shown until the danger passes.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

namespace Game::UI {

class DangerIndicator : public Engine::Component, public GlobalComponent::Singleton<DangerIndicator> {
public:
    Engine::Ref<Engine::GameObject> Panel;
    Engine::Ref<Engine::Text> MessageText;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;

    // When not active: shows the panel with the message. Nothing without a panel in the scene.
    static void Activate(const std::string& message);
    // When active: hides the panel.
    static void Deactivate();
    static bool IsActive();

private:
    bool active_ = false;
};

}  // namespace Game::UI
