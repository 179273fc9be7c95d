// A damageable entity that lies down as a ragdoll taken from the object pool.
#pragma once

#include "core/pool_manager.h"
#include "platform/animation.h"
#include "player/hit_entity.h"

namespace Vorlan::Entity {

class RagdollableHitEntity : public HitEntity, public Game::GlobalComponent::IInitable {
public:
    bool Ragdollable = true;
    // The ragdoll template; its object names the pool.
    Engine::Ref<Engine::Animator> m_Ragdoll;
    float m_RagdollDestroyTime = 0;
    // The ragdoll standing in for the entity now, if any.
    Engine::Ref<Engine::Animator> m_currentRagdoll;

    void Fields(Engine::FieldVisitor& v) override;

    Engine::Animator* CurrentRagdoll() const { return m_currentRagdoll.Get(); }
    float RagdollDestroyTime() const { return m_RagdollDestroyTime; }

    // Taken from the pool: full health. Returned: the ragdoll is forgotten.
    void Init() override { Initialization(true); }
    void DeInit() override { m_currentRagdoll = nullptr; }
};

}  // namespace Vorlan::Entity
