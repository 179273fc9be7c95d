// The player's weapon holder as far as the hero's body calls it: the current
// weapon and the pending attack it records for the animation hooks.
#pragma once

#include "combat/weapon.h"
#include "platform/engine.h"

class HitEntity;

namespace Game::Weapons {

struct AttackTargetParameters {
    Game::Weapons::AttackMethod AttackMethod = AttackMethod::None;
    Engine::Ref<HitEntity> Victim;
    Engine::Vector3 Direction;
};

class WeaponController : public Engine::Component {
public:
    Engine::Ref<HitEntity> Owner;
    // The weapon the holder starts with, and returns to for swimming.
    Engine::Ref<Weapon> Fists;
    Engine::Ref<Weapon> currentWeapon;
    AttackTargetParameters attackParameters;
    float meleeWeaponDamageMultipler = 1;

    void Fields(Engine::FieldVisitor& v) override;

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
};

}  // namespace Game::Weapons
