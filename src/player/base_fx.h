// Timed visual effects that buffs and the flight switch on and off: shown
// objects, particle systems with one-shot bursts and trails, a growing area,
// and particle effects that follow the hero's super-flight.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <string>
#include <vector>

class BaseFX : public Engine::Component {
public:
    bool DebugLog = false;
    // 0: no automatic end.
    float EffectDuration = 5;
    // Each start adds to the remaining time instead of restarting it.
    bool StackableDuration = false;

    float activationTime = 0;
    bool effectIsActive = false;
    // 0: no end time.
    float timeToStop = 0;
    int currStacks = 0;

    bool IsActive() const { return effectIsActive; }

    void Fields(Engine::FieldVisitor& v) override;
    void FixedUpdate() override;

    virtual void StartEffect();
    virtual void StopEffect();
    virtual void ActivateFX() {}
    virtual void DeactivateFX() {}

protected:
    // The shared timing of a start and a stop, without the effect's own work.
    void StartTiming();
    void StopTiming();
};
