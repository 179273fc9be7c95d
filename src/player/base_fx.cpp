#include "player/base_fx.h"

#include "platform/time.h"

void BaseFX::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("EffectDuration", EffectDuration);
    v.Field("StackableDuration", StackableDuration);
}

void BaseFX::StartTiming() {
    float now = Engine::Time::TimeSinceStart();
    activationTime = now;
    effectIsActive = true;
    timeToStop = (StackableDuration && timeToStop != 0 ? timeToStop : now) + EffectDuration;
}

void BaseFX::StopTiming() {
    effectIsActive = false;
    timeToStop = 0;
}

void BaseFX::StartEffect() { StartTiming(); }
void BaseFX::StopEffect() { StopTiming(); }

void BaseFX::FixedUpdate() {
    if (!effectIsActive) return;
    if (EffectDuration != 0 && timeToStop != 0 && Engine::Time::TimeSinceStart() >= timeToStop) StopEffect();
}

ENGINE_REGISTER(BaseFX, {});
