/*
 * Equips and removes abilities in two fixed sets of slots and mirrors them to the shop loadout as
 * plain identifiers. An ability's IsActive flag picks the set, and within it abilities are matched
 * by identifier, not by pointer. Adding and removing change the slots first and then save both
 * sets. Loading goes the other way and fills the slots without enabling or disabling anything;
 * EnableEbilities is the separate pass that switches the equipped abilities on.
 */
#include "player/player_ability_manager.h"

#include "platform/log.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "ui/player_store_profile.h"

#include <span>
#include <vector>

using Game::Items::GameItemAbility;
using Game::Shop::PlayerStoreProfile;

namespace {

using Slots = std::span<Engine::Ref<GameItemAbility>>;

// The slots are static and outlive a scene, so the hook empties them on a runtime reset. The comma
// expression gives the variable a value, which lets the registration run during static
// initialisation.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] {
                                         for (auto& slot : PlayerAbilityManager::ActiveAbilities) slot.Reset();
                                         for (auto& slot : PlayerAbilityManager::PasiveAbilities) slot.Reset();
                                     }),
                                     true);

Slots SlotsOf(const GameItemAbility& ability) {
    if (ability.IsActive) return PlayerAbilityManager::ActiveAbilities;
    return PlayerAbilityManager::PasiveAbilities;
}

int Find(Slots slots, int32_t id) {
    for (size_t i = 0; i < slots.size(); ++i)
        if (const GameItemAbility* held = slots[i].Get(); held && held->ID == id) return static_cast<int>(i);
    return -1;
}

// A slot's position is kept: {empty, 12, empty} is saved as 0, 12, 0. Zero stands for an empty
// slot.
void Write(Slots slots, std::vector<int32_t>& saved) {
    saved.assign(slots.size(), 0);
    for (size_t i = 0; i < slots.size(); ++i)
        if (const GameItemAbility* held = slots[i].Get()) saved[i] = held->ID;
}

void Read(Slots slots, std::vector<int32_t>& saved) {
    // A save from an older layout may hold more or fewer entries.
    saved.resize(slots.size(), 0);
    Game::Items::ItemsManager* items = Game::Items::ItemsManager::Instance();
    for (size_t i = 0; i < slots.size(); ++i) {
        GameItemAbility* ability = nullptr;
        // An identifier that belongs to another kind of item fails the cast and counts as empty,
        // as does every entry when there is no items manager.
        if (saved[i] != 0 && items) ability = dynamic_cast<GameItemAbility*>(items->GetItem(saved[i]));
        // An empty entry empties the slot: after a profile reset nothing unowned stays on.
        slots[i] = ability;
    }
}

}  // namespace

void PlayerAbilityManager::AddAbility(GameItemAbility* ability, int slotNumber) {
    if (!ability) return;
    Slots slots = SlotsOf(*ability);
    if (slotNumber < 0 || slotNumber >= static_cast<int>(slots.size())) {
        Engine::Debug::LogWarning("PlayerAbilityManager: no slot " + std::to_string(slotNumber) + " for ability " +
                                  std::to_string(ability->ID));
        return;
    }
    // One ability holds one slot: moving it leaves its old slot empty.
    if (int held = Find(slots, ability->ID); held >= 0 && held != slotNumber) slots[held].Reset();
    // Read before the slot is overwritten, so the replaced ability can still be disabled. Putting
    // an ability into the slot it already holds skips Disable but calls Enable again.
    GameItemAbility* previous = slots[slotNumber].Get();
    slots[slotNumber] = ability;
    if (previous && previous != ability) previous->Disable();
    ability->Enable();
    SaveAbilities();
}

void PlayerAbilityManager::RemoveAbility(GameItemAbility* ability) {
    if (ability) {
        Slots slots = SlotsOf(*ability);
        if (int index = Find(slots, ability->ID); index >= 0) {
            // The slot is emptied before Disable runs, so code reached from there already finds it
            // free.
            slots[index].Reset();
            ability->Disable();
        }
    }
    SaveAbilities();
}

bool PlayerAbilityManager::IsAbilityAdded(const GameItemAbility* ability) { return GetSlotIndex(ability) >= 0; }

int PlayerAbilityManager::GetSlotIndex(const GameItemAbility* ability) {
    return ability ? Find(SlotsOf(*ability), ability->ID) : -1;
}

void PlayerAbilityManager::EnableEbilities() {
    for (auto& slot : ActiveAbilities)
        if (GameItemAbility* ability = slot.Get()) ability->Enable();
    for (auto& slot : PasiveAbilities)
        if (GameItemAbility* ability = slot.Get()) ability->Enable();
}

void PlayerAbilityManager::SaveAbilities() {
    Write(ActiveAbilities, PlayerStoreProfile::CurrentLoadout.ActiveSuperpowers);
    Write(PasiveAbilities, PlayerStoreProfile::CurrentLoadout.PasiveSuperpowers);
    PlayerStoreProfile::SaveLoadout();
}

void PlayerAbilityManager::LoadAbilities() {
    Read(ActiveAbilities, PlayerStoreProfile::CurrentLoadout.ActiveSuperpowers);
    Read(PasiveAbilities, PlayerStoreProfile::CurrentLoadout.PasiveSuperpowers);
}

bool PlayerAbilityManager::SkinCanBeRemoved(const Game::Items::GameItemSkin* skin, const GameItemAbility* ability) {
    auto listsSkin = [&](std::span<const Engine::Ref<GameItemAbility>> slots) {
        for (const auto& slot : slots) {
            const GameItemAbility* held = slot.Get();
            // The ability asked about does not count against itself. If it and one other equipped
            // ability both list the skin, the other one still makes the answer false. With a null
            // ability every equipped one counts.
            if (!held || (ability && held->ID == ability->ID)) continue;
            for (const auto& related : held->RelatedSkins)
                if (related.Get() == skin) return true;
        }
        return false;
    };
    return !listsSkin(ActiveAbilities) && !listsSkin(PasiveAbilities);
}
