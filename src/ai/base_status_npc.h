// The damageable part of a humanoid NPC: the alarm it shouts when hit, the
// damage of strong collisions, the fall when it moves too fast, the drops and
// the loot container of its death, and the humanoid's faction reports,
// drowning and the physics ragdoll that takes its place.
#pragma once

#include "ai/base_npc.h"
#include "core/pool_manager.h"
#include "core/slow_update_proc.h"
#include "platform/event.h"
#include "player/hit_entity.h"
#include "player/ragdoll_status.h"
#include "world/pick_up_manager.h"

#include <optional>

class WaterSensor;

class BaseStatusNPC : public HitEntity, public Game::GlobalComponent::IInitable {
public:
    using OnDieEvent = Engine::Event<BaseStatusNPC*>;

    static constexpr float AlarmShoutRange = 20;
    static constexpr float OnBackCollisionRelativeForceCouter = 2;
    static constexpr float OnBigDynamicCollisionForceCounter = 1.8f;
    static constexpr float OnCollisionKnockingTreshold = 12;
    static constexpr float OnCollisionDamageCounter = 1;
    static constexpr float MinVelocityToFall = 8;
    static constexpr float CheckSpeedTime = 2;
    static constexpr float MinPlayerHealthProcentForHealthPack = 0.25f;

    // Raised once when the NPC dies; game modes count their enemies with it.
    OnDieEvent Entity_OnDie;
    // The spawn spot a game mode gave the NPC.
    Engine::Ref<Engine::Transform> occupyingTransform;
    // The NPC's root, found on the same object at creation.
    Engine::Ref<::BaseNPC> BaseNPC;
    bool isTransformer = false;

    HumanLoot* Loot() const { return m_loot.Get(); }

    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;

    void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos, Engine::Vector3 hitVector,
               float defenceReduction) override;
    void OnDie() override;

    // A new life for a copy taken from the pool.
    void Init() override;
    void DeInit() override;
    // The entity registry tells the NPC of an alarm in its range.
    virtual void OnStatusAlarm(HitEntity* disturber);
    // A strong collision (or, with none, a fall at speed) happened.
    virtual void OnCollisionSpecific(const Engine::Collision* collision);
    virtual void DropPickup();

    // The driver of the vehicle the collider belongs to, or none.
    static HitEntity* FindCollisionDriver(const Engine::Collision& collision);
    // The collision's damage before the threshold: the impact's magnitude,
    // with the heavy-body and from-behind factors.
    float CollisionImpact(const Engine::Collision& collision) const;
    static void ResetLayerNumbers();

protected:
    void CheckSpeed();

    Engine::Ref<HumanLoot> m_loot;
    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
    Engine::Vector3 lastPosition;
    float checkSpeedTimer = 0;

    static int bigDynamicLayerNumber;
};

class HumanoidStatusNPC : public BaseStatusNPC {
public:
    static constexpr float DeductedHpForDrowning = 12;
    static constexpr float VelocityTreshold = 30;
    static constexpr float VelocityReduction = 5;
    static constexpr const char* HipsPath = "metarig/hips";

    Engine::Ref<::WaterSensor> WaterSensor;
    bool Ragdollable = true;
    Engine::Ref<Engine::GameObject> Ragdoll;
    float RagdollDestroyTime = 10;
    Engine::Ref<::RagdollWakeUper> RagdollWakeUper;
    bool IsTransformer = false;
    float LastWaterHeight = 0;

    Engine::GameObject* CurrentRagdoll() const { return currentRagdoll.Get(); }
    ::RagdollWakeUper* CurrentWakeUper() const { return currentWakeUper.Get(); }
    Engine::Vector3 RagdollStartVelocity() const { return ragdollStartVelocity; }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;
    void Init() override;
    void DeInit() override;
    void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos, Engine::Vector3 hitVector,
               float defenceReduction) override;
    void OnDie() override;
    void Drowning(float waterHeight, float drowningDamageCounter) override;
    void OnCollisionSpecific(const Engine::Collision* collision) override;

    void ReplaceOnRagdoll(bool canWakeUp);
    void ReplaceOnRagdoll(bool canWakeUp, Engine::Vector3 forceVector);
    void ReplaceOnRagdoll(float health, Engine::GameObject*& initedRagdoll);
    void ReplaceOnRagdoll(bool canWakeUp, Engine::GameObject*& initedRagdoll);
    Engine::Transform* GetRagdollHips() const;

private:
    void ReplaceWithWakeUpFlag(bool canWakeUp, Engine::GameObject*& initedRagdoll);

    Engine::Ref<Engine::GameObject> currentRagdoll;
    Engine::Ref<::RagdollWakeUper> currentWakeUper;
    Engine::Vector3 ragdollStartVelocity;

    static int SmallDynamicLayerNumber;
    friend class BaseStatusNPC;
};
