/*
 * Carries a melee strike from the animator state to its damage. The state hook hands the strike
 * number read at entry to the weapon holder, and MeleeAttack starts two delayed routines for each
 * matching strike: one opens its trigger, the other closes it. An open trigger filters the
 * colliders it meets and sends accepted victims through the weapon's InflictDamageEvent.
 * InitUpgrades has to save the unscaled delay and lengths before UpdateDelay may divide them by
 * the attack-speed stat.
 */
#include "combat/melee_weapon.h"

#include "ai/body_part_damage_reciever.h"
#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "combat/hit_target.h"
#include "combat/weapon_controller.h"
#include "core/game_manager.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "player/player.h"
#include "player/ragdoll_status.h"
#include "player/stats_list.h"

namespace Game::Weapons {

// ---------------------------------------------------------------- strike trigger

void MeleeDamageTrigger::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("DamageTrigger", DamageTrigger);
    v.Field("Damage", Damage);
}

void MeleeDamageTrigger::Init(MeleeWeapon* weapon) {
    // A collider set in the data wins; otherwise the one on the same object is used.
    if (!DamageTrigger) DamageTrigger = GetComponent<Engine::Collider>();
    owner = GetComponentInParent<HitEntity>();
    parentWeapon = weapon;
}

void MeleeDamageTrigger::SetAttackStatus(bool status) {
    if (!DamageTrigger) DamageTrigger = GetComponent<Engine::Collider>();
    if (Engine::Collider* collider = DamageTrigger.Get()) collider->SetEnabled(status);
    // Cleared on opening only, so the list lasts for the whole window and a victim that leaves and
    // re-enters is not struck twice.
    if (status) hitedObjectsList.clear();
}

bool MeleeDamageTrigger::AttackStatus() const {
    const Engine::Collider* collider = DamageTrigger.Get();
    // The collider's enabled flag is the open state itself, so there is no second flag to keep in
    // step. Without a collider the trigger reads as closed.
    return collider && collider->Enabled();
}

bool MeleeDamageTrigger::WasHit(const HitEntity* victim) const {
    for (const auto& hit : hitedObjectsList)
        if (hit.Get() == victim) return true;
    return false;
}

void MeleeDamageTrigger::OnTriggerEnter(Engine::Collider& col) {
    HitEntity* victim = HitEntityOf(col);
    // Body parts and ragdoll bones stand for their whole entity. They are resolved before the self
    // and duplicate tests, so touching an arm and then a leg of one enemy counts as one hit, and
    // the holder's own limbs are ignored.
    if (auto* part = dynamic_cast<BodyPartDamageReciever*>(victim)) {
        victim = part->RerouteEntity.Get();
    } else if (auto* bone = dynamic_cast<RagdollDamageReciever*>(victim)) {
        victim = bone->RdStatus.Get();
    }
    if (!victim || victim == owner.Get() || WasHit(victim)) return;
    if (DebugLog && GlobalComponent::GameManager::ShowDebugs) Engine::Debug::Log("Boom");
    HitEntity* attacker = owner.Get();
    // Friendly victims leave before being listed. With no attacker or no factions manager the
    // relation is not tested and the hit goes through.
    if (attacker && FactionsManager::HasInstance() &&
        FactionsManager::Instance()->GetRelations(attacker->Faction, victim->Faction) == Relations::Friendly)
        return;
    const Engine::Vector3 here = transform().Position();
    const Engine::Vector3 hitVector =
        (victim->transform().Position() + victim->NPCShootVectorOffset() - here).Normalized();
    MeleeWeapon* weapon = parentWeapon.Get();
    if (weapon) weapon->InflictDamageEvent(weapon, attacker, victim, here, hitVector, 0.0f);
    if (weapon) weapon->PlayHitSound(here);
    hitedObjectsList.emplace_back(victim);
}

void MeleeAnim::Fields(Engine::FieldVisitor& v) {
    v.Field("AnimationState", AnimationState);
    v.Field("DamageTrigger", DamageTrigger);
    v.Field("AnimationLength", AnimationLength);
}

// ---------------------------------------------------------------- weapon

void MeleeWeapon::Fields(Engine::FieldVisitor& v) {
    Weapon::Fields(v);
    v.Field("MeleeType", MeleeType);
    v.Field("MeleeAnimations", MeleeAnimations);
}

void MeleeWeapon::StartUp() {
    Weapon::StartUp();
    Archetype = WeaponArchetype::Melee;
    // The qualified call runs the base part only: MeleeWeapon::Init would also activate the strike
    // triggers' objects.
    if (!WeaponOwner) Weapon::Init();
    // Null when the holder is not a player; the speed stat and the alarm are then skipped.
    player = dynamic_cast<::Player*>(WeaponOwner.Get());
    InitUpgrades();
}

void MeleeWeapon::Init() {
    Weapon::Init();
    player = dynamic_cast<::Player*>(WeaponOwner.Get());
    DamageTriggerActivator(true);
}

void MeleeWeapon::DeInit() {
    Weapon::DeInit();
    // Pending routines are stopped along with the closing below, otherwise a delayed opening could
    // switch a trigger back on after the weapon was put away.
    StopAllRoutines();
    DamageTriggerActivator(false);
}

void MeleeWeapon::OnDisable() {
    for (const MeleeAnim& strike : MeleeAnimations)
        if (MeleeDamageTrigger* trigger = strike.DamageTrigger.Get()) trigger->SetAttackStatus(false);
}

void MeleeWeapon::InitUpgrades() {
    upgradesInited_ = true;
    animationsLength.assign(MeleeAnimations.size(), 0.0f);
    baseDelay = AttackDelay;
    for (size_t i = 0; i < MeleeAnimations.size(); ++i) {
        if (MeleeDamageTrigger* trigger = MeleeAnimations[i].DamageTrigger.Get()) {
            trigger->Init(this);
            trigger->Damage = Damage;
            trigger->SetAttackStatus(false);
        }
        animationsLength[i] = MeleeAnimations[i].AnimationLength;
    }
    if (::Player* hero = player.Get()) {
        // A stat of 0 is stored here although UpdateDelay refuses it, so the first positive stat
        // later passes the comparison in UpdateStats.
        meleeWeaponPlayerAttackSpeed = hero->stats.GetPlayerStat(Character::Stats::StatsList::MeleeWeaponAttackSpeed);
        UpdateDelay(meleeWeaponPlayerAttackSpeed);
    }
}

void MeleeWeapon::UpdateDelay(float attackSpeed) {
    if (!upgradesInited_ || animationsLength.size() != MeleeAnimations.size()) return;
    // A missing stat row reads 0: dividing by it would make every window and
    // the cooldown endless.
    if (!(attackSpeed > 0)) {
        // The negated test also catches NaN, which a plain "<= 0" would let through.
        Engine::Debug::LogWarning("Melee attack speed " + std::to_string(attackSpeed) + " ignored on " + Name);
        return;
    }
    // Always divided from the saved base, so speed-ups do not compound: a base delay of 1 s gives
    // 0.8 at speed 1.25 and 0.625 at a later 1.6, not 0.5.
    AttackDelay = baseDelay / attackSpeed;
    for (size_t i = 0; i < MeleeAnimations.size(); ++i)
        MeleeAnimations[i].AnimationLength = animationsLength[i] / attackSpeed;
}

void MeleeWeapon::UpdateStats(::Player* hero) {
    if (!hero) return;
    const float stat = hero->stats.GetPlayerStat(Character::Stats::StatsList::MeleeWeaponAttackSpeed);
    if (stat > meleeWeaponPlayerAttackSpeed) {
        UpdateDelay(stat);
        meleeWeaponPlayerAttackSpeed = stat;
    }
}

void MeleeWeapon::SetDamage(float newDamage) {
    Damage = newDamage;
    for (const MeleeAnim& strike : MeleeAnimations)
        if (MeleeDamageTrigger* trigger = strike.DamageTrigger.Get()) trigger->Damage = newDamage;
}

void MeleeWeapon::DamageTriggerActivator(bool activate) {
    for (const MeleeAnim& strike : MeleeAnimations) {
        MeleeDamageTrigger* trigger = strike.DamageTrigger.Get();
        if (!trigger) continue;
        // A pooled weapon may have a new holder since its creation.
        if (activate) trigger->Init(this);
        // Closed before the object is activated, so a trigger never wakes up open; only a strike
        // opens it.
        trigger->SetAttackStatus(false);
        trigger->gameObject().SetActive(activate);
        if (activate) trigger->Damage = Damage;
    }
}

int MeleeWeapon::GetMeleeAttackState() {
    if (IsOnCooldown()) return static_cast<int>(MeleeAttackState::Idle);
    if (MeleeAnimations.empty()) return static_cast<int>(MeleeAttackState::None);
    animationRandom = Engine::Random::Range(0, static_cast<int>(MeleeAnimations.size()));
    return static_cast<int>(MeleeAnimations[static_cast<size_t>(animationRandom)].AnimationState);
}

void MeleeWeapon::MeleeAttack(int attackState) {
    if (!IsActiveAndEnabled()) return;
    for (const MeleeAnim& strike : MeleeAnimations) {
        // Strikes may share a state. Each match gets its own pair of routines and its own attack
        // event.
        if (static_cast<int>(strike.AnimationState) != attackState) continue;
        lastAttackTime = Engine::Time::TimeSinceStartAsDouble();
        Engine::Ref<MeleeDamageTrigger> trigger(strike.DamageTrigger.Get());
        // The first fifth of the animation is the wind-up: a strike of 1 s opens at 0.2 s and
        // closes at 1 s. At attack speed 2 the length is already halved, so the window runs from
        // 0.1 s to 0.5 s.
        StartRoutine(SwitchTriggerLater(trigger, strike.AnimationLength / 5, true));
        StartRoutine(SwitchTriggerLater(trigger, strike.AnimationLength, false));
        PerformAttackEvent(this);
    }
    // Raised once per call, however many strikes matched, and only for a player.
    if (::Player* hero = player.Get())
        EntityManager::Instance().OverallAlarm(hero, nullptr, transform().Position(), AlarmRange);
}

// The reference is taken by value so that the suspended routine owns its copy; it is tested again
// after the wait because the trigger may be gone by then.
Engine::Routine MeleeWeapon::SwitchTriggerLater(Engine::Ref<MeleeDamageTrigger> trigger, float delay, bool status) {
    co_await Engine::WaitForSeconds(delay);
    if (MeleeDamageTrigger* t = trigger.Get()) t->SetAttackStatus(status);
}

// ---------------------------------------------------------------- melee state hook

void MeleeHitAssistant::OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo&, int) {
    // Re-arms the hook, so that the first update of this visit starts one strike and later updates
    // do nothing.
    previousInteger = 0;
    meleeAttackState = animator.GetInteger("Melee");
    if (!weaponController) weaponController = animator.GetComponent<WeaponController>();
}

void MeleeHitAssistant::OnStateUpdate(Engine::Animator&, const Engine::AnimatorStateInfo&, int) {
    if (previousInteger != 0) return;
    previousInteger = 1;
    if (WeaponController* holder = weaponController.Get()) holder->MeleeWeaponAttack(meleeAttackState);
}

namespace {
// The comma expression runs Register while statics are initialised and then yields true; the
// variable exists only to trigger that call.
[[maybe_unused]] bool hookRegistered =
    (Engine::StateMachineBehaviour::Register("MeleeHitAssistant", [] { return std::make_unique<MeleeHitAssistant>(); }),
     true);
}  // namespace

ENGINE_REGISTER(MeleeWeapon);
ENGINE_REGISTER(MeleeDamageTrigger);

}  // namespace Game::Weapons
