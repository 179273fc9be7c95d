/*
 * Resumes the game, or leaves for the menu: exit listeners run first, then a half-second sleep,
 * then the scene load.
 */
#include "ui/ui_game.h"

#include "core/gameplay_utils.h"

namespace Game::UI {
ENGINE_REGISTER(UIGame);

void UIGame::Resume() { GlobalComponent::GameplayUtils::ResumeGame(); }

void UIGame::ExitInMenuFromShop() {
    OnExitInMenu.Raise();
    Engine::Sleeper::SleepMilliseconds(500);
    Engine::SceneManager::LoadScene("Menu");
}
}  // namespace Game::UI
