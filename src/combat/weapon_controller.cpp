/*
 * Keeps one weapon current for its holder and passes that weapon's events on to sound, camera, HUD
 * and damage. Weapons come from two sources: the slots, filled from the player's loadout, and the
 * plain Weapons list, walked by index, name or archetype. Both ways lead through DeInitWeapon for
 * the old weapon and InitWeapon for the new one, which connect and cut the event handlers. An
 * attack takes two steps: an Attack call stores the request, InvokedAttack carries it out. The
 * animator behaviour at the end drives firing from the shooting state.
 */
#include "combat/weapon_controller.h"

#include "camera/effect_manager.h"
#include "combat/weapon_manager.h"
#include "core/game_manager.h"
#include "core/pool_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/event_record.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "player/hit_entity.h"
#include "player/input_manager.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "ui/game_item_kinds.h"
#include "ui/inventory_manager.h"
#include "ui/player_store_profile.h"
#include "ui/shop_manager.h"
#include "ui/ui_game.h"

namespace Game::Weapons {

using Shop::PlayerStoreProfile;

// ---------------------------------------------------------------- slots

void WeaponSlot::Fields(Engine::FieldVisitor& v) {
    v.Field("WeaponSlotType", WeaponSlotType);
    v.Field("WeaponPrefab", WeaponPrefab);
    v.Field("WeaponInstance", WeaponInstance);
    v.Field("Placeholder", Placeholder);
    v.Field("BuyToUnlock", BuyToUnlock);
}

bool WeaponSlot::Available() const {
    // A slot with no item to buy is open from the start; otherwise the shop must have the item as
    // bought.
    const Items::GameItem* item = BuyToUnlock.Get();
    return !item || ::ShopManager::BoughtAlredy(item);
}

// Gives the prefab, not the copy held in the scene; an empty slot and a bad index both give null.
Weapon* WeaponSet::WeaponInSlot(int index) const {
    return HasSlot(index) ? Slots[static_cast<size_t>(index)].WeaponPrefab.Get() : nullptr;
}

int WeaponSet::FirstSlotOfType(WeaponSlotTypes type) const {
    for (size_t i = 0; i < Slots.size(); ++i)
        if (Slots[i].WeaponSlotType == type) return static_cast<int>(i);
    return -1;
}

// The pointer leads into Slots, so it must not be kept across a change to that container.
WeaponSlot* WeaponSet::GetFirstSlotOfType(WeaponSlotTypes type) {
    int index = FirstSlotOfType(type);
    return index < 0 ? nullptr : &Slots[static_cast<size_t>(index)];
}

// Matches the type exactly and does not ask whether the slot has been bought, unlike
// GetEmptySlotOfTypeInt, which also accepts Universal slots and skips locked ones.
WeaponSlot* WeaponSet::GetEmptySlotOfType(WeaponSlotTypes type) {
    for (WeaponSlot& slot : Slots)
        if (slot.WeaponSlotType == type && !slot.WeaponPrefab) return &slot;
    return nullptr;
}

// The first fit in slot order wins, so a Universal slot placed ahead of a free slot of the exact
// type is taken first. -1 means no room.
int WeaponSet::GetEmptySlotOfTypeInt(WeaponSlotTypes type) const {
    for (size_t i = 0; i < Slots.size(); ++i) {
        const WeaponSlot& slot = Slots[i];
        bool kind = slot.WeaponSlotType == type || slot.WeaponSlotType == WeaponSlotTypes::Universal;
        if (kind && slot.Available() && !slot.WeaponPrefab) return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- holder

void WeaponController::Fields(Engine::FieldVisitor& v) {
    v.Field("AudioSource", AudioSource);
    v.Field("AmmoText", AmmoText);
    v.Field("WeaponImage", WeaponImage);
    v.Field("Weapons", Weapons);
    v.Field("WeaponSet", WeaponSet);
}

std::string WeaponController::KeyFromWeaponSlot(int slotIndex) { return Shop::Loadout::KeyFromWeaponSlot(slotIndex); }

void WeaponController::Initialization() {
    playerProfile = GetComponent<PlayerStoreProfile>();
    player = GetComponent<::Player>();
    ActivateFists();
    Owner = GetComponent<HitEntity>();
    attackTargetParameters.AttackMethod = AttackMethod::None;
    if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) {
        // Removed before it is added, so that a repeated Initialization leaves a single listener.
        hud->OnExitInMenu.Remove(this, &WeaponController::OnExitToMenu);
        hud->OnExitInMenu.Add(this, &WeaponController::OnExitToMenu);
    }
}

void WeaponController::OnExitToMenu() {
    PlayerManager* players = PlayerManager::Instance();
    // Several heroes may each have a controller listening here; only the default one reacts.
    if (players && players->DefaultWeaponController() == this) Deinitialization();
}

void WeaponController::Deinitialization() {
    if (Weapon* weapon = CurrentWeapon()) weapon->DeInit();
}

// Stores the request and nothing more; InvokedAttack strikes later. The request is not cleared
// afterwards, so further InvokedAttack calls repeat it until another Attack replaces it.
void WeaponController::Attack() {
    Weapon* weapon = CurrentWeapon();
    if (!weapon) return;
    // Asked on every step while fire is held: recorded when it changes.
    if (attackTargetParameters.AttackMethod != AttackMethod::Attack && Engine::EventRecord::Enabled())
        Engine::EventRecord::Add("attack", {{"weapon", weapon->Name}, {"method", "Attack"}});
    attackTargetParameters.AttackMethod = AttackMethod::Attack;
}

void WeaponController::Attack(HitEntity* entity) {
    if (!CurrentWeapon()) return;
    attackTargetParameters.AttackMethod = AttackMethod::AttackEntity;
    attackTargetParameters.Victim = entity;
}

void WeaponController::Attack(Engine::Vector3 direction) {
    if (!CurrentWeapon()) return;
    attackTargetParameters.AttackMethod = AttackMethod::AttackByDirection;
    attackTargetParameters.Direction = direction;
}

// Uses the weapon current at this moment, which may differ from the one held when the attack was
// requested. Before the first request the method is None, which ends in the default branch.
void WeaponController::InvokedAttack() {
    Weapon* weapon = CurrentWeapon();
    switch (attackTargetParameters.AttackMethod) {
    case AttackMethod::Attack:
        if (weapon) weapon->Attack(Owner.Get());
        return;
    case AttackMethod::AttackByDirection:
        if (weapon) weapon->Attack(Owner.Get(), attackTargetParameters.Direction);
        return;
    case AttackMethod::AttackEntity:
        if (weapon) weapon->Attack(Owner.Get(), attackTargetParameters.Victim.Get());
        return;
    default: Engine::Debug::Log("Unsupported attack method!"); return;
    }
}

void WeaponController::MeleeWeaponAttack(int attackState) {
    if (auto* melee = dynamic_cast<MeleeWeapon*>(CurrentWeapon())) melee->MeleeAttack(attackState);
}

// Does nothing while the set is locked or when the index is out of range. The old weapon is closed
// before currentWeapon changes, since InitWeapon works on whichever weapon is current.
void WeaponController::ChooseSlot(int slotIndex) {
    if (WeaponSet.Locked || !WeaponSet.HasSlot(slotIndex)) return;
    Weapon* chosen = WeaponSet.Slots[static_cast<size_t>(slotIndex)].WeaponInstance.Get();
    if (!chosen) {
        // An empty slot would leave the hands empty: exactly one weapon is current.
        ActivateFists();
        // The slot of type None holds the fists. The index must follow, or EquipWeapon and
        // UnEquipWeapon would take the empty slot for the one in use.
        int fists = WeaponSet.FirstSlotOfType(WeaponSlotTypes::None);
        if (fists >= 0) currentSlotIndex = fists;
        return;
    }
    DeInitWeapon(CurrentWeapon());
    currentWeapon = chosen;
    InitWeapon();
    currentSlotIndex = slotIndex;
}

// In a locked set the weapon stays; it is set up again only when the HUD shows a different
// picture, for instance after another controller used the same image.
void WeaponController::ActivateFists() {
    if (WeaponSet.Locked) {
        Weapon* weapon = CurrentWeapon();
        Engine::Image* picture = WeaponImage.Get();
        if (weapon && picture && picture->GetSprite() != weapon->image.Get()) InitWeapon();
        return;
    }
    DeInitWeapon(CurrentWeapon());
    WeaponSlot* fists = WeaponSet.GetFirstSlotOfType(WeaponSlotTypes::None);
    currentWeapon = fists ? fists->WeaponInstance.Get() : nullptr;
    InitWeapon();
}

// Returns the item ID the slot held before, 0 if it held none, or -1 if the request was refused.
// The loadout, the prefab and the scene copy change together here.
int WeaponController::EquipWeapon(const GameItemWeapon* weaponItem, int slotIndex, bool temporary) {
    if (!weaponItem || WeaponSet.Locked || !WeaponSet.HasSlot(slotIndex)) return -1;
    const std::string key = KeyFromWeaponSlot(slotIndex);
    auto& weapons = PlayerStoreProfile::CurrentLoadout.Weapons;
    // Must come before the slot is refilled: UpdateWeaponSlotPlaceholder gives the old copy back,
    // and a weapon still in hand would then be used after its return.
    if (slotIndex == currentSlotIndex) ActivateFists();
    auto it = weapons.find(key);
    const int previous = it == weapons.end() ? 0 : it->second;
    weapons[key] = weaponItem->ID;
    WeaponSlot& slot = WeaponSet.Slots[static_cast<size_t>(slotIndex)];
    slot.WeaponPrefab = weaponItem->Weapon.Get();
    UpdateWeaponSlotPlaceholder(slotIndex);
    Weapon* instance = slot.WeaponInstance.Get();
    if (auto* gun = dynamic_cast<RangedWeapon*>(instance)) {
        if (GlobalComponent::GameManager::ShowDebugs) Engine::Debug::Log("Equiped ranged weapon");
        // A temporary gun does not use up ammunition. The flag is set both ways because a pooled
        // copy may still carry the value of its last use.
        gun->IsFiniteAmmo = !temporary;
    }
    if (dynamic_cast<MeleeWeapon*>(instance)) UpdatePlayerStats();
    // A temporary weapon enters the current loadout without being saved here, and the ID it
    // replaced is noted beside it. A lasting one drops such a note and is saved at once.
    if (temporary) {
        PlayerStoreProfile::MarkTemporary(key, previous);
    } else {
        PlayerStoreProfile::ClearTemporary(key);
        PlayerStoreProfile::SaveLoadout();
    }
    return previous;
}

// Swaps the slot's scene copy for one made from its prefab. The index is not checked, so the
// caller must have done so. With no prefab the slot ends up without a copy.
void WeaponController::UpdateWeaponSlotPlaceholder(int slotIndex) {
    WeaponSlot& slot = WeaponSet.Slots[static_cast<size_t>(slotIndex)];
    ReturnInstance(slot);
    Weapon* prefab = slot.WeaponPrefab.Get();
    if (!prefab) return;
    Weapon* copy = nullptr;
    if (auto* pool = GlobalComponent::PoolManager::InstanceOrNull())
        copy = pool->GetFromPool<Weapon>(prefab);
    else if (Engine::GameObject* made = Engine::Instantiate(&prefab->gameObject()))
        copy = made->GetComponent<Weapon>();
    if (!copy) return;
    Engine::Transform& t = copy->transform();
    if (Engine::GameObject* placeholder = slot.Placeholder.Get()) t.SetParent(&placeholder->transform(), false);
    // A copy from the pool may keep the pose of its last use, and one from the prefab has the
    // prefab's own. Both are brought to the placeholder's origin.
    t.SetLocalRotation(Engine::Quaternion::Identity());
    t.SetLocalPosition({});
    t.SetLocalScale({1, 1, 1});
    slot.WeaponInstance = copy;
    // Stays inactive until InitWeapon takes it in hand.
    copy->gameObject().SetActive(false);
}

// Mirrors the way the copy was made: back to the pool if there is one, otherwise destroyed. The
// reference is cleared either way, so the slot cannot lead to a returned weapon.
void WeaponController::ReturnInstance(WeaponSlot& slot) {
    if (Weapon* old = slot.WeaponInstance.Get()) {
        if (auto* pool = GlobalComponent::PoolManager::InstanceOrNull())
            pool->ReturnToPool(old);
        else
            Engine::Destroy(old->GetGameObject());
    }
    slot.WeaponInstance = nullptr;
}

void WeaponController::UnEquipWeapon(int slotIndex) {
    if (WeaponSet.Locked || !WeaponSet.HasSlot(slotIndex)) return;
    // Fists first, for the same reason as in EquipWeapon: the copy in this slot is about to be
    // given back.
    if (slotIndex == currentSlotIndex) ActivateFists();
    const std::string key = KeyFromWeaponSlot(slotIndex);
    PlayerStoreProfile::CurrentLoadout.Weapons[key] = 0;
    WeaponSlot& slot = WeaponSet.Slots[static_cast<size_t>(slotIndex)];
    slot.WeaponPrefab = nullptr;
    ReturnInstance(slot);
    PlayerStoreProfile::ClearTemporary(key);
    PlayerStoreProfile::SaveLoadout();
}

// Several kinds share a slot: shotguns go with rifles in Main, SMGs with pistols in Additional.
// Universal is reached only by a number outside the enum, and a null weapon gives None, the type
// of the fists slot.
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
    }
    return WeaponSlotTypes::Universal;
}

// Can run before Initialization has set player, hence the direct lookup. For a transformer it
// returns early and the damage multiplier keeps its value.
void WeaponController::UpdatePlayerStats() {
    ::Player* hero = player ? player.Get() : GetComponent<::Player>();
    if (!hero || hero->IsTransformer) return;
    meleeWeaponDamageMultipler = hero->stats.GetPlayerStat(Character::Stats::StatsList::MeleeWeaponDamage);
    // The melee slot is laid out at index 1; anything else there has no melee stats.
    if (WeaponSet.HasSlot(1))
        if (auto* melee = dynamic_cast<MeleeWeapon*>(WeaponSet.Slots[1].WeaponInstance.Get())) melee->UpdateStats(hero);
}

// Completes the reload at once for an empty gun, with no recharge started first.
void WeaponController::CheckReloadOnWakeUp() {
    auto* gun = dynamic_cast<RangedWeapon*>(CurrentWeapon());
    if (gun && gun->IsCartridgeEmpty()) gun->RechargeFinish();
}

void WeaponController::HideWeapon() {
    if (Weapon* current = CurrentWeapon()) current->gameObject().SetActive(false);
}

void WeaponController::ShowWeapon() {
    if (Weapon* current = CurrentWeapon()) current->gameObject().SetActive(true);
}

// The ammo text belongs to the player's HUD, so a holder whose Owner is not a Player leaves it
// untouched.
void WeaponController::UpdateAmmoText(RangedWeapon* rangedWeapon) {
    Engine::Text* text = AmmoText.Get();
    if (!rangedWeapon || !text || !dynamic_cast<::Player*>(Owner.Get())) return;
    text->SetText(rangedWeapon->AmmoCountText());
}

void WeaponController::UpdateAmmoText() { UpdateAmmoText(dynamic_cast<RangedWeapon*>(CurrentWeapon())); }

void WeaponController::SetAmmoTextEnabled(bool enabled) {
    if (Engine::Text* text = AmmoText.Get()) text->SetEnabled(enabled);
}

// Makes the current weapon ready: picture, activation, owner, events. Clearing before adding keeps
// a single listener, so an attack is not handled twice after repeated calls, and a former holder
// stops hearing the weapon.
void WeaponController::InitWeapon() {
    Weapon* weapon = CurrentWeapon();
    if (!weapon) return;
    if (Engine::Image* picture = WeaponImage.Get()) picture->SetSprite(weapon->image.Get());
    weapon->gameObject().SetActive(true);
    weapon->Init();
    weapon->PerformAttackEvent.Clear();
    weapon->PerformAttackEvent.Add(this, &WeaponController::PerformAttackEvent);
    weapon->InflictDamageEvent.Clear();
    weapon->InflictDamageEvent.Add(this, &WeaponController::InflictDamageEvent);
    auto* gun = dynamic_cast<RangedWeapon*>(weapon);
    // Guns that cost energy show no ammunition, so they get neither the ammo text nor the ammo and
    // recharge handlers.
    if (gun && gun->EnergyCost == 0) {
        gun->AmmoChangedEvent.Clear();
        gun->AmmoChangedEvent.Add(this, &WeaponController::AmmoChanged);
        gun->RechargeStartedEvent.Clear();
        gun->RechargeStartedEvent.Add(this, &WeaponController::RechargeStarted);
        SetAmmoTextEnabled(true);
        UpdateAmmoText(gun);
    } else {
        SetAmmoTextEnabled(false);
    }
}

// The events are cut before DeInit, so whatever it does cannot reach this holder as an attack or
// damage.
void WeaponController::DeInitWeapon(Weapon* weapon) {
    if (!weapon) return;
    weapon->PerformAttackEvent.Clear();
    weapon->InflictDamageEvent.Clear();
    weapon->DeInit();
    SetAmmoTextEnabled(false);
    weapon->gameObject().SetActive(false);
}

// ---------------------------------------------------------------- handlers

void WeaponController::PerformAttackEvent(Weapon* weapon) {
    // Melee weapons end after the sound; flash, camera kick and inventory use are for guns.
    if (!weapon) return;
    weapon->PlayAttackSound(AudioSource.Get());
    auto* gun = dynamic_cast<RangedWeapon*>(weapon);
    if (!gun) return;
    MakeShotFlash(gun->Muzzle.Get(), gun->ShotSfx);
    MakeShotFireKick(gun->FireKickPower);
    Weapon* current = CurrentWeapon();
    // The inventory is told the ammunition by its name, so the texts in NameOf also act as item
    // keys. The current weapon's kind comes before that of the gun that fired.
    const char* ammoName = NameOf(current ? current->AmmoType : gun->AmmoType);
    if (Items::InventoryManager* inventory = Items::InventoryManager::Instance()) {
        inventory->UseItem(ammoName);
    } else if (!warnedNoInventory_) {
        // The shot goes on; only the inventory's count is not kept.
        warnedNoInventory_ = true;
        Engine::Debug::LogWarning("No inventory manager: shots do not use inventory items");
    }
}

void WeaponController::MakeShotFlash(Engine::Transform* muzzle, ShotSFXType type) {
    WeaponManager* presentation = WeaponManager::Instance();
    if (presentation && muzzle) presentation->StartShootSFX(muzzle, type);
}

void WeaponController::MakeShotFireKick(float kickPower) {
    // The camera follows the player, so shots by others must not shake it.
    if (!dynamic_cast<::Player*>(Owner.Get())) return;
    auto* effects = Game::Character::CameraEffects::EffectManager::Instance();
    if (!effects) return;
    auto* kick = effects->Create<Game::Character::CameraEffects::FireKick>();
    kick->KickAngle = kickPower;
    kick->Play();
}

void WeaponController::InflictDamageEvent(Weapon* weapon, HitEntity* owner, HitEntity* victim, Engine::Vector3 hitPos,
                                          Engine::Vector3 hitVector, float defenceReduction) {
    if (!weapon || !victim) return;
    // The melee stat applies only when a player holds the weapon: damage 20 with a multiplier of
    // 1.5 hits for 30, while a gun stays at 20.
    const bool melee = player && weapon->Archetype == WeaponArchetype::Melee;
    const float multiplier = melee ? meleeWeaponDamageMultipler : 1.0f;
    victim->OnHit(weapon->WeaponDamageType, owner, multiplier * weapon->Damage, hitPos, hitVector, defenceReduction);
}

void WeaponController::AmmoChanged(Weapon* weapon) {
    if (auto* gun = dynamic_cast<RangedWeapon*>(weapon)) UpdateAmmoText(gun);
}

void WeaponController::RechargeStarted(Weapon* weapon) {
    if (auto* gun = dynamic_cast<RangedWeapon*>(weapon)) gun->PlayRechargeSound(AudioSource.Get());
}

// ---------------------------------------------------------------- list-based choice

void WeaponController::SwitchWeapon(bool right) {
    if (Weapons.size() < 2) return;
    // Stepping left from index 0 in a list of three gives -1, brought up to 2 here. Stepping right
    // from 2 gives 3, which GetWeapon wraps to 0.
    int index = currentWeaponIndex + (right ? 1 : -1);
    while (index < 0) index += static_cast<int>(Weapons.size());
    InitWeapon(index);
}

// With an empty list GetWeapon changes nothing, so the weapon just closed is set up again.
void WeaponController::InitWeapon(int index) {
    DeInitWeapon(CurrentWeapon());
    GetWeapon(index);
    InitWeapon();
}

void WeaponController::GetWeapon(int index) {
    if (Weapons.empty()) return;
    currentWeaponIndex = index % static_cast<int>(Weapons.size());
    currentWeapon = Weapons[static_cast<size_t>(currentWeaponIndex)].Get();
}

// Only selects; unlike InitWeapon it neither closes the old weapon nor sets up the new one. An
// unknown name selects the first in the list, and if names repeat the first match wins.
void WeaponController::GetWeapon(const std::string& name) {
    currentWeaponIndex = 0;
    for (size_t i = 0; i < Weapons.size(); ++i) {
        Weapon* w = Weapons[i].Get();
        if (w && w->gameObject().Name() == name) {
            currentWeaponIndex = static_cast<int>(i);
            break;
        }
    }
    if (Weapons.empty()) return;
    Weapon* found = Weapons[static_cast<size_t>(currentWeaponIndex)].Get();
    currentWeapon = found ? found : Weapons[0].Get();
}

// Takes the first weapon of the archetype in list order; guns without ammunition are passed over.
// On false the current weapon stays as it was.
bool WeaponController::ActivateWeaponByType(WeaponArchetype archetype) {
    if (Weapons.size() < 2) return false;
    for (size_t i = 0; i < Weapons.size(); ++i) {
        Weapon* w = Weapons[i].Get();
        if (!w || w->Archetype != archetype) continue;
        if (archetype == WeaponArchetype::Ranged) {
            auto* gun = dynamic_cast<RangedWeapon*>(w);
            if (!gun || gun->AmmoCount() <= 0) continue;
        }
        InitWeapon(static_cast<int>(i));
        return true;
    }
    return false;
}

// Keeps the list free of null and duplicate entries; the weapon is added at the end and not taken
// in hand.
void WeaponController::AddWeaponInList(Weapon* weapon) {
    if (!weapon) return;
    for (const auto& w : Weapons)
        if (w.Get() == weapon) return;
    Weapons.emplace_back(weapon);
}

void WeaponController::RemoveWeaponFromList(Weapon* weapon) {
    for (size_t i = 0; i < Weapons.size(); ++i) {
        if (Weapons[i].Get() != weapon) continue;
        // The switch to melee comes before the erase, so the choice is made from the full list. It
        // happens whichever weapon is removed, not just for the current one.
        ActivateWeaponByType(WeaponArchetype::Melee);
        Weapons.erase(Weapons.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// ---------------------------------------------------------------- shooting hook

void ShootingAssistant::OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo&, int) {
    if (!weaponController) weaponController = animator.GetComponent<WeaponController>();
    if (WeaponController* holder = weaponController.Get()) {
        Weapon* weapon = holder->CurrentWeapon();
        // Fits the animation to the weapon's rate of fire: a delay of 0.25 s gives a speed of 4.
        // The check for zero keeps the division valid.
        if (weapon && weapon->AttackDelay > 0) animator.SetFloat("ShootSpeed", 1.0f / weapon->AttackDelay);
    }
    // Starts as already fired, so the first update of the state cannot shoot; OnStateUpdate has to
    // arm the hook first.
    shooted = true;
}

// Entered at 0, an update at 0.05 does nothing, one at 0.10 arms the hook, and the next one may
// fire if the button is held. As the time stays past 0.09 from then on, the hook is armed again on
// each of these updates.
void ShootingAssistant::OnStateUpdate(Engine::Animator&, const Engine::AnimatorStateInfo& info, int) {
    // While the game is paused the hook keeps its state, so a press in a menu does not fire.
    if (Engine::Time::TimeScale() == 0) return;
    if (!shooted) {
        WeaponController* holder = weaponController.Get();
        auto* slots = Game::Character::Input::InputManager::Existing();
        if (holder && slots && slots->GetInput(Game::Character::Input::InputType::Fire, false)) {
            if (Engine::EventRecord::Enabled())
                Engine::EventRecord::Add("fire hook", {{"armedAt", armedAt}, {"normalizedTime", info.normalizedTime}});
            holder->AttackWithWeapon();
        }
    }
    shooted = true;
    if (info.normalizedTime > 0.09f) {
        shooted = false;
        armedAt = info.normalizedTime;
    }
}

namespace {
// Registered by name during static initialisation, so that the engine can create the behaviour
// from its text name.
[[maybe_unused]] bool hookRegistered =
    (Engine::StateMachineBehaviour::Register("ShootingAssistant", [] { return std::make_unique<ShootingAssistant>(); }),
     true);
}  // namespace

ENGINE_REGISTER(WeaponController);

}  // namespace Game::Weapons
