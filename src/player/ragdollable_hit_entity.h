// A damageable entity that swaps its model for a pooled ragdoll when a strong
// collision knocks it over or it dies, optionally with a get-up driver so
// that it can stand again. A lighter twin of the humanoid's knock-down.
#pragma once

#include "core/pool_manager.h"
#include "player/hit_entity.h"

class RagdollWakeUper;

namespace Vorlan::Entity {

class RagdollableHitEntity : public HitEntity, public Game::GlobalComponent::IInitable {
public:
    static constexpr float VelocityTreshold = 30;
    static constexpr float VelocityReduction = 5;
    static constexpr float OnBackCollisionRelativeForceCouter = 2;
    static constexpr float OnBigDynamicCollisionForceCounter = 3;
    static constexpr float OnCollisionKnockingTreshold = 10;
    static constexpr float OnCollisionDamageCounter = 1;
    // The layer "BigDynamic", looked up on first use.
    static int BigDynamicLayerNumber;

    bool Ragdollable = true;
    Engine::Ref<Engine::Transform> m_RootModel;
    // The ragdoll template (an object with an animator at its root).
    Engine::Ref<Engine::GameObject> m_Ragdoll;
    float m_RagdollDestroyTime = 0;
    // Template of the get-up driver; none: the ragdoll never gets up.
    Engine::Ref<Engine::GameObject> RagdollWakeUper;

    Engine::GameObject* CurrentRagdoll() const { return m_currentRagdoll.Get(); }
    ::RagdollWakeUper* CurrentWakeUper() const;
    float RagdollDestroyTime() const { return m_RagdollDestroyTime; }
    Engine::Vector3 RagdollStartVelocity() const { return ragdollStartVelocity; }

    void Fields(Engine::FieldVisitor& v) override;
    void OnCollisionEnter(const Engine::Collision& collision) override;
    void OnDie() override;

    void Init() override;
    void DeInit() override;
    virtual void ReplaceOnRagdoll(bool canWakeUp);
    // Throws when the pool cannot supply the ragdoll; the entity is then unchanged.
    virtual void ReplaceOnRagdoll(bool canWakeUp, Engine::GameObject*& initedRagdoll);
    virtual void OnCollisionSpecific(const Engine::Collision& collision);

    Engine::Transform* GetRagdollHips() const;
    static HitEntity* FindCollisionDriver(const Engine::Collision& collision);
    // The collision's strength with the heavy-body and from-behind factors.
    float CollisionDamage(const Engine::Collision& collision) const;

    // The steps of a replacement that every body swapped for a pooled ragdoll
    // shares (these entities and the NPC statuses).
    //
    // The template to take: a final ragdoll may be the death manager's one
    // for the last damage type.
    static Engine::GameObject* RagdollTemplateFor(Engine::GameObject* ragdollTemplate, bool specific,
                                                  DamageType lastDamageType);
    // Takes a copy from the pool into `current` (cleared when that copy goes
    // back), places it on the entity, throws it by the capped last hit, copies
    // the model's pose into it (bones moved to `boneLayer` unless it is -1) and
    // deactivates the entity. Throws when the pool gives none; the entity is
    // then unchanged.
    static Engine::GameObject* SwapForRagdoll(HitEntity& entity, Engine::GameObject* ragdollTemplate,
                                              Engine::Ref<Engine::GameObject>& current, const Engine::Transform* model,
                                              int boneLayer, Engine::Vector3& startVelocity);
    // The get-up driver of a knock-down: the ragdoll's own, else a pooled copy
    // of the template under the hips (or the root when `rootWhenNoHips`),
    // started with the entity's health, defence and faction.
    static ::RagdollWakeUper* StartWakeUper(HitEntity& entity, Engine::GameObject& ragdoll, Engine::Transform* hips,
                                            Engine::GameObject* wakeUperTemplate, bool rootWhenNoHips);
    // A final ragdoll: marked on its hips, back to the pool after `destroyTime`
    // seconds (kept when it is 0 or less).
    static void FinishRagdoll(Engine::GameObject& ragdoll, Engine::Transform* hips, float destroyTime);

private:
    static void CopyTransformRecurse(const Engine::Transform& model, Engine::Transform& ragdoll, int boneLayer,
                                     Engine::Vector3 startVelocity);

    Engine::Ref<Engine::GameObject> m_currentRagdoll;
    Engine::Ref<::RagdollWakeUper> currentWakeUper;
    Engine::Vector3 ragdollStartVelocity;
};

}  // namespace Vorlan::Entity
