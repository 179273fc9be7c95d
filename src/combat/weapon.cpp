#include "combat/weapon.h"

#include "platform/ui.h"

namespace Game::Weapons {

ENGINE_REGISTER(RangedWeapon);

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

}  // namespace Game::Weapons
