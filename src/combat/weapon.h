// The hand weapon as far as the shop reads it: its kind, ammunition, damage,
// cooldown and picture.
#pragma once

#include "combat/defence.h"
#include "combat/weapon_name_list.h"
#include "platform/engine.h"

#include <string>

namespace Engine {
class Sprite;
}

namespace Game::Weapons {

enum class WeaponArchetype { Ranged = 0, Grenade = 1, Melee = 2 };
enum class WeaponTypes { None = -1, Melee = 0, Pistol = 1, Rifle = 2, Heavy = 3, Shotgun = 4, SMG = 5 };
enum class WeaponSlotTypes { None = -1, Melee = 0, Additional = 1, Main = 2, Heavy = 3, Universal = 4 };
enum class AmmoTypes {
    None = -1,
    mm9 = 0,
    Magnum357 = 1,
    NATO556mm = 2,
    mm762 = 3,
    cal12 = 4,
    Rocket = 5,
    HomingRocket = 6,
    Grenade = 7,
    Battery = 8,
    HVBattery = 9
};
const char* NameOf(AmmoTypes type);

class Weapon : public Engine::Component {
public:
    WeaponArchetype Archetype = WeaponArchetype::Ranged;
    WeaponTypes Type = WeaponTypes::Melee;
    AmmoTypes AmmoType = AmmoTypes::mm9;
    WeaponNameList WeaponNameInList = WeaponNameList::Fists;
    std::string Name;
    float AttackDistance = 0;
    float Damage = 0;
    DamageType WeaponDamageType = DamageType::Bullet;
    float DefenceIgnorence = 0;
    // Seconds between attacks.
    float AttackDelay = 0;
    Engine::Ref<Engine::Sprite> image;

    void Fields(Engine::FieldVisitor& v) override;
};

// A gun: a weapon with a magazine and a reserve.
class RangedWeapon : public Weapon {};

}  // namespace Game::Weapons
