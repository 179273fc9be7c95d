// The city's NPCs on a navigation mesh, from the bundled templates: 300
// walkers and 30 fighters hunting the hero, each kind alone and together,
// against the same city without NPCs measured in the same run. Reported: the
// cost per NPC per physics step (walkers and fighters apart), the heap
// allocations of the warm steps, and the cost per NPC at 1,000 over the cost
// at 100: a mixed crowd, ten walkers to a fighter, in blocks of a hundred NPCs
// set further apart than an NPC senses, so that the larger crowd is ten times
// the smaller one's work. In each block nine fighters mob a quarry of their
// own (as a city caps the mob near the player) and the walkers walk to and
// fro across it. Apart, the same crowd with one mob on the hero, whose size
// grows with the crowd.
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

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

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
// 30 s: the mobs have closed in, shot, reloaded and struck; the timed steps
// are the fight, not the walk towards it.
constexpr int WarmSteps = 1500;
// 80 s: each fighter has also been through every first of its own (its first
// switch to its fists, strike, hit and state hooks, each of which allocates
// once), so that the counted steps are the fight's steady state.
constexpr int FullWarmSteps = 4000;
// Forty windows of ten steps: the fastest window is the crowd's own cost,
// the median what it costs beside the machine's other work.
constexpr int RepSteps = 10;
constexpr int Reps = 40;
// Well below the pool's 100 copies of one template.
constexpr int PerTemplate = 90;
constexpr float Spacing = 4;  // metres between neighbours: the same density at any count
// A block of NPCs, BlockSide × BlockSide places, has one mob of its fighters
// when they hunt quarries of their own (nine in a block of a hundred).
constexpr int BlockSide = 10;
// Open ground between blocks: more than a fighter's sight (15 m) on either
// side, so that no NPC sees, meets or walks into another block, and the
// walkers keep to their block. On shared ground the work per NPC grew with
// the crowd: a hundred walkers left their ground and thinned out while a
// thousand kept crossing each other's paths.
constexpr float BlockGap = 40;
constexpr float BlockPitch = BlockSide * Spacing + BlockGap;

// Whom the fighters hunt: all the hero, or each block's fighters their own quarry.
enum class Hunt { Hero, OwnQuarry };

struct Timing {
    double median = 0, fastest = 0;  // seconds per step
};

struct City : BenchSupport::SavingRuntime {
    City(int walkers, int fighters, Hunt hunt) : SavingRuntime("overcity-npc-bench") {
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
        // As in the game scene, whose buttons the vehicle sensor switches:
        // without them, it warned of the missing buttons every 0.1 s.
        BenchSupport::AddVehicleButtons(*city.object->GetComponent<PlayerInteractionsManager>());
        city.object->SetActive(true);
        hero->Initialization(true);
        // The hunted hero never falls: the fight goes on for the whole run.
        hero->Health.Max = hero->Health.Current = 1e12f;
        EntityManager::Instance().RegisterPlayer(hero);

        // NPCs on a square grid around the hero, fighters spread among the
        // walkers; with quarries, the grid is made of square blocks, each
        // with its quarry in the middle.
        const int total = walkers + fighters;
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(total))));
        const int perBlock = BlockSide * BlockSide;
        const int blocks = (total + perBlock - 1) / perBlock;
        const int blocksSide = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(blocks))));
        auto place = [&](int i) {
            if (hunt == Hunt::Hero)
                return Vector3((static_cast<float>(i % side) - side / 2.0f) * Spacing, 0,
                               (static_cast<float>(i / side) - side / 2.0f) * Spacing + 6);
            const int block = i / perBlock, cell = i % perBlock;
            const float bx = static_cast<float>(block % blocksSide) - blocksSide / 2.0f;
            const float bz = static_cast<float>(block / blocksSide) - blocksSide / 2.0f;
            return Vector3(bx * BlockPitch + static_cast<float>(cell % BlockSide) * Spacing, 0,
                           bz * BlockPitch + static_cast<float>(cell / BlockSide) * Spacing + 6);
        };
        if (hunt == Hunt::OwnQuarry)
            for (int b = 0; b < blocks; ++b) quarries.push_back(Quarry(place(b * perBlock) + Vector3(18, 0, 18)));
        const int templates = (total + PerTemplate - 1) / PerTemplate;
        for (int t = 0; t < templates; ++t) Templates(t);
        int fightersLeft = fighters;
        for (int i = 0; i < total; ++i) {
            const Vector3 at = place(i);
            const float x = at.x, z = at.z;
            Engine::GameObject* npcTemplate = npcTemplates[static_cast<size_t>(i % templates)];
            auto* status = pool->GetFromPool<HumanoidStatusNPC>(npcTemplate, Vector3(x, 0, z));
            auto* root = status->GetComponent<HumanoidNPC>();
            // Every (total / fighters)-th NPC fights.
            bool fights = fightersLeft > 0 && fighters > 0 && i % std::max(1, total / fighters) == 0;
            if (fights) {
                --fightersLeft;
                root->ChangeController(BaseNPC::NPCControllerType::Smart);
                if (auto* fighter = dynamic_cast<SmartHumanoidController*>(root->CurrentController())) {
                    fighter->AddPersonalTarget(hunt == Hunt::Hero ? static_cast<HitEntity*>(hero)
                                                                  : quarries[static_cast<size_t>(i / perBlock)]);
                    fighter->InitBackToDummyLogic();
                }
            } else if (auto* walker = dynamic_cast<SimpleHumanoidController*>(root->CurrentController())) {
                if (hunt == Hunt::Hero) {
                    // Along the street, far enough to walk for the whole run.
                    walker->SetMovePoint(Vector3(x + (i % 2 ? 150.0f : -150.0f), 0, z));
                } else {
                    // From one end of its row in the block to the other and back,
                    // neighbours starting in opposite directions.
                    const int rowStart = i - i % BlockSide;
                    Patroller p{root, walker, {place(rowStart), place(rowStart + BlockSide - 1)}, i % 2};
                    walker->SetMovePoint(p.ends[p.to]);
                    patrollers.push_back(p);
                }
            }
        }
    }
    // The factions manager reads its data to the end.
    ~City() { runtime.reset(); }

    // A standing body on the player's side that no hit fells.
    static HitEntity* Quarry(Vector3 at) {
        Engine::GameObject* body = Engine::GameObject::Create("Quarry");
        body->SetLayer(Engine::LayerMask::NameToLayer("Player"));
        body->transform().SetPosition(at);
        body->AddComponent<Engine::CapsuleCollider>()->SetCenter({0, 0.9f, 0});
        auto* quarry = body->AddComponent<HitEntity>();
        quarry->Faction = Faction::Player;
        quarry->Initialization(true);
        quarry->Health.Max = quarry->Health.Current = 1e12f;
        return quarry;
    }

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
    void Warm(int steps) {
        Walk(steps);
        for (int i = 0; i < 2000 && pool->PendingFillRequests() > 0; ++i) Walk(RepSteps);
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) runtime->Step(Step);
    }
    // Steps with the walkers turned at their row's ends once every window's
    // worth of steps; the timed windows turn them between windows.
    void Walk(int n) {
        for (int i = 0; i < n; ++i) {
            if (i % RepSteps == 0) Patrol();
            runtime->Step(Step);
        }
    }
    // Every walker that has reached its end (and is still walking: a hit
    // makes it a fighter) heads for the other.
    void Patrol() {
        for (Patroller& p : patrollers) {
            if (p.npc->CurrentController() != p.walker) continue;
            if (Vector3::Distance(p.npc->transform().Position(), p.ends[p.to]) > p.walker->StoppingDistance + 0.5f)
                continue;
            p.to ^= 1;
            p.walker->SetMovePoint(p.ends[p.to]);
        }
    }
    // Seconds per step over the windows. Not inlined, so that an
    // instruction count can collect in it alone; under callgrind started
    // with --instr-atstart=no, only these steps are instrumented.
    [[gnu::noinline]] Timing StepSeconds() {
        CALLGRIND_START_INSTRUMENTATION;
        std::vector<double> runs;
        for (int rep = 0; rep < Reps; ++rep) {
            // Every shot and phrase is kept for tests; the run must not grow it.
            Engine::AudioRecorder::Clear();
            Patrol();
            auto start = std::chrono::steady_clock::now();
            Steps(RepSteps);
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / RepSteps);
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        std::sort(runs.begin(), runs.end());
        return {runs[Reps / 2], runs.front()};
    }
    // Heap allocations over the warm steps, and in how many of them.
    void CountAllocations(int n, long& allocations, long& stepsAllocating) {
        allocations = stepsAllocating = 0;
        Engine::AudioRecorder::Clear();
        // With OVERCITY_TRACE_ALLOCATIONS set, each one's call stack.
        BenchSupport::AllocationTrace trace;
        for (int i = 0; i < n; ++i) {
            if (i % RepSteps == 0) Patrol();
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
    std::vector<HitEntity*> quarries;
    struct Patroller {
        HumanoidNPC* npc;
        SimpleHumanoidController* walker;
        Vector3 ends[2];
        int to;  // the end it walks to
    };
    std::vector<Patroller> patrollers;
};

struct Result {
    Timing step;
    long allocations = 0, stepsAllocating = 0;
};

// Warmed (the pools' refills done), timed, then the allocations of 250 more steps counted.
Result Measure(int walkers, int fighters, Hunt hunt = Hunt::Hero, int warmSteps = WarmSteps) {
    City city(walkers, fighters, hunt);
    city.Warm(warmSteps);
    Result r;
    r.step = city.StepSeconds();
    city.CountAllocations(250, r.allocations, r.stepsAllocating);
    return r;
}

void BM_CityNpcsOnANavigationMesh(benchmark::State& state) {
    Result empty, walking, fighting, both;
    for (auto _ : state) {
        empty = Measure(0, 0, Hunt::Hero, FullWarmSteps);
        walking = Measure(300, 0, Hunt::Hero, FullWarmSteps);
        fighting = Measure(0, 30, Hunt::Hero, FullWarmSteps);
        both = Measure(300, 30, Hunt::Hero, FullWarmSteps);
    }
    const double walker = (walking.step.fastest - empty.step.fastest) / 300;
    const double fighter = (fighting.step.fastest - empty.step.fastest) / 30;
    state.counters["empty_step_us"] = empty.step.fastest * 1e6;
    state.counters["walker_us"] = walker * 1e6;
    state.counters["fighter_us"] = fighter * 1e6;
    state.counters["fighter_over_walker"] = fighter / walker;
    state.counters["crowd_step_us"] = both.step.fastest * 1e6;
    state.counters["crowd_step_over_empty"] = both.step.fastest / empty.step.fastest;
    // Over 250 warm steps each.
    state.counters["walkers_allocations"] = static_cast<double>(walking.allocations);
    state.counters["fighters_allocations"] = static_cast<double>(fighting.allocations);
    state.counters["crowd_allocations"] = static_cast<double>(both.allocations);
    state.counters["crowd_steps_allocating"] = static_cast<double>(both.stepsAllocating);
}
BENCHMARK(BM_CityNpcsOnANavigationMesh)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CityNpcsScaling(benchmark::State& state) {
    Result empty, hundred, thousand, oneMobHundred, oneMobThousand, walkersHundred, walkersThousand;
    for (auto _ : state) {
        empty = Measure(0, 0);
        hundred = Measure(91, 9, Hunt::OwnQuarry);
        thousand = Measure(910, 90, Hunt::OwnQuarry);
        oneMobHundred = Measure(91, 9);
        oneMobThousand = Measure(910, 90);
        walkersHundred = Measure(100, 0, Hunt::OwnQuarry);
        walkersThousand = Measure(1000, 0, Hunt::OwnQuarry);
    }
    auto per = [&](const Result& r, int n, double Timing::*window = &Timing::fastest) {
        return (r.step.*window - empty.step.*window) / n;
    };
    state.counters["npc_us_at_100"] = per(hundred, 100) * 1e6;
    state.counters["npc_us_at_1000"] = per(thousand, 1000) * 1e6;
    // At most 1.5: the same blocks at both counts, ten of them at 1,000.
    state.counters["per_npc_1000_over_100"] = per(thousand, 1000) / per(hundred, 100);
    // All fighters on the hero: a mob ten times larger, whose pairs grow with its square.
    state.counters["one_mob_1000_over_100"] = per(oneMobThousand, 1000) / per(oneMobHundred, 100);
    state.counters["walkers_only_1000_over_100"] = per(walkersThousand, 1000) / per(walkersHundred, 100);
    // The same from the median windows, which the machine's other work sways.
    state.counters["median_per_npc_1000_over_100"] =
        per(thousand, 1000, &Timing::median) / per(hundred, 100, &Timing::median);
}
BENCHMARK(BM_CityNpcsScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

// One crowd of (walkers, fighters) alone, for an instruction count of its
// timed steps (callgrind, collecting in City::StepSeconds) at one size.
void BM_CityNpcsCrowd(benchmark::State& state) {
    Result crowd;
    for (auto _ : state)
        crowd = Measure(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                        state.range(2) ? Hunt::OwnQuarry : Hunt::Hero);
    state.counters["step_us"] = crowd.step.fastest * 1e6;
    state.counters["median_step_us"] = crowd.step.median * 1e6;
    state.counters["allocations"] = static_cast<double>(crowd.allocations);
}
// Arguments: walkers, fighters, and 1 when the fighters hunt quarries of their own.
BENCHMARK(BM_CityNpcsCrowd)
    ->Args({0, 0, 0})
    ->Args({91, 9, 1})
    ->Args({910, 90, 1})
    ->Args({91, 9, 0})
    ->Args({910, 90, 0})
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
