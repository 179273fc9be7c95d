/*
 * Plays a fixed sequence of traffic scenes in the running game and prints what came of each.
 * WatchTraffic advances simulated time between its steps with Play and PlayUntil, so the counts it
 * prints are read from a world that has moved on. The helpers keep no state of their own: they
 * search the manager's spawned vehicles and road points anew at each call. Queue is the one helper
 * that interferes, moving two cars into place before their behaviour is watched.
 */
#include "app/traffic_run.h"

#include "app/money_run.h"
#include "app/play_until.h"

#include "ai/base_npc.h"
#include "ai/factions_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "player/player_interactions_manager.h"
#include "ui/ui_game.h"
#include "vehicles/autopilot.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/traffic_light.h"
#include "vehicles/traffic_manager.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace App {
namespace {

using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficDriver;
using Game::Traffic::TrafficManager;
using Game::Vehicle::Autopilot;
using Game::Vehicle::DrivableVehicle;

void Say(const std::string& text) { std::printf("[%8.3f] traffic %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

// Counts horns over the whole recording, so the horns of one interval are the difference between
// two calls.
int Horns() {
    int n = 0;
    for (const auto& p : Engine::AudioRecorder::Plays()) n += p.clip == "Klaxon";
    return n;
}

// Leaves out refs whose car is gone and drivers that are not controlled. The result holds raw
// pointers, so WatchTraffic collects a new list after each stretch of play instead of reusing an
// old one.
std::vector<TrafficDriver*> Drivers(const TrafficManager& traffic) {
    std::vector<TrafficDriver*> out;
    for (const auto& ref : traffic.SpawnedVehicles())
        if (DrivableVehicle* car = ref.Get())
            if (auto* driver = car->GetComponentInChildren<TrafficDriver>(); driver && driver->IsControlled)
                out.push_back(driver);
    return out;
}

// The first spawned vehicle that carries an Autopilot is taken for the police car. Null means none
// has spawned yet, which lets the caller poll this until one appears.
Autopilot* PoliceCar(const TrafficManager& traffic) {
    for (const auto& ref : traffic.SpawnedVehicles())
        if (DrivableVehicle* car = ref.Get())
            if (auto* pilot = car->GetComponentInChildren<Autopilot>()) return pilot;
    return nullptr;
}

// The link of the road graph that ends at the point, coming from below in z.
const RoadPoint* LinkInto(const TrafficManager& traffic, const RoadPoint* end) {
    // x is compared exactly, so a link counts only if it runs straight along z. With the end at x
    // 10, z 50, a linking point at x 10, z 20 is returned, while one at z 80 or x 10.1 is not.
    for (const RoadPoint* p : traffic.RoadPoints())
        for (const auto& link : p->RoadLinks)
            if (link.Link == end && p->Point.z < end->Point.z && p->Point.x == end->Point.x) return p;
    return nullptr;
}

// Two traffic cars set one behind the other on the lane that ends at the
// light's junction, where its red light's obstacle stands.
bool Queue(TrafficManager& traffic, const Game::Traffic::TrafficLight& light, std::vector<TrafficDriver*> drivers) {
    const RoadPoint* junction = nullptr;
    for (const RoadPoint* p : traffic.RoadPoints())
        if (Engine::Vector3::Distance(p->Point, light.transform().Position()) < 1) junction = p;
    const RoadPoint* from = junction ? LinkInto(traffic, junction) : nullptr;
    // Nothing has been moved at this point, so a missing lane or too few drivers leaves the
    // traffic as it was.
    if (!from || drivers.size() < 2) return false;
    Engine::Vector3 start, end;
    traffic.CalcTargetPoint(from, junction, 1, start, end);
    const Engine::Vector3 along = (end - start).Normalized();
    for (size_t i = 0; i < 2; ++i) {
        TrafficDriver* driver = drivers[i];
        DrivableVehicle* car = driver->drivableVehicle.Get();
        Engine::Rigidbody* body = car ? car->MainRigidbody() : nullptr;
        if (!body) return false;
        // The first car stands 6 m before the lane's end and the second 14 m, both lowered by half
        // a metre.
        body->SetPosition(end - along * (6.0f + 8.0f * static_cast<float>(i)) - Engine::Vector3::Up() * 0.5f);
        body->SetRotation(Engine::Quaternion::LookRotation(along));
        // A body set to a new place keeps its old motion unless both velocities are cleared.
        body->SetVelocity({});
        body->SetAngularVelocity({});
        // The driver gets the link it now stands on; otherwise it would go on with the route it
        // had before the move.
        driver->Init(body, car->VehiclePoints.TrafficDriverPosition.Get(), from, junction, 1);
    }
    return true;
}

}  // namespace

void WatchTraffic(Engine::Runtime& runtime, double dt) {
    if (Engine::SceneManager::GetActiveScene().Name() != "Game") {
        Say("the player goes to the city again");
        runtime.LoadSceneNow("Game", Engine::LoadSceneMode::Single);
    }
    TrafficManager* traffic = TrafficManager::InstanceOrNull();
    if (!traffic) return;
    Play(runtime, TrafficManager::AwakeDelay + 2, dt);
    std::vector<TrafficDriver*> drivers = Drivers(*traffic);
    Say(std::to_string(traffic->CurrentVehicleCount()) + " cars and " +
        std::to_string(traffic->CurrentPedestrianCount()) + " pedestrians after the traffic's 10 s start; " +
        std::to_string(drivers.size()) + " cars follow their lanes");
    if (FactionsManager::HasInstance()) {
        FactionsManager* factions = FactionsManager::Instance();
        factions->CommitedACrime();
        factions->CommitedACrime();
        const float relation = factions->GetPlayerRelationsValue(Faction::Police);
        Say("two crimes: the police relation is " + std::to_string(static_cast<int>(relation)) + ", " +
            std::to_string(static_cast<int>(std::fabs(relation) / 2)) + " wanted star(s)");
    }
    Autopilot* police = nullptr;
    // The condition also stores the pilot it finds, so police is set when the wait ends early and
    // null when 10 s pass without one.
    PlayUntil(runtime, 10, dt, [&] { return (police = PoliceCar(*traffic)) != nullptr; });
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    // Measured anew at each call; -1 stands for a missing car or player manager.
    auto distance = [&] {
        DrivableVehicle* car = police ? police->GetComponentInParent<DrivableVehicle>() : nullptr;
        return car && access ? Engine::Vector3::Distance(car->transform().Position(), access->GetPlayerPosition()) : -1;
    };
    if (police)
        Say(std::to_string(traffic->CurrentCopsVehicleCount()) + " police car chases the hero from " +
            std::to_string(static_cast<int>(distance())) + " m");
    else
        Say("no police car came");
    Play(runtime, 4, dt);
    float moving = 0;
    for (TrafficDriver* d : Drivers(*traffic)) moving += d->speed > 1 ? 1 : 0;
    Say(std::to_string(static_cast<int>(moving)) + " of them drive at over 1 m/s");

    auto* light = Engine::FindObjectOfType<Game::Traffic::TrafficLight>();
    if (light) {
        // Wait for the next red light, then queue two cars before it.
        PlayUntil(runtime, 30, dt,
                  [light] { return light->CurrentColor() == Game::Traffic::TrafficLight::TrafficLightColor::Red; });
        if (Queue(*traffic, *light, Drivers(*traffic))) {
            // Taken after the cars are placed, so only horns from the next 8 s are counted.
            const int before = Horns();
            Play(runtime, 8, dt);
            int blocked = 0;
            // This covers every controlled driver in the city, not just the two queued here.
            for (TrafficDriver* d : Drivers(*traffic)) blocked += d->roadBlocked ? 1 : 0;
            Say("two cars queue at the junction's red light: " + std::to_string(blocked) + " of the cars blocked, " +
                std::to_string(Horns() - before) + " horn(s)");
        }
    }

    // The wait also ends when the pilot stops working, so DriverExit is tested again below to tell
    // an arrival from that case.
    const bool out = police && PlayUntil(runtime, 60, dt, [&] { return police->DriverExit || !police->IsWorking(); });
    if (out && police->DriverExit) {
        ::BaseNPC* officer = nullptr;
        // Keeps the last live NPC of the list; the message only asks whether there was one.
        for (const auto& ref : traffic->SpawnedNpcs())
            if (ref) officer = ref.Get();
        Say("the police car stops " + std::to_string(static_cast<int>(distance())) +
            " m from the hero and its officer " + (officer ? "gets out" : "stays in"));
    } else if (police) {
        Say("the police car is still " + std::to_string(static_cast<int>(distance())) + " m from the hero");
    }
    TakeDroppedMoney(runtime, dt);
    Play(runtime, 2, dt);
    if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) {
        Say("the player leaves for the menu");
        hud->ExitInMenuFromShop();
        runtime.Step(dt);
    }
}

}  // namespace App
