// The player's upgradable stats; their names are typed-profile names.
#pragma once

#include <array>
#include <string_view>

namespace Game::Character::Stats {

enum class StatsList {
    none,
    Health,
    HealthRegeneration,
    Stamina,
    StaminaRegeneration,
    DrivingMaxSpeed,
    CarAcceleration,
    MeleeWeaponDamage,
    MeleeWeaponAttackSpeed,
    ScatterBullets,
    SpecialWeaponDamage,
    SpecialWeaponStaminaCost,
    SuperFlySpeedMult,
    SuperFlySprintStaminaCost,
    ExplosionDamageMult,
    ExplosionForceMult,
    BulletsDefence,
    EnergyDefence,
    ExplosionsDefence,
    SpecialStat1,
    SpecialStat2,
    SpecialStat3,
    CarHealth,
    HealthPickupChance,
    BodyArmorPickupChance
};

// Every member's name, in declaration order.
inline constexpr std::array<std::string_view, 25> StatsListNames = {"none",
                                                                    "Health",
                                                                    "HealthRegeneration",
                                                                    "Stamina",
                                                                    "StaminaRegeneration",
                                                                    "DrivingMaxSpeed",
                                                                    "CarAcceleration",
                                                                    "MeleeWeaponDamage",
                                                                    "MeleeWeaponAttackSpeed",
                                                                    "ScatterBullets",
                                                                    "SpecialWeaponDamage",
                                                                    "SpecialWeaponStaminaCost",
                                                                    "SuperFlySpeedMult",
                                                                    "SuperFlySprintStaminaCost",
                                                                    "ExplosionDamageMult",
                                                                    "ExplosionForceMult",
                                                                    "BulletsDefence",
                                                                    "EnergyDefence",
                                                                    "ExplosionsDefence",
                                                                    "SpecialStat1",
                                                                    "SpecialStat2",
                                                                    "SpecialStat3",
                                                                    "CarHealth",
                                                                    "HealthPickupChance",
                                                                    "BodyArmorPickupChance"};

}  // namespace Game::Character::Stats
