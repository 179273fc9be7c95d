// The in-game HUD root: its instance and its pause-panel and exit events,
// which the economy listens to.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

namespace Game::UI {

class UIGame : public Engine::Component, public GlobalComponent::Singleton<UIGame> {
public:
    static UIGame* Instance() { return InstanceOrNull(); }

    Engine::Event<> OnPausePanelOpen;
    Engine::Event<> OnExitInMenu;

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

    // The shop closed in the game scene: back to the menu without a question.
    void ExitInMenuFromShop();
};

}  // namespace Game::UI
