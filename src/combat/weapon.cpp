/*
 * Supplies what hand weapons have in common: defaults for unset numbers, the search for the owner,
 * the cooldown test and the sounds. StartUp runs at creation and Init each time a holder takes the
 * weapon up; the attacks themselves are left to derived classes.
 */
#include "combat/weapon.h"

#include "ai/body_part_damage_reciever.h"
#include "camera/camera_manager.h"
#include "core/point_sound_manager.h"
#include "platform/audio.h"
#include "platform/rendering.h"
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
    // Reached only by a number outside the enum, such as one cast from stored data.
    return "None";
}

void Weapon::Fields(Engine::FieldVisitor& v) {
    v.Field("WeaponOwner", WeaponOwner);
    v.Field("DebugLog", DebugLog);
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
    v.Field("SoundAttack", SoundAttack);
    v.Field("SoundHit", SoundHit);
    v.Field("image", image);
    v.Field("WeaponObjects", WeaponObjects);
    v.Field("AimOffset", AimOffset);
}

// Zero or less means not set. Distance becomes 1 for melee and the camera's far clip distance for
// the rest, or 1000 without a camera.
void Weapon::StartUp() {
    if (AttackDistance <= 0) {
        if (Archetype == WeaponArchetype::Melee) {
            AttackDistance = 1;
        } else {
            Game::Character::CameraManager* cameras = Game::Character::CameraManager::Existing();
            Engine::Camera* camera = cameras ? cameras->VantorCamera.Get() : nullptr;
            if (!camera) camera = Engine::Camera::Main();
            AttackDistance = camera ? camera->FarClipPlane() : 1000;
        }
    }
    if (Damage <= 0) Damage = 1;
    if (AttackDelay <= 0) AttackDelay = 1;
}

void Weapon::Init() {
    HitEntity* owner = GetComponentInParent<HitEntity>();
    // A weapon mounted under a body part belongs to the entity that part reroutes to, not to the
    // part. With no entity among the parents the owner becomes null.
    if (auto* part = dynamic_cast<BodyPartDamageReciever*>(owner)) owner = part->RerouteEntity.Get();
    WeaponOwner = owner;
}

void Weapon::SetWeaponOwner(HitEntity* newOwner) { WeaponOwner = newOwner; }

// With a delay of 0.5 and an attack at 10.0, 10.4 is still on cooldown and 10.5 is not. As
// lastAttackTime starts at 0, an unused weapon also counts as cooling down during the first
// AttackDelay seconds of game time.
bool Weapon::IsOnCooldown() const {
    return Engine::Time::TimeSinceStartAsDouble() - lastAttackTime + CooldownTolerance < AttackDelay;
}

// An empty or unknown clip name plays nothing and is not reported.
void Weapon::PlaySound(Engine::AudioSource* source, const std::string& clip) {
    if (!source || clip.empty()) return;
    if (auto found = Engine::AudioClip::Find(clip)) source->PlayOneShot(found);
}

void Weapon::PlayHitSound(Engine::Vector3 hitPosition) {
    if (SoundHit.empty()) return;
    if (auto* sounds = Game::GlobalComponent::PointSoundManager::Instance())
        if (auto clip = Engine::AudioClip::Find(SoundHit)) sounds->PlaySoundAtPoint(hitPosition, clip, 1);
}

}  // namespace Game::Weapons
