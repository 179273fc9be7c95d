#include "player/character_stat.h"

#include "platform/log.h"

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
}

float CharacterStat::Clamped(float value) const {
    if (value < 0) value = 0;
    if (value > Max) value = Max;
    return value;
}

void CharacterStat::Change(float amount) {
    if (Finite(*this, amount, "a change")) Current = Clamped(Current + amount);
}

void CharacterStat::SetAmount(float amount) {
    if (Finite(*this, amount, "a change")) Current = Clamped(Current + amount);
}

void CharacterStat::Set(float value) {
    if (Finite(*this, value, "a value")) Current = Clamped(value);
}

void CharacterStat::Fields(Engine::FieldVisitor& v) {
    v.Field("Name", Name);
    v.Field("Max", Max);
    v.Field("Current", Current);
    v.Field("RegenPerSecond", RegenPerSecond);
}
