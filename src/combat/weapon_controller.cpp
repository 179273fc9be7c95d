#include "combat/weapon_controller.h"

#include "platform/ui.h"
#include "ui/game_item_kinds.h"

namespace Game::Weapons {

int WeaponSet::FirstSlotOfType(WeaponSlotTypes type) const {
    for (size_t i = 0; i < Slots.size(); ++i)
        if (Slots[i].WeaponSlotType == type) return static_cast<int>(i);
    return -1;
}

bool WeaponSet::SlotIsEmpty(int index) const {
    return index < 0 || index >= static_cast<int>(Slots.size()) || !Slots[static_cast<size_t>(index)].WeaponPrefab;
}

int WeaponController::EquipWeapon(const GameItemWeapon* weaponItem, int slotIndex, bool temporary) {
    if (!weaponItem || WeaponSet.Locked || slotIndex < 0 || slotIndex >= static_cast<int>(WeaponSet.Slots.size()))
        return -1;
    std::string key = KeyFromWeaponSlot(slotIndex);
    auto it = loadout.find(key);
    int previous = it == loadout.end() ? 0 : it->second;
    loadout[key] = weaponItem->ID;
    WeaponSet.Slots[static_cast<size_t>(slotIndex)].WeaponPrefab = weaponItem->Weapon;
    if (!temporary) savedLoadout = loadout;
    return previous;
}

void WeaponController::UnEquipWeapon(int slotIndex) {
    if (WeaponSet.Locked || slotIndex < 0 || slotIndex >= static_cast<int>(WeaponSet.Slots.size())) return;
    if (slotIndex == currentSlotIndex) currentSlotIndex = 0;
    loadout[KeyFromWeaponSlot(slotIndex)] = 0;
    WeaponSet.Slots[static_cast<size_t>(slotIndex)].WeaponPrefab = nullptr;
    savedLoadout = loadout;
}

void WeaponController::ChooseSlot(int slotIndex) {
    if (WeaponSet.Locked) return;
    currentSlotIndex = slotIndex;
}

WeaponSlotTypes WeaponController::GetTargetSlot(const Weapon* weapon) {
    if (!weapon) return WeaponSlotTypes::None;
    switch (weapon->Type) {
    case WeaponTypes::None: return WeaponSlotTypes::None;
    case WeaponTypes::Melee: return WeaponSlotTypes::Melee;
    case WeaponTypes::Pistol: return WeaponSlotTypes::Additional;
    case WeaponTypes::Rifle: return WeaponSlotTypes::Main;
    case WeaponTypes::Heavy: return WeaponSlotTypes::Heavy;
    case WeaponTypes::Shotgun: return WeaponSlotTypes::Main;
    case WeaponTypes::SMG: return WeaponSlotTypes::Additional;
    default: return WeaponSlotTypes::Universal;
    }
}

const char* NameOf(AmmoTypes type) {
    switch (type) {
    case AmmoTypes::None: return "None";
    case AmmoTypes::mm9: return "mm9";
    case AmmoTypes::Magnum357: return "Magnum357";
    case AmmoTypes::NATO556mm: return "NATO556mm";
    case AmmoTypes::mm762: return "mm762";
    case AmmoTypes::cal12: return "cal12";
    case AmmoTypes::Rocket: return "Rocket";
    case AmmoTypes::HomingRocket: return "HomingRocket";
    case AmmoTypes::Grenade: return "Grenade";
    case AmmoTypes::Battery: return "Battery";
    case AmmoTypes::HVBattery: return "HVBattery";
    }
    return "None";
}

void Weapon::Fields(Engine::FieldVisitor& v) {
    v.Field("Archetype", Archetype);
    v.Field("Type", Type);
    v.Field("AmmoType", AmmoType);
    v.Field("WeaponNameInList", WeaponNameInList);
    v.Field("Name", Name);
    v.Field("AttackDistance", AttackDistance);
    v.Field("Damage", Damage);
    v.Field("WeaponDamageType", WeaponDamageType);
    v.Field("DefenceIgnorence", DefenceIgnorence);
    v.Field("AttackDelay", AttackDelay);
    v.Field("image", image);
}

void AmmoManager::CreateContainer(const GameItemAmmo* item) {
    if (item) ContainerOf(item->AmmoType);
}

AmmoManager* AmmoManager::Instance() { return Engine::FindObjectOfType<AmmoManager>(); }

AmmoManager::AmmoContainer& AmmoManager::ContainerOf(AmmoTypes type) {
    for (auto& c : Containers)
        if (c.AmmoType == type) return c;
    Containers.push_back(AmmoContainer{type});
    return Containers.back();
}

void AmmoManager::AddAmmo(AmmoTypes type) {
    AmmoContainer& c = ContainerOf(type);
    c.Count += c.AmmoToAdd;
}

int AmmoManager::GetAmmoToAddAmount(AmmoTypes type) const {
    for (const auto& c : Containers)
        if (c.AmmoType == type) return c.AmmoToAdd;
    return 0;
}

int AmmoManager::GetAmmoCount(AmmoTypes type) const {
    for (const auto& c : Containers)
        if (c.AmmoType == type) return c.Count;
    return 0;
}

ENGINE_REGISTER(Weapon);
ENGINE_REGISTER(RangedWeapon);
ENGINE_REGISTER(WeaponController);
ENGINE_REGISTER(AmmoManager);

}  // namespace Game::Weapons
