/*
 * Carries a gun from trigger to reload. Attack calls PrepareAttack, which asks
 * GetRangedAttackState for permission, spends a round through ChangeAmmo and raises the attack
 * event; TargetManager then casts each pellet, and AfterCast turns the shared cast result into
 * damage, tracer and alarm. In the base gun the state query also starts the reload, a timed
 * routine that ends in RechargeFinish and moves rounds from the reserve to the magazine. Init
 * binds the player and the ammunition container, so it has to come before the first shot. The
 * energy gun and the minigun change where rounds come from and when the gun is ready.
 */
#include "combat/ranged_weapon.h"

#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "combat/ammo_manager.h"
#include "combat/target_manager.h"
#include "combat/weapon_controller.h"
#include "combat/weapon_manager.h"
#include "core/game_manager.h"
#include "platform/audio.h"
#include "platform/event_record.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "services/helpfull_ads_manager.h"

#include <cmath>

using Engine::Vector3;

namespace Game::Weapons {

namespace {
// Shared by all guns. While it is negative the friendly fire guard is off; the reset hook restores
// -1 so that the next Init looks the layer up again.
int characterLayer = -1;
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { characterLayer = -1; }), true);

bool InfiniteAmmo() {
    WeaponManager* presentation = WeaponManager::Instance();
    return presentation && presentation->InfinityAmmo();
}

void DebugLine(std::string_view text) {
    if (GlobalComponent::GameManager::ShowDebugs) Engine::Debug::Log(text);
}

double Now() { return Engine::Time::TimeSinceStartAsDouble(); }
}  // namespace

int RangedWeapon::CharacterLayer() { return characterLayer; }

void RangedWeapon::Fields(Engine::FieldVisitor& v) {
    Weapon::Fields(v);
    v.Field("RangedWeaponType", RangedWeaponType);
    v.Field("BigGun", BigGun);
    v.Field("ShotSfx", ShotSfx);
    v.Field("Tracer", Tracer);
    v.Field("RechargeSound", RechargeSound);
    v.Field("ShotgunBulletsCount", ShotgunBulletsCount);
    v.Field("RechargeDelay", RechargeDelay);
    v.Field("ScatterAngle", ScatterAngle);
    v.Field("FireKickPower", FireKickPower);
    v.Field("IsFiniteAmmo", IsFiniteAmmo);
    v.Field("ShootAlarmRange", ShootAlarmRange);
    v.Field("Muzzle", Muzzle);
    v.Field("IgnoreMuzzleDirection", IgnoreMuzzleDirection);
    v.Field("RangedFireDistanceNPC", RangedFireDistanceNPC);
    v.Field("AmmoCartridgeCapacity", AmmoCartridgeCapacity);
    v.Field("AmmoOutOfCartridgeCount", AmmoOutOfCartridgeCount);
    v.Field("ammoInCartridgeCount", ammoInCartridgeCount);
    v.Field("EnergyCost", EnergyCost);
}

void RangedWeapon::Awake() {
    Controller = GetComponentInParent<WeaponController>();
    Weapon::Awake();
}

void RangedWeapon::StartUp() {
    Weapon::StartUp();
    // The tangent turns the half-angle into a radius at distance 1: 45 degrees gives 1, 5 degrees
    // about 0.087. It is computed once here, so a later change of ScatterAngle has no effect until
    // StartUp runs again.
    maxScatterRadius = std::tan(ScatterAngle * Engine::Mathf::Deg2Rad);
    if (DebugLog) Engine::Debug::Log(Name + " scatter radius " + std::to_string(maxScatterRadius));
    if (!Muzzle) Muzzle = transform().Find("Muzzle");
    Archetype = WeaponArchetype::Ranged;
    // Guarantees at least one entry, so a BigGun without listed parts switches on its own object
    // in RechargeStart.
    if (WeaponObjects.empty()) WeaponObjects.emplace_back(&gameObject());
}

void RangedWeapon::Update() { m_isCooldown = IsOnCooldown(); }

void RangedWeapon::Init() {
    Weapon::Init();
    if (characterLayer < 0) characterLayer = Engine::LayerMask::NameToLayer("Character");
    // A pooled copy is parented to its slot after creation.
    if (!Controller) Controller = GetComponentInParent<WeaponController>();
    // Null for any other owner; stamina costs, the scatter stat and the noise alarm then do not
    // apply. The owner must be set before this line.
    player = dynamic_cast<::Player*>(WeaponOwner.Get());
    if (player)
        if (AmmoManager* ammo = AmmoManager::Instance()) AmmoContainer = ammo->GetContainer(AmmoType);
    // A gun drawn with an empty magazine is filled at once, without waiting for RechargeDelay.
    if (AmmoInCartridgeCount() <= 0) RechargeFinish();
}

void RangedWeapon::DeInit() {
    // Listeners of these two events are dropped here and have to subscribe again when the gun is
    // next used.
    AmmoChangedEvent.Clear();
    RechargeStartedEvent.Clear();
    // Putting the gun away ends a running reload; otherwise it would stay
    // "recharging" for good, since its sequence stops with the object.
    if (IsRecharging) {
        StopAllRoutines();
        IsRecharging = false;
    }
    // Returns the loaded rounds to the reserve, and the next Init loads them again. A finite gun
    // with 5 loaded and 20 in reserve goes away with 25; with a capacity of 12 it comes back with
    // 12 loaded and 13 in reserve.
    Discharge();
    Weapon::DeInit();
}

int RangedWeapon::AmmoInCartridgeCount() const {
    // Whole shots the stamina can pay for, rounded down: 25 stamina at a cost of 10 gives 2.
    // Owners other than the player use the magazine count even when EnergyCost is set.
    if (player && EnergyCost > 0) return static_cast<int>(player->stats.stamina.Current / EnergyCost);
    return ammoInCartridgeCount;
}

int RangedWeapon::ReserveCount() const {
    const JointAmmoContainer* container = AmmoContainer.Get();
    return container ? container->AmmoCount() : AmmoOutOfCartridgeCount;
}

int RangedWeapon::AmmoCount() const { return ReserveCount() + ammoInCartridgeCount; }

std::string RangedWeapon::AmmoCountText() const {
    std::string text = std::to_string(AmmoInCartridgeCount());
    if (!IsFiniteAmmo) return text;
    if (InfiniteAmmo()) return text + " / \u221E";
    return text + " / " + std::to_string(ReserveCount());
}

// More than a query: on an empty magazine it may play the click, start a reload or lead to an
// offer of help. A remaining reserve yields Recharge and none yields EmptyShot, except that a
// stamina gun answers Idle in both cases.
RangedAttackState RangedWeapon::GetRangedAttackState() {
    RangedAttackState state;
    if (LeadingState(state)) return state;
    const bool empty = AmmoCount() <= 0;
    if (empty) {
        DebugLine("|================ Empty!!!!! ================|");
        // Only the player's gun clicks on the player's holder.
        if (player) {
            PlayerManager* players = PlayerManager::Instance();
            WeaponController* holder = players ? players->DefaultWeaponController() : nullptr;
            IsEmpty(holder ? holder->AudioSource.Get() : nullptr);
        }
        // A dry shot is stamped in the same field as a real one.
        lastAttackTime = Now();
    }
    CheckRecharge();
    if (EnergyCost != 0) return RangedAttackState::Idle;
    return empty ? RangedAttackState::EmptyShot : RangedAttackState::Recharge;
}

// The order sets the priority: a friend in the line of fire outranks cooldown, which outranks a
// reload, which outranks a loaded magazine. When this returns false the state has not been written
// and must not be read.
bool RangedWeapon::LeadingState(RangedAttackState& state) {
    LastGetStateTime = Now();
    // Friendly fire guard: a friend on the character layer in the line of fire.
    HitEntity* owner = WeaponOwner.Get();
    if (owner && characterLayer >= 0 && FactionsManager::HasInstance()) {
        Engine::Ray ray;
        bool haveRay = true;
        // The player is tested along the camera ray, since the player's shots are aimed through
        // the crosshair; other owners are tested from the muzzle along their own facing.
        if (player) {
            TargetManager* targets = TargetManager::Instance();
            haveRay = targets != nullptr;
            if (targets) ray = targets->GetCameraScreenPointToRay();
        } else {
            Engine::Transform* muzzle = Muzzle.Get();
            ray = Engine::Ray(muzzle ? muzzle->Position() : transform().Position(), owner->transform().Forward());
        }
        Engine::RaycastHit hit;
        // The mask holds a single layer (layer 8 would give 256), so the ray passes through
        // everything else and a friend behind scenery still blocks the shot.
        if (haveRay && Engine::Physics::Raycast(ray, hit, AttackDistance, 1 << characterLayer)) {
            Engine::GameObject* go = hit.GetGameObject();
            HitEntity* met = go ? go->GetComponent<HitEntity>() : nullptr;
            if (met && FactionsManager::Instance()->GetRelations(met->Faction, owner->Faction) == Relations::Friendly) {
                state = RangedAttackState::ShootInFriendly;
                return true;
            }
        }
    }
    if (IsOnCooldown())
        state = RangedAttackState::Idle;
    else if (IsRecharging)
        state = RangedAttackState::Recharge;
    else if (AmmoInCartridgeCount() > 0)
        state = RangedAttackState::Shoot;
    else
        return false;
    return true;
}

void RangedWeapon::IsEmpty(Engine::AudioSource* source) {
    if (WeaponManager* presentation = WeaponManager::Instance()) PlaySound(source, presentation->EmptyGunShotSound);
}

// Two steps: start a reload if the magazine has room and there is something to fill it with, then,
// for a finite gun of the player with no reserve left, help out. In the scene GameTower the
// stamina or ammunition is given directly; elsewhere assistance is offered.
void RangedWeapon::CheckRecharge() {
    const int reserve = ReserveCount();
    if (!IsRecharging && (reserve > 0 || !IsFiniteAmmo) && ammoInCartridgeCount < AmmoCartridgeCapacity)
        StartRecharge();
    if (reserve > 0 || !IsFiniteAmmo || !player || !player->CheckIsPlayerWeapon(this)) return;
    if (!GlobalComponent::Singleton<HelpfullAdsManager>::HasInstance()) return;
    if (Engine::SceneManager::GetActiveScene().Name() == "GameTower") {
        if (EnergyCost != 0)
            player->stats.stamina.Change(player->stats.stamina.Max);
        else
            player->AddAmmoForCurrentWeapon();
        return;
    }
    HelpfullAdsManager::Instance()->OfferAssistance(EnergyCost != 0 ? HelpfullAdsType::Stamina : HelpfullAdsType::Ammo);
}

void RangedWeapon::StartRecharge() {
    // A routine needs an active object to run on, so the request is dropped while the gun is
    // hidden.
    if (!gameObject().ActiveInHierarchy()) return;
    StartRoutine(RechargeSequence());
}

Engine::Routine RangedWeapon::RechargeSequence() {
    // Sets IsRecharging before the wait, which keeps CheckRecharge from starting a second sequence
    // during it.
    RechargeStart();
    co_await Engine::WaitForSeconds(RechargeDelay);
    RechargeFinish();
}

void RangedWeapon::RechargeStart() {
    IsRecharging = true;
    rechargeStartTime = Now();
    RechargeStartedEvent.Raise(this);
    if (BigGun)
        for (const auto& part : WeaponObjects)
            if (Engine::GameObject* go = part.Get()) go->SetActive(true);
}

// The elapsed share of the reload: 0.5 seconds into a delay of 2 gives 0.25. It is not clamped and
// keeps growing after the reload, so it has meaning only while IsRecharging is set. A zero delay
// counts as complete and avoids the division.
float RangedWeapon::GetRechargeStatus() const {
    return RechargeDelay > 0 ? static_cast<float>((Now() - rechargeStartTime) / RechargeDelay) : 1.0f;
}

void RangedWeapon::RechargeFinish() {
    IsRecharging = false;
    if (IsFiniteAmmo) {
        // Moves what fits and what exists, whichever is less. With capacity 30, 12 loaded and 10
        // in reserve there is room for 18, so 10 move and the magazine holds 22. The inner max
        // keeps the upper bound from going negative when the magazine is over capacity.
        int moved = std::clamp(ReserveCount(), 0, std::max(0, AmmoCartridgeCapacity - ammoInCartridgeCount));
        ammoInCartridgeCount += moved;
        // Under the manager's infinite ammunition the magazine is still filled from the reserve
        // count, but nothing is deducted.
        if (!InfiniteAmmo()) AddToReserve(-moved);
    } else {
        ammoInCartridgeCount = AmmoCartridgeCapacity;
    }
    AmmoChangedEvent.Raise(this);
    RechargeSuccessfullEvent.Raise(this);
    // Only the default player's container is saved, and only for guns that use rounds rather than
    // stamina.
    if (EnergyCost <= 0 && IsDefaultPlayerOwner()) SaveContainer();
}

// The reverse of RechargeFinish. A gun without finite ammunition simply loses its loaded rounds,
// because its reloads create them from nothing.
void RangedWeapon::Discharge() {
    if (IsFiniteAmmo) {
        AddToReserve(ammoInCartridgeCount);
        if (EnergyCost <= 0 && IsDefaultPlayerOwner()) SaveContainer();
    }
    ammoInCartridgeCount = 0;
}

bool RangedWeapon::IsDefaultPlayerOwner() const {
    PlayerManager* players = PlayerManager::Instance();
    // The owner is tested first so that a missing owner and a missing default player do not
    // compare as equal.
    return players && WeaponOwner && players->DefaulPlayer() == WeaponOwner.Get();
}

void RangedWeapon::SaveContainer() {
    if (JointAmmoContainer* container = AmmoContainer.Get()) container->SaveAmmo();
}

// Takes a signed amount without a lower bound, so callers must limit what they withdraw, as
// RechargeFinish does. Unlike ChangeAmmo it raises no event.
void RangedWeapon::AddToReserve(int amount) {
    if (JointAmmoContainer* container = AmmoContainer.Get())
        container->ammoCount += amount;
    else
        AmmoOutOfCartridgeCount += amount;
}

// The sign picks the store: a negative amount leaves the magazine, or one EnergyCost of stamina
// whatever its size, while a positive amount goes to the reserve and reaches the magazine only by
// a reload.
void RangedWeapon::ChangeAmmo(int amount) {
    if (amount <= 0) {
        if (player && EnergyCost != 0)
            player->stats.stamina.Change(-EnergyCost);
        else
            ammoInCartridgeCount += amount;
    } else if (JointAmmoContainer* container = AmmoContainer.Get()) {
        container->ammoCount += amount;
        if (WeaponManager* presentation = WeaponManager::Instance(); presentation && presentation->InfinityAmmo())
            presentation->PlayShootAnimation();
    } else {
        AmmoOutOfCartridgeCount += amount;
    }
    AmmoChangedEvent.Raise(this);
}

// False means no shot was spent, though the state query may have begun a reload. Callers must stop
// on false.
bool RangedWeapon::PrepareAttack() {
    if (GetRangedAttackState() != RangedAttackState::Shoot) return false;
    lastAttackTime = Now();
    if (!InfiniteAmmo()) {
        DebugLine("ReadyAttack");
        if (WeaponManager* presentation = WeaponManager::Instance()) presentation->PlayShootAnimation();
    }
    // Spent before the record and the event below, so both see the count left after this shot. The
    // magazine shrinks even under infinite ammunition; there only the reserve is spared.
    ChangeAmmo(-1);
    if (Engine::EventRecord::Enabled()) {
        HitEntity* owner = WeaponOwner.Get();
        Engine::EventRecord::Add("shot", {{"weapon", Name},
                                          {"owner", owner ? owner->gameObject().Name() : std::string()},
                                          {"magazine", ammoInCartridgeCount},
                                          {"reserve", ReserveCount()},
                                          {"finite", IsFiniteAmmo}});
    }
    PerformAttackEvent.Raise(this);
    return true;
}

// A random offset in the plane across the muzzle, to be added to a direction. A zero angle gives
// no offset and draws no random numbers.
Vector3 RangedWeapon::GetScatterVector() {
    if (ScatterAngle == 0) return {};
    float r = Engine::Random::Value();
    float a = Engine::Random::Range(0.0f, 360.0f) * Engine::Mathf::Deg2Rad;
    // Squaring gathers shots near the centre: a draw of 0.5 lands at a quarter of the radius, so
    // about half of the shots fall within that quarter.
    float radius = r * r * maxScatterRadius;
    if (player) radius *= player->stats.GetPlayerStat(Character::Stats::StatsList::ScatterBullets);
    const Engine::Transform* basis = Muzzle.Get();
    if (!basis && WeaponOwner) basis = &WeaponOwner->transform();
    if (!basis) basis = &transform();
    return (basis->Up() * std::sin(a) + basis->Right() * std::cos(a)) * radius;
}

// Has to follow its own cast directly, since the next cast replaces the shared result. The callers
// have already checked that the manager exists.
void RangedWeapon::AfterCast(HitEntity* owner, Vector3 direction) {
    // The manager's record is shared and the damage listeners may cast again:
    // this shot works on its own copy.
    TargetManager* targets = TargetManager::Instance();
    const CastResult result = targets->castResult;
    HitEntity* victim = result.HitEntity.Get();
    // Damage and the hit sound need an enemy that still exists; the tracer and the alarm follow
    // for every cast, hit or miss.
    if (result.TargetType == TargetType::Enemy && victim) {
        InflictDamageEvent.Raise(this, owner, victim, result.HitPosition, result.HitVector, DefenceIgnorence);
        PlayHitSound(result.HitPosition);
    }
    if (Tracer)
        if (WeaponManager* presentation = WeaponManager::Instance())
            presentation->StartTraceSfx(Muzzle.Get(), Tracer.Get(), direction, result.RayLength);
    // Written before AfterAttackEvent, so its listeners read this pellet's hit and not the
    // previous one.
    LastHitDirectionVector = direction;
    LastHitPosition = result.HitPosition;
    AfterAttackEvent.Raise(this);
    OnShootAlarm(result.HitEntity.Get());
}

void RangedWeapon::Attack(HitEntity* owner) {
    if (!PrepareAttack()) return;
    TargetManager* targets = TargetManager::Instance();
    if (!targets) return;
    // One trigger pull costs one round however many pellets fly: a shotgun with the default count
    // makes 8 casts for it.
    int count = RangedWeaponType == RangedWeaponType::Shotgun ? ShotgunBulletsCount : 1;
    for (int i = 0; i < count; ++i) {
        Vector3 scatter = GetScatterVector();
        Vector3 direction;
        targets->ShootFromCamera(owner, scatter, direction, AttackDistance, this, true);
        AfterCast(owner, direction);
    }
}

void RangedWeapon::Attack(HitEntity* owner, Vector3 direction) {
    if (!PrepareAttack()) return;
    TargetManager* targets = TargetManager::Instance();
    if (!targets) return;
    int count = RangedWeaponType == RangedWeaponType::Shotgun ? ShotgunBulletsCount : 1;
    for (int i = 0; i < count; ++i) {
        // Each pellet draws its own scatter around the given direction. With a muzzle the sum is
        // normalised again, because the offset lengthens it.
        Vector3 aimed = direction + GetScatterVector();
        if (Engine::Transform* muzzle = Muzzle.Get())
            targets->ShootFromAt(owner, muzzle->Position(), aimed.Normalized(), AttackDistance);
        else
            targets->ShootAt(owner, aimed, AttackDistance);
        AfterCast(owner, aimed);
    }
}

// Turns a victim into a direction and passes it to the virtual overload, so a projectile launcher
// called this way launches its projectile. Without a victim, or with neither muzzle nor owner, it
// returns before any round is spent.
void RangedWeapon::Attack(HitEntity* owner, HitEntity* victim) {
    if (!victim) return;
    Vector3 direction;
    if (Engine::Transform* muzzle = Muzzle.Get())
        direction = (victim->transform().Position() + victim->NPCShootVectorOffset() - muzzle->Position()).Normalized();
    else if (owner)
        direction = victim->transform().Position() - owner->transform().Position();
    else
        return;
    Attack(owner, direction);
}

void RangedWeapon::OnShootAlarm(HitEntity* victim) {
    HitEntity* owner = WeaponOwner.Get();
    // Only the player's guns make noise that alarms others, and a range of zero silences the gun.
    if (!player || ShootAlarmRange <= 0 || !owner) return;
    Engine::Transform* muzzle = Muzzle.Get();
    EntityManager::Instance().OverallAlarm(owner, victim, muzzle ? muzzle->Position() : transform().Position(),
                                           ShootAlarmRange);
}

// ---------------------------------------------------------------- kinds

void EnergyAmmoRangedWeapon::Fields(Engine::FieldVisitor& v) {
    RangedWeapon::Fields(v);
    v.Field("EnergyPerShot", EnergyPerShot);
}

int EnergyAmmoRangedWeapon::AmmoInCartridgeCount() const {
    if (player && EnergyPerShot > 0) return static_cast<int>(player->stats.stamina.Current / EnergyPerShot);
    return ammoInCartridgeCount;
}

std::string EnergyAmmoRangedWeapon::AmmoCountText() const { return std::to_string(AmmoInCartridgeCount()); }

// A player pays EnergyPerShot for a negative amount, whatever its size. Any other owner pays
// nothing, so such a gun does not run dry by firing.
void EnergyAmmoRangedWeapon::ChangeAmmo(int amount) {
    if (amount < 0 && WeaponOwner) {
        if (player) player->stats.stamina.Change(-EnergyPerShot);
    } else {
        SetAmmoInCartridgeCount(AmmoInCartridgeCount() + amount);
    }
    AmmoChangedEvent.Raise(this);
}

RangedAttackState EnergyAmmoRangedWeapon::GetRangedAttackState() {
    RangedAttackState state;
    // An empty energy gun answers Idle: there is no click and no reload, and firing resumes once
    // the stamina covers a shot.
    return LeadingState(state) ? state : RangedAttackState::Idle;
}

void MinigunRangedWeapon::Fields(Engine::FieldVisitor& v) {
    RangedWeapon::Fields(v);
    v.Field("RotatedObject", RotatedObject);
    v.Field("RotationAxisY", RotationAxisY);
    v.Field("RotateToShooting", RotateToShooting);
    v.Field("CrankingCounter", CrankingCounter);
}

// Each call below the threshold adds spin and answers Idle, which makes PrepareAttack refuse the
// shot. With the defaults 10 and 1, called once per update, the barrel needs about ten seconds
// before the normal rules apply.
RangedAttackState MinigunRangedWeapon::GetRangedAttackState() {
    LastGetStateTime = Now();
    if (currentRotateSpeed > RotateToShooting) return RangedWeapon::GetRangedAttackState();
    currentRotateSpeed += Engine::Time::DeltaTime() * CrankingCounter;
    // Keeps FixedUpdate from slowing the barrel while the trigger is held during the spin-up.
    lastAttackTime = Now();
    return RangedAttackState::Idle;
}

void MinigunRangedWeapon::FixedUpdate() {
    if (currentRotateSpeed <= 0) return;
    if (Engine::GameObject* rotated = RotatedObject.Get()) {
        if (Engine::Transform* axis = RotationAxisY.Get())
            rotated->transform().Rotate(axis->Up(), currentRotateSpeed, Engine::Transform::Space::World);
        else
            rotated->transform().Rotate({currentRotateSpeed, 0, 0}, Engine::Transform::Space::Self);
    }
    // The barrel slows once AttackDelay plus one second has passed since the last stamp. The final
    // step may end slightly below zero, where the check at the top stops the turning.
    if (Now() > lastAttackTime + AttackDelay + 1) currentRotateSpeed -= Engine::Time::DeltaTime() * CrankingCounter;
}

void MinigunRangedWeapon::DeInit() {
    RangedWeapon::DeInit();
    // Drawn again, the gun has to spin up from rest.
    currentRotateSpeed = 0;
}

void FireEyes::Fields(Engine::FieldVisitor& v) {
    RangedWeapon::Fields(v);
    v.Field("SecondMuzzle", SecondMuzzle);
}

ENGINE_REGISTER(RangedWeapon);
ENGINE_REGISTER(EnergyAmmoRangedWeapon);
ENGINE_REGISTER(MinigunRangedWeapon);
ENGINE_REGISTER(FireEyes);

}  // namespace Game::Weapons
