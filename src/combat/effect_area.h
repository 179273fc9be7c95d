// Damage areas: a trigger volume active for a duration that keeps the list of
// colliders inside it (EffectArea), one whose sphere grows while active
// (EffectGrowingArea), and one that hurts every entity inside it on a fixed
// period (DamageOverTimeArea). Areas are pooled templates: a projectile's
// impact activates one with its owner, or it activates itself when enabled
// with no duration.
#pragma once

#include "combat/defence.h"
#include "platform/engine.h"

#include <limits>
#include <vector>

class HitEntity;

namespace Engine {
class Collider;
class SphereCollider;
}  // namespace Engine

namespace Game::Weapons {

class EffectArea : public Engine::Component {
public:
    bool DebugLog = false;
    Engine::Ref<Engine::Collider> TriggerCollider;
    // Seconds; 0 means until disabled.
    float EffectDuration = 0;
    int AffectedLayers = ~0;
    std::vector<Engine::Ref<Engine::Collider>> affectedColliders;
    bool effectIsActive = false;
    std::vector<Engine::Ref<Engine::Collider>> ignoreColliders;
    float activationTime = 0;
    Engine::Ref<HitEntity> areaInitiator;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void FixedUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(Engine::Collider& col) override;
    void OnTriggerExit(Engine::Collider& col) override;

    bool IsActive() const { return effectIsActive; }
    void SetIgnorable(const std::vector<Engine::Collider*>& colliders);
    virtual void Activate();
    void Activate(HitEntity* initiator);
    virtual void Deactivate();
    virtual void StartEffect();
    virtual void StopEffect() {}
    // The colliders of AffectedLayers overlapping the sensor's shape.
    virtual std::vector<Engine::Collider*> CheckTrigger(const Engine::Collider& sensor) const;

protected:
    bool AddCollider(Engine::Collider& col);
    bool RemoveCollider(const Engine::Collider& col);
};

class EffectGrowingArea : public EffectArea {
public:
    bool DebugLog_EGArea = false;
    float MinRadius = 1;
    float MaxRadius = 1;
    float GrowPerSecond = 0;
    bool StartFromMin = true;
    float defaultRadius = 1;
    float currRadius = 1;
    Engine::Ref<Engine::SphereCollider> sphereTriggerCollider;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void FixedUpdate() override;
    using EffectArea::Activate;
    void Activate() override;
    void SetAreaRadius(float radius);
};

class DamageOverTimeArea : public EffectGrowingArea {
public:
    bool DebugLog_DoTArea = false;
    float TicPeriod = 1;
    float DamagePerTic = 100;
    ::DamageType DamageType = ::DamageType::Instant;
    std::vector<Engine::Ref<HitEntity>> affectedHitEntities;
    std::vector<Engine::Ref<HitEntity>> ignoreHitEntities;
    // The first tick comes on the first physics step once active.
    float lastTicTime = -std::numeric_limits<float>::infinity();

    void Fields(Engine::FieldVisitor& v) override;
    void FixedUpdate() override;
    using EffectGrowingArea::Activate;
    using EffectGrowingArea::SetIgnorable;
    void Activate() override;
    void Deactivate() override;
    void StartEffect() override {}
    void OnTriggerEnter(Engine::Collider& col) override;
    void OnTriggerExit(Engine::Collider& col) override;
    void SetIgnorable(const std::vector<HitEntity*>& entities);

private:
    void AddEntity(HitEntity* entity);
    // An entity pooled or moved away sends no exit: those no longer inside are dropped.
    void DropEntitiesOutside();
};

}  // namespace Game::Weapons
