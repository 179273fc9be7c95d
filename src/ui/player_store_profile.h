// The shop's saved state: the loadout (what is equipped, saved whole under
// "Loadout"), the old-weapon flags and the roulettes the profile reset clears.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Game::Weapons {
class WeaponController;
}

namespace Game::Shop {

// What is equipped: weapon slots, skin slots and the ability slots.
struct Loadout {
    static constexpr const char* ZarpoTypeName = "Game.Shop.Loadout";
    static constexpr const char* WeaponsKeyPrefix = "WeaponSlot";
    // The skin slots' keys, in slot order.
    static const std::vector<std::string>& SkinKeys();

    std::map<std::string, int32_t> Weapons;
    std::map<std::string, int32_t> Skin;
    std::vector<int32_t> ActiveSuperpowers = std::vector<int32_t>(3, 0);
    std::vector<int32_t> PasiveSuperpowers = std::vector<int32_t>(5, 0);

    // "WeaponSlot" followed by the index in decimal.
    static std::string KeyFromWeaponSlot(int32_t slotIndex) { return WeaponsKeyPrefix + std::to_string(slotIndex); }
    // The slot index of a weapon key, -1 when the key is not one.
    static int32_t WeaponSlotFromKey(const std::string& key);
    // A loadout with no weapons and every skin slot at 0.
    static Loadout Empty();

    template <class F>
    void ZarpoMembers(F& f) {
        f.Field("Weapons", Weapons);
        f.Field("Skin", Skin);
        f.Field("ActiveSuperpowers", ActiveSuperpowers);
        f.Field("PasiveSuperpowers", PasiveSuperpowers);
    }
};

// The player's shop profile, on the player object.
class PlayerStoreProfile : public Engine::Component, public GlobalComponent::Singleton<PlayerStoreProfile> {
public:
    static constexpr const char* loadoutSavingKey = "Loadout";
    static inline Loadout CurrentLoadout = Loadout::Empty();

    // Raises "PlayerStoreProfile is not initialized" when there is none.
    static PlayerStoreProfile* Instance() { return &RequireInstance("PlayerStoreProfile is not initialized"); }
    static PlayerStoreProfile* Existing() { return InstanceOrNull(); }

    void Awake() override;

    // Reads "Loadout"; without one, warns once and starts an empty loadout.
    static void LoadLoadout();
    // Stores the whole current loadout under "Loadout" (writes the save file).
    // A slot that holds a lent (temporary) weapon is stored with the weapon it
    // replaced, so no other save during the loan makes the lent one permanent.
    static void SaveLoadout();
    // The slot key holds a lent weapon in place of `replacedID` until the key is equipped for good.
    static void MarkTemporary(const std::string& key, int32_t replacedID);
    static void ClearTemporary(const std::string& key) { temporaryWeapons.erase(key); }
    static inline std::map<std::string, int32_t> temporaryWeapons;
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
