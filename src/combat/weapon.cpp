#include "combat/weapon.h"

#include "platform/ui.h"
#include "player/hit_entity.h"

namespace Game::Weapons {

const char* NameOf(AmmoTypes type) {
    switch (type) {
    case AmmoTypes::None: return "None";
    case AmmoTypes::mm9: return "mm9";
    case AmmoTypes::Magnum357: return "Magnum357";
    case AmmoTypes::NATO556mm: return "NATO556mm";
    case AmmoTypes::mm762: return "mm762";
    case AmmoTypes::cal12: return "cal12";
    case AmmoTypes::Rocket: return "Rocket";
    case AmmoTypes::HomingRocket: return "HomingRocket";
    case AmmoTypes::Grenade: return "Grenade";
    case AmmoTypes::Battery: return "Battery";
    case AmmoTypes::HVBattery: return "HVBattery";
    }
    return "None";
}

void Weapon::Fields(Engine::FieldVisitor& v) {
    v.Field("WeaponOwner", WeaponOwner);
    v.Field("Archetype", Archetype);
    v.Field("Type", Type);
    v.Field("AmmoType", AmmoType);
    v.Field("WeaponNameInList", WeaponNameInList);
    v.Field("Name", Name);
    v.Field("AttackDistance", AttackDistance);
    v.Field("Damage", Damage);
    v.Field("WeaponDamageType", WeaponDamageType);
    v.Field("DefenceIgnorence", DefenceIgnorence);
    v.Field("AttackDelay", AttackDelay);
    v.Field("image", image);
}

bool Weapon::IsOnCooldown() const { return Engine::Time::TimeSinceStart() - lastAttackTime < AttackDelay; }

void RangedWeapon::Fields(Engine::FieldVisitor& v) {
    Weapon::Fields(v);
    v.Field("RangedWeaponType", RangedWeaponType);
    v.Field("ammoInCartridgeCount", ammoInCartridgeCount);
}

RangedAttackState RangedWeapon::GetRangedAttackState() {
    if (IsRecharging) return RangedAttackState::Recharge;
    if (IsOnCooldown()) return RangedAttackState::Idle;
    return RangedAttackState::Shoot;
}

void EnergyAmmoRangedWeapon::Fields(Engine::FieldVisitor& v) {
    RangedWeapon::Fields(v);
    v.Field("EnergyPerShot", EnergyPerShot);
}

void MeleeWeapon::Fields(Engine::FieldVisitor& v) {
    Weapon::Fields(v);
    v.Field("MeleeType", MeleeType);
    v.Field("MeleeAnims", MeleeAnims);
}

int MeleeWeapon::GetMeleeAttackState() {
    if (IsOnCooldown()) return static_cast<int>(MeleeAttackState::Idle);
    if (MeleeAnims.empty()) return static_cast<int>(MeleeAttackState::None);
    animationRandom = Engine::Random::Range(0, static_cast<int>(MeleeAnims.size()));
    return MeleeAnims[static_cast<size_t>(animationRandom)];
}

ENGINE_REGISTER(RangedWeapon);
ENGINE_REGISTER(EnergyAmmoRangedWeapon);
ENGINE_REGISTER(MeleeWeapon);

}  // namespace Game::Weapons
