#include "player/ragdollable_hit_entity.h"

#include "ai/base_status_npc.h"
#include "platform/log.h"
#include "player/player_die_manager.h"
#include "player/ragdoll_status.h"

#include <cmath>
#include <stdexcept>

using Engine::Vector3;
using Game::GlobalComponent::PoolEventProcessor;
using Game::GlobalComponent::PoolManager;

namespace Vorlan::Entity {

::RagdollWakeUper* RagdollableHitEntity::CurrentWakeUper() const { return currentWakeUper.Get(); }

int RagdollableHitEntity::BigDynamicLayerNumber = -1;

namespace {
[[maybe_unused]] const bool resetHooked =
    (Engine::Runtime::AddResetHook([] { RagdollableHitEntity::BigDynamicLayerNumber = -1; }), true);
}

void RagdollableHitEntity::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("Ragdollable", Ragdollable);
    v.Field("m_RootModel", m_RootModel);
    v.Field("m_Ragdoll", m_Ragdoll);
    v.Field("m_RagdollDestroyTime", m_RagdollDestroyTime);
    v.Field("RagdollWakeUper", RagdollWakeUper);
}

void RagdollableHitEntity::Init() { Initialization(true); }

void RagdollableHitEntity::DeInit() {
    m_currentRagdoll = nullptr;
    currentWakeUper = nullptr;
}

Engine::Transform* RagdollableHitEntity::GetRagdollHips() const {
    Engine::GameObject* ragdoll = m_currentRagdoll.Get();
    return ragdoll ? ::RagdollWakeUper::FindBone(&ragdoll->transform(), "hips") : nullptr;
}

HitEntity* RagdollableHitEntity::FindCollisionDriver(const Engine::Collision& collision) {
    return BaseStatusNPC::FindCollisionDriver(collision);
}

void RagdollableHitEntity::ReplaceOnRagdoll(bool canWakeUp) {
    Engine::GameObject* ragdoll = nullptr;
    ReplaceOnRagdoll(canWakeUp, ragdoll);
}

void RagdollableHitEntity::ReplaceOnRagdoll(bool canWakeUp, Engine::GameObject*& initedRagdoll) {
    initedRagdoll = nullptr;
    if (!m_Ragdoll || m_currentRagdoll) return;
    Engine::GameObject* ragdollTemplate = m_Ragdoll.Get();
    if (!canWakeUp)
        if (const PlayerDieManager* deaths = PlayerDieManager::Instance())
            if (Engine::GameObject* specific = deaths->GetSpecificRagdoll(LastDamageType)) ragdollTemplate = specific;

    PoolManager& pool = PoolManager::Instance();
    Engine::GameObject* ragdoll = nullptr;
    try {
        ragdoll = pool.GetFromPool(ragdollTemplate);
    } catch (const std::runtime_error&) {
        ragdoll = nullptr;
    }
    if (!ragdoll) throw std::runtime_error("Current ragdoll for object " + gameObject().Name() + " not inited!");
    m_currentRagdoll = ragdoll;
    Engine::Ref<RagdollableHitEntity> self(this);
    Engine::Ref<Engine::GameObject> taken(ragdoll);
    pool.AddBeforeReturnEvent(ragdoll, PoolEventProcessor::PoolEvent([self, taken](Engine::GameObject*) {
                                  if (RagdollableHitEntity* entity = self.Get())
                                      if (entity->m_currentRagdoll.Get() == taken.Get())
                                          entity->m_currentRagdoll = nullptr;
                              }));

    Engine::Transform& ragdollTransform = ragdoll->transform();
    ragdollTransform.SetPositionAndRotation(transform().Position(), transform().Rotation());
    if (LastDamage > VelocityTreshold) LastDamage = VelocityTreshold;
    ragdollStartVelocity = LastHitVector * LastDamage / VelocityReduction;

    ragdoll->SetActive(false);
    if (Engine::Transform* model = m_RootModel.Get()) CopyTransformRecurse(*model, ragdollTransform);
    ragdoll->SetActive(true);
    ragdollTransform.SetParent(nullptr, true);
    initedRagdoll = ragdoll;
    gameObject().SetActive(false);

    Engine::Transform* hips = ::RagdollWakeUper::FindBone(&ragdollTransform, "hips");
    if (!canWakeUp) {
        ::RagdollWakeUper::SetupRagdollMark(hips ? hips->GetGameObject() : nullptr);
        if (m_RagdollDestroyTime > 0) pool.ReturnToPoolWithDelay(ragdoll, m_RagdollDestroyTime);
        return;
    }
    Engine::GameObject* wakeUperTemplate = RagdollWakeUper.Get();
    if (!wakeUperTemplate) return;
    ::RagdollWakeUper* driver = ragdoll->GetComponentInChildren<::RagdollWakeUper>();
    if (!driver) {
        Engine::GameObject* copy = pool.GetFromPool(wakeUperTemplate);
        driver = copy->GetComponent<::RagdollWakeUper>();
        copy->transform().SetParent(hips ? hips : &ragdollTransform, false);
        copy->transform().SetLocalPosition(Vector3());
        copy->transform().SetLocalRotation(Engine::Quaternion::Identity());
    }
    currentWakeUper = driver;
    if (driver) driver->Init(GetGameObject(), Health.Max, Health.Current, Defence, Faction);
}

void RagdollableHitEntity::CopyTransformRecurse(const Engine::Transform& model, Engine::Transform& ragdoll) {
    ragdoll.SetPositionAndRotation(model.Position(), model.Rotation());
    ragdoll.SetLocalScale(model.LocalScale());
    if (auto* body = ragdoll.GetComponent<Engine::Rigidbody>()) body->SetVelocity(ragdollStartVelocity);
    for (Engine::Transform* child : ragdoll.Children()) {
        const std::string& name = child->GetGameObject()->Name();
        for (Engine::Transform* source : model.Children())
            if (source->GetGameObject()->Name() == name) {
                CopyTransformRecurse(*source, *child);
                break;
            }
    }
}

void RagdollableHitEntity::OnDie() {
    // One death per life: a hit on the dead body reaches here again.
    if (Dead) return;
    if (!m_currentRagdoll) {
        // A spent ragdoll pool must not stop the death half-way: the entity
        // would stand dead, unbooked and never pooled.
        try {
            ReplaceOnRagdoll(false);
        } catch (const std::exception& e) {
            Engine::Debug::LogError(e.what());
        }
    } else if (::RagdollWakeUper* driver = currentWakeUper.Get()) {
        driver->DeInitRagdoll(true, false, false, 0);
    }
    HitEntity::OnDie();
    if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(GetGameObject());
}

float RagdollableHitEntity::CollisionDamage(const Engine::Collision& collision) const {
    if (collision.contacts.empty()) return 0;
    if (BigDynamicLayerNumber == -1) BigDynamicLayerNumber = Engine::LayerMask::NameToLayer("BigDynamic");
    float damage = Vector3::Dot(collision.relativeVelocity, collision.contacts.front().normal);
    const Engine::Collider* other = collision.collider.Get();
    if (other && BigDynamicLayerNumber >= 0 && other->gameObject().Layer() == BigDynamicLayerNumber)
        damage *= OnBigDynamicCollisionForceCounter;
    if (Vector3::Dot(transform().Forward(), collision.relativeVelocity.Normalized()) > 0.2f)
        damage *= OnBackCollisionRelativeForceCouter;
    // Bodies parting as the contact starts give a negative value; its
    // strength is what hurts, never a heal.
    return std::fabs(damage) * OnCollisionDamageCounter;
}

void RagdollableHitEntity::OnCollisionEnter(const Engine::Collision& collision) {
    if (collision.contacts.empty()) return;
    float damage = CollisionDamage(collision);
    if (damage < OnCollisionKnockingTreshold) return;
    const Engine::ContactPoint& contact = collision.contacts.front();
    OnHit(DamageType::Collision, FindCollisionDriver(collision), damage, contact.point, contact.normal.Normalized(), 0);
    OnCollisionSpecific(collision);
}

void RagdollableHitEntity::OnCollisionSpecific(const Engine::Collision&) {
    // A killing collision has made the final ragdoll already.
    if (Dead || !Ragdollable) return;
    ReplaceOnRagdoll(true);
}

}  // namespace Vorlan::Entity

ENGINE_REGISTER_NAMED(Vorlan::Entity::RagdollableHitEntity, RagdollableHitEntity, {});
