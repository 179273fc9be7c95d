// The player's weapon holder: the slots of the loadout, the current weapon,
// the lock a quest puts on the set while it lends a weapon, and the pending
// attack it records for the animation hooks. It wires the current weapon's
// events to the attack sound, the muzzle flash, the camera's fire kick, the
// ammunition text, the inventory and the victim's damage entry.
#pragma once

#include "combat/melee_weapon.h"
#include "combat/ranged_weapon.h"
#include "combat/weapon.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "ui/game_item_fwd.h"

#include <cstdint>
#include <string>
#include <vector>

class HitEntity;
class Player;

namespace Game::Items {
class GameItem;
}

namespace Game::Shop {
class PlayerStoreProfile;
}

namespace Game::Weapons {

enum class WeaponSlotTypes : int32_t { None = -1, Melee = 0, Additional = 1, Main = 2, Heavy = 3, Universal = 4 };

struct WeaponSlot {
    WeaponSlotTypes WeaponSlotType = WeaponSlotTypes::None;
    // What is equipped (a template); none for an empty slot.
    Engine::Ref<Weapon> WeaponPrefab;
    // The pooled copy hanging under the placeholder (the fists are scene data).
    Engine::Ref<Weapon> WeaponInstance;
    Engine::Ref<Engine::GameObject> Placeholder;
    Engine::Ref<Items::GameItem> BuyToUnlock;

    void Fields(Engine::FieldVisitor& v);
    // True without BuyToUnlock, else whether the shop has the item bought.
    bool Available() const;
};

struct WeaponSet {
    std::vector<WeaponSlot> Slots;
    bool Locked = false;

    void Fields(Engine::FieldVisitor& v) {
        v.Field("Slots", Slots);
        v.Field("Locked", Locked);
    }

    bool HasSlot(int index) const { return index >= 0 && index < static_cast<int>(Slots.size()); }
    // The slot's template; none for an index out of range.
    Weapon* WeaponInSlot(int index) const;
    bool SlotIsEmpty(int index) const { return WeaponInSlot(index) == nullptr; }
    // The index of the first slot of the kind, or -1.
    int FirstSlotOfType(WeaponSlotTypes type) const;
    WeaponSlot* GetFirstSlotOfType(WeaponSlotTypes type);
    WeaponSlot* GetEmptySlotOfType(WeaponSlotTypes type);
    // The first available empty slot of the kind or Universal, or -1.
    int GetEmptySlotOfTypeInt(WeaponSlotTypes type) const;
};

struct AttackTargetParameters {
    Game::Weapons::AttackMethod AttackMethod = AttackMethod::None;
    Engine::Ref<HitEntity> Victim;
    Engine::Vector3 Direction;
};

class WeaponController : public Engine::Component {
public:
    Engine::Ref<Engine::AudioSource> AudioSource;
    Engine::Ref<HitEntity> Owner;
    Engine::Ref<Engine::Text> AmmoText;
    Engine::Ref<Engine::Image> WeaponImage;
    // The older list-based weapon choice.
    std::vector<Engine::Ref<Weapon>> Weapons;
    ::Game::Weapons::WeaponSet WeaponSet;
    Engine::Ref<Weapon> currentWeapon;
    int currentSlotIndex = 0;
    int currentWeaponIndex = 0;
    AttackTargetParameters attackTargetParameters;
    Engine::Ref<Shop::PlayerStoreProfile> playerProfile;
    Engine::Ref<::Player> player;
    float meleeWeaponDamageMultipler = 1;

    void Fields(Engine::FieldVisitor& v) override;

    Weapon* CurrentWeapon() const { return currentWeapon.Get(); }

    // Once, from the player's set-up: the fists become current.
    void Initialization();
    void OnExitToMenu();
    // Puts the current weapon away (its magazine back into the reserve).
    void Deinitialization();

    // Record how to attack; the animation hooks fire it.
    void Attack();
    void Attack(HitEntity* entity);
    void Attack(Engine::Vector3 direction);
    void AttackWithWeapon() { InvokedAttack(); }
    void InvokedAttack();
    void MeleeWeaponAttack(int attackState);
    void Aim() {}
    void Hold() {}
    void LostCurrentWeapon() {}

    void ChooseSlot(int slotIndex);
    void ActivateFists();
    // Puts the item's weapon into the slot; the item identifier that was
    // there (0 when none), or -1 when refused (locked set, no such slot).
    int EquipWeapon(const GameItemWeapon* weaponItem, int slotIndex, bool temporary);
    void UnEquipWeapon(int slotIndex);
    static WeaponSlotTypes GetTargetSlot(const Weapon* weapon);
    bool WeaponSlotIsEmpty(int slotIndex) const { return WeaponSet.SlotIsEmpty(slotIndex); }
    void LockWeponSet() { WeaponSet.Locked = true; }
    void UnlockWeponSet() { WeaponSet.Locked = false; }
    // The melee damage multiplier from the player's stats, and the melee slot's weapon.
    void UpdatePlayerStats();
    void CheckReloadOnWakeUp();
    void HideWeapon();
    void ShowWeapon();
    bool CheckIsThisWeaponControllerWeapon(const Weapon* weapon) const { return weapon && weapon == CurrentWeapon(); }
    void UpdateAmmoText(RangedWeapon* rangedWeapon);
    void UpdateAmmoText();

    // List-based choice.
    void SwitchWeapon(bool right);
    void InitWeapon(int index);
    void GetWeapon(const std::string& name);
    void GetWeapon(int index);
    bool ActivateWeaponByType(WeaponArchetype archetype);
    void AddWeaponInList(Weapon* weapon);
    void RemoveWeaponFromList(Weapon* weapon);

    // Handlers installed on the current weapon.
    void PerformAttackEvent(Weapon* weapon);
    void InflictDamageEvent(Weapon* weapon, HitEntity* owner, HitEntity* victim, Engine::Vector3 hitPos,
                            Engine::Vector3 hitVector, float defenceReduction);
    void AmmoChanged(Weapon* weapon);
    void RechargeStarted(Weapon* weapon);
    void MakeShotFlash(Engine::Transform* muzzle, ShotSFXType type);
    void MakeShotFireKick(float kickPower);

    static std::string KeyFromWeaponSlot(int slotIndex);

private:
    // Makes the current weapon live.
    void InitWeapon();
    void DeInitWeapon(Weapon* weapon);
    void UpdateWeaponSlotPlaceholder(int slotIndex);
    void ReturnInstance(WeaponSlot& slot);
    void SetAmmoTextEnabled(bool enabled);
    bool warnedNoInventory_ = false;
};

// The hook of the player's shooting states: fires the held attack on every
// state update once the state is past the first 9 % of its first cycle.
class ShootingAssistant : public Engine::StateMachineBehaviour {
public:
    Engine::Ref<WeaponController> weaponController;
    bool shooted = false;
    // The normalised time of the update that let the next one fire.
    float armedAt = 0;

    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;
    void OnStateUpdate(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;
};

}  // namespace Game::Weapons
