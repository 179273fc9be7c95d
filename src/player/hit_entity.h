// The damageable entity: everything that takes damage ends in OnHit, and
// every death goes through OnDie, once per life.
#pragma once

#include "ai/faction.h"
#include "combat/defence.h"
#include "combat/weapon_name_list.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/physics.h"
#include "player/character_stat.h"

// Holds the state and overridable hooks a damageable component shares with its subclasses: health,
// defence, faction and the Last* record of a hit. Human calls the base Initialization, OnHit and
// OnDie first and then adds its own step. The Last* fields carry a hit over to the fall that
// follows: Human picks a death ragdoll by LastDamageType and derives its starting velocity from
// LastHitVector and LastDamage.
class HitEntity;

enum class HitEffectType : int32_t { Blood = 0, Sparks = 1 };

using HealthChagedEvent = Engine::Event<HitEntity*>;
using ApplyDamage = Engine::Event<float, HitEntity*>;
using AliveStateChagedEvent = Engine::Event<>;

class HitEntity : public Engine::Component {
public:
    ::Faction Faction = ::Faction::NoneFaction;
    // Read by vehicles and by the NPCs' target search.
    Engine::Ref<Engine::Collider> MainCollider;
    HitEffectType HitEffect = HitEffectType::Blood;
    bool Immortal = false;
    Engine::Vector3 LastHitVector;
    float LastDamage = 0;
    Engine::Ref<HitEntity> LastHitOwner;
    DamageType LastDamageType = DamageType::Instant;
    // Human refreshes this in FixedUpdate while it finds a surface sensor; without one the last
    // value stays.
    bool IsInWater = false;
    CharacterStat Health{"Health", 100, 0};
    bool Dead = false;
    Game::Weapons::WeaponNameList KilledByAbillity = Game::Weapons::WeaponNameList::None;
    ::Defence Defence;
    float ExperienceForAKill = 100;
    Engine::Vector3 NpcShootVectorOffset;

    HealthChagedEvent OnHitEvent;
    ApplyDamage DamageEvent;
    AliveStateChagedEvent DiedEvent;
    AliveStateChagedEvent ResurrectedEvent;

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

    virtual void Initialization(bool setUpHealth);
    virtual void Drowning(float waterHeight, float drowningDamageCounter);
    virtual void Resurrect();
    virtual void Die();
    virtual void Die(HitEntity* lastHitOwner);
    virtual void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos,
                       Engine::Vector3 hitVector, float defenceReduction);
    virtual void SpecifficEffect(Engine::Vector3 hitPos);
    virtual bool OnHealthPickUp(float hp);
    virtual void OnDieEventCaller();
    virtual void OnDie();

    bool IsDead() const { return Dead; }
    // The aim offset in world space, along the entity's current axes.
    Engine::Vector3 NPCShootVectorOffset() const;
    void SetNPCShootVectorOffset(Engine::Vector3 offset) { NpcShootVectorOffset = offset; }
    // Compares the bare number with current health, without Defence or Immortal. Equality counts
    // as lethal: 30 damage against 30 health gives true, 29 gives false.
    bool DeadByDamage(float damage) const { return damage >= Health.Current; }
    void DiedEventClear() { DiedEvent.Clear(); }

private:
    void RecordHit(DamageType damageType, const HitEntity* owner, float damage) const;
    bool UsedBodyArmor(DamageType damageType, float amount);
    bool UsedHealthKit(DamageType damageType);
};
