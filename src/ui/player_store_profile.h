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

namespace Roulette {
class SurvivalRouletteController;
class WaveRouletteController;
}  // namespace Roulette

namespace Game::UI {

// ui/roulette.h holds them. The roulettes' Clear removes "ChipsWave" and "ChipsCheetWave", respectively
// "ChipsSurvival" and "ChipsCheetSurvival" (not saved by itself).
using Roulette::SurvivalRouletteController;
using Roulette::WaveRouletteController;

}  // namespace Game::UI
