/*
 * Holds live ammunition counts in container components below the manager and exchanges them with
 * the shop's stored item values. Init lists and refreshes the child containers once, and the
 * methods that add ammunition or fetch a container run it first; the const getters read the list
 * as it stands. Adding a pack changes only the count in memory, and SaveAmmo is the step that
 * writes it to the shop. The held gun's text is redrawn separately, after the count has changed.
 */
#include "combat/ammo_manager.h"

#include "combat/weapon_controller.h"
#include "player/character_stat.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "ui/game_item_kinds.h"
#include "ui/shop_manager.h"

namespace Game::Weapons {

namespace {
// The player's current gun when it draws from the container (or from the kind, for a container-less kind).
RangedWeapon* CurrentGun() {
    PlayerManager* players = PlayerManager::Instance();
    WeaponController* holder = players ? players->WeaponController() : nullptr;
    // The cast gives null for a weapon that is not ranged, so callers see it the same way as an
    // empty hand.
    return holder ? dynamic_cast<RangedWeapon*>(holder->CurrentWeapon()) : nullptr;
}

void RefreshText(RangedWeapon* gun) {
    if (gun && gun->Controller) gun->Controller->UpdateAmmoText(gun);
}
}  // namespace

// ---------------------------------------------------------------- containers

void JointAmmoContainer::Fields(Engine::FieldVisitor& v) {
    v.Field("GameItemAmmo", GameItemAmmo);
    v.Field("ammoCount", ammoCount);
}

AmmoTypes JointAmmoContainer::AmmoType() const {
    const Items::GameItemAmmo* item = GameItemAmmo.Get();
    return item ? item->AmmoType : AmmoTypes::None;
}

void JointAmmoContainer::SaveAmmo() {
    // Writes the ammoCount field, not the virtual count, so an energy container's stamina is not
    // what gets stored.
    if (const Items::GameItemAmmo* item = GameItemAmmo.Get()) ::ShopManager::SetBIValue(item->ID, ammoCount, false);
}

void JointAmmoContainer::UpdateAmmo() {
    const Items::GameItemAmmo* item = GameItemAmmo.Get();
    if (!item) return;
    int stored = ::ShopManager::GetBIValue(item->ID, false);
    // A stored 12 replaces a live 35. A stored 0 leaves 35 alone but turns a live 20 into 0.
    if (stored != 0 || ammoCount <= 20) ammoCount = stored;
    RangedWeapon* gun = CurrentGun();
    // The text is redrawn only when the held gun draws from this very container.
    if (gun && gun->AmmoContainer.Get() == this) RefreshText(gun);
}

void EnergyAmmoContainer::Fields(Engine::FieldVisitor& v) {
    JointAmmoContainer::Fields(v);
    v.Field("IsPlayer", IsPlayer);
}

void EnergyAmmoContainer::Awake() {
    if (!IsPlayer) return;
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    // Points into the player's own stats, so it is usable only while that player exists.
    if (::Player* hero = access ? access->Player() : nullptr) stamina = &hero->stats.stamina;
}

int EnergyAmmoContainer::GetAmmoCount() const {
    // The cast drops the fraction: stamina of 37.9 counts as 37. Without the player's stat the
    // plain count is used.
    return IsPlayer && stamina ? static_cast<int>(stamina->Current) : ammoCount;
}

// ---------------------------------------------------------------- manager

void AmmoManager::Init() {
    if (inited) return;
    inited = true;
    for (JointAmmoContainer* c : GetComponentsInChildren<JointAmmoContainer>(true)) {
        ammoContainers.emplace_back(c);
        c->UpdateAmmo();
    }
}

JointAmmoContainer* AmmoManager::Find(AmmoTypes type) const {
    // The first container of the kind wins, and references whose object is gone are skipped. An
    // empty list simply gives null, so callers that need the children listed must run Init before
    // this.
    for (const auto& ref : ammoContainers)
        if (JointAmmoContainer* c = ref.Get(); c && c->AmmoType() == type) return c;
    return nullptr;
}

JointAmmoContainer* AmmoManager::GetContainer(AmmoTypes type) {
    Init();
    return Find(type);
}

void AmmoManager::CreateContainer(const Items::GameItemAmmo* item) {
    if (!item) return;
    Init();
    // A kind that already has a container keeps it with its count unchanged.
    if (Find(item->AmmoType)) return;
    Engine::GameObject* child = Engine::GameObject::Create(NameOf(item->AmmoType));
    child->transform().SetParent(&transform(), false);
    auto* container = child->AddComponent<JointAmmoContainer>();
    container->GameItemAmmo = const_cast<Items::GameItemAmmo*>(item);
    // One pack is the starting count, which the refresh below may replace: with a pack of 30, a
    // stored 90 gives 90 and a stored 0 leaves 30.
    container->ammoCount = item->ShopVariables.PerStackAmount;
    // A container made after the start-up refresh reads the bought reserve
    // once, so its first save does not overwrite it with one pack.
    container->UpdateAmmo();
    ammoContainers.emplace_back(container);
}

void AmmoManager::AddContainer(const Items::GameItemAmmo* item) {
    if (!item) return;
    Init();
    for (const auto& ref : ammoContainers) {
        JointAmmoContainer* c = ref.Get();
        const Items::GameItemAmmo* own = c ? c->GameItemAmmo.Get() : nullptr;
        // Matched by item ID, whereas AddAmmo looks the container up by kind.
        if (own && own->ID == item->ID) {
            c->ammoCount += item->ShopVariables.PerStackAmount;
            RangedWeapon* gun = CurrentGun();
            if (gun && gun->AmmoType == item->AmmoType) RefreshText(gun);
            return;
        }
    }
    CreateContainer(item);
}

void AmmoManager::AddAmmo(AmmoTypes type) {
    // None is also the kind reported by a container without an item, so it must not reach the
    // lookup.
    if (type == AmmoTypes::None) return;
    Init();
    RangedWeapon* gun = CurrentGun();
    if (JointAmmoContainer* c = Find(type)) {
        if (const Items::GameItemAmmo* item = c->GameItemAmmo.Get()) c->ammoCount += item->ShopVariables.PerStackAmount;
        if (gun && gun->AmmoType == type) RefreshText(gun);
        return;
    }
    RefreshText(gun);
}

// Being const, it cannot run Init; until the list is filled the answer is 0, the same as for a
// kind without a container.
int AmmoManager::GetAmmoToAddAmount(AmmoTypes type) const {
    JointAmmoContainer* c = Find(type);
    const Items::GameItemAmmo* item = c ? c->GameItemAmmo.Get() : nullptr;
    return item ? item->ShopVariables.PerStackAmount : 0;
}

int AmmoManager::GetAmmoCount(AmmoTypes type) const {
    JointAmmoContainer* c = Find(type);
    return c ? c->AmmoCount() : 0;
}

void AmmoManager::UpdateAmmo(AmmoTypes type) {
    if (JointAmmoContainer* c = GetContainer(type)) c->UpdateAmmo();
}

ENGINE_REGISTER(JointAmmoContainer);
ENGINE_REGISTER(EnergyAmmoContainer);
ENGINE_REGISTER(AmmoManager);

}  // namespace Game::Weapons
