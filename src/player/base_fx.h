// Timed visual effects that buffs and the flight switch on and off: shown
// objects, particle systems with one-shot bursts and trails, a growing area,
// and particle effects that follow the hero's super-flight.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <string>
#include <vector>

class BaseFX : public Engine::Component {
public:
    bool DebugLog = false;
    // 0: no automatic end.
    float EffectDuration = 5;
    // Each start adds to the remaining time instead of restarting it.
    bool StackableDuration = false;

    float activationTime = 0;
    bool effectIsActive = false;
    // 0: no end time.
    float timeToStop = 0;
    int currStacks = 0;

    bool IsActive() const { return effectIsActive; }

    void Fields(Engine::FieldVisitor& v) override;
    void FixedUpdate() override;

    virtual void StartEffect();
    virtual void StopEffect();
    virtual void ActivateFX() {}
    virtual void DeactivateFX() {}

protected:
    // The shared timing of a start and a stop, without the effect's own work.
    void StartTiming();
    void StopTiming();
};

// Shows its objects while active.
class BaseGameObjectsVFX : public BaseFX {
public:
    bool DebugLog_BaseGameObjectsVFX = false;
    std::vector<Engine::Ref<Engine::GameObject>> GameObjects;

    void Fields(Engine::FieldVisitor& v) override;
    void StartEffect() override;
    void StopEffect() override;
    void ActivateFX() override;
    void DeactivateFX() override;
};

// Plays its particle systems while active.
class BaseParticlesVFX : public BaseFX {
public:
    bool DebugLog_BaseParticlesVFX = false;
    std::vector<Engine::Ref<Engine::ParticleSystem>> ParticleEffects;

    void Fields(Engine::FieldVisitor& v) override;
    void StartEffect() override;
    void StopEffect() override;
    void ActivateFX() override;
    void DeactivateFX() override;
};

// The particles plus one burst from each one-shot system per start.
class BaseComboVFX : public BaseParticlesVFX {
public:
    bool DebugLog_BaseComboVFX = false;
    std::vector<Engine::Ref<Engine::ParticleSystem>> OneshotParticles;

    void Fields(Engine::FieldVisitor& v) override;
    void ActivateFX() override;
};

// The combo effect with trails shown while it runs.
class TrailedComboVFX : public BaseComboVFX {
public:
    bool DebugLog_TrailedComboVFX = false;
    std::vector<Engine::Ref<Engine::TrailRenderer>> Trails;

    void Fields(Engine::FieldVisitor& v) override;
    void ActivateFX() override;
    void DeactivateFX() override;
};

// Particle systems scaled with an area that follows a sphere collider or
// grows at a set rate between two radii.
class AreaVFX : public BaseFX {
public:
    bool DebugLog_AreaVFX = false;
    std::vector<Engine::Ref<Engine::GameObject>> GameObjects;
    Engine::Vector3 ScaleMultiplier{1, 1, 1};
    Engine::Ref<Engine::SphereCollider> SampleCollider;
    float MinRadius = 1;
    float MaxRadius = 1;
    float GrowPerSecond = 0;
    bool StartFromMin = true;

    std::vector<Engine::Ref<Engine::ParticleSystem>> particleSystems;
    float defaultRadius = 1;
    float currRadius = 1;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void FixedUpdate() override;
    void StartEffect() override;
    void StopEffect() override;
    void ActivateFX() override;
    void DeactivateFX() override;

    void SetAreaRadius(float radius);
    void StopParticleSystems();
    void StopAndClearParticleSystems();

private:
    void ApplyRadius(float radius);
};

// Particle systems started and stopped by events that the kinds choose.
class TriggerableVFX : public Engine::Component {
public:
    bool ShowDebug = false;
    std::vector<Engine::Ref<Engine::ParticleSystem>> ParticleSystems;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void OnDestroy() override;

    void StartVFX();
    void StopVFX();

protected:
    virtual void SetTriggerEvent() {}
    virtual void UnsetTriggerEvent() {}
};

class AnimationController;
class Player;

// Runs while the default hero super-flies; stops when his object is switched
// off or on again.
class VFXTriggerableOnFly : public TriggerableVFX {
public:
    void Start() override;

protected:
    void SetTriggerEvent() override;
    void UnsetTriggerEvent() override;

private:
    Engine::Ref<AnimationController> controller_;
    Engine::Ref<::Player> player_;
};
