#include "ui/ui_game.h"

namespace Game::UI {
ENGINE_REGISTER(UIGame);

void UIGame::ExitInMenuFromShop() {
    OnExitInMenu.Raise();
    Engine::Sleeper::SleepMilliseconds(500);
    Engine::SceneManager::LoadScene("Menu");
}
}  // namespace Game::UI
