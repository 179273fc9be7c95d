// A named amount bounded by a maximum: health, stamina, body armour.
#pragma once

#include "platform/engine.h"

#include <string>

class CharacterStat {
public:
    std::string Name;
    float Max = 100;
    float Current = 0;
    float RegenPerSecond = 0;

    CharacterStat() = default;
    CharacterStat(std::string name, float max, float regenPerSecond)
        : Name(std::move(name)), Max(max), RegenPerSecond(regenPerSecond) {}

    // Current to Max.
    void Setup() { Setup(Max, Max); }
    // A positive max becomes Max; current is taken as given, unclamped.
    // Values that are not finite are refused with a warning, here and below.
    void Setup(float current, float max);
    // Clamped to 0..Max.
    void Change(float amount);
    void SetAmount(float amount);
    void Set(float value);

    void Fields(Engine::FieldVisitor& v);

private:
    float Clamped(float value) const;
};
