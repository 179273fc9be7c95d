// The HUD's per-frame and per-kill paths: the message log's frame while lines
// come, show and leave, and a kill heard by twenty kill achievements. Both
// run every frame or every kill of a fight, so neither may allocate.
#include "core/persistant_data.h"
#include "core/pool_manager.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "player/character_sensor.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "quests/achievement.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "ui/in_game_log_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <memory>
#include <string>

namespace {

using Game::GlobalComponent::InGameLogManager;
using Game::GlobalComponent::MessageType;
using Game::GlobalComponent::PoolManager;
using namespace Game::GlobalComponent::Qwest;

struct HudWorld : BenchSupport::SavingRuntime {
    explicit HudWorld(const char* name) : SavingRuntime(name, Content::None) {
        BenchSupport::AddStore();
        Engine::GameObject::Create("Pool")->AddComponent<PoolManager>();
    }
};

// Frames of the log while a steady stream of lines passes through it: each
// is queued, shown in turn, pushes the oldest off at the limit and leaves
// after its life. Queuing a line formats its text and is not the frame's
// work, so its allocations are left out of the count.
void BM_LogFrameUpdate(benchmark::State& state) {
    HudWorld w("overcity-log-bench");
    Engine::GameObject* sample = w.runtime->RegisterTemplate(
        Engine::Json::Parse(R"({"name": "Line", "components": {"RectTransform": {}, "Text": {}}})"), "Line");
    auto* log = Engine::GameObject::Create("Log")->AddComponent<InGameLogManager>();
    log->TextSample = sample->GetComponent<Engine::Text>();
    log->InGameLogPanel = Engine::GameObject::Create("Panel")->AddComponent<Engine::RectTransform>();
    log->StartTextPosition = Engine::GameObject::Create("Start")->AddComponent<Engine::RectTransform>();
    log->StartedShowTime = 0.1f;
    log->MessageLifeTime = 0.5f;
    const double dt = 1.0 / 60;
    auto queue = [&] {
        for (int i = 0; i < 4; ++i) log->RegisterNewMessage(MessageType::Money, "150 + 15");
    };
    // Warm: the pool holds its lines and the lists their capacity.
    for (int round = 0; round < 4; ++round) {
        queue();
        for (int f = 0; f < 120; ++f) w.runtime->Step(dt);
    }
    const float warmed = log->lastMessageShowedTime;
    long excluded = 0;
    long before = BenchSupport::Allocations();
    for (auto _ : state) {
        if (log->Queued().empty() && log->Shown().size() < 2) {
            state.PauseTiming();
            long at = BenchSupport::Allocations();
            queue();
            excluded += BenchSupport::Allocations() - at;
            state.ResumeTiming();
        }
        w.runtime->Step(dt);
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(BenchSupport::Allocations() - before - excluded) / static_cast<double>(state.iterations());
    if (log->lastMessageShowedTime <= warmed) state.SkipWithError("no line was shown while measured");
}
BENCHMARK(BM_LogFrameUpdate);

// HitEntity::OnDie's second call: the hub's kill event raised to twenty
// kill achievements, each checking the victim and the killer and counting.
void BM_NpcKilledEventToKillAchievements(benchmark::State& state) {
    HudWorld w("overcity-achievements-bench");
    Engine::GameObject* body = Engine::GameObject::Create("Hero");
    body->AddComponent<Engine::SphereCollider>();
    body->AddComponent<CharacterSensor>();
    auto* hero = body->AddComponent<Player>();
    Engine::GameObject* players = Engine::GameObject::Create("Players");
    players->SetActive(false);
    players->AddComponent<PlayerManager>()->CharacterObj = body;
    players->AddComponent<PlayerInteractionsManager>();
    players->SetActive(true);

    auto* data = dynamic_cast<AchievementData*>(w.runtime->RegisterAsset(
        Engine::Json::Parse(R"({"type": "AchievementData", "name": "Achievements"})"), "bench"));
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        // Targets no run reaches: every kill counts, none completes.
        std::string json = R"({"type": "KillAchievement", "name": "Kill)" + std::to_string(i) +
                           R"(", "achievementName": "Kill)" + std::to_string(i) +
                           R"(", "achiveParams": {"achiveTarget": 2000000000}, "killtarget": [2000000000],
                               "rewardvalue": [100]})";
        data->achievements.emplace_back(
            dynamic_cast<Achievement*>(w.runtime->RegisterAsset(Engine::Json::Parse(json), "bench")));
    }
    Engine::GameObject* go = Engine::GameObject::Create("Hub");
    go->SetActive(false);
    auto* hub = go->AddComponent<GameEventManager>();
    hub->achievementData = data;
    go->SetActive(true);
    w.runtime->Step(1.0 / 60);

    hub->NpcKilledEvent.Raise(Engine::Vector3(), Faction::Gang, nullptr, hero);
    long before = BenchSupport::Allocations();
    for (auto _ : state) hub->NpcKilledEvent.Raise(Engine::Vector3(1, 0, 1), Faction::Gang, nullptr, hero);
    state.counters["allocs_per_event"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
    auto* first = dynamic_cast<KillAchievement*>(data->achievements.front().Get());
    if (!first || first->achiveParams.achiveCounter < static_cast<int32_t>(state.iterations()))
        state.SkipWithError("the kill achievements did not count the kills");
}
BENCHMARK(BM_NpcKilledEventToKillAchievements)->Arg(20);

}  // namespace
