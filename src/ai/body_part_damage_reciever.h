// A body part of an NPC: hits on it go to the NPC's status, scaled by the
// part's factor for every kind of damage but melee.
#pragma once

#include "player/hit_entity.h"

class BodyPartDamageReciever : public HitEntity {
public:
    Engine::Ref<HitEntity> RerouteEntity;
    float DamageCounter = 1;

    void Fields(Engine::FieldVisitor& v) override;
    void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos, Engine::Vector3 hitVector,
               float defenceReduction) override;
};
