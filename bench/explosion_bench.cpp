// One explosion among a crowd: NPC statuses (not ragdollable, so nobody is
// knocked down into a body) and cars, all in range, with knock-downs on and
// nobody dying. Reports the time per target at 100 and 400 targets (the
// cost should grow linearly) and the heap allocations of warm blasts.
#include "ai/base_status_npc.h"
#include "combat/explosion.h"
#include "core/persistant_data.h"
#include "core/pool_manager.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/vehicle_status.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Game::GlobalComponent::PoolManager;
using Game::Weapons::Explosion;

struct Crowd : BenchSupport::SavingRuntime {
    explicit Crowd(int targets) : SavingRuntime("overcity-explosion-bench", Content::None) {
        BenchSupport::AddStore();
        pool = Engine::GameObject::Create("Pool")->AddComponent<PoolManager>();
        Engine::GameObject::Create("ExplosionSFX")->AddComponent<Game::Weapons::ExplosionSFX>();
        blast = Engine::GameObject::Create("Blast");
        blast->SetActive(false);
        auto* explosion = blast->AddComponent<Explosion>();
        explosion->AffectedLayerMask = ~0;
        explosion->ExplosionRange = 60;
        explosion->MaxDamage = 1;
        explosion->ChangeHumanOnRagdoll = true;
        // Three NPCs for each car, on rings around the centre.
        for (int i = 0; i < targets; ++i) {
            const float angle = static_cast<float>(i) * 2.399963f;
            const float radius = 3 + static_cast<float>(i % 40);
            const Engine::Vector3 at(std::cos(angle) * radius, 0, std::sin(angle) * radius);
            if (i % 4 == 3) {
                Engine::GameObject* car = Engine::GameObject::Create("Car");
                car->SetActive(false);
                car->transform().SetPosition(at);
                auto* body = car->AddComponent<Engine::Rigidbody>();
                body->SetMass(1200);
                body->SetUseGravity(false);
                car->AddComponent<Engine::BoxCollider>()->SetSize({2, 1.5f, 4});
                car->AddComponent<Game::Vehicle::DrivableVehicle>();
                auto* status = car->AddComponent<Game::Vehicle::VehicleStatus>();
                status->Health.Max = 1e9f;
                car->SetActive(true);
                status->Initialization(true);
            } else {
                Engine::GameObject* npc = Engine::GameObject::Create("Npc");
                npc->transform().SetPosition(at);
                npc->AddComponent<Engine::CapsuleCollider>();
                auto* status = npc->AddComponent<HumanoidStatusNPC>();
                status->Ragdollable = false;
                status->Health.Max = 1e9f;
                status->Initialization(true);
            }
        }
        runtime->Step(0.02);
        for (int i = 0; i < 3; ++i) Blast();  // warm the pool and the lists
    }
    void Blast() { pool->GetFromPool<Explosion>(blast, Engine::Vector3::Zero())->Init(nullptr, {}); }
    // Seconds per blast, the median of five runs of n blasts.
    double BlastSeconds(int n) {
        std::vector<double> runs;
        for (int rep = 0; rep < 5; ++rep) {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) Blast();
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n);
        }
        std::sort(runs.begin(), runs.end());
        return runs[2];
    }
    PoolManager* pool = nullptr;
    Engine::GameObject* blast = nullptr;
};

void BM_ExplosionAmongACrowd(benchmark::State& state) {
    double small = 0, large = 0;
    long allocations = 0;
    for (auto _ : state) {
        {
            Crowd c(100);
            small = c.BlastSeconds(50) / 100;
        }
        Crowd c(400);
        large = c.BlastSeconds(20) / 400;
        const long before = BenchSupport::Allocations();
        for (int i = 0; i < 20; ++i) c.Blast();
        allocations = BenchSupport::Allocations() - before;
    }
    state.counters["us_per_target_100"] = small * 1e6;
    state.counters["us_per_target_400"] = large * 1e6;
    // Linear: the time per target stays about the same from 100 to 400.
    state.counters["per_target_400_over_100"] = large / small;
    state.counters["allocations_per_blast"] = static_cast<double>(allocations) / 20;
}
BENCHMARK(BM_ExplosionAmongACrowd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
