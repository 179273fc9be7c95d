// The save of a typical profile and the pool's take and return.
#include "core/base_profile.h"
#include "core/pool_manager.h"
#include "platform/storage.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

using namespace Game::GlobalComponent;

struct World : BenchSupport::SavingRuntime {
    World() : SavingRuntime("overcity-core-bench", Content::None) {}
};

// One typed store into a save file of 500 keys: serialise, write the whole
// file atomically. Compared with writing the same bytes once.
void BM_ProfileStoreInto500Keys(benchmark::State& state) {
    World w;
    BenchSupport::AddStore();
    for (int i = 0; i < 500; ++i)
        PersistantData::SetString("v1_3_Key" + std::to_string(i), "{\"$content\":12345,\"$type\":\"System.Int32\"}");
    int32_t v = 0;
    BaseProfile::StoreValue(v, "Key7");  // warm: the store's buffers have their size
    long before = BenchSupport::Allocations();
    for (auto _ : state) BaseProfile::StoreValue(++v, "Key7");
    state.counters["allocs_per_store"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(PersistantData::instance().Store().Data().ToText().size()));
}
BENCHMARK(BM_ProfileStoreInto500Keys);

void BM_WriteSameBytesOnce(benchmark::State& state) {
    World w;
    SaveDictionary d;
    for (int i = 0; i < 500; ++i)
        d.SetString("v1_3_Key" + std::to_string(i), "{\"$content\":12345,\"$type\":\"System.Int32\"}");
    std::string text = d.ToText();
    std::string path = w.folder + "/plain.json";
    for (auto _ : state) Engine::Storage::WriteAllText(path, text);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WriteSameBytesOnce);

// Take and return of a warm pool of a 10-object template.
void BM_PoolTakeAndReturn(benchmark::State& state) {
    World w;
    auto* pool = Engine::GameObject::Create("Pool")->AddComponent<PoolManager>();
    Engine::Json::Value doc = Engine::Json::Parse(R"({"name": "Crowd", "children": [
        {"name": "c1"}, {"name": "c2"}, {"name": "c3"}, {"name": "c4"}, {"name": "c5"},
        {"name": "c6"}, {"name": "c7"}, {"name": "c8"}, {"name": "c9"}]})");
    Engine::GameObject* crowd = w.runtime->RegisterTemplate(doc, "Crowd");
    pool->InitPoolingPrefab(crowd, 4);
    for (int i = 0; i < 8; ++i) pool->ReturnToPool(pool->GetFromPool(crowd));  // warm
    long before = BenchSupport::Allocations();
    for (auto _ : state) {
        Engine::GameObject* copy = pool->GetFromPool(crowd, {1, 2, 3}, Engine::Quaternion::Identity());
        benchmark::DoNotOptimize(copy);
        pool->ReturnToPool(copy);
    }
    state.counters["allocs_per_round_trip"] =
        static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PoolTakeAndReturn);

}  // namespace
