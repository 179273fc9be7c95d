// The equipped superpowers: three active and five passive slots, saved in
// the shop's current loadout by the abilities' identifiers.
#pragma once

#include "platform/engine.h"

#include <array>

namespace Game::Items {
class GameItemAbility;
class GameItemSkin;
}  // namespace Game::Items

class PlayerAbilityManager {
public:
    static constexpr int ActiveSlots = 3;
    static constexpr int PasiveSlots = 5;

    static inline std::array<Engine::Ref<Game::Items::GameItemAbility>, ActiveSlots> ActiveAbilities;
    static inline std::array<Engine::Ref<Game::Items::GameItemAbility>, PasiveSlots> PasiveAbilities;

    // The slot of the ability's own array takes it; the one it replaces is
    // disabled, it is enabled, the loadout saved. A slot outside the array is
    // refused with a warning.
    static void AddAbility(Game::Items::GameItemAbility* ability, int slotNumber);
    // Clears the first slot holding an item with the same identifier; saves in every case.
    static void RemoveAbility(Game::Items::GameItemAbility* ability);
    static bool IsAbilityAdded(const Game::Items::GameItemAbility* ability);
    // The slot of an item with the same identifier in the ability's array, -1 when none.
    static int GetSlotIndex(const Game::Items::GameItemAbility* ability);
    // Every equipped ability, active slots first, in slot order.
    static void EnableEbilities();
    static void SaveAbilities();
    // The slots from the loadout; an entry that names no ability item empties its slot.
    static void LoadAbilities();
    // False when another equipped ability than `ability` lists the skin as its own.
    static bool SkinCanBeRemoved(const Game::Items::GameItemSkin* skin, const Game::Items::GameItemAbility* ability);
};
