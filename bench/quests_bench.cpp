// The quest hub: a kill delivered to the active quests' tasks, and the hub's
// frame (the mini-map mark following the marked quest's target).
#include "core/persistant_data.h"
#include "core/pool_manager.h"
#include "platform/storage.h"
#include "quests/dialog_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "quests/qwest_hud.h"
#include "quests/qwest_markers.h"
#include "quests/qwest_tasks.h"
#include "ui/in_game_log_manager.h"
#include "world/mark_for_mini_map.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <memory>
#include <vector>

namespace {

using namespace Game::GlobalComponent::Qwest;
using Game::GlobalComponent::InGameLogManager;
using Game::GlobalComponent::PoolManager;

struct World : BenchSupport::SavingRuntime {
    World() : SavingRuntime("overcity-quests-bench", Content::None) {
        BenchSupport::AddStore();
        Engine::GameObject::Create("Pool")->AddComponent<PoolManager>();
        Engine::GameObject::Create("Log")->AddComponent<InGameLogManager>();
        Engine::GameObject::Create("Timer")->AddComponent<QwestTimerManager>();
        Engine::GameObject::Create("Dialogs")->AddComponent<Game::DialogSystem::DialogManager>();
        Engine::GameObject* start = runtime->RegisterTemplate(
            Engine::Json::Parse(R"({"name": "QwestStart", "components": {"QwestStart": {}}})"), "QwestStart");
        Engine::GameObject* go = Engine::GameObject::Create("Hub");
        go->SetActive(false);
        hub = go->AddComponent<GameEventManager>();
        hub->QwestStartPrefab = start->GetComponent<QwestStart>();
        go->SetActive(true);
    }
    // n active quests, each on a collect-items task that hears the kills of its faction.
    void ActiveQuests(int n) {
        for (int i = 0; i < n; ++i) {
            auto quest = std::make_unique<Qwest>();
            quest->Name = "Q" + std::to_string(i);
            auto task = std::make_unique<CollectItemsTask>();
            task->TargetFaction = Faction::Civilian;
            task->InitialCountToCollect = 1000;
            quest->AddTask(std::move(task));
            Qwest* q = hub->AddQwest(std::move(quest));
            hub->PlaceQuestOnMap(q);
            hub->StartQwest(q);
        }
    }
    GameEventManager* hub = nullptr;
};

// HitEntity::OnDie's call: the receiver takes its snapshot of the active
// quests and hands the kill to each current task.
void BM_NpcKilledEventToActiveQuests(benchmark::State& state) {
    World w;
    w.ActiveQuests(static_cast<int>(state.range(0)));
    IEvent& receiver = w.hub->Event();
    receiver.NpcKilledEvent(Engine::Vector3(), Faction::Civilian, nullptr, nullptr);
    long before = BenchSupport::Allocations();
    for (auto _ : state) receiver.NpcKilledEvent(Engine::Vector3(1, 0, 1), Faction::Civilian, nullptr, nullptr);
    state.counters["allocs_per_event"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NpcKilledEventToActiveQuests)->Arg(1)->Arg(5)->Arg(20)->Arg(80)->Complexity(benchmark::oN);

// The same tasks called directly, without the hub: the floor the delivery is measured against.
void BM_KillCalledOnTasksDirectly(benchmark::State& state) {
    World w;
    w.ActiveQuests(static_cast<int>(state.range(0)));
    std::vector<BaseTask*> tasks;
    for (Qwest* q : w.hub->ActiveQwests) tasks.push_back(q->currentTask);
    for (auto _ : state)
        for (BaseTask* t : tasks) t->NpcKilledEvent(Engine::Vector3(1, 0, 1), Faction::Civilian, nullptr, nullptr);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KillCalledOnTasksDirectly)->Arg(1)->Arg(5)->Arg(20)->Arg(80)->Complexity(benchmark::oN);

// The hub's frame with a marked quest whose target the mini-map mark follows.
void BM_HubFrameUpdate(benchmark::State& state) {
    World w;
    Engine::GameObject* mark = Engine::GameObject::Create("QuestTargetMark");
    w.hub->MMMark = mark->AddComponent<MarkForMiniMap>();
    Engine::GameObject* target = Engine::GameObject::Create("Target");
    auto quest = std::make_unique<Qwest>();
    quest->Name = "Marked";
    auto task = std::make_unique<CollectItemsTask>();
    task->Target = &target->transform();
    BaseTask* raw = quest->AddTask(std::move(task));
    quest->currentTask = raw;
    w.hub->MarkedQwest = w.hub->AddQwest(std::move(quest));
    w.hub->Update();
    long before = BenchSupport::Allocations();
    float x = 0;
    for (auto _ : state) {
        target->transform().SetPosition(Engine::Vector3(x += 0.01f, 0, 0));
        w.hub->Update();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HubFrameUpdate);

}  // namespace
