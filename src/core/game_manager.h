// The game scene's manager: the developer switch for optional
// debug lines that many classes read.
#pragma once

namespace Game::GlobalComponent {

class GameManager {
public:
    static inline bool ShowDebugs = false;
    // A game with transforming robots: their deaths drop energy, not money.
    static inline bool IsTransformersGame = false;
};

}  // namespace Game::GlobalComponent
