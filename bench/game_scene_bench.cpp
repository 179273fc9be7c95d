// The bundled "Game" scene as the runner plays it (the bootstrap objects,
// then the scene), stepped at 30 frames per game second: the whole frame
// against the same scene with every component but the bodies and colliders
// switched off (physics alone), in interleaved blocks of 60 s of game time,
// with the heap allocations of the warm frames counted. The shares of the
// NPCs, the player and the camera are what the frame saves with each group's
// scripts switched off (the objects under the hero, under the camera rig,
// and under each NPC), measured in the same interleaved blocks.
#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/storage.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr double Frame = 1.0 / 30;
constexpr int BlockFrames = 60 * 30;  // 60 s of game time

struct GameScene : BenchSupport::SavingRuntime {
    GameScene() : SavingRuntime("overcity-game-bench") {
        for (const auto& name : runtime->WorldSettings()["bootstrap"]) {
            Engine::GameObject* original = Engine::LoadTemplate(name.get<std::string>());
            Engine::GameObject* made = Engine::Instantiate(original);
            made->SetName(original->Name());
            Engine::DontDestroyOnLoad(made);
        }
        runtime->LoadSceneNow("Game", Engine::LoadSceneMode::Single);
        for (Engine::GameObject* o : runtime->AllObjects(false))
            for (Engine::Component* c : o->GetComponents<Engine::Component>())
                if (!dynamic_cast<Engine::Collider*>(c) && !dynamic_cast<Engine::Rigidbody*>(c) &&
                    !dynamic_cast<Engine::Transform*>(c) && c->Enabled()) {
                    scripts.emplace_back(c);
                    groups[GroupOf(*o)].emplace_back(c);
                }
    }
    enum Group { HeroGroup, CameraGroup, NpcGroup, Rest, GroupCount };
    static Group GroupOf(Engine::GameObject& o) {
        Engine::GameObject* root = o.transform().Root()->GetGameObject();
        if (root->Name() == "Hero") return HeroGroup;
        if (root->Name() == "GameCamera") return CameraGroup;
        if (root->GetComponent<BaseNPC>() || root->GetComponent<BaseStatusNPC>()) return NpcGroup;
        return Rest;
    }
    void Step() {
        runtime->Step(Frame);
        // The audio recorder keeps every play for tests; a long run must not grow it.
        if (++frames % 1000 == 0) Engine::AudioRecorder::Clear();
    }
    static void Switch(std::vector<Engine::Ref<Engine::Component>>& list, bool on) {
        for (auto& c : list)
            if (Engine::Component* component = c.Get()) component->SetEnabled(on);
    }
    void Scripts(bool on) { Switch(scripts, on); }
    // 60 s of game time after one settling frame, in wall seconds.
    double Block() {
        Step();
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < BlockFrames; ++k) Step();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    std::vector<Engine::Ref<Engine::Component>> scripts;
    std::vector<Engine::Ref<Engine::Component>> groups[GroupCount];
    long frames = 0;
};

void GameSceneSixtySeconds(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    GameScene scene;
    for (int i = 0; i < 300; ++i) scene.Step();  // warm: 10 s
    double whole = 0, physics = 0, without[GameScene::Rest] = {};
    long allocations = 0, counted = 0;
    for (auto _ : state) {
        scene.Scripts(true);
        scene.Step();
        long before = BenchSupport::Allocations();
        auto t0 = Clock::now();
        for (int k = 0; k < BlockFrames; ++k) scene.Step();
        auto t1 = Clock::now();
        allocations += BenchSupport::Allocations() - before;
        counted += BlockFrames;
        scene.Scripts(false);
        scene.Step();
        auto t2 = Clock::now();
        for (int k = 0; k < BlockFrames; ++k) scene.Step();
        auto t3 = Clock::now();
        whole += std::chrono::duration<double>(t1 - t0).count();
        physics += std::chrono::duration<double>(t3 - t2).count();
        scene.Scripts(true);
        for (int g = 0; g < GameScene::Rest; ++g) {
            GameScene::Switch(scene.groups[g], false);
            without[g] += scene.Block();
            GameScene::Switch(scene.groups[g], true);
        }
    }
    const char* names[] = {"share_player", "share_camera", "share_npcs"};
    for (int g = 0; g < GameScene::Rest; ++g)
        state.counters[names[g]] = whole > 0 ? std::max(0.0, whole - without[g]) / whole : 0;
    state.counters["share_physics"] = whole > 0 ? physics / whole : 0;
    state.counters["fps_wall"] = whole > 0 ? double(counted) / whole : 0;
    state.counters["us_per_frame"] = whole * 1e6 / double(counted);
    state.counters["physics_alone_us_per_frame"] = physics * 1e6 / double(counted);
    state.counters["frame_over_physics"] = physics > 0 ? whole / physics : 0;
    state.counters["allocations_per_frame"] = double(allocations) / double(counted);
}
BENCHMARK(GameSceneSixtySeconds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
