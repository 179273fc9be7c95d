// The whole city: a 500 m square of two-way, two-lane streets (a junction
// every 100 m), 100 traffic cars of the bundled content driven by their lane
// followers and 300 walking NPCs of the bundled templates on a navigation
// mesh, every game script on, against the same bodies with every script
// switched off (the physics alone), built and measured in the same run.
//
// WholeCity: the game's frame (one physics step) over the physics alone, the
//   milliseconds of each, and the heap allocations of the game's warm
//   frames. Medians of five interleaved repetitions.
#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "ai/simple_humanoid_controller.h"
#include "combat/target_manager.h"
#include "core/persistant_data.h"
#include "core/pool_manager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "vehicles/drivable_car.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/vehicle_parts.h"
#include "world/pick_up_manager.h"
#include "world/sector_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::Vector3;
using Game::GlobalComponent::PoolManager;
using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficDriver;
using Game::Traffic::TrafficManager;

constexpr double Step = 0.02;
constexpr int Cars = 100;
constexpr int Walkers = 300;
constexpr int PerTemplate = 75;
constexpr int Grid = 6;  // points per side, 100 m apart
constexpr float Half = 250;
constexpr int WarmSteps = 150;
constexpr int RepSteps = 100;
constexpr int Reps = 5;

bool IsBody(const Engine::Component* c) {
    return dynamic_cast<const Engine::Transform*>(c) || dynamic_cast<const Engine::Rigidbody*>(c) ||
           dynamic_cast<const Engine::Collider*>(c);
}

struct City : BenchSupport::SavingRuntime {
    explicit City(bool scripts) : SavingRuntime("overcity-city-traffic-bench") {
        BenchSupport::AddStore();
        BenchSupport::AddMainCamera({0, 20, 0});
        BenchSupport::AddGround(700, true);
        BenchSupport::BuildFlatNavMesh(300, 0.5f);

        data = std::make_unique<FactionData>();
        data->PlayerDefaultRelations = {{Faction::Gang, 0}, {Faction::Police, 0}, {Faction::Civilian, 0}};
        // One sector holds the whole city: nothing leaves for being far.
        BenchSupport::CityManagers city = BenchSupport::BeginCityManagers(data.get(), 1200);
        pool = city.pool;
        hero = city.hero;
        traffic = city.object->AddComponent<TrafficManager>();
        city.object->SetActive(true);
        hero->Initialization(true);
        EntityManager::Instance().RegisterPlayer(hero);

        Streets();
        CarsOnStreets();
        WalkersOnSidewalks();
        if (!scripts) SwitchScriptsOff();
        Steps(WarmSteps);
    }
    // The factions manager reads its data to the end.
    ~City() { runtime.reset(); }

    void Streets() {
        std::vector<RoadPoint*> grid;
        const float step = 2 * Half / (Grid - 1);
        for (int z = 0; z < Grid; ++z)
            for (int x = 0; x < Grid; ++x)
                grid.push_back(traffic->AddRoadPoint({-Half + step * float(x), 0, -Half + step * float(z)}, 2));
        auto at = [&](int x, int z) { return grid[size_t(z * Grid + x)]; };
        for (int z = 0; z < Grid; ++z)
            for (int x = 0; x < Grid; ++x) {
                if (x + 1 < Grid) {
                    TrafficManager::Link(at(x, z), at(x + 1, z));
                    TrafficManager::Link(at(x + 1, z), at(x, z));
                }
                if (z + 1 < Grid) {
                    TrafficManager::Link(at(x, z), at(x, z + 1));
                    TrafficManager::Link(at(x, z + 1), at(x, z));
                }
            }
    }

    void CarsOnStreets() {
        Engine::GameObject* carTemplate = Engine::LoadTemplate("Car");
        Engine::GameObject* driverTemplate = Engine::LoadTemplate("TrafficDriver");
        pool->InitPoolingPrefab(carTemplate, Cars + 1);
        pool->InitPoolingPrefab(driverTemplate, Cars + 1);
        const auto& points = traffic->RoadPoints();
        for (int i = 0; i < Cars; ++i) {
            // Every link carries a car or two, spread along it.
            RoadPoint* from = points[size_t(i) % points.size()];
            RoadPoint* to = from->RoadLinks[size_t(i / int(points.size())) % from->RoadLinks.size()].Link;
            BenchSupport::PlaceTrafficCar(*pool, *traffic, carTemplate, driverTemplate, from, to, 1 + i % 2,
                                          0.15f + 0.1f * float(i % 3));
        }
    }

    // Walkers along the sidewalks, 8 m from the streets' centre lines,
    // heading for the far end of their street.
    void WalkersOnSidewalks() {
        const int templates = (Walkers + PerTemplate - 1) / PerTemplate;
        for (int t = 0; t < templates; ++t) Templates(t);
        for (int i = 0; i < Walkers; ++i) {
            const int street = i % Grid;
            const float across = -Half + 2 * Half / (Grid - 1) * float(street) + (i % 2 ? 8.0f : -8.0f);
            const float along = -Half + 20 + float(i / Grid) * (2 * Half - 40) / float(Walkers / Grid);
            const bool alongX = (i / 2) % 2 == 0;
            Vector3 at = alongX ? Vector3(along, 0, across) : Vector3(across, 0, along);
            Vector3 goal = alongX ? Vector3(-along, 0, across) : Vector3(across, 0, -along);
            auto* status = pool->GetFromPool<HumanoidStatusNPC>(npcTemplates[size_t(i % templates)], at);
            auto* root = status->GetComponent<HumanoidNPC>();
            if (auto* walker = dynamic_cast<SimpleHumanoidController*>(root->CurrentController()))
                walker->SetMovePoint(goal);
        }
    }

    // A copy of the bundled walker NPC and its controllers under names of
    // their own, so that each pool stays within its limit.
    void Templates(int t) { npcTemplates.push_back(BenchSupport::RegisterNpcCopy(*runtime, "City", t).npc); }

    // Every component but transforms, bodies and colliders off: the same
    // bodies, stepped by the physics alone.
    void SwitchScriptsOff() {
        for (Engine::GameObject* root : Engine::SceneManager::GetActiveScene().GetRootGameObjects())
            for (Engine::Component* c : root->GetComponentsInChildren<Engine::Component>(true))
                if (!IsBody(c)) c->SetEnabled(false);
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) runtime->Step(Step);
    }
    double StepSeconds(long* allocations) {
        Engine::AudioRecorder::Clear();
        const long before = BenchSupport::Allocations();
        auto start = std::chrono::steady_clock::now();
        Steps(RepSteps);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / RepSteps;
        if (allocations) *allocations += BenchSupport::Allocations() - before;
        return s;
    }

    std::unique_ptr<FactionData> data;
    PoolManager* pool = nullptr;
    Player* hero = nullptr;
    TrafficManager* traffic = nullptr;
    std::vector<Engine::GameObject*> npcTemplates;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void WholeCity(benchmark::State& state) {
    std::vector<double> game, physics;
    long allocations = 0;
    for (auto _ : state)
        for (int rep = 0; rep < Reps; ++rep) {
            {
                City city(true);
                game.push_back(city.StepSeconds(&allocations));
            }
            {
                City city(false);
                physics.push_back(city.StepSeconds(nullptr));
            }
        }
    const double g = Median(game), p = Median(physics);
    state.counters["game_ms_per_step"] = g * 1000;
    state.counters["physics_alone_ms_per_step"] = p * 1000;
    state.counters["game_over_physics"] = p > 0 ? g / p : 0;
    state.counters["allocations_per_step"] = double(allocations) / double(Reps * RepSteps);
}
BENCHMARK(WholeCity)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
