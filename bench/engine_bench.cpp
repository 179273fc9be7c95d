// The frame's hook loop over many components beside a plain loop over the
// same components, and template copies with their allocations.
#include "alloc_counter.h"
#include "platform/engine.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Engine;

namespace {

class Spinner : public Component {
public:
    float angle = 0;
    float speed = 1;
    void Update() override { angle += speed * Time::DeltaTime(); }
    void FixedUpdate() override { speed += 0.001f * Time::DeltaTime(); }
    void Fields(FieldVisitor& v) override { v.Field("speed", speed); }
};
ENGINE_REGISTER(Spinner);

double NowNs() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// One frame of 0.02 s (one fixed step: FixedUpdate and Update on every
// component) against a plain loop calling the same two hooks through the same
// pointers, interleaved, at 1,000, 10,000 and 100,000 components in one
// runtime that grows. Counters: nanoseconds a component for each, the frame's
// ratio to the plain loop, and the per-component cost at 10k and 100k over
// the cost at 1k.
void BM_HookLoopScaling(benchmark::State& state) {
    const int sizes[3] = {1000, 10000, 100000};
    double frameNs[3] = {}, plainNs[3] = {};
    long steadyAllocations = 0;
    for (auto _ : state) {
        Runtime rt;
        std::vector<Component*> plain;
        for (int s = 0; s < 3; ++s) {
            const int n = sizes[s];
            while (static_cast<int>(plain.size()) < n)
                plain.push_back(GameObject::Create("S")->AddComponent<Spinner>());
            for (int i = 0; i < 3; ++i) rt.Step(0.02);  // past Start and first-use growth
            const int rounds = std::max(5, 2000000 / n);
            double frame = 0, loop = 0;
            long before = BenchSupport::Allocations();
            for (int r = 0; r < rounds; ++r) {
                double t0 = NowNs();
                rt.Step(0.02);
                double t1 = NowNs();
                for (Component* c : plain) {
                    c->FixedUpdate();
                    c->Update();
                }
                double t2 = NowNs();
                frame += t1 - t0;
                loop += t2 - t1;
            }
            steadyAllocations += BenchSupport::Allocations() - before;
            frameNs[s] = frame / rounds / n;
            plainNs[s] = loop / rounds / n;
        }
        benchmark::DoNotOptimize(plain.data());
    }
    const char* names[3] = {"1k", "10k", "100k"};
    for (int s = 0; s < 3; ++s) {
        state.counters[std::string("ns_per_component_") + names[s]] = frameNs[s];
        state.counters[std::string("ratio_to_plain_") + names[s]] = frameNs[s] / plainNs[s];
    }
    state.counters["per_component_10k_over_1k"] = frameNs[1] / frameNs[0];
    state.counters["per_component_100k_over_1k"] = frameNs[2] / frameNs[0];
    state.counters["allocations_in_steady_frames"] = static_cast<double>(steadyAllocations);
}
BENCHMARK(BM_HookLoopScaling)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// A frame while switched-off copies wait for their first activation, as a
// warm pool keeps them: waiting to start must cost the frame nothing.
void BM_FrameWithCopiesWaitingToStart(benchmark::State& state) {
    Runtime rt;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) GameObject::Create("S")->AddComponent<Spinner>();
    for (int i = 0; i < 100; ++i) {
        GameObject* waiting = GameObject::Create("Waiting");
        waiting->SetActive(false);
        waiting->AddComponent<Spinner>();
        GameObject::Create("Disabled")->AddComponent<Spinner>()->SetEnabled(false);
    }
    for (int i = 0; i < 3; ++i) rt.Step(0.02);
    long before = BenchSupport::Allocations();
    for (auto _ : state) rt.Step(0.02);
    long allocated = BenchSupport::Allocations() - before;
    state.counters["allocations_per_frame"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameWithCopiesWaitingToStart)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A routine started, waited one frame and ended, again and again, as a gun's
// reload is: once the first has ended, a start allocates nothing.
class Reloader : public Component {
public:
    Routine Reload() {
        co_await NextFrame();
        ++reloads;
    }
    long reloads = 0;
};

void BM_RoutineStartAgainAndAgain(benchmark::State& state) {
    Runtime rt;
    auto* reloader = GameObject::Create("Gun")->AddComponent<Reloader>();
    rt.Step(0.02);
    reloader->StartRoutine(reloader->Reload());
    rt.Step(0.02);
    rt.Step(0.02);
    long before = BenchSupport::Allocations();
    for (auto _ : state) {
        reloader->StartRoutine(reloader->Reload());
        rt.Step(0.02);
    }
    long allocated = BenchSupport::Allocations() - before;
    state.counters["allocations_per_start"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RoutineStartAgainAndAgain)->Unit(benchmark::kMicrosecond);

// Copy and destroy of a template of 20 objects, each with one component;
// allocations_per_object counts what the copies alone allocate.
void BM_InstantiateDestroy20(benchmark::State& state) {
    Runtime rt;
    Json::Value doc = {
        {"name", "T"}, {"components", {{"Spinner", {{"speed", 2}}}}}, {"children", Json::Value::array()}};
    for (int i = 0; i < 19; ++i)
        doc["children"].push_back(
            {{"name", "C" + std::to_string(i)}, {"components", {{"Spinner", Json::Value::object()}}}});
    GameObject* t = rt.RegisterTemplate(doc, "T");
    for (int i = 0; i < 3; ++i) {  // past first-use growth of the engine's lists
        DestroyImmediate(Instantiate(t));
        rt.Step(0);
    }
    long copyAllocations = 0;
    for (auto _ : state) {
        long before = BenchSupport::Allocations();
        GameObject* copy = Instantiate(t);
        copyAllocations += BenchSupport::Allocations() - before;
        DestroyImmediate(copy);
        rt.Step(0);
    }
    state.counters["allocations_per_object"] =
        static_cast<double>(copyAllocations) / static_cast<double>(state.iterations() * 20);
}
BENCHMARK(BM_InstantiateDestroy20)->Unit(benchmark::kMicrosecond);

}  // namespace
