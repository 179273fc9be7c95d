/*
 * Stages two scenes with the game's own physics and damage calls and prints what came of them.
 * First a crate is launched at the hero and his ragdoll is followed until he stands again; then a
 * dummy is shot and its corpse followed back to the pool. Each stage plays frames until a
 * condition holds or its time runs out, and a failed stage prints why and ends its scene. Objects
 * that may vanish while frames play are mostly held through Engine::Ref and tested again after
 * each wait.
 */
#include "app/ragdoll_run.h"

#include "app/numbers.h"
#include "app/play_until.h"
#include "core/pool_manager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "player/ragdoll_status.h"
#include "player/ragdollable_hit_entity.h"

#include <cstdio>
#include <string>

namespace App {
namespace {

using Engine::Vector3;

void Say(const std::string& text) { std::printf("[%8.3f] ragdoll %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

std::string HealthOf(const HitEntity& e) { return Whole(e.Health.Current) + " of " + Whole(e.Health.Max); }

void KnockDownTheHero(Engine::Runtime& runtime, double dt, ::Player& hero) {
    Engine::GameObject* crateObject = Engine::GameObject::Find("KnockBody");
    auto* crate = crateObject ? crateObject->GetComponent<Engine::Rigidbody>() : nullptr;
    if (!crate) {
        Say("the game scene has no heavy body to knock the hero down with");
        return;
    }
    // The hero faces away from the crate: it strikes him from behind.
    Vector3 start = crateObject->transform().Position();
    // Identity rotation faces +z, the way the crate will slide. The 8 units between them take
    // about 0.7 s at 12 m/s, well inside the 2 s wait below.
    hero.transform().SetPositionAndRotation(Vector3(start.x, 0, start.z + 8), Engine::Quaternion::Identity());
    // Leftover speed from earlier play could carry him out of the crate's path.
    if (auto* body = hero.GetComponent<Engine::Rigidbody>()) body->SetVelocity(Vector3());
    // Hands the new pose to the physics before the frame is stepped, so the crate is launched
    // against the hero's new place.
    Engine::Physics::SyncTransforms();
    runtime.Step(dt);
    crate->SetVelocity(Vector3(0, 0, 12));
    Say("a " + Whole(crate->Mass()) + " kg crate slides into the hero from behind at 12 m/s");
    if (!PlayUntil(runtime, 2, dt, [&] { return hero.CurrentRagdoll() != nullptr; })) {
        Say("the crate missed: the hero still stands at " + GroundPoint(hero.transform().Position()));
        return;
    }
    // Not null here: the wait above returned true on exactly this condition.
    Engine::GameObject* ragdoll = hero.CurrentRagdoll();
    auto* driver = ragdoll->GetComponentInChildren<RagdollWakeUper>(true);
    Say("the hero is knocked down into his ragdoll, health " + HealthOf(hero));
    if (!driver) {
        Say("his ragdoll has no get-up driver: he stays down");
        return;
    }
    Engine::Ref<RagdollWakeUper> held(driver);
    // Also ends when the driver is gone, so `held` is tested again before its fields are read.
    if (!PlayUntil(runtime, 12, dt, [&] { return !held || held->CurrentState != RagdollState::Ragdolled; })) {
        Say("his body never came to rest");
        return;
    }
    if (held) {
        // The side is inferred from the driver's replace time: if it equals the back animation's
        // length he gets up from his back, otherwise from his chest. Clips of equal length would
        // both read as "back".
        bool back = held->currentReplaceTime == held->WakeUpFromBackAnimationLength;
        Say(std::string("his body lies still on its ") + (back ? "back" : "chest") + " and gets up (" +
            (back ? "GetUpFromBack" : "GetUpFromChest") + ")");
    }
    // Both parts are needed: the ragdoll must be gone and the hero's own object switched on again.
    if (!PlayUntil(runtime, 6, dt, [&] { return !hero.CurrentRagdoll() && hero.gameObject().ActiveSelf(); })) {
        Say("he did not get up");
        return;
    }
    Say("the hero stands again at " + GroundPoint(hero.transform().Position()) + ", health " + HealthOf(hero));
}

void ShootTheDummy(Engine::Runtime& runtime, double dt, ::Player& hero) {
    using Vorlan::Entity::RagdollableHitEntity;
    Engine::GameObject* dummyObject = Engine::GameObject::Find("TargetDummy");
    auto* dummy = dummyObject ? dummyObject->GetComponent<RagdollableHitEntity>() : nullptr;
    if (!dummy) {
        Say("the game scene has no training dummy");
        return;
    }
    Engine::Ref<RagdollableHitEntity> held(dummy);
    // The death pools the dummy, which forgets its ragdoll: the corpse is
    // taken as the death happens.
    Engine::Ref<Engine::GameObject> corpse;
    // The listener writes to the local `corpse` by reference, so it must not outlive this
    // function.
    Engine::ListenerId listened = dummy->DiedEvent.Add([&corpse, held] {
        if (held) corpse = held->CurrentRagdoll();
    });
    // Removes the listener on every way out. Being declared after `corpse`, it is destroyed before
    // it, so the listener is gone while its target still exists. An entity that no longer exists
    // needs no removal.
    struct Unlisten {
        Engine::Ref<RagdollableHitEntity> entity;
        Engine::ListenerId id;
        ~Unlisten() {
            if (RagdollableHitEntity* e = entity.Get()) e->DiedEvent.Remove(id);
        }
    } unlisten{held, listened};
    // Aims 1.4 units above the dummy's origin instead of at its feet.
    Vector3 at = dummy->transform().Position() + Vector3(0, 1.4f, 0);
    Vector3 direction = (at - hero.transform().Position()).Normalized();
    int shots = 0;
    // At most ten shots of 35, 350 in all, with a frame after each so that the game can act on the
    // hit before `Dead` is tested again.
    while (held && !held->Dead && shots < 10) {
        ++shots;
        held->OnHit(DamageType::Bullet, &hero, 35, at, direction, 0);
        runtime.Step(dt);
    }
    if (!held || !held->Dead) {
        Say("the dummy outlived ten shots");
        return;
    }
    Say("the hero shoots the training dummy dead with " + std::to_string(shots) + " shots; " +
        (corpse ? "its ragdoll falls" : "it falls without a ragdoll"));
    if (!corpse) return;
    auto* pool = Game::GlobalComponent::PoolManager::InstanceOrNull();
    // Looked up before the three seconds are played and held by reference, so the corpse's resting
    // place can be read afterwards if the bone still exists.
    Engine::Ref<Engine::Transform> hips = RagdollWakeUper::FindBone(&corpse->transform(), "hips");
    // Zero when the dummy is gone, which skips the wait for the pool.
    float keep = held ? held->RagdollDestroyTime() : 0;
    Play(runtime, 3, dt);
    if (hips)
        Say("the corpse lies still at " + GroundPoint(hips->Position()) +
            (hips->GetComponent<RagdollMark>() ? ", marked as finished" : ""));
    // The wait starts after the 3 s already played, so a return `keep` seconds after the death
    // falls inside it.
    if (keep > 0 && pool)
        if (PlayUntil(runtime, keep, dt, [&] { return !corpse || !pool->IsInUse(corpse.Get()); }))
            Say(Whole(keep) + " s after the death its body goes back to the pool");
}

}  // namespace

void PlayKnockDown(Engine::Runtime& runtime, double dt) {
    EnterTheCity(runtime, dt, [] { Say("the player goes to the city"); });
    PlayerManager* players = PlayerManager::InstanceOrNull();
    ::Player* hero = players ? players->Player() : nullptr;
    if (!hero) {
        Say("the game scene has no hero to knock down");
        return;
    }
    // The knock-down plays many seconds of game, so the hero is checked again before he is used as
    // the shooter.
    Engine::Ref<::Player> held(hero);
    KnockDownTheHero(runtime, dt, *hero);
    if (held) ShootTheDummy(runtime, dt, *held);
}

}  // namespace App
