/*
 * Gives the item kinds their behaviour. Fields passes each record's members to a visitor, and Init
 * on weapons and vehicles folds the item's figures into process-wide extremes shared by all items
 * of the kind. SameParametrWithOther answers whether an item is the one a lookup describes, by the
 * address of its asset or by number. Switch turns an ability on or off by setting flags on the
 * animation controller or player, or by showing a button. The hider keeps its own visible state in
 * the persistent store.
 */
#include "ui/game_item.h"

#include "combat/ammo_manager.h"
#include "combat/weapon_controller.h"
#include "core/persistant_data.h"
#include "platform/ui.h"
#include "player/animation_controller.h"
#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "ui/game_item_kinds.h"
#include "ui/player_info_manager.h"
#include "vehicles/drivable_vehicle.h"

#include <algorithm>

namespace Game::Items {

ENGINE_REGISTER(GameItem);
ENGINE_REGISTER(GameItemWeapon);
ENGINE_REGISTER(GameItemAmmo);
ENGINE_REGISTER(GameItemClothes);
ENGINE_REGISTER(GameItemAccessory);
ENGINE_REGISTER(GameItemAbility);
ENGINE_REGISTER(GameItemFly);
ENGINE_REGISTER(GameItemRope);
ENGINE_REGISTER(GameItemSuperKick);
ENGINE_REGISTER(GameItemSuperLanding);
ENGINE_REGISTER(GameItemWallClimb);
ENGINE_REGISTER(GameItemPack);
ENGINE_REGISTER(GameItemBonus);
ENGINE_REGISTER(GameItemPowerUp);
ENGINE_REGISTER(GameItemPlayerChanger);
ENGINE_REGISTER(GameItemVehicle);
ENGINE_REGISTER(GameItemHealth);
ENGINE_REGISTER(GameItemBodyArmor);
ENGINE_REGISTER(SimpleGameItemHider);

namespace {

// The one parameter of a lookup that matches by identity or by number.
template <class T>
const T* Only(ItemParameters parameters) {
    // Anything but exactly one parameter of type T gives null. The pointer leads into the caller's
    // list and is good only as long as that list lives.
    if (parameters.size() != 1) return nullptr;
    return std::get_if<T>(parameters.begin());
}

// An item without an asset matches nothing, not even a lookup for null. Addresses are compared
// untyped, so the caller should convert from the same pointer type as the item does; under
// multiple inheritance another base of the same object can have a different address.
bool SameIdentity(ItemParameters parameters, const void* identity) {
    const void* const* p = Only<const void*>(parameters);
    return p && identity && *p == identity;
}

}  // namespace

const char* NameOf(ItemsTypes type) {
    switch (type) {
    case ItemsTypes::None: return "None";
    case ItemsTypes::Weapon: return "Weapon";
    case ItemsTypes::PatronContainer: return "PatronContainer";
    case ItemsTypes::Clothes: return "Clothes";
    case ItemsTypes::Accessory: return "Accessory";
    case ItemsTypes::Ability: return "Ability";
    case ItemsTypes::Pack: return "Pack";
    case ItemsTypes::Bonus: return "Bonus";
    case ItemsTypes::PowerUp: return "PowerUp";
    case ItemsTypes::Vehicle: return "Vehicle";
    case ItemsTypes::Money: return "Money";
    case ItemsTypes::HealthKit: return "HealthKit";
    case ItemsTypes::BodyArmor: return "BodyArmor";
    }
    // Reached by a number outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new type is left out.
    return "None";
}

// ---------------------------------------------------------------- records

void ShopVariables::Fields(Engine::FieldVisitor& v) {
    v.Field("isDivision", isDivision);
    v.Field("HideInShop", HideInShop);
    v.Field("price", price);
    v.Field("gemPrice", gemPrice);
    v.Field("InstantEquip", InstantEquip);
    v.Field("Name", Name);
    v.Field("ItemIcon", ItemIcon);
    v.Field("Description", Description);
    v.Field("MaxAmount", MaxAmount);
    v.Field("PerStackAmount", PerStackAmount);
    v.Field("playerLvl", playerLvl);
    v.Field("VipLvl", VipLvl);
    v.Field("Hider", Hider);
}

void PreviewVariables::Fields(Engine::FieldVisitor& v) {
    v.Field("PreviewModel", PreviewModel);
    v.Field("CameraPosition", CameraPosition);
    v.Field("AdditionalCameraDistance", AdditionalCameraDistance);
    v.Field("DummyPosition", DummyPosition);
    v.Field("ItemPosition", ItemPosition);
    v.Field("PositionOffset", PositionOffset);
    v.Field("PreviewAnimation", PreviewAnimation);
}

void AdditionalFeature::Fields(Engine::FieldVisitor& v) {
    v.Field("sprite", sprite);
    v.Field("description", description);
}

void GameItem::Fields(Engine::FieldVisitor& v) {
    v.Field("ID", ID);
    v.Field("Type", Type);
    v.Field("ShopVariables", ShopVariables);
    v.Field("PreviewVariables", PreviewVariables);
}

// ---------------------------------------------------------------- hider

void SimpleGameItemHider::OnEnable() {
    // Taken before the stored value replaces it, because Clear goes back to this one.
    DefaultValue = m_IsHide;
    using GlobalComponent::PersistantData;
    if (!PersistantData::HasInstance() || KeySave.empty() || !PersistantData::HasKey(KeySave)) return;
    // Any positive number means hidden, zero or a negative one means shown. With no stored key the
    // item keeps the state it was set up with.
    m_IsHide = PersistantData::GetInt(KeySave) > 0;
    BeChanged = true;
}

void SimpleGameItemHider::SetHide(bool value) {
    // An unchanged value is neither written nor marked, so the key appears in the store only after
    // a real change.
    if (value == m_IsHide) return;
    m_IsHide = value;
    using GlobalComponent::PersistantData;
    // Without a store or a key name the change still applies, but lasts only in memory.
    if (PersistantData::HasInstance() && !KeySave.empty()) {
        PersistantData::SetInt(KeySave, value ? 1 : 0);
        PersistantData::Save();
    }
    BeChanged = true;
}

void SimpleGameItemHider::Clear() {
    using GlobalComponent::PersistantData;
    if (PersistantData::HasInstance() && !KeySave.empty() && PersistantData::HasKey(KeySave))
        PersistantData::DeleteKey(KeySave);
    // The key is deleted above in either case; the state goes back only when a stored value or
    // SetHide has replaced the default.
    if (BeChanged) {
        m_IsHide = DefaultValue;
        BeChanged = false;
    }
}

// ---------------------------------------------------------------- weapons and ammunition

float& GameItemWeapon::maxDamage() {
    static float value = 0;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { value = 0; }), true);
    (void)resetRegistered;
    return value;
}

float& GameItemWeapon::minAttackDelay() {
    // Zero doubles as the mark for no delay seen yet, which Init relies on.
    static float value = 0;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { value = 0; }), true);
    (void)resetRegistered;
    return value;
}

void GameItemWeapon::Fields(Engine::FieldVisitor& v) {
    // The base goes first here and in the other kinds; without this call the visitor would not see
    // the ID, type, shop and preview members.
    GameItem::Fields(v);
    v.Field("Weapon", Weapon);
}

void GameItemWeapon::Init() {
    const Weapons::Weapon* weapon = Weapon.Get();
    if (!weapon) return;
    // The limit is applied after the maximum: damages of 20, 35 and 30 leave 35 if the limit
    // allows it, and a weapon above the limit leaves the limit itself.
    maxDamage() = std::min(DamageLimit, std::max(maxDamage(), weapon->Damage));
    // A stored 0 is unset: the next weapon's delay takes its place.
    float& fastest = minAttackDelay();
    // Delays of 0.5, 0 and 0.2 leave 0.5, then 0.5, then 0.2: a weapon without a delay does not
    // count as the fastest.
    if (fastest == 0 || (weapon->AttackDelay != 0 && weapon->AttackDelay < fastest)) fastest = weapon->AttackDelay;
}

bool GameItemWeapon::SameParametrWithOther(ItemParameters parameters) { return SameIdentity(parameters, Weapon.Get()); }

void GameItemAmmo::Fields(Engine::FieldVisitor& v) {
    GameItem::Fields(v);
    v.Field("AmmoType", AmmoType);
    v.Field("ammoPrefab", ammoPrefab);
}

void GameItemAmmo::Init() {
    // The item hands itself over as the description of the container; without an ammunition
    // manager no container is made.
    if (Weapons::AmmoManager* ammo = Weapons::AmmoManager::Instance()) ammo->CreateContainer(this);
}

bool GameItemAmmo::SameParametrWithOther(ItemParameters parameters) {
    const int64_t* kind = Only<int64_t>(parameters);
    // Enumerators travel as 64-bit numbers, so a lookup by pointer finds no ammunition.
    return kind && *kind == static_cast<int64_t>(AmmoType);
}

// ---------------------------------------------------------------- skins

void GameItemSkin::Fields(Engine::FieldVisitor& v) {
    GameItem::Fields(v);
    v.Field("OccupiedSlots", OccupiedSlots);
    v.Field("RelatedAbilitys", RelatedAbilitys);
}

void GameItemClothes::Fields(Engine::FieldVisitor& v) {
    GameItemSkin::Fields(v);
    v.Field("SkinMaterials", SkinMaterials);
    v.Field("SkinMesh", SkinMesh);
    v.Field("RelatedAccesories", RelatedAccesories);
    v.Field("HideByDefault", HideByDefault);
}

void GameItemAccessory::Fields(Engine::FieldVisitor& v) {
    GameItemSkin::Fields(v);
    v.Field("ModelPrefab", ModelPrefab);
}

bool GameItemAccessory::SameParametrWithOther(ItemParameters parameters) {
    // Compares with the prefab itself; an instance made from it is a different object and does not
    // match.
    return SameIdentity(parameters, ModelPrefab.Get());
}

// ---------------------------------------------------------------- abilities

void GameItemAbility::Fields(Engine::FieldVisitor& v) {
    GameItem::Fields(v);
    v.Field("RelatedSkins", RelatedSkins);
    v.Field("IsActive", IsActive);
}

bool GameItemAbility::CanBeEquiped() {
    PlayerManager* players = PlayerManager::Instance();
    // Without a player manager the answer is no.
    return players && players->PlayerIsDefault();
}

void GameItemFly::Fields(Engine::FieldVisitor& v) {
    GameItemAbility::Fields(v);
    v.Field("FlyButton", FlyButton);
    v.Field("ExplosionInvulnerInFly", ExplosionInvulnerInFly);
    v.Field("CollisionInvulnerInFly", CollisionInvulnerInFly);
}

// One item drives exactly one of three effects. If both invulnerability flags are set, the
// explosion one wins, and the button belongs to plain super flight alone.
void GameItemFly::Switch(bool on) {
    AnimationController* animation = AnimationController::Instance();
    if (!animation) return;
    if (ExplosionInvulnerInFly) {
        animation->SetExplosionInvulStatus(on);
    } else if (CollisionInvulnerInFly) {
        animation->SetCollisionInvulStatus(on);
    } else {
        animation->useSuperFly = on;
        if (FlyButton) FlyButton->SetActive(on);
    }
}

void GameItemRope::Fields(Engine::FieldVisitor& v) {
    GameItemAbility::Fields(v);
    v.Field("ShotRopeButton", ShotRopeButton);
    v.Field("UseInFly", UseInFly);
}

void GameItemRope::Switch(bool on) {
    AnimationController* animation = AnimationController::Instance();
    if (!animation) return;
    // The rope used in flight has a flag of its own and leaves the button alone, so switching it
    // off does not take away the ordinary rope.
    if (UseInFly) {
        animation->useRopeWhileFlying = on;
    } else {
        animation->useRope = on;
        if (ShotRopeButton) ShotRopeButton->SetActive(on);
    }
}

void GameItemSuperKick::Fields(Engine::FieldVisitor& v) {
    GameItemAbility::Fields(v);
    v.Field("KickButton", KickButton);
}

void GameItemSuperKick::Switch(bool on) {
    if (KickButton) KickButton->SetActive(on);
}

void GameItemSuperLanding::Fields(Engine::FieldVisitor& v) {
    GameItemAbility::Fields(v);
    v.Field("SuperLandingExplosion", SuperLandingExplosion);
}

void GameItemSuperLanding::Switch(bool on) {
    // The explosion variant does not fall back to the animation flag: with no player present,
    // nothing is switched.
    if (SuperLandingExplosion) {
        PlayerManager* players = PlayerManager::Instance();
        if (::Player* player = players ? players->Player() : nullptr) player->UseSuperLandingExplosion = on;
    } else if (AnimationController* animation = AnimationController::Instance()) {
        animation->useSuperheroLandings = on;
    }
}

void GameItemWallClimb::Switch(bool on) {
    if (AnimationController* animation = AnimationController::Instance()) animation->enableClimbWalls = on;
}

// ---------------------------------------------------------------- packs and bonuses

void GameItemPack::Fields(Engine::FieldVisitor& v) {
    GameItem::Fields(v);
    v.Field("PackedItems", PackedItems);
}

// A pack is known by the address of its own list, so another pack with equal contents does not
// match.
bool GameItemPack::SameParametrWithOther(ItemParameters parameters) { return SameIdentity(parameters, &PackedItems); }

void GameItemBonus::Fields(Engine::FieldVisitor& v) {
    GameItem::Fields(v);
    v.Field("BonusType", BonusType);
    v.Field("BonusValue", BonusValue);
}

bool GameItemBonus::CanBeBought() {
    using Character::PlayerInfoManager;
    using Character::PlayerInfoType;
    switch (BonusType) {
    case BonusTypes::Money: {
        // In 64 bits: money near the top plus a large bonus must not wrap.
        auto& economy = PlayerInfoManager::Instance();
        // With 2,000,000,000 owned and a bonus of 500,000,000 the sum is 2,500,000,000, beyond a
        // 32-bit int. The purchase is refused when the sum passes the maximum; landing exactly on
        // it is allowed.
        long long sum = static_cast<long long>(economy.GetInfoValue(PlayerInfoType::Money)) + BonusValue;
        return sum <= economy.GetMaxValue(PlayerInfoType::Money);
    }
    // Only a step up can be bought: at level 2 a bonus of 3 is offered, a bonus of 2 or 1 is not.
    case BonusTypes::VIP: return PlayerInfoManager::VipLevel() < BonusValue;
    case BonusTypes::WeaponSlot: return true;
    }
    return true;
}

bool GameItemBonus::SameParametrWithOther(ItemParameters parameters) {
    // One parameter asks for the kind alone, two ask for the kind and the exact value. A money
    // bonus of 500 matches (Money) and (Money, 500), but not (Money, 1000).
    if (parameters.size() < 1 || parameters.size() > 2) return false;
    const int64_t* kind = std::get_if<int64_t>(parameters.begin());
    if (!kind || *kind != static_cast<int64_t>(BonusType)) return false;
    if (parameters.size() == 1) return true;
    const int64_t* value = std::get_if<int64_t>(parameters.begin() + 1);
    // A second parameter that is not a number fails the match instead of being ignored.
    return value && *value == BonusValue;
}

// ---------------------------------------------------------------- vehicles

float& GameItemVehicle::maxSpeed() {
    static float value = 0;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { value = 0; }), true);
    (void)resetRegistered;
    return value;
}

float& GameItemVehicle::maxAcceleration() {
    static float value = 0;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { value = 0; }), true);
    (void)resetRegistered;
    return value;
}

float& GameItemVehicle::maxHealth() {
    static float value = 0;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { value = 0; }), true);
    (void)resetRegistered;
    return value;
}

void GameItemVehicle::Fields(Engine::FieldVisitor& v) {
    GameItem::Fields(v);
    v.Field("VehiclePrefab", VehiclePrefab);
    v.Field("StatAttributes", StatAttributes);
    v.Field("AdditionalFeatures", AdditionalFeatures);
}

void GameItemVehicle::Init() {
    const Engine::GameObject* prefab = VehiclePrefab.Get();
    const auto* vehicle = prefab ? prefab->GetComponent<Vehicle::DrivableVehicle>() : nullptr;
    // Reads the figures from the prefab itself. If it is unset or has no drivable vehicle, both
    // the extremes and the item's attributes stay untouched.
    if (!vehicle) return;
    const HitEntity* status = prefab->GetComponentInChildren<HitEntity>(true);
    // A vehicle without a hit entity counts as health 0, which never raises the maximum.
    float health = status ? status->Health.Max : 0;
    // The extremes only grow: after speeds of 120 and 90 the maximum is still 120, while the
    // second item's own attribute below becomes 90. Comparing an item with the maximum is
    // meaningful once the other vehicles have run Init too.
    maxSpeed() = std::max(maxSpeed(), vehicle->MaxSpeed);
    maxAcceleration() = std::max(maxAcceleration(), vehicle->Acceleration);
    maxHealth() = std::max(maxHealth(), health);
    using Character::Stats::StatsList;
    // Overwrites the values of these three stats with the prefab's figures; attributes of other
    // kinds keep the value they were given.
    for (StatAttribute& a : StatAttributes) {
        if (a.statType == StatsList::DrivingMaxSpeed)
            a.value = vehicle->MaxSpeed;
        else if (a.statType == StatsList::CarAcceleration)
            a.value = vehicle->Acceleration;
        else if (a.statType == StatsList::CarHealth)
            a.value = health;
    }
}

bool GameItemVehicle::SameParametrWithOther(ItemParameters parameters) {
    return SameIdentity(parameters, VehiclePrefab.Get());
}

}  // namespace Game::Items
