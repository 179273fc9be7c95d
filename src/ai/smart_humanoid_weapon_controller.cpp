/*
 * Carries an NPC's weapons from a pooled holder to the shot or blow that lands. On Init the
 * controller draws a holder from the pool; the holder hangs its placeholders on the NPC's hands
 * and fills the controller's weapon list, from which one weapon becomes current. Attack merely
 * records a victim: the animator state hooks look up the controller through the NPC and trigger
 * the weapon, whose events come back here for sound, muzzle flash and damage. DeInit runs the
 * other way, putting away the current weapon before the holder returns to the pool. The hooks and
 * the controller meet in the current weapon, so it may be null at each step.
 */
#include "ai/smart_humanoid_weapon_controller.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/smart_humanoid_controller.h"
#include "combat/ranged_weapon.h"
#include "combat/weapon_manager.h"
#include "core/pool_manager.h"
#include "platform/log.h"
#include "platform/time.h"
#include "player/hit_entity.h"

namespace Game::Enemy {

using GlobalComponent::PoolManager;
using Weapons::MeleeWeapon;
using Weapons::RangedWeapon;
using Weapons::Weapon;
using Weapons::WeaponArchetype;

// ---------------------------------------------------------------- holder

void WeaponForSmartHumanoidNPC::Fields(Engine::FieldVisitor& v) {
    v.Field("RightHandWeaponPlaceholder", RightHandWeaponPlaceholder);
    v.Field("LeftHandWeaponPlaceholder", LeftHandWeaponPlaceholder);
}

// The first call gathers the weapons found under the holder, so it has to run while the
// placeholders still hang there; once they are moved to the hands the search would miss them.
// Later calls reuse the gathered list and reset only the spare ammunition, not what is in the
// cartridge.
void WeaponForSmartHumanoidNPC::WeaponsInitialize() {
    if (weaponsInitialized) {
        // A reused holder starts with the spare ammunition it first had.
        for (size_t i = 0; i < weaponsInCase.size() && i < weaponsStartAmmo.size(); ++i)
            if (auto* gun = dynamic_cast<RangedWeapon*>(weaponsInCase[i].Get()))
                gun->AmmoOutOfCartridgeCount = weaponsStartAmmo[i];
        return;
    }
    weaponsInitialized = true;
    weaponsInCase.clear();
    weaponsStartAmmo.clear();
    for (Weapon* weapon : GetComponentsInChildren<Weapon>(true)) {
        weaponsInCase.emplace_back(weapon);
        auto* gun = dynamic_cast<RangedWeapon*>(weapon);
        // Melee weapons store a 0 so that both lists keep the same indexes. A knife followed by a
        // gun with 30 spare rounds gives {0, 30}, and on reuse entry 1 is written back to the gun.
        weaponsStartAmmo.push_back(gun ? gun->AmmoOutOfCartridgeCount : 0);
        // Everything starts switched off; InitWeapon turns on the one that is chosen.
        weapon->gameObject().SetActive(false);
    }
}

void WeaponForSmartHumanoidNPC::Init(BaseNPC* npc, SmartHumanoidWeaponController* controller) {
    WeaponsInitialize();
    SpecificNPCLinks* links = npc ? npc->SpecificNpcLinks.Get() : nullptr;
    // The local pose is read before the parent changes and written back after, so an offset set
    // relative to the holder becomes the same offset relative to the hand: (0.1, 0, 0) stays (0.1,
    // 0, 0). If the placeholder or the hand is missing, nothing moves.
    auto attach = [](Engine::GameObject* placeholder, Engine::GameObject* hand) {
        if (!placeholder || !hand) return;
        Engine::Vector3 position = placeholder->transform().LocalPosition();
        Engine::Quaternion rotation = placeholder->transform().LocalRotation();
        placeholder->transform().SetParent(&hand->transform(), false);
        placeholder->transform().SetLocalPosition(position);
        placeholder->transform().SetLocalRotation(rotation);
    };
    if (links) {
        attach(RightHandWeaponPlaceholder.Get(), links->RightHand.Get());
        attach(LeftHandWeaponPlaceholder.Get(), links->LeftHand.Get());
    }
    currentWeaponController = controller;
    // Appends without clearing first, so the controller's list must be empty at this point; both
    // DeInit methods clear it. A second Init without a DeInit would list each weapon twice.
    if (controller)
        for (const auto& weapon : weaponsInCase) controller->Weapons.push_back(weapon);
}

// Undoes Init and must run before the holder goes back to the pool. Without the reparenting, the
// weapon models would stay on the hands of the old NPC while the pool hands out an empty holder.
void WeaponForSmartHumanoidNPC::DeInit() {
    if (SmartHumanoidWeaponController* controller = currentWeaponController.Get()) controller->Weapons.clear();
    currentWeaponController = nullptr;
    auto back = [this](Engine::GameObject* placeholder) {
        if (!placeholder) return;
        Engine::Vector3 position = placeholder->transform().LocalPosition();
        Engine::Quaternion rotation = placeholder->transform().LocalRotation();
        placeholder->transform().SetParent(&transform(), false);
        placeholder->transform().SetLocalPosition(position);
        placeholder->transform().SetLocalRotation(rotation);
    };
    back(RightHandWeaponPlaceholder.Get());
    back(LeftHandWeaponPlaceholder.Get());
}

// ---------------------------------------------------------------- controller

void SmartHumanoidWeaponController::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("WeaponAudio", WeaponAudio);
}

void SmartHumanoidWeaponController::OnEnable() {
    // An NPC getting up from a ragdoll can shoot again at once.
    auto* gun = dynamic_cast<RangedWeapon*>(currentWeapon.Get());
    // A dynamic_cast of null gives null, so enabling before a weapon is chosen, or with a melee
    // weapon in hand, does nothing. A partly filled cartridge is left as it is.
    if (gun && gun->AmmoInCartridgeCount() == 0) gun->RechargeFinish();
}

void SmartHumanoidWeaponController::Update() {
    if (DebugLog && currentWeapon) Engine::Debug::Log(currentWeapon->gameObject().Name());
}

// The owner is set first because choosing a weapon further down copies it into that weapon. The
// holder comes next, since its Init fills the list that the choice is made from. With no NPC,
// links or holder template the list stays empty and no weapon is chosen.
void SmartHumanoidWeaponController::Init(BaseNPC* npc) {
    controllerOwner = npc ? npc->StatusNpc.Get() : nullptr;
    SpecificNPCLinks* links = npc ? npc->SpecificNpcLinks.Get() : nullptr;
    usingWeapons = links ? links->UsingWeapons.Get() : nullptr;
    if (Engine::GameObject* holderTemplate = usingWeapons.Get()) {
        auto* holder = PoolManager::Instance().GetFromPool<WeaponForSmartHumanoidNPC>(holderTemplate);
        if (holder) {
            holder->transform().SetParent(&transform(), false);
            holder->transform().SetLocalPosition(Engine::Vector3::Zero());
            holder->transform().SetLocalRotation(Engine::Quaternion::Identity());
            currentInitedWeapons = holder;
            holder->Init(npc, this);
        }
    }
    // A lone weapon is taken directly, because ActivateWeaponByType refuses lists shorter than
    // two. It is taken even when it is a gun without ammunition.
    if (Weapons.size() == 1) {
        ChangeWeapon(Weapons.front().Get());
        return;
    }
    // A gun with ammunition is preferred, then a melee weapon. Two empty guns satisfy neither call
    // and leave no current weapon.
    if (!ActivateWeaponByType(WeaponArchetype::Ranged)) ActivateWeaponByType(WeaponArchetype::Melee);
}

// The order matters: the current weapon is unhooked and switched off while the holder still has
// it, then the holder takes its placeholders back, and only then does it return to the pool.
void SmartHumanoidWeaponController::DeInit() {
    controllerOwner = nullptr;
    DeInitWeapon();
    if (WeaponForSmartHumanoidNPC* holder = currentInitedWeapons.Get()) {
        holder->DeInit();
        // Uses InstanceOrNull because the pool may already be gone, for instance during shutdown;
        // the holder is then just let go.
        if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(holder->GetGameObject());
    }
    currentInitedWeapons = nullptr;
    Weapons.clear();
    // Drops the recorded victim so that the next NPC served by this controller does not inherit
    // it.
    attackTargetParameters = Weapons::AttackTargetParameters{};
}

// Returns a reference to one record that is overwritten on each call, so a caller that needs the
// values longer must copy them. Everything is reset first; otherwise a melee state could linger
// after a switch to a gun.
Weapons::AttackState& SmartHumanoidWeaponController::UpdateAttackState(bool attack) {
    attackState.MeleeAttackState = Weapons::MeleeAttackState::None;
    attackState.RangedAttackState = Weapons::RangedAttackState::None;
    attackState.RangedWeaponType = Weapons::RangedWeaponType::None;
    attackState.MeleeWeaponType = Weapons::MeleeWeaponType::Hand;
    attackState.Aim = false;
    attackState.CanAttack = false;
    Weapon* weapon = currentWeapon.Get();
    auto* ranged = dynamic_cast<RangedWeapon*>(weapon);
    // Filled in before the early return, so the gun's type is reported even when no attack is
    // wanted.
    if (ranged) attackState.RangedWeaponType = ranged->RangedWeaponType;
    if (!attack || !weapon) return attackState;
    if (ranged) {
        // Aiming holds through the whole attack, including reloads and cooldowns; CanAttack is
        // true only in the Shoot state.
        attackState.Aim = true;
        attackState.RangedAttackState = ranged->GetRangedAttackState();
        attackState.CanAttack = attackState.RangedAttackState == Weapons::RangedAttackState::Shoot;
    } else if (auto* melee = dynamic_cast<MeleeWeapon*>(weapon)) {
        attackState.MeleeWeaponType = melee->MeleeType;
        attackState.Aim = false;
        // On cooldown the state is Idle, which makes CanAttack false below. Otherwise the weapon's
        // move number is cast unchanged, so its numbering must match the MeleeAttackState values.
        attackState.MeleeAttackState = melee->IsOnCooldown()
                                           ? Weapons::MeleeAttackState::Idle
                                           : static_cast<Weapons::MeleeAttackState>(melee->GetMeleeAttackState());
        attackState.CanAttack = attackState.MeleeAttackState != Weapons::MeleeAttackState::None &&
                                attackState.MeleeAttackState != Weapons::MeleeAttackState::Idle;
    }
    return attackState;
}

bool SmartHumanoidWeaponController::CheckCurrentWeaponAmmoExist() const {
    const auto* ranged = dynamic_cast<const RangedWeapon*>(currentWeapon.Get());
    // No weapon at all also gives true, as the cast then yields null.
    return !(ranged && ranged->AmmoCount() <= 0);
}

// Nothing is fired here. The victim stays recorded until the next Attack or DeInit.
void SmartHumanoidWeaponController::Attack(HitEntity* entity) {
    attackTargetParameters.AttackMethod = Weapons::AttackMethod::AttackEntity;
    attackTargetParameters.Victim = entity;
}

// The victim is read when the animation asks for the shot, not when the attack was decided, so a
// new Attack call in between redirects it.
void SmartHumanoidWeaponController::AttackWithWeapon() {
    if (Weapon* weapon = currentWeapon.Get())
        weapon->Attack(controllerOwner.Get(), attackTargetParameters.Victim.Get());
}

void SmartHumanoidWeaponController::MeleeWeaponAttack(int state) {
    auto* melee = dynamic_cast<MeleeWeapon*>(currentWeapon.Get());
    if (!melee) return;
    ++meleeStrikes;
    melee->MeleeAttack(state);
}

// A current weapon of the right archetype counts as success at once, even a gun that has run dry;
// moving off it takes a request for another archetype. Otherwise the first match in list order
// wins, passing over empty guns: with an empty pistol, a loaded rifle and a knife, Ranged selects
// the rifle.
bool SmartHumanoidWeaponController::ActivateWeaponByType(WeaponArchetype archetype) {
    if (currentWeapon && currentWeapon->Archetype == archetype) return true;
    if (Weapons.size() < 2) return false;
    for (const auto& ref : Weapons) {
        Weapon* weapon = ref.Get();
        if (!weapon || weapon->Archetype != archetype) continue;
        if (auto* ranged = dynamic_cast<RangedWeapon*>(weapon); ranged && ranged->AmmoCount() <= 0) continue;
        ChangeWeapon(weapon);
        return true;
    }
    return false;
}

// Choosing the weapon already in hand returns early, so it is not reset in mid-fight. The old
// weapon is put away before the new one is set up, which keeps one active at a time. Passing null
// just puts the current one away.
void SmartHumanoidWeaponController::ChangeWeapon(Weapon* weapon) {
    if (weapon == currentWeapon.Get()) return;
    DeInitWeapon();
    InitWeapon(weapon);
}

void SmartHumanoidWeaponController::InitWeapon(Weapon* weapon) {
    currentWeapon = weapon;
    if (!weapon) return;
    weapon->gameObject().SetActive(true);
    // Runs before the owner is assigned, so any owner that Init() might set is replaced by the
    // NPC's status.
    weapon->Init();
    // The status owns every attack, whatever collider the holder hangs under.
    if (HitEntity* owner = controllerOwner.Get()) weapon->WeaponOwner = owner;
    // Clearing before adding leaves exactly one handler per event. With two, a hit of 10 damage
    // would be dealt twice, 20 in all.
    weapon->PerformAttackEvent.Clear();
    weapon->PerformAttackEvent.Add(this, &SmartHumanoidWeaponController::PerformAttackEvent);
    weapon->InflictDamageEvent.Clear();
    weapon->InflictDamageEvent.Add(this, &SmartHumanoidWeaponController::InflictDamageEvent);
    if (auto* gun = dynamic_cast<RangedWeapon*>(weapon)) {
        gun->RechargeStartedEvent.Clear();
        gun->RechargeStartedEvent.Add(this, &SmartHumanoidWeaponController::RechargeStarted);
    }
}

// Mirrors InitWeapon, and does nothing when no weapon is current. The handlers go first, so
// anything the weapon raises during its own DeInit no longer reaches this controller. The owner is
// cleared because the weapon will later serve another NPC.
void SmartHumanoidWeaponController::DeInitWeapon() {
    Weapon* weapon = currentWeapon.Get();
    if (!weapon) return;
    weapon->PerformAttackEvent.Clear();
    weapon->InflictDamageEvent.Clear();
    if (auto* gun = dynamic_cast<RangedWeapon*>(weapon)) gun->RechargeStartedEvent.Clear();
    weapon->DeInit();
    weapon->WeaponOwner = nullptr;
    weapon->gameObject().SetActive(false);
    currentWeapon = nullptr;
}

void SmartHumanoidWeaponController::PerformAttackEvent(Weapon* weapon) {
    if (!weapon) return;
    weapon->PlayAttackSound(WeaponAudio.Get());
    auto* gun = dynamic_cast<RangedWeapon*>(weapon);
    Engine::Transform* muzzle = gun ? gun->Muzzle.Get() : nullptr;
    // Melee weapons end here with their sound played, as only a gun can supply a muzzle for the
    // flash.
    if (!muzzle) return;
    if (Weapons::WeaponManager* presentation = Weapons::WeaponManager::Instance())
        presentation->StartShootSFX(muzzle, gun->ShotSfx);
}

// An NPC's weapon hurts by its own damage, with no stat multiplier.
void SmartHumanoidWeaponController::InflictDamageEvent(Weapon* weapon, HitEntity* owner, HitEntity* victim,
                                                       Engine::Vector3 hitPos, Engine::Vector3 hitVector,
                                                       float defenceReduction) {
    if (!weapon || !victim) return;
    victim->OnHit(weapon->WeaponDamageType, owner, weapon->Damage, hitPos, hitVector, defenceReduction);
}

void SmartHumanoidWeaponController::RechargeStarted(Weapon* weapon) {
    if (auto* gun = dynamic_cast<RangedWeapon*>(weapon)) gun->PlayRechargeSound(WeaponAudio.Get());
}

// Switches the model only. The weapon stays current with its handlers attached, so ShowWeapon
// brings it back without another Init.
void SmartHumanoidWeaponController::HideWeapon() {
    if (Weapon* weapon = currentWeapon.Get()) weapon->gameObject().SetActive(false);
}

void SmartHumanoidWeaponController::ShowWeapon() {
    if (Weapon* weapon = currentWeapon.Get()) weapon->gameObject().SetActive(true);
}

// ---------------------------------------------------------------- state hooks

SmartHumanoidWeaponController* NPCWeaponControllerLink::Find(Engine::Animator& animator) {
    // Only a successful lookup is remembered; until then each call searches again. An NPC run by
    // another kind of controller fails the cast below and gets null.
    if (SmartHumanoidWeaponController* known = slot->Get()) return known;
    auto* npc = animator.GetComponent<BaseNPC>();
    auto* smart = npc ? dynamic_cast<SmartHumanoidController*>(npc->CurrentController()) : nullptr;
    SmartHumanoidWeaponController* weapons = smart ? smart->WeaponController.Get() : nullptr;
    if (!weapons) return nullptr;
    *slot = weapons;
    if (PoolManager* pool = PoolManager::InstanceOrNull()) {
        // The callback holds the slot weakly, so if the animator's hook is destroyed first, the
        // callback finds nothing to write to instead of touching freed memory.
        std::weak_ptr<Engine::Ref<SmartHumanoidWeaponController>> weak = slot;
        // Tied to the fighter's own object: when it returns to the pool the slot is emptied and
        // the next Find starts from the NPC's present controller. Otherwise this animator could go
        // on firing weapons that now serve another NPC.
        pool->AddBeforeReturnEvent(smart->GetGameObject(),
                                   GlobalComponent::PoolEventProcessor::PoolEvent([weak](Engine::GameObject*) {
                                       if (auto s = weak.lock()) *s = nullptr;
                                   }));
    }
    return weapons;
}

void NPCShootingAssistant::OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo&, int) {
    // Matches the animation's speed to the weapon: a delay of 0.25 gives 4. A delay of zero is
    // skipped, which avoids dividing by it.
    if (SmartHumanoidWeaponController* weapons = weaponController.Find(animator))
        if (const Weapon* weapon = weapons->CurrentWeapon(); weapon && weapon->AttackDelay > 0)
            animator.SetFloat("ShootSpeed", 1 / weapon->AttackDelay);
    shooted = true;
}

void NPCShootingAssistant::OnStateUpdate(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int) {
    // While the game is paused the state may still be updated, but no shot should leave.
    if (Engine::Time::TimeScale() == 0) return;
    SmartHumanoidWeaponController* weapons = weaponController.Find(animator);
    if (!shooted && weapons) {
        // One static flag is shared by all NPCs, so it is raised just around this call. Code that
        // runs inside the call can read it; anything deferred to later would see false.
        NPCAttack = true;
        weapons->AttackWithWeapon();
        // A refused shot must not leave the flag for the player's next one.
        NPCAttack = false;
        shooted = true;
    }
    // Tested after the shot, so clearing takes effect on the next update. At 0.05 the flag from
    // entry still blocks; at 0.10 it is cleared, the following update asks for a shot, and the
    // flag is cleared again in that same update.
    if (info.normalizedTime > 0.09f) shooted = false;
}

void NPCMeleeHitAssistant::OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo&, int) {
    weaponController.Find(animator);
    // Read once at entry, so the strike uses the move that started this state even if the
    // parameter changes before the first update.
    meleeAttackState = animator.GetInteger("Melee");
    hitted = false;
}

void NPCMeleeHitAssistant::OnStateUpdate(Engine::Animator& animator, const Engine::AnimatorStateInfo&, int) {
    if (hitted) return;
    if (SmartHumanoidWeaponController* weapons = weaponController.Find(animator))
        weapons->MeleeWeaponAttack(meleeAttackState);
    // Set even if no controller was found, so a missed strike is not retried later in the same
    // visit.
    hitted = true;
}

namespace {
// The constant exists for its initializer, which registers the hooks by name during static
// initialization. Each factory call builds a new object, so the shooted and hitted flags are not
// shared between instances.
const bool hooksRegistered = [] {
    Engine::StateMachineBehaviour::Register("NPCShootingAssistant",
                                            [] { return std::make_unique<NPCShootingAssistant>(); });
    Engine::StateMachineBehaviour::Register("NPCMeleeHitAssistant",
                                            [] { return std::make_unique<NPCMeleeHitAssistant>(); });
    // A static member outlives a runtime reset, so the flag has to be lowered explicitly.
    Engine::Runtime::AddResetHook([] { NPCShootingAssistant::NPCAttack = false; });
    return true;
}();
}  // namespace

}  // namespace Game::Enemy

ENGINE_REGISTER_NAMED(Game::Enemy::WeaponForSmartHumanoidNPC, WeaponForSmartHumanoidNPC, {});
ENGINE_REGISTER_NAMED(Game::Enemy::SmartHumanoidWeaponController, SmartHumanoidWeaponController, {});
