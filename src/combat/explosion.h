// Explosions: a pooled blast that, when initialised, is presented (effect and
// sound), damages and pushes everything in its sphere once with a linear
// falloff from the centre, and returns itself to the pool in the same call.
// Rockets, grenades, exploding barrels, ground smashes, the hero's hard
// landing and destroyed vehicles use it. ExplosionSFX is the scene's single
// presenter; EffectDyingHitEntity is a prop that explodes when it dies.
#pragma once

#include "combat/defence.h"
#include "core/pool_manager.h"
#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/routine.h"
#include "player/hit_entity.h"

#include <memory>
#include <vector>

namespace Engine {
struct AudioClip;
class Collider;
class ParticleSystem;
class Rigidbody;
}  // namespace Engine

namespace Game::Weapons {

enum class ExplodableTypes : int32_t {
    None = 0,
    Rigidbody = 1,
    HitEntity = 2,
    BodyPartDMGReceiver = 3,
    PDO = 4,
    Ragdoll = 5
};

// Pooled effects: set up when taken from the pool, undone when returned.
class Effect : public Engine::Component, public GlobalComponent::IInitable {
public:
    void Init() override {}
    void DeInit() override {}
};

class Explosion : public Effect {
public:
    static constexpr float MinMassToBeExploded = 4.5f;

    int AffectedLayerMask = 0;
    int ExplosionBlockerLayerMask = 0;
    Engine::Ref<Engine::GameObject> ExplosionFxPrefab;
    float ExplosionRange = 10;
    float MaxDamage = 100;
    ::DamageType DamageType = ::DamageType::Explosion;
    float MinDamageToReplaceHumanOnRagdoll = 10;
    bool ChangeHumanOnRagdoll = false;
    float MaxForce = 1000;
    ::ForceMultipliers ForceMultipliers;
    Engine::Ref<HitEntity> explosionInitiator;
    Engine::Vector3 currentTargetPos, currentDirection;
    float currentMaxDamage = 0, currentForce = 0, currentDistance = 0, currentDamage = 0;
    std::vector<Engine::Ref<HitEntity>> explodedEntities;
    // Where the last blast went off, and what it spared.
    Engine::Vector3 center;
    std::vector<Engine::Ref<Engine::GameObject>> ignoredObjects;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    // Taken from the pool: a copy starts from its template's values, not
    // from those its last caller passed.
    void Init() override;

    void Init(HitEntity* initiator, float maxDamage, float explosionRange,
              const std::vector<Engine::GameObject*>& ignored);
    void Init(HitEntity* initiator, const std::vector<Engine::GameObject*>& ignored) {
        Init(initiator, MaxDamage, ExplosionRange, ignored);
    }
    void Init(HitEntity* initiator, float maxDamage, float explosionRange, float explosionForce,
              const std::vector<Engine::GameObject*>& ignored) {
        MaxForce = explosionForce;
        Init(initiator, maxDamage, explosionRange, ignored);
    }

    static ExplodableTypes GetExplodableType(const Engine::Collider& collider);

private:
    void ExplosionProcess();
    bool Ignored(const Engine::Collider& collider) const;
    bool TargetIsBlocked() const;
    void ExplodeHitEntity(HitEntity* entity, Engine::Collider& collider);
    void ExplodeRigidbody(Engine::Rigidbody* body, Engine::Vector3 force, Engine::Vector3 torque);
    bool AlreadyExploded(const HitEntity* entity) const;

    struct TemplateValues {
        float maxDamage = 100, range = 10, force = 1000;
    } template_;
    // Hits in the loop may start other explosions: each copy keeps its own results.
    std::vector<Engine::Collider*> overlap_;
    std::vector<Engine::Ref<Engine::Collider>> found_;
    // The entities hit by this blast, an open-addressed table of at least
    // twice as many slots as colliders found, so that a crowd's lookups stay
    // constant each and a warm copy reuses its room.
    std::vector<const HitEntity*> hitTable_;
    void MarkExploded(HitEntity* entity);
    void Insert(const HitEntity* entity);
};

// The scene's explosion presenter: its own particles or a pooled effect
// template, and the sound.
class ExplosionSFX : public Engine::Component, public GlobalComponent::Singleton<ExplosionSFX> {
public:
    float PrefabDestructTime = 3;
    std::vector<Engine::Ref<Engine::ParticleSystem>> emmiters;
    Engine::Ref<Engine::GameObject> ExplosionPrefab;

    static ExplosionSFX* Instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Emit(Engine::Vector3 pos, Engine::GameObject* prefab) { Emit(pos, prefab, nullptr, 1); }
    void Emit(Engine::Vector3 pos, Engine::GameObject* prefab, const std::shared_ptr<Engine::AudioClip>& customSound,
              float customVolume);

private:
    Engine::Routine ShowPrefab(Engine::Ref<Engine::GameObject> prefab, Engine::Vector3 pos);
};

// A damageable prop that explodes when it dies, sparing its own object.
class EffectDyingHitEntity : public HitEntity, public GlobalComponent::IInitable {
public:
    Engine::Ref<Explosion> m_DeadEffectPrefab;
    Engine::Vector3 m_Offset;
    Engine::Ref<Explosion> m_DeadEffect;

    void Fields(Engine::FieldVisitor& v) override;
    void Init() override { Initialization(true); }
    void DeInit() override {}
    void OnDie() override;
};

}  // namespace Game::Weapons
