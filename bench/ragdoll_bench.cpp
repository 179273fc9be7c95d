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
#include <string>

namespace {

using Engine::Vector3;
using Game::GlobalComponent::PoolManager;
using Vorlan::Entity::RagdollableHitEntity;

struct RagdollWorld {
    RagdollWorld() {
        Engine::RuntimeSettings settings;
        settings.contentFolder = OVERCITY_BUNDLED_CONTENT;
        runtime = std::make_unique<Engine::Runtime>(settings);
        pool = Engine::GameObject::Create("Pool")->AddComponent<PoolManager>();
        auto rig = std::make_shared<Engine::Avatar>();
        rig->name = "BenchRig";
        rig->bones = {{"Hips", "hips"}, {"Chest", "hips/chest"}, {"Head", "hips/chest/head"}};
        Engine::Avatar::Register("BenchRig", rig);
        dummy = Engine::GameObject::Create("Dummy");
        Engine::GameObject* model = Rig("Model", false);
        model->transform().SetParent(&dummy->transform(), false);
        auto* entity = dummy->AddComponent<RagdollableHitEntity>();
        entity->m_RootModel = &model->transform();
        Engine::GameObject* ragdoll = Rig("Ragdoll", true);
        ragdoll->AddComponent<Engine::Animator>()->SetAvatar(Engine::Avatar::Load("BenchRig"));
        ragdoll->SetActive(false);
        entity->m_Ragdoll = ragdoll;
        Engine::GameObject* getUp = Engine::GameObject::Create("GetUp");
        getUp->AddComponent<RagdollWakeUper>();
        getUp->AddComponent<RagdollStatus>();
        getUp->SetActive(false);
        entity->RagdollWakeUper = getUp;
        dummy->SetActive(false);
    }
    Engine::GameObject* Bone(const char* name, Engine::GameObject* parent, Vector3 local, bool body) {
        Engine::GameObject* b = Engine::GameObject::Create(name, parent ? &parent->transform() : nullptr);
        b->transform().SetLocalPosition(local);
        if (body) {
            b->AddComponent<Engine::Rigidbody>()->SetUseGravity(false);
            b->AddComponent<Engine::SphereCollider>()->SetRadius(0.04f);
        }
        return b;
    }
    // The seven sourced bones with bodies, feet and toes without.
    Engine::GameObject* Rig(const char* name, bool bodies) {
        Engine::GameObject* root = Engine::GameObject::Create(name);
        Engine::GameObject* hips = Bone("hips", root, {0, 1, 0}, bodies);
        Engine::GameObject* chest = Bone("chest", hips, {0, 0.3f, 0}, bodies);
        Bone("head", chest, {0, 0.35f, 0}, bodies);
        Bone("upper_arm.L", chest, {-0.25f, 0.2f, 0}, bodies);
        Bone("upper_arm.R", chest, {0.25f, 0.2f, 0}, bodies);
        for (const char* side : {"L", "R"}) {
            float x = side[0] == 'L' ? -0.12f : 0.12f;
            Engine::GameObject* shin = Bone((std::string("shin.") + side).c_str(), hips, {x, -0.5f, 0}, bodies);
            Engine::GameObject* foot = Bone((std::string("foot.") + side).c_str(), shin, {0, -0.45f, 0}, false);
            Bone((std::string("toe.") + side).c_str(), foot, {0, 0, 0.12f}, false);
        }
        return root;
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
    for (int i = 0; i < 3; ++i) {
        RagdollWorld::KnockDownAndGetUp(entity);
        w.runtime->Step(0);
    }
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
    for (int i = 0; i < n; ++i) {
        RagdollableHitEntity* entity =
            w.Spawn(Vector3(static_cast<float>(i % 10) * 3, 0, static_cast<float>(i / 10) * 3));
        entity->ReplaceOnRagdoll(true);
        RagdollWakeUper* driver = entity->CurrentWakeUper();
        if (i % 2) {
            driver->BlendTime = 1e9f;
            driver->SetRagdollWakeUpStatus(true);
        }
    }
    for (int i = 0; i < 10; ++i) w.runtime->Step(1.0 / 30.0);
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
