// 1,000 animators stepping one animation pass, and the heap allocations of a
// steady pass (should be none).
#include "platform/animation.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every allocation of the benchmark process. Only one benchmark file
// may replace the global allocator; others can read this counter.
std::atomic<long long> benchAllocations{0};

void* operator new(std::size_t n) {
    benchAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// GCC cannot see that this operator new is malloc underneath.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

const char* kController = R"({
  "parameters": [ {"name": "Forward", "type": "float"}, {"name": "Shoot", "type": "trigger"} ],
  "clips": { "Idle": {"length": 2}, "Walk": {"length": 1, "velocity": [0, 0, 1]},
             "Run": {"length": 0.6, "velocity": [0, 0, 4]}, "Shoot": {"length": 1, "loop": false} },
  "layers": [ { "name": "Base", "default": "Move",
    "states": [ {"name": "Idle", "clip": "Idle"},
                {"name": "Move", "blend": {"parameter": "Forward",
                   "children": [ {"clip": "Walk", "threshold": 0}, {"clip": "Run", "threshold": 1} ]}},
                {"name": "Shooting", "clip": "Shoot"} ],
    "transitions": [
      {"from": "Move", "to": "Idle", "conditions": [ {"parameter": "Forward", "mode": "less", "threshold": -1} ]},
      {"from": "Any", "to": "Shooting", "conditions": [ {"parameter": "Shoot", "mode": "if"} ]} ] } ]
})";

void BM_AnimatorsStepOnePass(benchmark::State& state) {
    Engine::Runtime rt;
    auto controller = Engine::AnimatorController::FromJson(Engine::Json::Parse(kController), "Bench");
    for (int i = 0; i < 1000; ++i) {
        auto* a = Engine::GameObject::Create("A")->AddComponent<Engine::Animator>();
        a->SetController(controller);
        a->SetFloat("Forward", static_cast<float>(i % 10) / 10.f);
    }
    auto& system = Engine::AnimationSystem::Get();
    system.AnimationPass(1.f / 30);  // first pass enters the states
    long long before = benchAllocations.load();
    for (auto _ : state) system.AnimationPass(1.f / 30);
    state.counters["allocationsPerPass"] =
        static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AnimatorsStepOnePass)->Unit(benchmark::kMicrosecond);

}  // namespace
