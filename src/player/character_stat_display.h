// Interface components that show a stat: a bar (a slider that blinks when
// the stat changes) or a number.
#pragma once

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

class CharacterStatDisplay : public Engine::Component {
public:
    float current = 0;
    float max = 100;
    bool DoSlowUpdate = false;
    float SlowUpdateRate = 0.5f;

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

    virtual void UpdateDisplayValue() = 0;
    virtual void OnChanged(float amount) = 0;

    // The maximum when above 0, then the current amount.
    void Setup(float maxValue, float currentValue);
    // Clamped to 0..max when max is above 0, then shown.
    void SetCurrent(float value);
    // Only when above 0; not shown until the next refresh.
    void SetMax(float value);
    void SlowUpdate() { UpdateDisplayValue(); }
};

class StatBar final : public CharacterStatDisplay {
public:
    bool DoSetColor = false;
    Engine::Color BarColor = Engine::Color(1, 1, 1, 1);
    float fillAmountPercent = 1;
    Engine::Ref<Engine::Image> fillImage;
    Engine::Ref<Engine::Slider> slider;
    bool DoBlink = true;
    Engine::Ref<Engine::Animator> BlinkingAnimator;
    Engine::Ref<Engine::Image> blinkingImage;
    bool delayedBlink = false;
    float dx = 0;

    void Awake() override;
    void OnEnable() override;
    void Fields(Engine::FieldVisitor& v) override;

    void UpdateDisplayValue() override;
    void OnChanged(float amount) override;
    void Blink(Engine::Color colour);
    void BlinkRed() { Blink(Engine::Color(1, 0, 0, 1)); }
    void BlinkGreen() { Blink(Engine::Color(0, 1, 0, 1)); }
};

// The amount as "F0" text: to the nearest whole number, halves away from zero.
// (In a file of its own: the number formats and the interface's Text share a
// name and cannot meet in one file.)
std::string WholeNumberText(float value);

class StatText final : public CharacterStatDisplay {
public:
    Engine::Ref<Engine::Text> text;

    void Fields(Engine::FieldVisitor& v) override;
    void UpdateDisplayValue() override;
    void OnChanged(float) override {}
};
