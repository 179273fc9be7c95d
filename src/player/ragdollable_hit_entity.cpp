/*
 * Swaps a standing entity for a pooled ragdoll when a collision knocks it down or when it dies. A
 * strong enough contact is turned into damage, passed to OnHit, and then leads to a ragdoll that
 * can get up; death leads to a final one instead. Both paths share one swap, which poses the
 * ragdoll like the model, gives it the speed of the last hit and deactivates the entity. After
 * that the body either gets a wake-up driver carrying the entity's health, or is marked as
 * finished and may be returned to the pool on a timer. The current ragdoll reference ties it
 * together: while it is set, no second swap happens.
 */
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

// -1 means not looked up yet; CollisionDamage fills it at the first contact it measures.
int RagdollableHitEntity::BigDynamicLayerNumber = -1;

namespace {
// A runtime reset puts the cached number back to -1, so the next contact looks the layer up again.
[[maybe_unused]] const bool resetHooked =
    (Engine::Runtime::AddResetHook([] { RagdollableHitEntity::BigDynamicLayerNumber = -1; }), true);
}

// Only the settings are visited; the current ragdoll and its driver are run-time state and stay
// out.
void RagdollableHitEntity::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("Ragdollable", Ragdollable);
    v.Field("m_RootModel", m_RootModel);
    v.Field("m_Ragdoll", m_Ragdoll);
    v.Field("m_RagdollDestroyTime", m_RagdollDestroyTime);
    v.Field("RagdollWakeUper", RagdollWakeUper);
}

void RagdollableHitEntity::Init() { Initialization(true); }

// Only the references are dropped here; the ragdoll itself is neither deactivated nor returned to
// the pool.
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

// The out parameter stays null when there is no template or a ragdoll is already out, so callers
// must check it.
void RagdollableHitEntity::ReplaceOnRagdoll(bool canWakeUp, Engine::GameObject*& initedRagdoll) {
    initedRagdoll = nullptr;
    if (!m_Ragdoll || m_currentRagdoll) return;
    // Only a final body may take the template chosen by damage type; one that can get up uses the
    // entity's own.
    Engine::GameObject* ragdollTemplate = RagdollTemplateFor(m_Ragdoll.Get(), !canWakeUp, LastDamageType);
    Engine::GameObject* ragdoll =
        SwapForRagdoll(*this, ragdollTemplate, m_currentRagdoll, m_RootModel.Get(), -1, ragdollStartVelocity);
    initedRagdoll = ragdoll;
    Engine::Transform* hips = ::RagdollWakeUper::FindBone(&ragdoll->transform(), "hips");
    if (!canWakeUp) {
        FinishRagdoll(*ragdoll, hips, m_RagdollDestroyTime);
        return;
    }
    if (Engine::GameObject* wakeUperTemplate = RagdollWakeUper.Get())
        currentWakeUper = StartWakeUper(*this, *ragdoll, hips, wakeUperTemplate, true);
}

Engine::GameObject* RagdollableHitEntity::RagdollTemplateFor(Engine::GameObject* ragdollTemplate, bool specific,
                                                             DamageType lastDamageType) {
    if (specific)
        if (const PlayerDieManager* deaths = PlayerDieManager::Instance())
            if (Engine::GameObject* special = deaths->GetSpecificRagdoll(lastDamageType)) return special;
    return ragdollTemplate;
}

Engine::GameObject* RagdollableHitEntity::SwapForRagdoll(HitEntity& entity, Engine::GameObject* ragdollTemplate,
                                                         Engine::Ref<Engine::GameObject>& current,
                                                         const Engine::Transform* model, int boneLayer,
                                                         Vector3& startVelocity) {
    PoolManager& pool = PoolManager::Instance();
    Engine::GameObject* ragdoll = nullptr;
    try {
        ragdoll = pool.GetFromPool(ragdollTemplate);
    } catch (const std::runtime_error&) {
        ragdoll = nullptr;
    }
    // An exception from the pool and a null result end the same way. The throw comes before the
    // slot, the last damage or the active state is touched, so the entity is left as it was.
    if (!ragdoll) throw std::runtime_error("Current ragdoll for object " + entity.gameObject().Name() + " not inited!");
    current = ragdoll;
    // The slot is the entity's own member: it lives as long as the entity.
    Engine::Ref<HitEntity> owner(&entity);
    Engine::Ref<Engine::GameObject> taken(ragdoll);
    Engine::Ref<Engine::GameObject>* slot = &current;
    // Going back to the pool clears the slot only if it still holds this same ragdoll. If a newer
    // one has taken its place, the late event leaves it alone.
    pool.AddBeforeReturnEvent(ragdoll, PoolEventProcessor::PoolEvent([owner, slot, taken](Engine::GameObject*) {
                                  if (owner && slot->Get() == taken.Get()) *slot = nullptr;
                              }));

    Engine::Transform& ragdollTransform = ragdoll->transform();
    // This placement is final only without a model; otherwise the pose copy overwrites the root
    // with the model's own position and rotation.
    ragdollTransform.SetPositionAndRotation(entity.transform().Position(), entity.transform().Rotation());
    // The cap is written back to the entity, not just used here. A hit of twice VelocityTreshold
    // therefore throws the body no faster than one exactly at it.
    if (entity.LastDamage > VelocityTreshold) entity.LastDamage = VelocityTreshold;
    startVelocity = entity.LastHitVector * entity.LastDamage / VelocityReduction;

    // The bones are posed while the ragdoll is inactive, so it appears already in the model's pose
    // rather than in the template's.
    ragdoll->SetActive(false);
    if (model) CopyTransformRecurse(*model, ragdollTransform, boneLayer, startVelocity);
    ragdoll->SetActive(true);
    ragdollTransform.SetParent(nullptr, true);
    entity.gameObject().SetActive(false);
    return ragdoll;
}

::RagdollWakeUper* RagdollableHitEntity::StartWakeUper(HitEntity& entity, Engine::GameObject& ragdoll,
                                                       Engine::Transform* hips, Engine::GameObject* wakeUperTemplate,
                                                       bool rootWhenNoHips) {
    ::RagdollWakeUper* driver = ragdoll.GetComponentInChildren<::RagdollWakeUper>();
    // Without hips the driver goes on the root only if the caller allows it; otherwise the result
    // is null unless the ragdoll already contains a driver, which is reused.
    Engine::Transform* holder = hips ? hips : rootWhenNoHips ? &ragdoll.transform() : nullptr;
    if (!driver && holder) {
        Engine::GameObject* copy = PoolManager::Instance().GetFromPool(wakeUperTemplate);
        driver = copy->GetComponent<::RagdollWakeUper>();
        copy->transform().SetParent(holder, false);
        copy->transform().SetLocalPosition(Vector3());
        copy->transform().SetLocalRotation(Engine::Quaternion::Identity());
    }
    if (driver)
        driver->Init(entity.GetGameObject(), entity.Health.Max, entity.Health.Current, entity.Defence, entity.Faction);
    return driver;
}

void RagdollableHitEntity::FinishRagdoll(Engine::GameObject& ragdoll, Engine::Transform* hips, float destroyTime) {
    ::RagdollWakeUper::SetupRagdollMark(hips ? hips->GetGameObject() : nullptr);
    // A destroy time of zero or less schedules no return, so the body stays.
    if (destroyTime > 0) PoolManager::Instance().ReturnToPoolWithDelay(&ragdoll, destroyTime);
}

// Walks both trees together, matching children by name. The parent is placed first because moving
// it would shift children already set. A ragdoll child without a namesake keeps its template pose,
// and its whole subtree is skipped; among equal names the first in the model wins. A negative
// boneLayer keeps the template's layers.
void RagdollableHitEntity::CopyTransformRecurse(const Engine::Transform& model, Engine::Transform& ragdoll,
                                                int boneLayer, Vector3 startVelocity) {
    ragdoll.SetPositionAndRotation(model.Position(), model.Rotation());
    ragdoll.SetLocalScale(model.LocalScale());
    if (boneLayer >= 0) ragdoll.GetGameObject()->SetLayer(boneLayer);
    if (auto* body = ragdoll.GetComponent<Engine::Rigidbody>()) body->SetVelocity(startVelocity);
    for (Engine::Transform* child : ragdoll.Children()) {
        const std::string& name = child->GetGameObject()->Name();
        for (Engine::Transform* source : model.Children())
            if (source->GetGameObject()->Name() == name) {
                CopyTransformRecurse(*source, *child, boneLayer, startVelocity);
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
        // A body already lying under a driver is not replaced: the driver is told that its main
        // object is dead and ends.
        driver->DeInitRagdoll(true, false, false, 0);
    }
    HitEntity::OnDie();
    if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(GetGameObject());
}

float RagdollableHitEntity::CollisionDamage(const Engine::Collision& collision) const {
    if (collision.contacts.empty()) return 0;
    if (BigDynamicLayerNumber == -1) BigDynamicLayerNumber = Engine::LayerMask::NameToLayer("BigDynamic");
    // Only the speed along the first contact's normal counts: 8 straight along it gives 8, while 8
    // at 60 degrees to it gives 4, before the multipliers.
    float damage = Vector3::Dot(collision.relativeVelocity, collision.contacts.front().normal);
    const Engine::Collider* other = collision.collider.Get();
    if (other && BigDynamicLayerNumber >= 0 && other->gameObject().Layer() == BigDynamicLayerNumber)
        damage *= OnBigDynamicCollisionForceCounter;
    // The direction is normalized, so speed plays no part: the multiplier applies when the
    // relative velocity lies within about 78 degrees of the facing direction.
    if (Vector3::Dot(transform().Forward(), collision.relativeVelocity.Normalized()) > 0.2f)
        damage *= OnBackCollisionRelativeForceCouter;
    // Bodies parting as the contact starts give a negative value; its
    // strength is what hurts, never a heal.
    return std::fabs(damage) * OnCollisionDamageCounter;
}

void RagdollableHitEntity::OnCollisionEnter(const Engine::Collision& collision) {
    if (collision.contacts.empty()) return;
    float damage = CollisionDamage(collision);
    // Weaker contacts neither hurt nor knock down.
    if (damage < OnCollisionKnockingTreshold) return;
    const Engine::ContactPoint& contact = collision.contacts.front();
    // The hit goes first because it may kill, and the knockdown step then has to see the entity as
    // dead.
    OnHit(DamageType::Collision, FindCollisionDriver(collision), damage, contact.point, contact.normal.Normalized(), 0);
    OnCollisionSpecific(collision);
}

// An entity that is not Ragdollable still takes the collision damage but stays on its feet.
void RagdollableHitEntity::OnCollisionSpecific(const Engine::Collision&) {
    // A killing collision has made the final ragdoll already.
    if (Dead || !Ragdollable) return;
    ReplaceOnRagdoll(true);
}

}  // namespace Vorlan::Entity

ENGINE_REGISTER_NAMED(Vorlan::Entity::RagdollableHitEntity, RagdollableHitEntity, {});
