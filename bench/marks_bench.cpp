// The marks: a search round over the pooled NPCs, steady frames of the
// mini-map with its marks and of the screen marks.
#include "ai/base_status_npc.h"
#include "core/pool_manager.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "world/mark_for_mini_map.h"
#include "world/mini_map.h"
#include "world/ui_mark_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <memory>
#include <string>

namespace {

using Game::GlobalComponent::PoolManager;

// Measures the time and the heap allocations of three loops: search rounds, screen-mark updates
// and mini-map frames. Each benchmark builds its own Scene, which owns a runtime with a pool, a
// tagged main camera and a mark manager that knows one mark type. The work then runs once before
// the allocation counter is read, so the first pass is left out. The growth of the counter over
// the timed loop, divided by the iterations, is the figure reported.
struct Scene {
    Scene() {
        runtime = std::make_unique<Engine::Runtime>();
        pool = Engine::GameObject::Create("Pool")->AddComponent<PoolManager>();
        Engine::GameObject* cameraObject = Engine::GameObject::Create("Camera");
        cameraObject->SetTag("MainCamera");
        camera = cameraObject->AddComponent<Engine::Camera>();
        // The list holds a single type, "Kill", and BM_ScreenMarksFrame asks for its marks by that
        // same string, so the two must stay equal.
        data = std::make_unique<MarkListBase>();
        MarkDetails kill;
        kill.markType = "Kill";
        data->m_Details.push_back(kill);
        Engine::GameObject* root = Engine::GameObject::Create("Marks");
        root->AddComponent<Engine::Canvas>();
        root->AddComponent<Engine::RectTransform>();
        marks = root->AddComponent<UIMarkManager>();
        marks->m_Camera = camera;
        marks->m_MarksData = data.get();
        marks->m_MarkParent = &root->transform();
        Engine::GameObject* sample = Engine::GameObject::Create("MarkSample");
        sample->AddComponent<Engine::RectTransform>();
        auto* group = sample->AddComponent<Engine::CanvasGroup>();
        auto* view = sample->AddComponent<UIMarkViewBase>();
        // The view is put together by hand, so its group has to be assigned here before the
        // manager receives it as the prefab.
        view->m_Group = group;
        marks->m_UIMarkSimplePrefab = view;
    }
    // n NPCs in use, from three templates (a pool holds 100 of each).
    void Npcs(int n) {
        Engine::GameObject* kinds[3];
        for (int k = 0; k < 3; ++k) {
            std::string name = "Npc" + std::to_string(k);
            kinds[k] = runtime->RegisterTemplate(
                Engine::Json::Parse(R"({"name": ")" + name + R"(", "components": {"BaseStatusNPC": {}}})"), name);
        }
        // Taking i % 3 spreads the NPCs evenly, so 300 of them fill each of the three pools to its
        // 100. The x values jump about (0, 37, 74, and 33 at i = 9), so the order of creation is
        // not the order along x and the sort has work to do.
        for (int i = 0; i < n; ++i)
            pool->GetFromPool<BaseStatusNPC>(kinds[i % 3],
                                             Engine::Vector3(static_cast<float>((i * 37) % 300), 0, 10.f + i % 17));
    }
    std::unique_ptr<Engine::Runtime> runtime;
    PoolManager* pool = nullptr;
    Engine::Camera* camera = nullptr;
    std::unique_ptr<MarkListBase> data;
    UIMarkManager* marks = nullptr;
};

// One 0.3 s round of a quest task's search: fill, sort nearest first, mark.
void BM_SearchRound(benchmark::State& state) {
    Scene s;
    s.Npcs(static_cast<int>(state.range(0)));
    SearchProcess<BaseStatusNPC> search;
    search.Initialize();
    // This round comes before the counter is read, so whatever the first one allocates stays out
    // of the average.
    search.Processing();
    long before = BenchSupport::Allocations();
    for (auto _ : state) search.Processing();
    state.counters["allocs_per_round"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
    search.Release();
}
BENCHMARK(BM_SearchRound)->Arg(100)->Arg(300);

// A steady frame of the screen marks: n dynamic marks on targets in view.
void BM_ScreenMarksFrame(benchmark::State& state) {
    Scene s;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        Engine::GameObject* target = Engine::GameObject::Create("T" + std::to_string(i));
        target->transform().SetPosition({static_cast<float>(i - n / 2) * 3, 0, 20.f + i});
        s.marks->AddDinamicMark(&target->transform(), "Kill");
    }
    // One whole step runs first, uncounted. The loop then calls Update directly, so it times the
    // mark manager alone and not the rest of a frame.
    s.runtime->Step(1.0 / 30.0);
    long before = BenchSupport::Allocations();
    for (auto _ : state) s.marks->Update();
    state.counters["allocs_per_frame"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScreenMarksFrame)->Arg(10)->Arg(40);

// A steady frame of the small mini-map with n marks around the hero: the map
// follows, each mark moves its icon and its arrow routine steps.
void BM_MiniMapFrame(benchmark::State& state) {
    Scene s;
    Engine::GameObject* hero = Engine::GameObject::Create("Hero");
    Engine::GameObject* root = Engine::GameObject::Create("MiniMap");
    // The map stays inactive until its target and camera are set, so activation finds both in
    // place. The marked objects below get their arrow sprite the same way.
    root->SetActive(false);
    Engine::GameObject* cameraObject = Engine::GameObject::Create("MapCamera", &root->transform());
    auto* mapCamera = cameraObject->AddComponent<Engine::Camera>();
    mapCamera->SetOrthographic(true);
    auto* map = root->AddComponent<MiniMap>();
    map->Target = hero;
    map->MiniMapCamera = mapCamera;
    root->SetActive(true);
    Engine::Sprite arrow;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        Engine::GameObject* object = Engine::GameObject::Create("Marked" + std::to_string(i));
        // Both coordinates stay within -150 to 149. With i = 49, x is 343 % 300 - 150 = -107 and z
        // is 637 % 300 - 150 = -113.
        object->transform().SetPosition(
            {static_cast<float>(i * 7 % 300) - 150, 0, static_cast<float>(i * 13 % 300) - 150});
        object->SetActive(false);
        object->AddComponent<MarkForMiniMap>()->ArrowImage = &arrow;
        object->SetActive(true);
    }
    s.runtime->Step(1.0 / 30.0);
    float x = 0;
    long before = BenchSupport::Allocations();
    for (auto _ : state) {
        // The hero moves 0.1 along x before every step, so the map and its marks have a new
        // position to follow each frame. The whole runtime step is timed here, unlike in the
        // screen-mark loop.
        x += 0.1f;
        hero->transform().SetPosition({x, 0, 0});
        s.runtime->Step(1.0 / 30.0);
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
}
// With 0 marks the run gives the cost of the map and the step alone, against which the 50 and 100
// runs can be read.
BENCHMARK(BM_MiniMapFrame)->Arg(0)->Arg(50)->Arg(100);

}  // namespace
