// A timed, stackable effect on the hero: each start adds a stack (up to the
// limit) and sets the end time, each stop clears every stack.
#pragma once

#include "platform/engine.h"

class BaseFX;

class BaseBuff : public Engine::Component {
public:
    bool DebugLog = false;
    int MaxStacks = 1;
    // 0: no automatic end.
    float EffectDuration = 5;
    // Each start adds to the remaining time instead of restarting it.
    bool StackableDuration = false;
    Engine::Ref<BaseFX> VFX;

    float activationTime = 0;
    bool effectIsActive = false;
    // 0: no end time.
    float timeToStop = 0;
    int currStacks = 0;

    bool IsActive() const { return effectIsActive; }

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void FixedUpdate() override;

    virtual void StartEffect();
    virtual void StopEffect();

protected:
    virtual void AddStackEffect() {}
    virtual void ClearStacksEffects() {}
};
