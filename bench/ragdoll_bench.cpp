// Ragdolls: the knock-down and forced get-up of a warm pooled body (the world
// step excluded), and the per-frame cost of many lying or blending bodies.
#include "core/pool_manager.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "player/ragdoll_status.h"
#include "player/ragdollable_hit_entity.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <memory>

namespace {

using Engine::Vector3;
using Game::GlobalComponent::PoolManager;
using Vorlan::Entity::RagdollableHitEntity;

// The bundled ragdollable dummy (the NPCs' jointed ragdoll and get-up
// driver) on flat ground.
struct RagdollWorld {
    RagdollWorld() {
        Engine::RuntimeSettings settings;
        settings.contentFolder = OVERCITY_BUNDLED_CONTENT;
        runtime = std::make_unique<Engine::Runtime>(settings);
        pool = Engine::GameObject::Create("Pool")->AddComponent<PoolManager>();
        Engine::GameObject* ground = Engine::GameObject::Create("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<Engine::BoxCollider>()->SetSize({400, 1, 400});
        dummy = Engine::LoadTemplate("RagdollDummy");
    }
    RagdollableHitEntity* Spawn(Vector3 at) {
        return pool->GetFromPool(dummy, at, Engine::Quaternion::Identity())->GetComponent<RagdollableHitEntity>();
    }
    // Knock-down, forced get-up, blend to its end, hand-back.
    static void KnockDownAndGetUp(RagdollableHitEntity* entity) {
        entity->ReplaceOnRagdoll(true);
        RagdollWakeUper* driver = entity->CurrentWakeUper();
        driver->SetRagdollWakeUpStatus(true);
        driver->rdEndTime -= 10;
        driver->LateUpdate();
        driver->DeInitRagdoll(false, true, false, 0);
    }
    std::unique_ptr<Engine::Runtime> runtime;
    PoolManager* pool = nullptr;
    Engine::GameObject* dummy = nullptr;
};

void BM_RagdollKnockDownAndGetUp(benchmark::State& state) {
    RagdollWorld w;
    RagdollableHitEntity* entity = w.Spawn({});
    // Warm: the pools hold the ragdoll and the driver, the receivers exist.
    for (int i = 0; i < 20; ++i) {
        RagdollWorld::KnockDownAndGetUp(entity);
        w.runtime->Step(0);
    }
    {
        BenchSupport::AllocationTrace trace;
        RagdollWorld::KnockDownAndGetUp(entity);
    }
    w.runtime->Step(0);
    long allocations = 0;
    for (auto _ : state) {
        long before = BenchSupport::Allocations();
        RagdollWorld::KnockDownAndGetUp(entity);
        allocations += BenchSupport::Allocations() - before;
        // A frame with no physics step ends the stopped routines, as every frame does.
        state.PauseTiming();
        w.runtime->Step(0);
        state.ResumeTiming();
    }
    state.counters["allocs_per_cycle"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RagdollKnockDownAndGetUp)->Repetitions(5)->ReportAggregatesOnly(true);

// N bodies, half lying and half blending for good; one frame of game logic
// (the physics of the idle bodies included).
void BM_LyingAndBlendingRagdolls(benchmark::State& state) {
    RagdollWorld w;
    const int n = static_cast<int>(state.range(0));
    // The pools made ahead at the crowd's size, as a spawner that knows it
    // does: taken one by one from two copies, every take would queue a
    // background refill that goes on allocating for minutes.
    for (const char* name : {"RagdollDummy", "DummyRagdoll", "NpcGetUp", "RagdollBoneSource"})
        w.pool->InitPoolingPrefab(Engine::LoadTemplate(name), n + 2);
    for (int i = 0; i < n; ++i) {
        RagdollableHitEntity* entity =
            w.Spawn(Vector3(static_cast<float>(i % 10) * 3, 0, static_cast<float>(i / 10) * 3));
        entity->ReplaceOnRagdoll(true);
        RagdollWakeUper* driver = entity->CurrentWakeUper();
        if (i % 2) {
            driver->BlendTime = 1e9f;
            driver->SetRagdollWakeUpStatus(true);
        } else {
            // Never still enough to get up: it lies for good, checked each second.
            driver->rdStatus->canNotWakeUpSpeed = -1;
        }
    }
    // The lying bodies come to rest and the pools' refills end.
    for (int i = 0; i < 120; ++i) w.runtime->Step(1.0 / 30.0);
    for (int i = 0; i < 20000 && w.pool->PendingFillRequests() > 0; ++i) w.runtime->Step(1.0 / 30.0);
    {
        BenchSupport::AllocationTrace trace;
        for (int i = 0; i < 60; ++i) w.runtime->Step(1.0 / 30.0);
    }
    long before = BenchSupport::Allocations();
    for (auto _ : state) w.runtime->Step(1.0 / 30.0);
    state.counters["allocs_per_frame"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
    state.counters["time_per_ragdoll"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LyingAndBlendingRagdolls)->Arg(10)->Arg(50)->Arg(100)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
