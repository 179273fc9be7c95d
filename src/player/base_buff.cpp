/*
 * Keeps a stack count and an end time: StartEffect raises both, FixedUpdate compares the end time
 * with the clock, and the linked effect is started and stopped along with the buff.
 */
#include "player/base_buff.h"

#include "platform/time.h"
#include "player/base_fx.h"

void BaseBuff::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("MaxStacks", MaxStacks);
    v.Field("EffectDuration", EffectDuration);
    v.Field("StackableDuration", StackableDuration);
    v.Field("VFX", VFX);
}

void BaseBuff::Start() {
    if (BaseFX* fx = VFX.Get()) {
        fx->EffectDuration = EffectDuration;
        fx->StackableDuration = StackableDuration;
    }
}

void BaseBuff::StartEffect() {
    if (currStacks < MaxStacks) {
        ++currStacks;
        AddStackEffect();
    }
    effectIsActive = true;
    float now = Engine::Time::TimeSinceStart();
    activationTime = now;
    // With a duration of 5, starts at 10 and 12 end the buff at 20 when durations stack, and at 17
    // when they do not.
    timeToStop = (StackableDuration && timeToStop != 0 ? timeToStop : now) + EffectDuration;
    if (BaseFX* fx = VFX.Get()) fx->StartEffect();
}

void BaseBuff::StopEffect() {
    currStacks = 0;
    ClearStacksEffects();
    effectIsActive = false;
    timeToStop = 0;
    if (BaseFX* fx = VFX.Get()) fx->StopEffect();
}

void BaseBuff::FixedUpdate() {
    if (EffectDuration != 0 && timeToStop != 0 && Engine::Time::TimeSinceStart() >= timeToStop) StopEffect();
}

ENGINE_REGISTER(BaseBuff, {});
