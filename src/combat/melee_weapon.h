// Melee weapons as far as the holder and the hero's attack picture read them:
// the grip kind and the strike animations drawn at random.
#pragma once

#include "combat/weapon.h"

#include <vector>

class Player;

namespace Game::Weapons {

class MeleeWeapon : public Weapon {
public:
    Game::Weapons::MeleeWeaponType MeleeType = Game::Weapons::MeleeWeaponType::Hand;
    // The strike animations the weapon draws from.
    std::vector<int32_t> MeleeAnims;
    int animationRandom = 0;

    void Fields(Engine::FieldVisitor& v) override;
    // The weapon's damage, which its strikes deal.
    virtual void SetDamage(float newDamage) { Damage = newDamage; }

    // Idle on cooldown, None without strikes, else a strike drawn at random.
    int GetMeleeAttackState();
    // The strike of an animation state; the holder forwards it.
    virtual void MeleeAttack(int /*attackState*/) {}
    // The player's stats that scale the weapon.
    virtual void UpdateStats(Player* /*player*/) {}

    void Attack(HitEntity*) override {}
    void Attack(HitEntity*, Engine::Vector3) override {}
    void Attack(HitEntity*, HitEntity*) override {}
};

}  // namespace Game::Weapons
