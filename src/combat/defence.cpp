/*
 * Keeps defence fractions by damage type and combines them for buffs. Set, Add and Sub update the
 * limits first and then pass each incoming value through SetValue, which clamps it to the new
 * range. The operators build a separate result and leave their operands unchanged, and Reduce
 * turns a fraction into the damage that remains.
 */
#include "combat/defence.h"

void DefencePrimitive::Fields(Engine::FieldVisitor& v) {
    v.Field("DamageType", DamageType);
    v.Field("DefenceMultiplier", DefenceMultiplier);
}

void Defence::Init(int capacity) {
    // The check also keeps a negative capacity from becoming a huge unsigned size.
    if (capacity > 0) defencePrimitives.reserve(static_cast<size_t>(capacity));
}

float Defence::GetValue(DamageType type) const {
    // The last entry of a type wins for reads (SetValue writes the first).
    float value = 0;
    for (const DefencePrimitive& p : defencePrimitives)
        if (p.DamageType == type) value = p.DefenceMultiplier;
    return value;
}

void Defence::SetValue(DamageType type, float defValue) {
    // Minimum first, then maximum: with crossed limits the maximum wins.
    if (defValue < MinLimit) defValue = MinLimit;
    if (defValue > MaxLimit) defValue = MaxLimit;
    for (DefencePrimitive& p : defencePrimitives) {
        if (p.DamageType == type) {
            p.DefenceMultiplier = defValue;
            return;
        }
    }
    defencePrimitives.emplace_back(type, defValue);
}

// Merges rather than replaces: a type that the other defence does not list keeps its present
// value.
void Defence::Set(const Defence& other) {
    MinLimit = other.MinLimit;
    MaxLimit = other.MaxLimit;
    // Index walk: `other` may be this very defence.
    for (size_t i = 0; i < other.defencePrimitives.size(); ++i) {
        DefencePrimitive p = other.defencePrimitives[i];
        SetValue(p.DamageType, p.DefenceMultiplier);
    }
}

void Defence::Add(const Defence& other) {
    // The limits are summed before the values, so two default ranges of 0 to 1 clamp the sums to 0
    // to 2.
    MinLimit += other.MinLimit;
    MaxLimit += other.MaxLimit;
    for (size_t i = 0; i < other.defencePrimitives.size(); ++i) {
        DefencePrimitive p = other.defencePrimitives[i];
        SetValue(p.DamageType, GetValue(p.DamageType) + p.DefenceMultiplier);
    }
}

void Defence::Sub(const Defence& other) {
    MinLimit += other.MinLimit;
    MaxLimit += other.MaxLimit;
    for (size_t i = 0; i < other.defencePrimitives.size(); ++i) {
        DefencePrimitive p = other.defencePrimitives[i];
        // With a minimum of 0, taking 0.5 from 0.3 is stored as 0, not -0.2.
        SetValue(p.DamageType, GetValue(p.DamageType) - p.DefenceMultiplier);
    }
}

float Defence::Reduce(DamageType type, float damage, float defenceReduction) const {
    float d = GetValue(type);
    // Piercing is subtracted from the fraction and cannot push it below 0. Defence 0.5 with
    // piercing 0.2 leaves 0.3, so 100 damage becomes 70.
    float effective = d > defenceReduction ? d - defenceReduction : 0.0f;
    return damage - effective * damage;
}

void Defence::Fields(Engine::FieldVisitor& v) {
    v.Field("defencePrimitives", defencePrimitives);
    v.Field("MinLimit", MinLimit);
    v.Field("MaxLimit", MaxLimit);
}

Defence operator+(const Defence& a, const Defence& b) {
    Defence r;
    r.Set(a);
    r.Add(b);
    return r;
}

Defence operator-(const Defence& a, const Defence& b) {
    Defence r;
    r.Set(a);
    r.Sub(b);
    return r;
}

Defence operator*(const Defence& a, float f) {
    Defence r;
    r.Set(a);
    // Set into an empty defence merged repeated types into one entry, so no type is scaled twice.
    // The limits are not scaled and still clamp the products.
    for (size_t i = 0; i < r.defencePrimitives.size(); ++i) {
        DamageType t = r.defencePrimitives[i].DamageType;
        r.SetValue(t, r.GetValue(t) * f);
    }
    return r;
}

void ForceMultipliers::Fields(Engine::FieldVisitor& v) {
    v.Field("none", none);
    v.Field("car", car);
    v.Field("motorcycle", motorcycle);
    v.Field("human", human);
    v.Field("ragdoll", ragdoll);
    v.Field("PDO", PDO);
    v.Field("hevyVehicle", hevyVehicle);
}
