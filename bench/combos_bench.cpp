// Kill combos and buffs: the counter's frame while no combo runs, many
// active buffs' physics steps (linear in their number), and the hero's
// tunnelling guard in flight. None of them may allocate once running.
#include "core/persistant_data.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "player/combo_manager.h"
#include "player/dont_go_through_things.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <memory>
#include <string>

namespace {

struct World : BenchSupport::SavingRuntime {
    World() : SavingRuntime("overcity-combos-bench", Content::None) { BenchSupport::AddStore(); }
    void Step(double dt = 0.02) { runtime->Step(dt); }
};

void Report(benchmark::State& state, long before, const char* name) {
    state.counters[name] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
}

// The counter with its meter on screen, between combos.
void BM_IdleComboFrame(benchmark::State& state) {
    World w;
    Engine::GameObject* managers = Engine::GameObject::Create("Combos");
    auto* combos = managers->AddComponent<ComboManager>();
    combos->AutoСalculateMaxTime = false;
    Engine::GameObject* panel = Engine::GameObject::Create("Panel");
    combos->ComboPanel = panel;
    combos->ComboMeterText = Engine::GameObject::Create("Text", &panel->transform())->AddComponent<Engine::Text>();
    combos->ComboMeterSlider =
        Engine::GameObject::Create("Slider", &panel->transform())->AddComponent<Engine::Slider>();
    for (int i = 0; i < 10; ++i) w.Step();
    long before = BenchSupport::Allocations();
    for (auto _ : state) w.Step();
    Report(state, before, "allocs_per_frame");
}
BENCHMARK(BM_IdleComboFrame)->Repetitions(5)->ReportAggregatesOnly(true);

// N stackable buffs that stay on, each with a step of its own.
void BM_BuffSteps(benchmark::State& state) {
    World w;
    Engine::GameObject* holder = Engine::GameObject::Create("Buffs");
    std::vector<BaseBuff*> buffs;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* buff = holder->AddComponent<EnrageCombo>();
        buff->EffectDuration = 1e6f;
        buff->StackableDuration = true;
        buffs.push_back(buff);
    }
    w.Step();
    for (BaseBuff* b : buffs) b->StartEffect();
    for (int i = 0; i < 10; ++i) w.Step();
    long before = BenchSupport::Allocations();
    for (auto _ : state) w.Step();
    Report(state, before, "allocs_per_step");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuffSteps)->Arg(25)->Arg(50)->Arg(100)->Complexity(benchmark::oN)->Repetitions(5);

// The hero's body in level flight at 30 m/s with a trigger child: one cast a step.
void BM_GuardStep(benchmark::State& state) {
    World w;
    Engine::GameObject* hero = Engine::GameObject::Create("Hero");
    hero->SetLayer(9);
    auto* body = hero->AddComponent<Engine::Rigidbody>();
    body->SetUseGravity(false);
    auto* capsule = hero->AddComponent<Engine::CapsuleCollider>();
    capsule->SetHeight(1.8f);
    capsule->SetRadius(0.3f);
    capsule->SetCenter({0, 0.9f, 0});
    hero->AddComponent<DontGoThroughThings>();
    auto* sensor = Engine::GameObject::Create("Sensor", &hero->transform())->AddComponent<Engine::SphereCollider>();
    sensor->SetIsTrigger(true);
    sensor->SetRadius(0.6f);
    w.Step();
    body->SetVelocity({0, 0, 30});
    for (int i = 0; i < 10; ++i) w.Step();
    long before = BenchSupport::Allocations();
    for (auto _ : state) {
        // Held in the open: the body flies back every 100 m.
        if (body->Position().z > 100) body->SetPosition({0, 0, 0});
        w.Step();
    }
    Report(state, before, "allocs_per_step");
}
BENCHMARK(BM_GuardStep)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
