/*
 * Switches star objects on by index: those below n are shown, the rest hidden, so zero or less
 * hides them all.
 */
#include "ui/winner_stars_controller.h"

namespace Game::UI {

void WinnerStarsController::Awake() {
    for (auto& star : Stars)
        if (Engine::GameObject* go = star.Get()) go->SetActive(false);
}

void WinnerStarsController::SetStarts(int n) {
    for (size_t i = 0; i < Stars.size(); ++i)
        if (Engine::GameObject* go = Stars[i].Get()) go->SetActive(static_cast<int>(i) < n);
}

ENGINE_REGISTER(WinnerStarsController);

}  // namespace Game::UI
