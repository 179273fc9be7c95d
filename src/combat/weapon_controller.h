// The hand weapon base and the player's weapon holder: the slots of the
// loadout, the chosen slot, and the lock a quest puts on the set while it
// lends a weapon.
#pragma once

#include "combat/defence.h"
#include "combat/weapon_name_list.h"
#include "platform/engine.h"
#include "ui/game_item_fwd.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Engine {
class Sprite;
}

namespace Game::Items {
class GameItemAmmo;
}

namespace Game::Weapons {

using Items::GameItemAmmo;

enum class AmmoTypes : int32_t {
    None = -1,
    mm9 = 0,
    Magnum357 = 1,
    NATO556mm = 2,
    mm762 = 3,
    cal12 = 4,
    Rocket = 5,
    HomingRocket = 6,
    Grenade = 7,
    Battery = 8,
    HVBattery = 9
};

// The kinds of ammunition by name, as the shop's texts show them.
const char* NameOf(AmmoTypes type);

enum class WeaponArchetype : int32_t { Ranged = 0, Grenade = 1, Melee = 2 };

enum class WeaponTypes : int32_t { None = -1, Melee = 0, Pistol = 1, Rifle = 2, Heavy = 3, Shotgun = 4, SMG = 5 };

enum class WeaponSlotTypes : int32_t { None = -1, Melee = 0, Additional = 1, Main = 2, Heavy = 3, Universal = 4 };

class Weapon : public Engine::Component {
public:
    WeaponArchetype Archetype = WeaponArchetype::Ranged;
    // Decides the slot kind the weapon goes into.
    WeaponTypes Type = WeaponTypes::Melee;
    AmmoTypes AmmoType = AmmoTypes::mm9;
    // The shop's name of the weapon.
    WeaponNameList WeaponNameInList = WeaponNameList::Fists;
    std::string Name;
    float AttackDistance = 0;
    float Damage = 0;
    ::DamageType WeaponDamageType = ::DamageType::Bullet;
    float DefenceIgnorence = 0;
    // Seconds between attacks.
    float AttackDelay = 0;
    Engine::Ref<Engine::Sprite> image;

    void Fields(Engine::FieldVisitor& v) override;
};

// A gun: a weapon with a magazine and a reserve.
class RangedWeapon : public Weapon {};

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

class WeaponController : public Engine::Component {
public:
    ::Game::Weapons::WeaponSet WeaponSet;
    int currentSlotIndex = 0;

    void Fields(Engine::FieldVisitor& v) override { v.Field("WeaponSet", WeaponSet); }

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
