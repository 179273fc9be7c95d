#include "core/game_manager.h"

#include "platform/engine.h"

namespace Game::GlobalComponent {

namespace {
// A developer's switch for one run; a fresh runtime starts with it off.
const bool resetRegistered = (Engine::Runtime::AddResetHook([] {
                                  GameManager::ShowDebugs = false;
                                  GameManager::IsTransformersGame = false;
                              }),
                              true);
}  // namespace

}  // namespace Game::GlobalComponent
