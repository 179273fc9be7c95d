// The pick-up kinds besides money, as far as the manager tells them apart:
// their templates are filed by kind and chosen by ammunition type or size.
#pragma once

#include "combat/weapon.h"
#include "world/pick_up.h"

enum class HealthPackType : int32_t { Random = -1, Small = 0, Medium = 1, Large = 2 };

// One pack of its ammunition kind; the inventory entry under its name
// follows the player's count of that kind, which each shot then lowers.
class BulletsPickup : public PickUp {
public:
    Game::Weapons::AmmoTypes BulletType = Game::Weapons::AmmoTypes::None;
    void Fields(Engine::FieldVisitor& v) override;
    void OnStart() override;
    void UpdateIcon() override;
    void TakePickUp() override;
};

class HealthPickup : public PickUp {
public:
    ::HealthPackType HealthPackType = ::HealthPackType::Small;
    void Fields(Engine::FieldVisitor& v) override;
};

class EnergyPickup : public PickUp {
public:
    float enegryCountInPickUp = 35;
    void Fields(Engine::FieldVisitor& v) override;
};

class WeaponPickup : public PickUp {
public:
    int GameItemWeaponId = 0;
    void Fields(Engine::FieldVisitor& v) override;
};

class CollectionPickup : public PickUp {};

class BodyArmorPickUp : public PickUp {};
