/*
 * Plays two attacks through the hero's weapon controller and tells the hits that land. PlayStrikes
 * enters the city if needed, subscribes a HitAccount to the entities in the scene, punches a
 * pedestrian taken from the pool, then fires a rocket at the barrel. The HitAccount lives through
 * both attacks, so its count and its record of who was hit cover the punch as well as the blast. A
 * missing pedestrian or fists skip just the punch, while a missing launcher or barrel ends the
 * visit.
 */
#include "app/strike_run.h"

#include "ai/base_status_npc.h"
#include "app/numbers.h"
#include "app/play_until.h"
#include "combat/explosion.h"
#include "combat/range_weapon_projectile.h"
#include "combat/weapon_controller.h"
#include "core/pool_manager.h"
#include "platform/engine.h"
#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_manager.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace App {
namespace {

using namespace Game::Weapons;

void Say(const std::string& text) { std::printf("[%8.3f] melee   %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

// Has no default case; a damage type not listed here falls through to the plain "a hit".
const char* KindOf(DamageType type) {
    switch (type) {
    case DamageType::MeleeHit: return "a punch";
    case DamageType::Bullet: return "a shot";
    case DamageType::Explosion: return "a blast";
    case DamageType::Collision: return "a knock";
    case DamageType::Water: return "water";
    case DamageType::Energy: return "energy";
    case DamageType::Instant: return "an instant hit";
    }
    return "a hit";
}

// Tells every hit the listened entities take, as it lands.
class HitAccount {
public:
    // The callbacks capture this account, so they must be gone before it is. Entities destroyed in
    // the meantime are skipped, as their reference yields null.
    ~HitAccount() {
        for (auto& [entity, id] : listened_)
            if (HitEntity* e = entity.Get()) e->OnHitEvent.Remove(id);
    }
    void Listen(HitEntity* entity) {
        // An entity already listened to is left alone; a second subscription would count and print
        // each of its hits twice.
        for (const auto& [e, id] : listened_)
            if (e.Get() == entity) return;
        Engine::Ref<HitEntity> ref(entity);
        // Captures a reference instead of the raw pointer, so the callback checks that the entity
        // still exists before telling the hit.
        Engine::ListenerId id = entity->OnHitEvent.Add([this, ref](HitEntity* owner) {
            if (HitEntity* e = ref.Get()) Tell(*e, owner);
        });
        listened_.emplace_back(ref, id);
    }
    // Covers the entities found at this moment. One that is spawned later needs its own Listen
    // call, as the pooled pedestrian gets.
    void ListenToScene() {
        for (HitEntity* e : Engine::FindObjectsOfType<HitEntity>()) Listen(e);
    }
    int Count() const { return count_; }
    bool WasHit(const HitEntity* entity) const {
        for (const auto& e : hit_)
            if (e.Get() == entity) return true;
        return false;
    }

private:
    void Tell(HitEntity& e, const HitEntity* owner) {
        ++count_;
        // Each entity is recorded once however often it is hit: two hits on one pedestrian raise
        // the count by 2 and this list by 1.
        if (!WasHit(&e)) hit_.emplace_back(&e);
        Say("hit " + std::to_string(count_) + ": " + e.gameObject().Name() + " takes " + KindOf(e.LastDamageType) +
            " of " + Whole(e.LastDamage) + (owner ? " from " + owner->gameObject().Name() : std::string()) + ", " +
            Whole(e.Health.Current) + " of " + Whole(e.Health.Max) + " left" + (e.Health.Current <= 0 ? ", down" : ""));
    }
    // Keeps the listener id beside its entity, which the destructor needs to unsubscribe.
    std::vector<std::pair<Engine::Ref<HitEntity>, Engine::ListenerId>> listened_;
    std::vector<Engine::Ref<HitEntity>> hit_;
    int count_ = 0;
};

}  // namespace

void PlayStrikes(Engine::Runtime& runtime, double dt) {
    if (Engine::SceneManager::GetActiveScene().Name() != "Game") {
        Say("the player goes to the city");
        runtime.LoadSceneNow("Game", Engine::LoadSceneMode::Single);
        Play(runtime, 1, dt);
    }
    PlayerManager* players = PlayerManager::InstanceOrNull();
    ::Player* hero = players ? players->Player() : nullptr;
    auto* holder = hero ? hero->GetComponent<WeaponController>() : nullptr;
    if (!holder || !Game::GlobalComponent::PoolManager::HasInstance()) {
        Say("the game scene has no armed hero to strike with");
        return;
    }
    HitAccount hits;
    hits.ListenToScene();

    // The cast gives null when the weapon in hand is not a melee one. The animation list must not
    // be empty either, because its first entry picks the strike below.
    if (auto* fists = dynamic_cast<MeleeWeapon*>(holder->CurrentWeapon()); fists && !fists->MeleeAnimations.empty()) {
        Engine::Transform& body = hero->transform();
        Engine::GameObject* pedestrianTemplate = Engine::LoadTemplate("Pedestrian");
        // Placed 0.8 units ahead of the hero with the hero's own rotation, so the pedestrian faces
        // away from him.
        auto* pedestrian = pedestrianTemplate
                               ? Game::GlobalComponent::PoolManager::Instance().GetFromPool<HitEntity>(
                                     pedestrianTemplate, body.Position() + body.Forward() * 0.8f, body.Rotation())
                               : nullptr;
        if (pedestrian) {
            hits.Listen(pedestrian);
            Play(runtime, 2 * dt, dt);
            Say("the hero punches " + pedestrian->gameObject().Name() + " in front of him with his " + fists->Name);
            // What the melee state's hook does when the strike's animation starts.
            holder->MeleeWeaponAttack(static_cast<int>(fists->MeleeAnimations.front().AnimationState));
            Play(runtime, 1, dt);
        }
    } else {
        Say("the hero holds no fists to punch with");
    }

    // A negative slot means that the weapon set has no heavy slot.
    const int heavy = holder->WeaponSet.FirstSlotOfType(WeaponSlotTypes::Heavy);
    Engine::GameObject* barrelObject = Engine::GameObject::Find("Barrel");
    auto* barrel = barrelObject ? barrelObject->GetComponent<EffectDyingHitEntity>() : nullptr;
    if (heavy < 0 || !barrel) {
        Say("no launcher or no barrel: the rocket stays home");
        return;
    }
    holder->ChooseSlot(heavy);
    auto* launcher = dynamic_cast<RangeWeaponProjectile*>(holder->CurrentWeapon());
    if (!launcher || !launcher->Muzzle) {
        Say("the heavy slot holds no launcher");
        return;
    }
    // A new launcher loads its first rocket before it can fire.
    for (double t = 0; t < 5 && launcher->GetRangedAttackState() != RangedAttackState::Shoot; t += dt) runtime.Step(dt);
    // The vector runs from the muzzle, not from the hero, to the barrel's offset point. It is left
    // unnormalised, so its length is also the printed distance: a muzzle at (4, 1, 0) and a target
    // at (10, 1, 0) give (6, 0, 0), told as 6 m.
    const Engine::Vector3 aim = barrelObject->transform().Position() + barrel->m_Offset - launcher->Muzzle->Position();
    // Read before firing, so that the difference afterwards is the number spent: 3 before and 2
    // after make 1 rocket.
    const int rockets = launcher->AmmoCount();
    Say("the hero fires a rocket from his " + launcher->Name + " at the barrel " + Whole(aim.Magnitude()) + " m away");
    // InvokedAttack takes no direction, so the aim is handed over with Attack first.
    holder->Attack(aim);
    holder->InvokedAttack();
    Play(runtime, 2, dt);
    Say(std::string("the barrel ") + (barrel->IsDead() ? "went off" : "still stands") + "; " +
        std::to_string(rockets - launcher->AmmoCount()) + " rocket(s) spent, " + std::to_string(hits.Count()) +
        " hit(s) in all");
    // The wall by the barrel stands between the blast and a pedestrian.
    if (Engine::GameObject* sheltered = Engine::GameObject::Find("WallPedestrian"))
        if (auto* pedestrian = sheltered->GetComponent<HitEntity>())
            Say(std::string("WallPedestrian behind the wall: ") + (hits.WasHit(pedestrian) ? "hit" : "not hit"));
    // Puts the launcher away, so that what is played next starts with the hero's fists.
    holder->ActivateFists();
}

}  // namespace App
