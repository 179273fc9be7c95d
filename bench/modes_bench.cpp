// Game modes: a wave of 50 enemies spawned from warm pools and killed, and
// the steady mode pass of a generator, the survival clock and the poison.
#include "core/pool_manager.h"
#include "platform/physics.h"
#include "player/ragdollable_hit_entity.h"
#include "quests/npc_generator_interpreters.h"
#include "quests/survival_timer.h"
#include "quests/zombie_poison.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <memory>
#include <vector>

namespace {

using namespace Vorlan::GameModes;
using namespace Vorlan::GameModes::Inheritors;
using namespace Vorlan::SpawnSystem;
using Game::GlobalComponent::PoolManager;

struct Arena {
    Arena() {
        runtime = std::make_unique<Engine::Runtime>();
        Engine::GameObject::Create("Pool")->AddComponent<PoolManager>();
        Engine::GameObject* ground = Engine::GameObject::Create("Ground");
        ground->AddComponent<Engine::BoxCollider>()->SetSize({100, 1, 100});
        ground->transform().SetPosition({0, -0.5f, 0});
        zombie = runtime->RegisterTemplate(
            Engine::Json::Parse(R"({"name": "Zombie", "layer": 9, "components": {"RagdollableHitEntity": {}}})"),
            "Zombie");
        modifier.m_Health = 300;
        wave.SetName("Wave50");
        GenerableBlock block;
        block.Subblocks.push_back(GenerableSubblock{50, zombie->GetComponent<HitEntity>(), &modifier});
        wave.m_Blocks = {block};
        spawner.SetName("Waves");
        spawner.m_GenerateTime = -1;  // an attempt on every pass
        spawner.m_SpawnMask = 1 << 9;
        for (int i = 0; i < 8; ++i)
            spawner.m_SpawnPoints.push_back(
                SpatialPoint{{float(i * 3 - 12), 0.5f, 10}, Engine::Quaternion::Identity()});
        spawner.dataArrays = {CycleGenerableDataArray{0, {&wave}}};
        poison.MaxTime = 10;
        poison.ZombieGenerator = &spawner;
        runtime->Step(0.02);
        spawner.RuleBegin();
        poison.RuleBegin();
        SurvivalTimer::Start();
    }
    // Spawns the whole wave, then kills every enemy as a shot does and
    // returns it to its pool; the next pass starts the next wave.
    void Wave() {
        for (int i = 0; i < 50; ++i) spawner.RuleProcess();
        killed.assign(spawner.Entities.begin(), spawner.Entities.end());
        for (auto& e : killed) {
            e->OnHit(DamageType::Bullet, nullptr, 10000, {}, {}, 0);
            PoolManager::Instance().ReturnToPool(e.Get());
        }
        spawner.RuleProcess();  // the next wave's generator
    }
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::GameObject* zombie = nullptr;
    SimpleHitEntityModifier modifier;
    GenerableData wave;
    WaveNPCGeneratorInterpreter spawner;
    ZombiePosionInterpreter poison;
    std::vector<Engine::Ref<HitEntity>> killed;
};

void BM_WaveOf50SpawnedAndKilled(benchmark::State& state) {
    Arena a;
    for (int i = 0; i < 3; ++i) a.Wave();  // warm pools and lists
    long generatorAllocs = BenchSupport::Allocations();
    { DataGenerator g(a.wave); }
    generatorAllocs = BenchSupport::Allocations() - generatorAllocs;
    long before = BenchSupport::Allocations();
    for (auto _ : state) a.Wave();
    double perWave =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
    state.counters["allocs_per_spawn_and_death"] = (perWave - static_cast<double>(generatorAllocs)) / 50;
    state.counters["generator_allocs"] = static_cast<double>(generatorAllocs);
    state.counters["ns_per_spawn"] = benchmark::Counter(50.0 * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaveOf50SpawnedAndKilled)->Unit(benchmark::kMicrosecond);

// A pass with nothing to spawn: the generator's attempt, the clock and the poison.
void BM_ModePassGeneratorTimerPoison(benchmark::State& state) {
    Arena a;
    a.spawner.dataArrays = {CycleGenerableDataArray{1, {&a.wave}}};
    a.spawner.RuleRestart();
    for (int i = 0; i < 60; ++i) a.spawner.RuleProcess();  // spawned out: 50 alive, no more data
    long before = BenchSupport::Allocations();
    float sink = 0;
    for (auto _ : state) {
        a.spawner.RuleProcess();
        sink += SurvivalTimer::CurrentTime();
        a.poison.RuleProcess();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["allocs_per_pass"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ModePassGeneratorTimerPoison);

}  // namespace
