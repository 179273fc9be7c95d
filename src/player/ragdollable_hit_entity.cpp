#include "player/ragdollable_hit_entity.h"

namespace Vorlan::Entity {

ENGINE_REGISTER(RagdollableHitEntity);

void RagdollableHitEntity::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("Ragdollable", Ragdollable);
    v.Field("m_Ragdoll", m_Ragdoll);
    v.Field("m_RagdollDestroyTime", m_RagdollDestroyTime);
}

}  // namespace Vorlan::Entity
