/*
 * Shows a stat as a bar or as text. Both kinds share one path: Setup and SetCurrent store a
 * bounded value and call UpdateDisplayValue, which each kind implements with a widget found on
 * first use. The bar also blinks on changes, and a blink requested while it cannot play is
 * remembered until OnEnable.
 */
#include "player/character_stat_display.h"

void CharacterStatDisplay::Awake() {
    // Scheduled by name, which is why StatBar and StatText each register a SlowUpdate method at
    // the end.
    if (DoSlowUpdate) InvokeRepeating("SlowUpdate", SlowUpdateRate, SlowUpdateRate);
}

void CharacterStatDisplay::Fields(Engine::FieldVisitor& v) {
    v.Field("current", current);
    v.Field("max", max);
    v.Field("DoSlowUpdate", DoSlowUpdate);
    v.Field("SlowUpdateRate", SlowUpdateRate);
}

void CharacterStatDisplay::Setup(float maxValue, float currentValue) {
    // The maximum goes in first because SetCurrent clamps against it and redraws.
    if (maxValue > 0) max = maxValue;
    SetCurrent(currentValue);
}

void CharacterStatDisplay::SetCurrent(float value) {
    if (max > 0) value = Engine::Mathf::Clamp(value, 0.0f, max);
    current = value;
    UpdateDisplayValue();
}

void CharacterStatDisplay::SetMax(float value) {
    if (value > 0) max = value;
}

// ---------------------------------------------------------------- bar

void StatBar::Awake() {
    if (DoSetColor)
        if (Engine::Image* fill = fillImage.Get()) fill->SetColor(BarColor);
    if (!BlinkingAnimator) BlinkingAnimator = GetComponentInChildren<Engine::Animator>(true);
    // The image is taken from the animator's own object, so the animator must be settled first,
    // whether assigned or found among the children.
    if (Engine::Animator* blinking = BlinkingAnimator.Get()) blinkingImage = blinking->GetComponent<Engine::Image>();
    CharacterStatDisplay::Awake();
}

void StatBar::OnEnable() {
    if (!delayedBlink) return;
    // Cleared before the call because Blink sets it again if the bar still cannot animate.
    delayedBlink = false;
    if (Engine::Image* image = blinkingImage.Get()) Blink(image->GetColor());
}

void StatBar::Fields(Engine::FieldVisitor& v) {
    CharacterStatDisplay::Fields(v);
    v.Field("DoSetColor", DoSetColor);
    v.Field("BarColor", BarColor);
    v.Field("fillAmountPercent", fillAmountPercent);
    v.Field("fillImage", fillImage);
    v.Field("DoBlink", DoBlink);
    v.Field("BlinkingAnimator", BlinkingAnimator);
}

void StatBar::UpdateDisplayValue() {
    if (!slider) slider = GetComponent<Engine::Slider>();
    Engine::Slider* s = slider.Get();
    if (!s) {
        // Without a slider the component switches itself off, as there is nothing to draw on.
        SetEnabled(false);
        return;
    }
    // A zero maximum shows an empty bar and avoids the division. For 25 of 100 with
    // fillAmountPercent at 0.5, dx is 0.25 and the slider gets 0.125.
    dx = max != 0 ? Engine::Mathf::Clamp01(current / max) : 0;
    s->SetValue(fillAmountPercent * dx);
}

void StatBar::OnChanged(float) {
    if (DoBlink) Blink(BarColor);
}

void StatBar::Blink(Engine::Color colour) {
    Engine::Animator* animator = BlinkingAnimator.Get();
    Engine::Image* image = blinkingImage.Get();
    if (!animator || !image) return;
    // The blink animation raises the alpha itself.
    if (DoSetColor) image->SetColor(Engine::Color(colour.r, colour.g, colour.b, 0));
    // The colour is already set by now, so a postponed blink can take it back from the image in
    // OnEnable.
    if (gameObject().ActiveInHierarchy() && Enabled())
        animator->SetTrigger("Blink");
    else
        delayedBlink = true;
}

// ---------------------------------------------------------------- text

void StatText::Fields(Engine::FieldVisitor& v) { CharacterStatDisplay::Fields(v); }

void StatText::UpdateDisplayValue() {
    if (!text) text = GetComponent<Engine::Text>();
    Engine::Text* t = text.Get();
    if (!t) {
        SetEnabled(false);
        return;
    }
    t->SetText(WholeNumberText(current));
}

ENGINE_REGISTER(StatBar, { t.methods["SlowUpdate"] = ENGINE_METHOD(StatBar, SlowUpdate); });
ENGINE_REGISTER(StatText, { t.methods["SlowUpdate"] = ENGINE_METHOD(StatText, SlowUpdate); });
