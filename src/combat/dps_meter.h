// A development target dummy: it takes no damage but adds it up and writes
// the damage per second over each measuring period.
#pragma once

#include "player/hit_entity.h"

class DPSMeter : public HitEntity {
public:
    float time = 10;
    float curDmg = 0;
    float timer = 0;
    bool TimerStarted = false;

    void Fields(Engine::FieldVisitor& v) override;
    void FixedUpdate() override;
    void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos, Engine::Vector3 hitVector,
               float defenceReduction) override;
};
