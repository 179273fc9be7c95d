/*
 * Plays one survival round in the city and prints its course. PlaySurvival picks and activates the
 * mode, lets it run for two stretches of 15 s with a zombie shot in between, then leaves for the
 * menu and reads back the stored result. Spawns are counted by a listener on the horde asset,
 * while the number alive and the poison timer are read from the game's own state at each report.
 */
#include "app/survival_run.h"

#include "app/play_until.h"
#include "core/persistant_data.h"
#include "platform/engine.h"
#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "quests/game_mode_manager.h"
#include "quests/npc_generator_interpreters.h"
#include "quests/survival_timer.h"
#include "quests/zombie_poison.h"
#include "ui/ui_game.h"

#include <cstdio>
#include <string>

namespace App {
namespace {

using namespace Vorlan::GameModes;

void Say(const std::string& text) { std::printf("[%8.3f] modes   %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

// Formats the timer against its activation value: 3.25 with a limit of 10 gives "3.25 of 10 s",
// with a note added while the poison is active.
std::string Poison() {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f of %.0f s%s", ZombiePosionTimer::Value(), ZombiePosionTimer::ActivateValue(),
                  ZombiePosionTimer::Activate() ? ", hurting the player" : "");
    return text;
}

}  // namespace

void PlaySurvival(Engine::Runtime& runtime, double dt) {
    EnterTheCity(runtime, dt, [] { Say("the player goes to the city"); });
    auto* button = Engine::FindObjectOfType<SingleGameModeSetter>();
    auto* horde = Engine::LoadAsset<Inheritors::NonstopNPCGeneratorInterpreter>("SurvivalHorde");
    // Leaves before the listener is added, so this early return has nothing to unsubscribe.
    if (!button || !horde) return;
    int spawned = 0;
    Engine::ListenerId counting = horde->OnEntityGenerate.Add([&spawned](HitEntity*) { ++spawned; });

    Say("the player picks \"Survival\" and starts it");
    button->SetGameMod();
    Manager::Activate();
    Play(runtime, 15, dt);
    Say(std::to_string(spawned) + " zombies spawned, " + std::to_string(horde->EntityCount()) + " alive; poison " +
        Poison());
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    ::Player* player = access ? access->Player() : nullptr;
    if (horde->EntityCount() > 0) {
        HitEntity* zombie = horde->Entities.front().Get();
        // Deals four times the health the zombie has left, so 50 health takes 200 damage.
        zombie->OnHit(DamageType::Bullet, player, zombie->Health.Current * 4, zombie->transform().Position(), {}, 0);
        Say(std::string("the player shoots a zombie: ") + (zombie->IsDead() ? "dead" : "still standing") + "; poison " +
            Poison());
    }
    Play(runtime, 15, dt);
    // The spawn count runs on from the first report, so it is the total of both stretches and
    // includes zombies that have died since.
    Say(std::to_string(spawned) + " zombies spawned, " + std::to_string(horde->EntityCount()) + " alive; poison " +
        Poison() + "; survived " + std::to_string(SurvivalTimer::CurrentTimeToInt()) + " s");
    // The callback writes to a local of this function, so it has to be removed before the function
    // returns.
    horde->OnEntityGenerate.Remove(counting);

    if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) {
        Say("the player leaves for the menu");
        hud->ExitInMenuFromShop();
        runtime.Step(dt);
    }
    using Game::GlobalComponent::PersistantData;
    // The instance is checked before the key, and the result falls back to 0 when either is
    // absent. The cast below drops the fraction: 30.9 is told as 30 s.
    float best = PersistantData::HasInstance() && PersistantData::HasKey(SurvivalTimer::SurvivalResultKey)
                     ? PersistantData::GetFloat(SurvivalTimer::SurvivalResultKey)
                     : 0;
    Say(std::string("\"SurvivalKey\" holds ") + std::to_string(static_cast<int>(best)) + " s" +
        (PlayerInfo::LastIsRecord() ? ", a new record" : ""));
}

}  // namespace App
