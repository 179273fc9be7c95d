// Small components on particle effects of the shots: the designers' values
// are kept, and only enabling does anything.
#pragma once

#include "platform/engine.h"

class EmitOnEnable : public Engine::Component {};

class FadeOutParticles : public Engine::Component {
public:
    float DelayBeforeFade = 0;
    float StartedFadeProgress = 1;
    float minEmission = 0;
    float maxEmission = 0;
    float delayTimer = 0;
    float fadeProgress = 1;

    void Fields(Engine::FieldVisitor& v) override;
    void OnEnable() override {
        delayTimer = DelayBeforeFade;
        fadeProgress = StartedFadeProgress;
    }
};
