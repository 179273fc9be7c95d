#include "combat/weapon.h"

#include "combat/weapon_controller.h"
#include "player/hit_entity.h"
#include "player/player.h"

namespace Game::Weapons {

void Weapon::Fields(Engine::FieldVisitor& v) {
    v.Field("WeaponOwner", WeaponOwner);
    v.Field("Archetype", Archetype);
    v.Field("Type", Type);
    v.Field("AmmoType", AmmoType);
    v.Field("WeaponNameInList", WeaponNameInList);
    v.Field("Name", Name);
    v.Field("AttackDelay", AttackDelay);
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

// ---------------------------------------------------------------- holder

void WeaponController::Fields(Engine::FieldVisitor& v) { v.Field("Fists", Fists); }

void WeaponController::Initialization() {
    ActivateFists();
    Owner = GetComponent<HitEntity>();
    attackParameters.AttackMethod = AttackMethod::None;
}

void WeaponController::Attack() {
    if (!CurrentWeapon()) return;
    attackParameters.AttackMethod = AttackMethod::Attack;
}

void WeaponController::Attack(HitEntity* entity) {
    if (!CurrentWeapon()) return;
    attackParameters.AttackMethod = AttackMethod::AttackEntity;
    attackParameters.Victim = entity;
}

void WeaponController::Attack(Engine::Vector3 direction) {
    if (!CurrentWeapon()) return;
    attackParameters.AttackMethod = AttackMethod::AttackByDirection;
    attackParameters.Direction = direction;
}

void WeaponController::ActivateFists() {
    if (currentWeapon == Fists) return;
    if (Weapon* current = CurrentWeapon()) current->gameObject().SetActive(false);
    currentWeapon = Fists;
    if (Weapon* fists = CurrentWeapon()) fists->gameObject().SetActive(true);
}

void WeaponController::UpdatePlayerStats() {
    Player* player = GetComponent<Player>();
    if (!player || player->IsTransformer) return;
    meleeWeaponDamageMultipler = player->stats.GetPlayerStat(Character::Stats::StatsList::MeleeWeaponDamage);
}

void WeaponController::HideWeapon() {
    if (Weapon* current = CurrentWeapon()) current->gameObject().SetActive(false);
}

void WeaponController::ShowWeapon() {
    if (Weapon* current = CurrentWeapon()) current->gameObject().SetActive(true);
}

bool WeaponController::ActivateWeaponByType(WeaponArchetype) {
    // The list-based choice needs at least two weapons; the holder keeps none.
    return false;
}

ENGINE_REGISTER(RangedWeapon);
ENGINE_REGISTER(EnergyAmmoRangedWeapon);
ENGINE_REGISTER(MeleeWeapon);
ENGINE_REGISTER(WeaponController);

}  // namespace Game::Weapons
