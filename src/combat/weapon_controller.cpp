#include "combat/weapon_controller.h"

#include "platform/ui.h"
#include "player/hit_entity.h"
#include "player/player.h"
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

void WeaponController::Initialization() {
    ActivateFists();
    Owner = GetComponent<HitEntity>();
    attackParameters.AttackMethod = AttackMethod::None;
}

void WeaponController::Attack() {
    if (!CurrentWeapon()) return;
    attackParameters.AttackMethod = AttackMethod::Attack;
}

void WeaponController::Attack(HitEntity* entity) {
    if (!CurrentWeapon()) return;
    attackParameters.AttackMethod = AttackMethod::AttackEntity;
    attackParameters.Victim = entity;
}

void WeaponController::Attack(Engine::Vector3 direction) {
    if (!CurrentWeapon()) return;
    attackParameters.AttackMethod = AttackMethod::AttackByDirection;
    attackParameters.Direction = direction;
}

void WeaponController::ActivateFists() {
    if (currentWeapon == Fists) return;
    if (Weapon* current = CurrentWeapon()) current->gameObject().SetActive(false);
    currentWeapon = Fists;
    if (Weapon* fists = CurrentWeapon()) fists->gameObject().SetActive(true);
}

void WeaponController::UpdatePlayerStats() {
    Player* player = GetComponent<Player>();
    if (!player || player->IsTransformer) return;
    meleeWeaponDamageMultipler = player->stats.GetPlayerStat(Character::Stats::StatsList::MeleeWeaponDamage);
}

void WeaponController::HideWeapon() {
    if (Weapon* current = CurrentWeapon()) current->gameObject().SetActive(false);
}

void WeaponController::ShowWeapon() {
    if (Weapon* current = CurrentWeapon()) current->gameObject().SetActive(true);
}

bool WeaponController::ActivateWeaponByType(WeaponArchetype) {
    // The list-based choice needs at least two weapons; the holder keeps none.
    return false;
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
ENGINE_REGISTER(WeaponController);
ENGINE_REGISTER(AmmoManager);

}  // namespace Game::Weapons
