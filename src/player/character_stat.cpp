#include "player/character_stat.h"

void CharacterStat::Setup(float current, float max) {
    if (max > 0) Max = max;
    Current = current;
}

float CharacterStat::Clamped(float value) const {
    if (value < 0) value = 0;
    if (value > Max) value = Max;
    return value;
}

void CharacterStat::Change(float amount) { Current = Clamped(Current + amount); }

void CharacterStat::SetAmount(float amount) { Current = Clamped(Current + amount); }

void CharacterStat::Set(float value) { Current = Clamped(value); }

void CharacterStat::Fields(Engine::FieldVisitor& v) {
    v.Field("Name", Name);
    v.Field("Max", Max);
    v.Field("Current", Current);
    v.Field("RegenPerSecond", RegenPerSecond);
}
