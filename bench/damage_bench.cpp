// The damage entry and the area alarm among a crowd of registered NPCs.
#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "core/persistant_data.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <memory>

namespace {

struct World : BenchSupport::SavingRuntime {
    World() : SavingRuntime("overcity-damage-bench", Content::None) {
        BenchSupport::AddStore();
        Engine::GameObject* heroObject = Engine::GameObject::Create("Hero");
        hero = heroObject->AddComponent<Player>();
        hero->Faction = Faction::Player;
        Engine::GameObject* managers = Engine::GameObject::Create("Managers");
        managers->SetActive(false);
        auto* sight = managers->AddComponent<PlayerManager>();
        sight->CharacterObj = heroObject;
        sight->PlayerSignlineMask = 1 << 12;
        managers->AddComponent<PlayerInteractionsManager>();
        managers->SetActive(true);
        hero->Initialization(true);
        EntityManager::Instance().RegisterPlayer(hero);
    }
    // 500 NPCs on a 2 m grid around the hero, and a wall that hides a third of them.
    void Crowd() {
        for (int i = 0; i < 500; ++i) {
            Engine::GameObject* go = Engine::GameObject::Create("Npc");
            go->transform().SetPosition(Engine::Vector3(float(i % 25 - 12) * 2, 0, float(i / 25 - 10) * 2));
            auto* npc = go->AddComponent<BaseStatusNPC>();
            npc->Faction = i % 3 ? Faction::Civilian : Faction::Police;
            npc->Init();
        }
        Engine::GameObject* wall = Engine::GameObject::Create("Wall");
        wall->transform().SetPosition(Engine::Vector3(0, 0, 7));
        wall->SetLayer(12);
        wall->AddComponent<Engine::BoxCollider>()->SetSize(Engine::Vector3(60, 4, 0.5f));
    }
    Player* hero = nullptr;
};

void BM_OnHit(benchmark::State& state) {
    World w;
    HitEntity* npc = Engine::GameObject::Create("Target")->AddComponent<HitEntity>();
    npc->Defence.SetValue(DamageType::Bullet, 0.3f);
    npc->Initialization(true);
    npc->OnHit(DamageType::Bullet, w.hero, 1, Engine::Vector3(), Engine::Vector3(0, 0, 1), 0.1f);
    long before = BenchSupport::Allocations();
    for (auto _ : state) {
        npc->OnHit(DamageType::Bullet, w.hero, 1, Engine::Vector3(), Engine::Vector3(0, 0, 1), 0.1f);
        npc->Health.Set(npc->Health.Max);
    }
    state.counters["allocs_per_hit"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OnHit);

// The alarm of one disturber with range 15 among 500 registered NPCs; between
// two alarms the game time moves on by the throttle period (not timed).
void BM_OverallAlarmAmong500(benchmark::State& state) {
    World w;
    w.Crowd();
    EntityManager& registry = EntityManager::Instance();
    registry.OverallAlarm(w.hero, nullptr, Engine::Vector3(), 15);
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.runtime->StepFrames(7, 1.0 / 3.0);
        state.ResumeTiming();
        long before = BenchSupport::Allocations();
        registry.OverallAlarm(w.hero, nullptr, Engine::Vector3(), 15);
        allocations += BenchSupport::Allocations() - before;
    }
    state.counters["allocs_per_alarm"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverallAlarmAmong500);

// A throttled alarm: the cost of every shot of an automatic weapon in between.
void BM_ThrottledAlarmAmong500(benchmark::State& state) {
    World w;
    w.Crowd();
    EntityManager& registry = EntityManager::Instance();
    registry.OverallAlarm(w.hero, nullptr, Engine::Vector3(), 15);
    long before = BenchSupport::Allocations();
    for (auto _ : state) registry.OverallAlarm(w.hero, nullptr, Engine::Vector3(), 15);
    state.counters["allocs_per_alarm"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ThrottledAlarmAmong500);

// The plain linear scan of the registry the alarm is measured against.
void BM_LinearScanOf500(benchmark::State& state) {
    World w;
    w.Crowd();
    EntityManager& registry = EntityManager::Instance();
    for (auto _ : state) benchmark::DoNotOptimize(registry.Find(Engine::Vector3(1, 0, 1), 15, "Player"));
}
BENCHMARK(BM_LinearScanOf500);

}  // namespace
