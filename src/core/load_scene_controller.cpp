#include "core/load_scene_controller.h"

namespace Game::GlobalComponent {

ENGINE_REGISTER(LoadSceneController);

bool& LoadSceneController::shopon() {
    static bool flag = false;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { flag = false; }), true);
    (void)resetRegistered;
    return flag;
}

}  // namespace Game::GlobalComponent
