// Damage types, per-type defence and push factors by target kind.
#pragma once

#include "platform/engine.h"

#include <cstdint>
#include <vector>

enum class DamageType : int32_t {
    Instant = 0,
    MeleeHit = 1,
    Bullet = 2,
    Explosion = 3,
    Water = 4,
    Collision = 5,
    Energy = 6,
};

struct DefencePrimitive {
    ::DamageType DamageType = ::DamageType::Instant;
    float DefenceMultiplier = 0;

    DefencePrimitive() = default;
    DefencePrimitive(::DamageType damageType, float mult) : DamageType(damageType), DefenceMultiplier(mult) {}

    void Fields(Engine::FieldVisitor& v);
};

// Which fraction of a hit of each type the entity shrugs off. Entries typed
// into the settings may repeat a type and are not clamped; only SetValue clamps.
class Defence {
public:
    std::vector<DefencePrimitive> defencePrimitives;
    float MinLimit = 0;
    float MaxLimit = 1;

    void Init(int capacity);
    float GetValue(DamageType type) const;
    void SetValue(DamageType type, float defValue);
    void Set(const Defence& additionalDefence);
    void Add(const Defence& additionalDefence);
    // Adds the limits, as Add does: buffs rely on it, so the bounds only widen.
    void Sub(const Defence& additionalDefence);

    // The damage left after this defence, less the attacker's piercing.
    float Reduce(DamageType type, float damage, float defenceReduction) const;

    void Fields(Engine::FieldVisitor& v);
};

Defence operator+(const Defence& a, const Defence& b);
Defence operator-(const Defence& a, const Defence& b);
Defence operator*(const Defence& a, float f);

// Push factors by target kind, for explosions and the super kick.
struct ForceMultipliers {
    float none = 1.5f;
    float car = 2;
    float motorcycle = 1.5f;
    float human = 5;
    float ragdoll = 5;
    float PDO = 1.5f;
    float hevyVehicle = 0.3f;

    void Fields(Engine::FieldVisitor& v);
};
