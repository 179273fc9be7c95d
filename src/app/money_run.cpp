/*
 * Shoots the pedestrian nearest the hero, finds the money dropped at the spot, moves the hero onto
 * it and prints his money before and after. The frames run between these steps matter: the pick-up
 * draws its amount in the first, and the hero takes it in one of the next.
 */
#include "app/money_run.h"

#include "ai/base_status_npc.h"
#include "platform/engine.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "ui/player_info_manager.h"
#include "vehicles/traffic_manager.h"
#include "world/pick_up_kinds.h"

#include <cstdio>
#include <limits>
#include <string>

namespace App {
namespace {

void Say(const std::string& text) { std::printf("[%8.3f] money   %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

// A live pedestrian of the traffic, the nearest to the hero; else any live
// NPC of the scene.
HumanoidStatusNPC* NearestPedestrian(Engine::Vector3 hero) {
    HumanoidStatusNPC* best = nullptr;
    // Starting from infinity lets the first live candidate win, whatever its distance.
    float bestDistance = std::numeric_limits<float>::infinity();
    auto consider = [&](HumanoidStatusNPC* status) {
        // Null is accepted here, so callers can pass the result of GetComponent unchecked.
        if (!status || status->Dead || !status->GetGameObject()->ActiveInHierarchy()) return;
        const float d = Engine::Vector3::Distance(status->transform().Position(), hero);
        if (d < bestDistance) {
            bestDistance = d;
            best = status;
        }
    };
    if (auto* traffic = Game::Traffic::TrafficManager::InstanceOrNull())
        for (const auto& ref : traffic->SpawnedNpcs())
            if (BaseNPC* npc = ref.Get()) consider(npc->GetComponent<HumanoidStatusNPC>());
    // The whole scene is searched only when the traffic offers nobody alive.
    if (!best)
        for (HumanoidStatusNPC* status : Engine::FindObjectsOfType<HumanoidStatusNPC>()) consider(status);
    return best;
}

}  // namespace

void TakeDroppedMoney(Engine::Runtime& runtime, double dt) {
    PlayerManager* players = PlayerManager::Instance();
    ::Player* hero = players ? players->Player() : nullptr;
    auto* economy = Game::Character::PlayerInfoManager::InstanceOrNull();
    if (!hero || !economy) return;
    HumanoidStatusNPC* victim = NearestPedestrian(hero->transform().Position());
    if (!victim) {
        Say("no pedestrian is near the hero");
        return;
    }
    // Place and distance are noted before the hit, while the victim still stands. The cast cuts
    // the fraction off, so 7.9 m is told as 7.
    const Engine::Vector3 at = victim->transform().Position();
    const std::string name =
        "the pedestrian " +
        std::to_string(static_cast<int>(Engine::Vector3::Distance(at, hero->transform().Position()))) +
        " m from the hero";
    // The damage exceeds the health left by 1000: a victim with 80 gets 1080.
    victim->OnHit(DamageType::Bullet, hero, victim->Health.Current + 1000, at, Engine::Vector3::Forward(), 0);
    MoneyPickup* money = nullptr;
    // No frame has run since the hit, so the drop must exist once OnHit returns. Of several
    // untaken pick-ups within 2 m, the last one found is used.
    for (MoneyPickup* p : Engine::FindObjectsOfType<MoneyPickup>())
        if (!p->WasTaken() && Engine::Vector3::Distance(p->transform().Position(), at) < 2) money = p;
    if (!money) {
        Say(name + " is shot down and drops no money");
        return;
    }
    runtime.Step(dt);  // the amount is drawn at the pick-up's start
    Say(name + " is shot down and drops " + std::to_string(money->value) + " money beside the body");
    const int before = economy->GetInfoValue(Game::Character::PlayerInfoType::Money);
    // The hero goes half a metre below the pick-up's position: money at height 0.5 puts him at 0.
    hero->transform().SetPosition(money->transform().Position() - Engine::Vector3(0, 0.5f, 0));
    // Ten frames at most, fewer once the money is taken.
    for (int i = 0; i < 10 && !money->WasTaken(); ++i) runtime.Step(dt);
    const int after = economy->GetInfoValue(Game::Character::PlayerInfoType::Money);
    if (money->WasTaken())
        Say("the hero walks onto it and takes it: money " + std::to_string(before) + " -> " + std::to_string(after));
    else
        Say("the hero stands on the money and does not take it");
}

}  // namespace App
