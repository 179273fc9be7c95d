// The fighter's weapons: the pooled holder named by the NPC's links, one
// weapon active at a time by archetype, the attack picture of every frame
// and the recorded attack that the animation hooks fire.
#pragma once

#include "combat/weapon.h"
#include "combat/weapon_controller.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "player/hit_entity.h"

#include <memory>
#include <vector>

class BaseNPC;
class HitEntity;

namespace Game::Enemy {

class SmartHumanoidWeaponController;

// The holder template: the weapon models on two hand placeholders.
class WeaponForSmartHumanoidNPC : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> RightHandWeaponPlaceholder;
    Engine::Ref<Engine::GameObject> LeftHandWeaponPlaceholder;

    void Fields(Engine::FieldVisitor& v) override;

    void Init(BaseNPC* npc, SmartHumanoidWeaponController* controller);
    void DeInit();
    void WeaponsInitialize();

    const std::vector<Engine::Ref<Weapons::Weapon>>& WeaponsInCase() const { return weaponsInCase; }

private:
    std::vector<Engine::Ref<Weapons::Weapon>> weaponsInCase;
    std::vector<int> weaponsStartAmmo;
    bool weaponsInitialized = false;
    Engine::Ref<SmartHumanoidWeaponController> currentWeaponController;
};

class SmartHumanoidWeaponController : public Engine::Component {
public:
    bool DebugLog = false;
    Engine::Ref<Engine::AudioSource> WeaponAudio;
    // The weapons of the current holder, filled by the holder.
    std::vector<Engine::Ref<Weapons::Weapon>> Weapons;

    void Fields(Engine::FieldVisitor& v) override;
    void OnEnable() override;
    void Update() override;

    void Init(BaseNPC* npc);
    void DeInit();

    Weapons::Weapon* CurrentWeapon() const { return currentWeapon.Get(); }
    Weapons::WeaponArchetype CurrentArchetype() const {
        return currentWeapon ? currentWeapon->Archetype : Weapons::WeaponArchetype::Ranged;
    }
    HitEntity* ControllerOwner() const { return controllerOwner.Get(); }
    WeaponForSmartHumanoidNPC* CurrentInitedWeapons() const { return currentInitedWeapons.Get(); }
    const Weapons::AttackTargetParameters& AttackParameters() const { return attackTargetParameters; }

    // The attack picture of this frame (the same record every frame).
    Weapons::AttackState& UpdateAttackState(bool attack);
    // False only for a ranged weapon without ammunition.
    bool CheckCurrentWeaponAmmoExist() const;
    // Records the attack; the animation hooks fire it.
    void Attack(HitEntity* entity);
    void AttackWithWeapon();
    void InvokedAttack() { AttackWithWeapon(); }
    // A strike of the current melee weapon in the given attack move.
    void MeleeWeaponAttack(int state);
    // Strikes asked for by the melee hook, in order (read by tools and tests).
    int MeleeStrikes() const { return meleeStrikes; }
    bool ActivateWeaponByType(Weapons::WeaponArchetype archetype);
    void ChangeWeapon(Weapons::Weapon* weapon);
    void InitWeapon(Weapons::Weapon* weapon);
    void DeInitWeapon();
    void HideWeapon();
    void ShowWeapon();

private:
    // The current weapon's events: sound and flash, damage, reload sound.
    void PerformAttackEvent(Weapons::Weapon* weapon);
    void InflictDamageEvent(Weapons::Weapon* weapon, HitEntity* owner, HitEntity* victim, Engine::Vector3 hitPos,
                            Engine::Vector3 hitVector, float defenceReduction);
    void RechargeStarted(Weapons::Weapon* weapon);

    Engine::Ref<HitEntity> controllerOwner;
    Engine::Ref<Engine::GameObject> usingWeapons;
    Engine::Ref<WeaponForSmartHumanoidNPC> currentInitedWeapons;
    Engine::Ref<Weapons::Weapon> currentWeapon;
    Weapons::AttackTargetParameters attackTargetParameters;
    Weapons::AttackState attackState;
    int meleeStrikes = 0;
};

// What the state hooks know of their NPC's weapons: found once, forgotten
// when that fighter goes back to the pool.
class NPCWeaponControllerLink {
public:
    NPCWeaponControllerLink() : slot(std::make_shared<Engine::Ref<SmartHumanoidWeaponController>>()) {}
    SmartHumanoidWeaponController* Find(Engine::Animator& animator);

private:
    std::shared_ptr<Engine::Ref<SmartHumanoidWeaponController>> slot;
};

// On a shooting state: no shot in its first 9 %, then one asked for on every
// update, the weapon's cooldown setting the rate.
class NPCShootingAssistant : public Engine::StateMachineBehaviour {
public:
    // Tells the shot-animation hook of the weapon manager that the shot is an NPC's.
    static inline bool NPCAttack = false;

    bool shooted = false;

    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;
    void OnStateUpdate(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;

private:
    NPCWeaponControllerLink weaponController;
};

// On a melee state: one strike per visit, with the "Melee" value read at entry.
class NPCMeleeHitAssistant : public Engine::StateMachineBehaviour {
public:
    int meleeAttackState = 0;
    bool hitted = false;

    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;
    void OnStateUpdate(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override;

private:
    NPCWeaponControllerLink weaponController;
};

}  // namespace Game::Enemy
