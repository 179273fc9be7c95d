// The player's upgradable stats. Their names are typed-profile names, and
// their numbers are what content and the item stat bonuses store.
#pragma once

#include <array>
#include <string_view>

namespace Game::Character::Stats {

// The numbers are stored outside the code, so an existing member must keep its number and a new
// one needs an unused number. A new member also needs a row in StatsListMembers, or NameOf returns
// an empty name for it.
enum class StatsList {
    // Marks a row or bonus with no stat chosen. It has a table row of its own, so NameOf gives
    // "none" for it and not the empty name.
    none = -1,
    Health = 0,
    HealthRegeneration = 1,
    Stamina = 2,
    StaminaRegeneration = 3,
    DrivingMaxSpeed = 4,
    CarAcceleration = 5,
    MeleeWeaponDamage = 6,
    MeleeWeaponAttackSpeed = 7,
    ScatterBullets = 8,
    SpecialWeaponDamage = 9,
    SpecialWeaponStaminaCost = 10,
    SuperFlySpeedMult = 11,
    SuperFlySprintStaminaCost = 12,
    ExplosionDamageMult = 13,
    ExplosionForceMult = 14,
    BulletsDefence = 15,
    EnergyDefence = 16,
    ExplosionsDefence = 17,
    SpecialStat1 = 18,
    SpecialStat2 = 19,
    SpecialStat3 = 20,
    CarHealth = 21,
    // The numbering jumps from 21 to 50, so a member's number is not its position in the table:
    // this one is 50 but sits at index 23.
    HealthPickupChance = 50,
    BodyArmorPickupChance = 51,
};

// The name is a view of a string literal, so it stays valid for the whole run.
struct StatsListMember {
    StatsList value;
    std::string_view name;
};

// Every member with its name, in declaration order.
inline constexpr std::array<StatsListMember, 25> StatsListMembers = {{
    {StatsList::none, "none"},
    {StatsList::Health, "Health"},
    {StatsList::HealthRegeneration, "HealthRegeneration"},
    {StatsList::Stamina, "Stamina"},
    {StatsList::StaminaRegeneration, "StaminaRegeneration"},
    {StatsList::DrivingMaxSpeed, "DrivingMaxSpeed"},
    {StatsList::CarAcceleration, "CarAcceleration"},
    {StatsList::MeleeWeaponDamage, "MeleeWeaponDamage"},
    {StatsList::MeleeWeaponAttackSpeed, "MeleeWeaponAttackSpeed"},
    {StatsList::ScatterBullets, "ScatterBullets"},
    {StatsList::SpecialWeaponDamage, "SpecialWeaponDamage"},
    {StatsList::SpecialWeaponStaminaCost, "SpecialWeaponStaminaCost"},
    {StatsList::SuperFlySpeedMult, "SuperFlySpeedMult"},
    {StatsList::SuperFlySprintStaminaCost, "SuperFlySprintStaminaCost"},
    {StatsList::ExplosionDamageMult, "ExplosionDamageMult"},
    {StatsList::ExplosionForceMult, "ExplosionForceMult"},
    {StatsList::BulletsDefence, "BulletsDefence"},
    {StatsList::EnergyDefence, "EnergyDefence"},
    {StatsList::ExplosionsDefence, "ExplosionsDefence"},
    {StatsList::SpecialStat1, "SpecialStat1"},
    {StatsList::SpecialStat2, "SpecialStat2"},
    {StatsList::SpecialStat3, "SpecialStat3"},
    {StatsList::CarHealth, "CarHealth"},
    {StatsList::HealthPickupChance, "HealthPickupChance"},
    {StatsList::BodyArmorPickupChance, "BodyArmorPickupChance"},
}};

// The member's name; a number that names no member has the empty name.
constexpr std::string_view NameOf(StatsList stat) {
    // Searched by value because the numbers have gaps and start at -1, so they cannot serve as an
    // index.
    for (const StatsListMember& m : StatsListMembers)
        if (m.value == stat) return m.name;
    // Reached, for example, by 22 cast to StatsList, which lies in the gap.
    return {};
}

}  // namespace Game::Character::Stats
