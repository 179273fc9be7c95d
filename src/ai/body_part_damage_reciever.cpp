/*
 * Forwards a hit on one body part to the entity in RerouteEntity, with the damage scaled on the
 * way.
 */
#include "ai/body_part_damage_reciever.h"

void BodyPartDamageReciever::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("RerouteEntity", RerouteEntity);
    v.Field("DamageCounter", DamageCounter);
}

void BodyPartDamageReciever::OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos,
                                   Engine::Vector3 hitVector, float defenceReduction) {
    HitEntity* status = RerouteEntity.Get();
    if (!status) return;
    // With DamageCounter 2, a melee hit of 10 arrives as 10 and another kind as 20.
    float factor = damageType == DamageType::MeleeHit ? 1.0f : DamageCounter;
    status->OnHit(damageType, owner, damage * factor, hitPos, hitVector, defenceReduction);
}

ENGINE_REGISTER(BodyPartDamageReciever);
