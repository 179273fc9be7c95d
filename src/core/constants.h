// The small application state that lives for the whole run and survives scene
// switches: the scenes by their build numbers, whether the player has just
// come back from a game, and the level and menu state the menu hands on.
#pragma once

#include <cstdint>
#include <string>

class Constants {
public:
    // A member's name is its scene's name.
    enum class Scenes : int32_t { Menu = 0, Game = 1, PerformanceDetecting = 2, RaceCity = 3, GameTower = 4 };
    enum class MenuState : int32_t { None = 0, Levels = 1 };

    static std::string SceneName(Scenes scene);
    // Set when the HUD root leaves for the menu; the menu shows its cover once and clears it.
    static bool& FromGame();
};

class MApplication {
public:
    // The level chosen in the level list; 1 at start.
    static int& CurrentLevel();
    static Constants::MenuState& MenuState();
};
