/*
 * Changes a bounded amount and pushes the result to an optional display. Incoming values are
 * checked for being finite before they reach Current, then clamped, except in Setup. Regeneration
 * runs apart from this: each physics step adds a stored share, while the display is refreshed only
 * through the slower periodic procedure.
 */
#include "player/character_stat.h"

#include "platform/log.h"
#include "player/character_stat_display.h"

#include <cmath>

namespace {
// One NaN hit would make the stat unchangeable for good (every comparison
// with it fails, so the entity could never die): refused where it enters.
bool Finite(const CharacterStat& stat, float value, const char* what) {
    if (std::isfinite(value)) return true;
    Engine::Debug::LogWarning("CharacterStat " + stat.Name + ": refused " + what + " of " +
                              (std::isnan(value) ? "NaN"
                               : value > 0       ? "Infinity"
                                                 : "-Infinity"));
    return false;
}
}  // namespace

void CharacterStat::Setup(float current, float max) {
    if (max > 0 && Finite(*this, max, "a maximum")) Max = max;
    if (Finite(*this, current, "a value")) Current = current;
    if (CharacterStatDisplay* display = StatDisplay.Get()) display->Setup(Max, Current);
}

float CharacterStat::Clamped(float value) const {
    if (value < 0) value = 0;
    if (value > Max) value = Max;
    return value;
}

void CharacterStat::Change(float amount) {
    if (!Finite(*this, amount, "a change")) return;
    Current = Clamped(Current + amount);
    if (CharacterStatDisplay* display = StatDisplay.Get()) {
        display->SetCurrent(Current);
        // The display receives the requested amount, not the part that fitted: a change of 30 at
        // 90 of 100 stores 100 but reports 30.
        display->OnChanged(amount);
    }
}

void CharacterStat::SetAmount(float amount) {
    if (!Finite(*this, amount, "a change")) return;
    Current = Clamped(Current + amount);
    if (CharacterStatDisplay* display = StatDisplay.Get()) display->SetCurrent(Current);
}

void CharacterStat::Set(float value) {
    if (!Finite(*this, value, "a value")) return;
    Current = Clamped(value);
    if (CharacterStatDisplay* display = StatDisplay.Get()) display->SetCurrent(Current);
}

float CharacterStat::RegenModifier() {
    // Zero doubles as the mark for not yet computed. A rate of 5 per second with a step of 0.02 s
    // stores 0.1.
    if (regenStore == 0) regenStore = RegenPerSecond * Engine::Time::FixedDeltaTime();
    return regenStore;
}

void CharacterStat::DoFixedUpdate() {
    if (RegenModifier() == 0) return;
    if (!slowUpdateProc) slowUpdateProc.emplace([this] { SlowUpdate(); }, SlowUpdatePeriod);
    // Trims the overshoot of the previous step: 99.95 plus 0.1 gives 100.05, which becomes 100
    // here. A full stat returns before the periodic refresh is advanced.
    if (Current >= Max) {
        Current = Max;
        return;
    }
    // No upper clamp here: the next step clamps.
    Current += regenStore;
    slowUpdateProc->ProceedOnFixedUpdate();
}

void CharacterStat::SlowUpdate() {
    if (CharacterStatDisplay* display = StatDisplay.Get()) display->SetCurrent(Current);
}

void CharacterStat::Fields(Engine::FieldVisitor& v) {
    v.Field("Name", Name);
    v.Field("Max", Max);
    v.Field("Current", Current);
    v.Field("RegenPerSecond", RegenPerSecond);
    v.Field("StatDisplay", StatDisplay);
}
