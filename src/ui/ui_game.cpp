#include "ui/ui_game.h"

namespace Game::UI {
ENGINE_REGISTER(UIGame);
}  // namespace Game::UI
