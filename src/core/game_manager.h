// The game scene's manager: the developer switch for optional
// debug lines that many classes read.
#pragma once

namespace Game::GlobalComponent {

class GameManager {
public:
    static inline bool ShowDebugs = false;
};

}  // namespace Game::GlobalComponent
