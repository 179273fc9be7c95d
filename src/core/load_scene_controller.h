// The scene loader of the menu's buttons, as far as the shop reads it: the
// flag its shop load sets, which the menu reads to open the shop after
// loading and the shop's closing clears.
#pragma once

#include "platform/engine.h"

namespace Game::GlobalComponent {

class LoadSceneController : public Engine::Component {
public:
    static bool& shopon();
};

}  // namespace Game::GlobalComponent
