// The city's NPCs on a navigation mesh, from the bundled templates: 300
// walkers and 30 fighters hunting the hero, each kind alone and together,
// against the same city without NPCs measured in the same run. Reported: the
// cost per NPC per physics step (walkers and fighters apart), the heap
// allocations of the warm steps, and the cost per NPC at 1,000 over the cost
// at 100 (a mixed crowd, ten walkers to a fighter, at the same density).
#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "ai/simple_humanoid_controller.h"
#include "ai/smart_humanoid_controller.h"
#include "combat/target_manager.h"
#include "core/persistant_data.h"
#include "core/pool_manager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "player/body_armor_manager.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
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

constexpr double Step = 0.02;  // one frame, one physics step
constexpr int WarmSteps = 100;
constexpr int RepSteps = 50;
constexpr int Reps = 5;
// Well below the pool's 100 copies of one template.
constexpr int PerTemplate = 90;
constexpr float Spacing = 4;  // metres between neighbours: the same density at any count

struct City : BenchSupport::SavingRuntime {
    City(int walkers, int fighters) : SavingRuntime("overcity-npc-bench") {
        BenchSupport::AddStore();
        BenchSupport::AddMainCamera({0, 20, 0});
        BenchSupport::AddGround(400, false);
        BenchSupport::BuildFlatNavMesh(200, 0.3f);

        data = std::make_unique<FactionData>();
        data->PlayerDefaultRelations = {{Faction::Gang, -20}, {Faction::Police, 0}, {Faction::Civilian, 0}};
        data->NpcRelationsList = {{Faction::Gang, Faction::Gang, Relations::Friendly}};
        BenchSupport::CityManagers city = BenchSupport::BeginCityManagers(data.get(), 200);
        pool = city.pool;
        hero = city.hero;
        city.targets->ShootingLayerMask = 118529;  // as the game scene's
        // As in the game scene: without one, every hit on the hero searched
        // the scene for it (a list of all objects, made anew each time).
        city.object->AddComponent<BodyArmorManager>();
        city.object->SetActive(true);
        hero->Initialization(true);
        // The hunted hero never falls: the fight goes on for the whole run.
        hero->Health.Max = hero->Health.Current = 1e12f;
        EntityManager::Instance().RegisterPlayer(hero);

        // NPCs on a square grid around the hero, fighters spread among the walkers.
        const int total = walkers + fighters;
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(total))));
        const int templates = (total + PerTemplate - 1) / PerTemplate;
        for (int t = 0; t < templates; ++t) Templates(t);
        int fightersLeft = fighters;
        for (int i = 0; i < total; ++i) {
            float x = (static_cast<float>(i % side) - side / 2.0f) * Spacing;
            float z = (static_cast<float>(i / side) - side / 2.0f) * Spacing + 6;
            Engine::GameObject* npcTemplate = npcTemplates[static_cast<size_t>(i % templates)];
            auto* status = pool->GetFromPool<HumanoidStatusNPC>(npcTemplate, Vector3(x, 0, z));
            auto* root = status->GetComponent<HumanoidNPC>();
            // Every (total / fighters)-th NPC fights.
            bool fights = fightersLeft > 0 && fighters > 0 && i % std::max(1, total / fighters) == 0;
            if (fights) {
                --fightersLeft;
                root->ChangeController(BaseNPC::NPCControllerType::Smart);
                if (auto* fighter = dynamic_cast<SmartHumanoidController*>(root->CurrentController())) {
                    fighter->AddPersonalTarget(hero);
                    fighter->InitBackToDummyLogic();
                }
            } else if (auto* walker = dynamic_cast<SimpleHumanoidController*>(root->CurrentController())) {
                // Along the street, far enough to walk for the whole run.
                walker->SetMovePoint(Vector3(x + (i % 2 ? 150.0f : -150.0f), 0, z));
            }
        }
    }
    // The factions manager reads its data to the end.
    ~City() { runtime.reset(); }

    // A copy of the bundled gang fighter, of its two controllers and of its
    // weapon holder under names of their own, so that each pool stays within its limit.
    void Templates(int t) {
        const BenchSupport::NpcCopy copy = BenchSupport::RegisterNpcCopy(*runtime, "Bench", t);
        // The crowd's pools made ahead at its size, as a spawner that knows
        // its crowd does: taken one by one from two copies, every take would
        // queue a refill and the pools would go on making copies for minutes.
        for (Engine::GameObject* made : {copy.walker, copy.fighter, copy.holder})
            pool->InitPoolingPrefab(made, PerTemplate);
        npcTemplates.push_back(copy.npc);
        pool->InitPoolingPrefab(npcTemplates.back(), PerTemplate);
    }
    // Warm: the first steps, then until the pools' background refill (one
    // copy per 0.6 s) has nothing left to make.
    void Warm() {
        Steps(WarmSteps);
        for (int i = 0; i < 20000 && pool->PendingFillRequests() > 0; ++i) runtime->Step(Step);
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) runtime->Step(Step);
    }
    // Seconds per step: the median of five runs.
    double StepSeconds() {
        std::vector<double> runs;
        for (int rep = 0; rep < Reps; ++rep) {
            // Every shot and phrase is kept for tests; the run must not grow it.
            Engine::AudioRecorder::Clear();
            auto start = std::chrono::steady_clock::now();
            Steps(RepSteps);
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / RepSteps);
        }
        std::sort(runs.begin(), runs.end());
        return runs[Reps / 2];
    }
    // Heap allocations over the warm steps, and in how many of them.
    void CountAllocations(int n, long& allocations, long& stepsAllocating) {
        allocations = stepsAllocating = 0;
        Engine::AudioRecorder::Clear();
        for (int i = 0; i < n; ++i) {
            long before = BenchSupport::Allocations();
            runtime->Step(Step);
            long made = BenchSupport::Allocations() - before;
            allocations += made;
            if (made > 0) ++stepsAllocating;
        }
    }

    std::unique_ptr<FactionData> data;
    PoolManager* pool = nullptr;
    Player* hero = nullptr;
    std::vector<Engine::GameObject*> npcTemplates;
};

struct Result {
    double stepSeconds = 0;
    long allocations = 0, stepsAllocating = 0;
};

// Warmed (the pools' refills done), timed, then the allocations of 250 more steps counted.
Result Measure(int walkers, int fighters) {
    City city(walkers, fighters);
    city.Warm();
    Result r;
    r.stepSeconds = city.StepSeconds();
    city.CountAllocations(250, r.allocations, r.stepsAllocating);
    return r;
}

void BM_CityNpcsOnANavigationMesh(benchmark::State& state) {
    Result empty, walking, fighting, both;
    for (auto _ : state) {
        empty = Measure(0, 0);
        walking = Measure(300, 0);
        fighting = Measure(0, 30);
        both = Measure(300, 30);
    }
    const double walker = (walking.stepSeconds - empty.stepSeconds) / 300;
    const double fighter = (fighting.stepSeconds - empty.stepSeconds) / 30;
    state.counters["empty_step_us"] = empty.stepSeconds * 1e6;
    state.counters["walker_us"] = walker * 1e6;
    state.counters["fighter_us"] = fighter * 1e6;
    state.counters["fighter_over_walker"] = fighter / walker;
    state.counters["crowd_step_us"] = both.stepSeconds * 1e6;
    state.counters["crowd_step_over_empty"] = both.stepSeconds / empty.stepSeconds;
    // Over 250 warm steps each.
    state.counters["walkers_allocations"] = static_cast<double>(walking.allocations);
    state.counters["fighters_allocations"] = static_cast<double>(fighting.allocations);
    state.counters["crowd_allocations"] = static_cast<double>(both.allocations);
    state.counters["crowd_steps_allocating"] = static_cast<double>(both.stepsAllocating);
}
BENCHMARK(BM_CityNpcsOnANavigationMesh)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CityNpcsScaling(benchmark::State& state) {
    Result empty, hundred, thousand, walkersHundred, walkersThousand;
    for (auto _ : state) {
        empty = Measure(0, 0);
        hundred = Measure(91, 9);
        thousand = Measure(910, 90);
        walkersHundred = Measure(100, 0);
        walkersThousand = Measure(1000, 0);
    }
    auto per = [&](const Result& r, int n) { return (r.stepSeconds - empty.stepSeconds) / n; };
    state.counters["npc_us_at_100"] = per(hundred, 100) * 1e6;
    state.counters["npc_us_at_1000"] = per(thousand, 1000) * 1e6;
    // At most 1.5.
    state.counters["per_npc_1000_over_100"] = per(thousand, 1000) / per(hundred, 100);
    state.counters["walkers_only_1000_over_100"] = per(walkersThousand, 1000) / per(walkersHundred, 100);
}
BENCHMARK(BM_CityNpcsScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
