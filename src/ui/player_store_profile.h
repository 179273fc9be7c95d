// The shop's saved state that the application core resets: the loadout, the old-weapon flags and the
// roulettes.
#pragma once

#include <string>

namespace Game::Shop {

class PlayerStoreProfile {
public:
    // Removes the typed-profile name "Loadout" (not saved by itself).
    static void ClearLoadout();
    // The typed-profile bool under the weapon's name, false (and stored) when missing.
    static bool GetOldWeapon(const std::string& weaponName);
};

}  // namespace Game::Shop

namespace Game::UI {

class WaveRouletteController {
public:
    // Removes "ChipsWave" and "ChipsCheetWave" when present (not saved by itself).
    static void Clear();
};

class SurvivalRouletteController {
public:
    // Removes "ChipsSurvival" and "ChipsCheetSurvival" when present (not saved by itself).
    static void Clear();
};

}  // namespace Game::UI
