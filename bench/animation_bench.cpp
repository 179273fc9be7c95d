// 1,000 animators stepping one animation pass, and the heap allocations of a
// steady pass (should be none).
#include "platform/animation.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"

namespace {

// Move is the default state, blending Walk into Run as Forward goes from 0 to 1. Leaving it for
// Idle takes a Forward below -1, and Shooting takes the trigger; the benchmark supplies neither,
// so the measured passes stay in the blend.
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
        // Spreads the animators over ten blend positions, 0 to 0.9: animator 17 gets 0.7, between
        // the two clips.
        a->SetFloat("Forward", static_cast<float>(i % 10) / 10.f);
    }
    auto& system = Engine::AnimationSystem::Get();
    system.AnimationPass(1.f / 30);  // first pass enters the states
    // Read after the first pass, so that what entering the states allocates stays out of the
    // figure.
    long before = BenchSupport::Allocations();
    for (auto _ : state) system.AnimationPass(1.f / 30);
    // A mean over the whole loop: one allocation in 1,000 passes shows as 0.001, not as zero.
    state.counters["allocationsPerPass"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AnimatorsStepOnePass)->Unit(benchmark::kMicrosecond);

}  // namespace
