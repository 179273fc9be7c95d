// Melee weapons: fists, bats, knives, axes and kicks. Each strike animation
// has its own trigger volume, open for a window of the animation, that damages
// every entity it touches once. The humanoid's attack picture draws a strike
// (GetMeleeAttackState), the animation plays it, and the hook on the melee
// state (MeleeHitAssistant) starts it through the weapon holder. Strikes do
// not use the holder's pending attack: the three Attack forms do nothing.
#pragma once

#include "combat/weapon.h"
#include "platform/animation.h"
#include "platform/routine.h"

#include <vector>

class HitEntity;
class Player;

namespace Engine {
class Collider;
}

namespace Game::Weapons {

class MeleeWeapon;
class WeaponController;

// The trigger of one strike, on a collider of the weapon or of the body.
class MeleeDamageTrigger : public Engine::Component {
public:
    bool DebugLog = false;
    Engine::Ref<Engine::Collider> DamageTrigger;
    // Kept equal to the weapon's Damage.
    float Damage = 0;
    Engine::Ref<HitEntity> owner;
    Engine::Ref<MeleeWeapon> parentWeapon;
    // Hit since the trigger was last switched on.
    std::vector<Engine::Ref<HitEntity>> hitedObjectsList;

    void Fields(Engine::FieldVisitor& v) override;
    void Init(MeleeWeapon* weapon);
    // Switching on also forgets who was hit.
    void SetAttackStatus(bool status);
    bool AttackStatus() const;
    void OnTriggerEnter(Engine::Collider& col) override;

private:
    bool WasHit(const HitEntity* victim) const;
};

struct MeleeAnim {
    Game::Weapons::MeleeAttackState AnimationState = Game::Weapons::MeleeAttackState::Idle;
    Engine::Ref<MeleeDamageTrigger> DamageTrigger;
    // Seconds, after the attack-speed stat.
    float AnimationLength = 0;

    void Fields(Engine::FieldVisitor& v);
};

class MeleeWeapon : public Weapon {
public:
    static constexpr float AlarmRange = 5;

    Game::Weapons::MeleeWeaponType MeleeType = Game::Weapons::MeleeWeaponType::Hand;
    std::vector<MeleeAnim> MeleeAnimations;
    int animationRandom = 0;
    // The attack-speed stat last applied.
    float meleeWeaponPlayerAttackSpeed = 1;
    // AttackDelay before any speed-up.
    float baseDelay = 0;
    // Each strike's length before any speed-up; empty until InitUpgrades.
    std::vector<float> animationsLength;
    Engine::Ref<::Player> player;

    void Fields(Engine::FieldVisitor& v) override;
    void StartUp() override;
    void Init() override;
    void DeInit() override;
    // A strike cut short (the weapon hidden or put away) loses its closing
    // sequence: every strike trigger is closed here instead.
    void OnDisable() override;

    // Idle on cooldown, None without strikes, else a strike drawn at random.
    int GetMeleeAttackState();
    // Opens the trigger of every strike of the state for its window.
    virtual void MeleeAttack(int attackState);
    // Applies a faster attack-speed stat; a slower one is never applied.
    virtual void UpdateStats(::Player* player);
    virtual void SetDamage(float newDamage);

    void Attack(HitEntity*) override {}
    void Attack(HitEntity*, Engine::Vector3) override {}
    void Attack(HitEntity*, HitEntity*) override {}

private:
    void InitUpgrades();
    void UpdateDelay(float attackSpeed);
    void DamageTriggerActivator(bool activate);
    bool upgradesInited_ = false;
    Engine::Routine SwitchTriggerLater(Engine::Ref<MeleeDamageTrigger> trigger, float delay, bool status);
};

// The hook on the player's melee states: one strike per visit, with the
// "Melee" value read at entry.
class MeleeHitAssistant : public Engine::StateMachineBehaviour {
public:
    Engine::Ref<WeaponController> weaponController;
    int previousInteger = 0;
    int meleeAttackState = 0;

    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;
    void OnStateUpdate(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;
};

}  // namespace Game::Weapons
