// A named amount bounded by a maximum, with regeneration per second and an
// optional display: health, stamina, body armour, an energy gun's charge.
#pragma once

#include "core/slow_update_proc.h"
#include "platform/engine.h"

#include <optional>
#include <string>

class CharacterStatDisplay;

class CharacterStat {
public:
    // The period of the display refresh while regenerating.
    static constexpr float SlowUpdatePeriod = 1;

    std::string Name;
    float Max = 100;
    float Current = 0;
    float RegenPerSecond = 0;
    // The amount per physics step, computed on the first regenerating step
    // and kept: a later change of RegenPerSecond reaches only a stat whose
    // store is still 0.
    float regenStore = 0;
    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
    Engine::Ref<CharacterStatDisplay> StatDisplay;

    CharacterStat() = default;
    CharacterStat(std::string name, float max, float regenPerSecond)
        : Name(std::move(name)), Max(max), RegenPerSecond(regenPerSecond) {}
    // A copy shares the display but not the refresh procedure, which calls
    // back into the stat it was made for.
    CharacterStat(const CharacterStat& o)
        : Name(o.Name),
          Max(o.Max),
          Current(o.Current),
          RegenPerSecond(o.RegenPerSecond),
          regenStore(o.regenStore),
          StatDisplay(o.StatDisplay) {}
    CharacterStat& operator=(const CharacterStat& o) {
        if (this != &o) {
            Name = o.Name;
            Max = o.Max;
            Current = o.Current;
            RegenPerSecond = o.RegenPerSecond;
            regenStore = o.regenStore;
            StatDisplay = o.StatDisplay;
            slowUpdateProc.reset();
        }
        return *this;
    }

    // Current to Max.
    void Setup() { Setup(Max, Max); }
    // A positive max becomes Max; current is taken as given, unclamped.
    // Values that are not finite are refused with a warning, here and below.
    void Setup(float current, float max);
    // Clamped to 0..Max; the display shows the change.
    void Change(float amount);
    // Clamped to 0..Max; the display only takes the new amount.
    void SetAmount(float amount);
    void Set(float value);
    // One regeneration step; the stat's owner calls it once per physics step.
    void DoFixedUpdate();
    // The amount per physics step, computed and kept when still 0.
    float RegenModifier();
    // The display takes the current amount.
    void SlowUpdate();

    void Fields(Engine::FieldVisitor& v);

private:
    float Clamped(float value) const;
};
