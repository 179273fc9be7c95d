/*
 * Carries a pick-up from its placement in the world to its take. Start lets the kind set its
 * amount and prepares the repeated sector check; a touch by the player then either raises the
 * event of the loot container or goes straight to the virtual TakePickUp. The money and ammunition
 * kinds pay out first and end with the base take, which books the pick-up and gives the object
 * back. Since objects are pooled, Init and DeInit reset what belongs to a single placement.
 */
#include "world/pick_up.h"

#include "combat/ammo_manager.h"
#include "platform/log.h"
#include "player/animation_controller.h"
#include "player/character_sensor.h"
#include "player/player_interactions_manager.h"
#include "ui/in_game_log_manager.h"
#include "ui/inventory_manager.h"
#include "ui/player_info_manager.h"
#include "vehicles/vehicle_status.h"
#include "world/pick_up_kinds.h"
#include "world/pick_up_manager.h"
#include "world/sector_manager.h"

#include <string>

void PickUp::Fields(Engine::FieldVisitor& v) {
    v.Field("icon", icon);
    v.Field("name", name);
    v.Field("value", value);
    v.Field("RotateCenter", RotateCenter);
}

void PickUp::Start() {
    // Once in the object's life: a reused money pick-up keeps its first amount.
    OnStart();
    slowUpdateProc.emplace(
        [this] {
            // Outside the active sectors the pick-up goes back to the pool unpaid and is not
            // booked as taken. Without a sector manager it stays where it is.
            SectorManager* sectors = SectorManager::InstanceOrNull();
            if (sectors && !sectors->IsInActiveSector(transform().Position()))
                if (auto* pool = Game::GlobalComponent::PoolManager::InstanceOrNull()) pool->ReturnToPool(this);
        },
        2.0f);
}

void PickUp::Update() {
    // The turn is a fixed step per update, not scaled by time, so the spin follows the frame rate.
    if (Engine::Transform* spin = RotateCenter.Get())
        spin->SetRotation(spin->Rotation() * Engine::Quaternion::AngleAxis(1, Engine::Vector3::Up()));
}

void PickUp::FixedUpdate() {
    // The check is empty until Start has run.
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
}

HumanLoot* PickUp::Loot() const { return m_loot.Get(); }

void PickUp::SetLoot(HumanLoot* loot) { m_loot = loot; }

void PickUp::Init() { taken = false; }

// The next user of this pooled object must not inherit the container or its listener. The manager
// marks its placed entry stale here, so that a later eviction leaves the reused object alone.
void PickUp::DeInit() {
    m_loot = nullptr;
    OnLootTook.Clear();
    if (PickUpManager* manager = PickUpManager::InstanceOrNull()) manager->OnPickUpReturned(this);
}

bool PickUp::IsPlayerTouch(const Engine::Collider& other) {
    if (other.GetComponent<CharacterSensor>()) return true;
    // The status is looked up through the parents because the collider hit may belong to a part of
    // the vehicle. Vehicles of other factions do not count.
    const auto* vehicle = other.GetComponentInParent<Game::Vehicle::VehicleStatus>();
    return vehicle && vehicle->Faction == Faction::Player;
}

void PickUp::OnTriggerEnter(Engine::Collider& other) {
    if (taken || !IsPlayerTouch(other)) return;
    HumanLoot* loot = m_loot.Get();
    // A container that has been destroyed no longer holds its pick-up back: the touch then takes
    // it directly.
    if (loot && loot->GetGameObject()) {
        taken = true;
        // Raised before the return to the pool, since DeInit clears the listener. Nothing is paid
        // in this branch; the reward waits for OnTake.
        OnLootTook.Raise();
        if (auto* pool = Game::GlobalComponent::PoolManager::InstanceOrNull()) pool->ReturnToPool(this);
        return;
    }
    TakePickUp();
}

void PickUp::TakePickUp() {
    // Set here as well, because OnTake arrives without passing through the touch.
    taken = true;
    // Booked before the return: the sound needs the pick-up's present position, and removing the
    // placed entry now leaves nothing for DeInit to mark stale.
    if (PickUpManager* manager = PickUpManager::Instance()) manager->OnTakedPickup(this);
    auto* pool = Game::GlobalComponent::PoolManager::InstanceOrNull();
    if (!pool || !pool->ReturnToPool(this)) Engine::Destroy(GetGameObject());
}

void MoneyPickup::OnStart() {
    // Both ends included: the engine's integer draw excludes its top.
    value = Engine::Random::Range(PickUpManager::MinMoney, PickUpManager::MaxMoney + 1);
}

void MoneyPickup::TakePickUp() {
    using Game::GlobalComponent::InGameLogManager;
    using Game::GlobalComponent::MessageType;
    if (InGameLogManager* log = InGameLogManager::InstanceOrNull())
        log->RegisterNewMessage(MessageType::Money, std::to_string(value));
    if (auto* economy = Game::Character::PlayerInfoManager::InstanceOrNull())
        economy->ChangeInfoValue(Game::Character::PlayerInfoType::Money, value, true);
    if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance())
        if (AnimationController* animation = access->animationController()) animation->pickup();
    // The inventory entry receives the whole balance, not this pick-up's amount, so it must be
    // read after the change above.
    if (auto* inventory = Game::Items::InventoryManager::Instance())
        if (auto* economy = Game::Character::PlayerInfoManager::InstanceOrNull())
            inventory->AddItemToInventory(name, economy->GetInfoValue(Game::Character::PlayerInfoType::Money), true);
    // Comes last, because the object may be back in the pool or destroyed afterwards.
    PickUp::TakePickUp();
}

void BulletsPickup::Fields(Engine::FieldVisitor& v) {
    // The base fields go first; a kind that skipped this call would lose its icon, name, value and
    // spinning child.
    PickUp::Fields(v);
    v.Field("BulletType", BulletType);
}

void BulletsPickup::OnStart() {
    Game::Weapons::AmmoManager* ammo = Game::Weapons::AmmoManager::Instance();
    // This amount is for display: the take passes only the ammunition type to the ammo manager,
    // not this value.
    value = ammo ? ammo->GetAmmoToAddAmount(BulletType) : 0;
    // A name that is already set wins; it is also the key of the inventory entry.
    if (name.empty()) name = Game::Weapons::NameOf(BulletType);
}

void BulletsPickup::UpdateIcon() {
    PickUpManager* manager = PickUpManager::InstanceOrNull();
    if (manager && !manager->Icons.empty()) icon = manager->Icons.front();
}

void BulletsPickup::TakePickUp() {
    using Game::GlobalComponent::InGameLogManager;
    using Game::GlobalComponent::MessageType;
    if (Game::Weapons::AmmoManager* ammo = Game::Weapons::AmmoManager::Instance()) {
        // Added before the count is read, so that the inventory entry includes this pack.
        ammo->AddAmmo(BulletType);
        if (auto* inventory = Game::Items::InventoryManager::Instance())
            inventory->AddItemToInventory(name, ammo->GetAmmoCount(BulletType), true);
    }
    if (InGameLogManager* log = InGameLogManager::InstanceOrNull())
        log->RegisterNewMessage(MessageType::Bullets, Game::Weapons::NameOf(BulletType));
    if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance())
        if (AnimationController* animation = access->animationController()) animation->pickup();
    PickUp::TakePickUp();
}

void HealthPickup::Fields(Engine::FieldVisitor& v) {
    PickUp::Fields(v);
    v.Field("HealthPackType", HealthPackType);
}

void EnergyPickup::Fields(Engine::FieldVisitor& v) {
    PickUp::Fields(v);
    v.Field("enegryCountInPickUp", enegryCountInPickUp);
}

void WeaponPickup::Fields(Engine::FieldVisitor& v) {
    PickUp::Fields(v);
    v.Field("GameItemWeaponId", GameItemWeaponId);
}

ENGINE_REGISTER(PickUp);
ENGINE_REGISTER(MoneyPickup);
ENGINE_REGISTER(BulletsPickup);
ENGINE_REGISTER(HealthPickup);
ENGINE_REGISTER(EnergyPickup);
ENGINE_REGISTER(WeaponPickup);
// These last two add only their type, by which the manager files their templates.
ENGINE_REGISTER(CollectionPickup);
ENGINE_REGISTER(BodyArmorPickUp);
