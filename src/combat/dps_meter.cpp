/*
 * Sums the damage of incoming hits and logs the total and its rate once per measuring period.
 */
#include "combat/dps_meter.h"

#include "platform/log.h"
#include "platform/text.h"

void DPSMeter::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("time", time);
}

void DPSMeter::OnHit(DamageType, HitEntity*, float damage, Engine::Vector3, Engine::Vector3, float) {
    curDmg += damage;
    TimerStarted = true;
}

void DPSMeter::FixedUpdate() {
    if (!TimerStarted) return;
    if (timer < time) {
        timer += Engine::Time::DeltaTime();
        return;
    }
    Engine::Debug::Log("Total damage: " + Engine::TextFormat::ToString(curDmg) +
                       " DPS: " + Engine::TextFormat::ToString(curDmg / time));
    // TimerStarted stays set, so the next period begins at once, even without a new hit.
    curDmg = 0;
    timer = 0;
}

ENGINE_REGISTER(DPSMeter);
