// The player's weapon holder: the slots of the loadout, the chosen slot, the
// lock a quest puts on the set while it lends a weapon, the current weapon
// and the pending attack it records for the animation hooks; and the
// player's ammunition.
#pragma once

#include "combat/weapon.h"
#include "platform/engine.h"
#include "ui/game_item_fwd.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class HitEntity;

namespace Game::Items {
class GameItemAmmo;
}

namespace Game::Weapons {

using Items::GameItemAmmo;

enum class WeaponSlotTypes : int32_t { None = -1, Melee = 0, Additional = 1, Main = 2, Heavy = 3, Universal = 4 };

struct WeaponSlot {
    WeaponSlotTypes WeaponSlotType = WeaponSlotTypes::None;
    // What is equipped; none for an empty slot.
    Engine::Ref<Weapon> WeaponPrefab;

    void Fields(Engine::FieldVisitor& v) {
        v.Field("WeaponSlotType", WeaponSlotType);
        v.Field("WeaponPrefab", WeaponPrefab);
    }
};

struct WeaponSet {
    std::vector<WeaponSlot> Slots;
    bool Locked = false;

    void Fields(Engine::FieldVisitor& v) { v.Field("Slots", Slots); }

    // The index of the first slot of the kind, or -1.
    int FirstSlotOfType(WeaponSlotTypes type) const;
    bool SlotIsEmpty(int index) const;
};

struct AttackTargetParameters {
    Game::Weapons::AttackMethod AttackMethod = AttackMethod::None;
    Engine::Ref<HitEntity> Victim;
    Engine::Vector3 Direction;
};

class WeaponController : public Engine::Component {
public:
    ::Game::Weapons::WeaponSet WeaponSet;
    int currentSlotIndex = 0;
    Engine::Ref<HitEntity> Owner;
    // The weapon the holder starts with, and returns to for swimming.
    Engine::Ref<Weapon> Fists;
    Engine::Ref<Weapon> currentWeapon;
    AttackTargetParameters attackParameters;
    float meleeWeaponDamageMultipler = 1;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("WeaponSet", WeaponSet);
        v.Field("Fists", Fists);
    }

    Weapon* CurrentWeapon() const { return currentWeapon.Get(); }

    void Initialization();
    // Records how to attack; the animation hooks start the attack.
    void Attack();
    void Attack(HitEntity* entity);
    void Attack(Engine::Vector3 direction);
    void Aim() {}
    void Hold() {}
    void ActivateFists();
    // The melee damage multiplier from the player's stats.
    void UpdatePlayerStats();
    void CheckReloadOnWakeUp() {}
    void HideWeapon();
    void ShowWeapon();
    bool CheckIsThisWeaponControllerWeapon(const Weapon* weapon) const { return weapon && weapon == CurrentWeapon(); }
    bool ActivateWeaponByType(WeaponArchetype archetype);

    // Puts the item's weapon into the slot and returns the item identifier
    // that was there (0 when none), or -1 when refused (locked set, no such
    // slot). A temporary change is not saved with the loadout.
    int EquipWeapon(const GameItemWeapon* weaponItem, int slotIndex, bool temporary);
    void UnEquipWeapon(int slotIndex);
    void ChooseSlot(int slotIndex);
    void LockWeponSet() { WeaponSet.Locked = true; }
    void UnlockWeponSet() { WeaponSet.Locked = false; }
    static WeaponSlotTypes GetTargetSlot(const Weapon* weapon);

    // The loadout's weapon dictionary: "WeaponSlot" + index to item identifier.
    const std::map<std::string, int32_t>& Loadout() const { return loadout; }
    // The item identifiers of the last saved loadout.
    const std::map<std::string, int32_t>& SavedLoadout() const { return savedLoadout; }

    static std::string KeyFromWeaponSlot(int slotIndex) { return "WeaponSlot" + std::to_string(slotIndex); }

private:
    std::map<std::string, int32_t> loadout;
    std::map<std::string, int32_t> savedLoadout;
};

// The player's ammunition, one container per kind.
class AmmoManager : public Engine::Component {
public:
    struct AmmoContainer {
        AmmoTypes AmmoType = AmmoTypes::mm9;
        // Rounds one pack adds.
        int32_t AmmoToAdd = 30;
        int32_t Count = 0;

        void Fields(Engine::FieldVisitor& v) {
            v.Field("AmmoType", AmmoType);
            v.Field("AmmoToAdd", AmmoToAdd);
            v.Field("Count", Count);
        }
    };

    std::vector<AmmoContainer> Containers;

    // The scene's manager, or null.
    static AmmoManager* Instance();

    void Fields(Engine::FieldVisitor& v) override { v.Field("Containers", Containers); }

    // Makes the container of the item's kind when there is none.
    void CreateContainer(const GameItemAmmo* item);
    // Adds one pack of the kind; a kind without a container gets one.
    void AddAmmo(AmmoTypes type);
    int GetAmmoToAddAmount(AmmoTypes type) const;
    int GetAmmoCount(AmmoTypes type) const;

private:
    AmmoContainer& ContainerOf(AmmoTypes type);
};

}  // namespace Game::Weapons
