// A frame over many active components, and template copies.
#include "alloc_counter.h"
#include "platform/engine.h"

#include <benchmark/benchmark.h>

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

// One frame of 0.02 s (one fixed step) over N components with both hooks.
void BM_FrameOverComponents(benchmark::State& state) {
    Runtime rt;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) GameObject::Create("S")->AddComponent<Spinner>();
    for (int i = 0; i < 3; ++i) rt.Step(0.02);  // past Start and first-use growth
    long before = BenchSupport::Allocations();
    for (auto _ : state) rt.Step(0.02);
    long allocated = BenchSupport::Allocations() - before;
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_frame"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameOverComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same frame while switched-off copies wait for their first activation,
// as a warm pool keeps them: waiting to start must cost the frame nothing.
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

// Copy and destroy of a template of 20 objects, each with one component.
void BM_InstantiateDestroy20(benchmark::State& state) {
    Runtime rt;
    Json::Value doc = {
        {"name", "T"}, {"components", {{"Spinner", {{"speed", 2}}}}}, {"children", Json::Value::array()}};
    for (int i = 0; i < 19; ++i)
        doc["children"].push_back(
            {{"name", "C" + std::to_string(i)}, {"components", {{"Spinner", Json::Value::object()}}}});
    GameObject* t = rt.RegisterTemplate(doc, "T");
    for (auto _ : state) {
        GameObject* copy = Instantiate(t);
        DestroyImmediate(copy);
        rt.Step(0);
    }
}
BENCHMARK(BM_InstantiateDestroy20)->Unit(benchmark::kMicrosecond);

}  // namespace
