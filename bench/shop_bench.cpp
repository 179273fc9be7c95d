// The game-mode pass, item lookups, a bought-items count change and the daily
// sales draw. Each ratio is measured against a plain baseline in the same run.
#include "core/base_profile.h"
#include "core/persistant_data.h"
#include "platform/storage.h"
#include "quests/game_mode_manager.h"
#include "ui/game_item.h"
#include "ui/items_manager.h"
#include "ui/sales_manager.h"
#include "ui/shop_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Game::GlobalComponent::BaseProfile;
using Game::GlobalComponent::PersistantData;
using Game::Items::GameItem;
using Game::Items::ItemsManager;
using Game::Items::SalesManager;

struct World : BenchSupport::SavingRuntime {
    World() : SavingRuntime("overcity-shop-bench", Content::None) { BenchSupport::AddStore(); }
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// ---------------------------------------------------------------- the mode pass

class Counting : public Vorlan::GameModes::RuleInterpreter {
public:
    long processed = 0;
    void RuleProcess() override { ++processed; }
};

// The manager's per-frame pass over a mode of 50 interpreters in 5 rules,
// against a plain loop of the same virtual calls over raw pointers.
void BM_ModePass50Interpreters(benchmark::State& state) {
    World w;
    std::vector<std::unique_ptr<Engine::Asset>> owned;
    std::vector<Vorlan::GameModes::RuleInterpreter*> plain;
    auto* mode = new Vorlan::GameModes::GameMode();
    owned.emplace_back(mode);
    for (int r = 0; r < 5; ++r) {
        auto* rule = new Vorlan::GameModes::Rule();
        owned.emplace_back(rule);
        for (int i = 0; i < 10; ++i) {
            auto* interpreter = new Counting();
            owned.emplace_back(interpreter);
            rule->m_RuleInterpreters.emplace_back(interpreter);
            plain.push_back(interpreter);
        }
        mode->m_rules.emplace_back(rule);
    }
    auto* manager = Engine::GameObject::Create("Modes")->AddComponent<GameModeManager>();
    manager->SetCurrentMod(mode);
    manager->Activate();
    manager->Update();  // the snapshot buffer is made once
    constexpr int kPasses = 1000;
    long allocations = 0;
    double managerTime = 0, plainTime = 0;
    for (auto _ : state) {
        long before = BenchSupport::Allocations();
        auto t0 = Clock::now();
        for (int i = 0; i < kPasses; ++i) manager->Update();
        managerTime += Seconds(t0);
        allocations += BenchSupport::Allocations() - before;
        t0 = Clock::now();
        for (int i = 0; i < kPasses; ++i)
            for (auto* interpreter : plain) interpreter->RuleProcess();
        plainTime += Seconds(t0);
        benchmark::ClobberMemory();
    }
    double passes = static_cast<double>(state.iterations()) * kPasses;
    state.counters["allocs_per_pass"] = static_cast<double>(allocations) / passes;
    state.counters["ns_per_pass"] = managerTime / passes * 1e9;
    state.counters["pass_over_plain_loop"] = plainTime > 0 ? managerTime / plainTime : 0;
    Engine::DestroyImmediate(manager->GetGameObject());
}
BENCHMARK(BM_ModePass50Interpreters)->Repetitions(5)->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- item lookups

ItemsManager* MakeRegistry(int count, int firstId = 1000) {
    Engine::GameObject* go = Engine::GameObject::Create("Items");
    auto* registry = go->AddComponent<ItemsManager>();
    for (int i = 0; i < count; ++i) {
        auto* item = Engine::GameObject::Create("Item" + std::to_string(i), &go->transform())->AddComponent<GameItem>();
        item->ID = firstId + i;
        item->ShopVariables.price = 100;
    }
    registry->Init();
    return registry;
}

// GetItem over a registry of 500 items, against a lookup in a plain map of pointers.
void BM_GetItem(benchmark::State& state) {
    World w;
    ItemsManager* registry = MakeRegistry(500);
    std::map<int32_t, GameItem*> plain;
    for (const auto& [id, ref] : registry->Items()) plain[id] = ref.Get();
    constexpr int kLookups = 10000;
    long allocations = 0;
    double registryTime = 0, plainTime = 0;
    for (auto _ : state) {
        long before = BenchSupport::Allocations();
        auto t0 = Clock::now();
        for (int i = 0; i < kLookups; ++i) benchmark::DoNotOptimize(registry->GetItem(1000 + (i * 37) % 520));
        registryTime += Seconds(t0);
        allocations += BenchSupport::Allocations() - before;
        t0 = Clock::now();
        for (int i = 0; i < kLookups; ++i) {
            auto it = plain.find(1000 + (i * 37) % 520);
            benchmark::DoNotOptimize(it == plain.end() ? nullptr : it->second);
        }
        plainTime += Seconds(t0);
    }
    double lookups = static_cast<double>(state.iterations()) * kLookups;
    state.counters["allocs_per_lookup"] = static_cast<double>(allocations) / lookups;
    state.counters["ns_per_lookup"] = registryTime / lookups * 1e9;
    state.counters["get_over_plain_map"] = plainTime > 0 ? registryTime / plainTime : 0;
}
BENCHMARK(BM_GetItem)->Repetitions(5)->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- a count change

// One count change with 50 owned items: the four arrays are stored value by
// value, each store writing the whole save file. Against one typed store
// into the same file.
void BM_CountChangeWith50OwnedItems(benchmark::State& state) {
    World w;
    for (int i = 0; i < 50; ++i) ShopManager::SetBIValue(2000 + i, 1, i % 2 == 0);
    int32_t count = 1;
    uint64_t writes = 0;
    double changeTime = 0, storeTime = 0;
    for (auto _ : state) {
        uint64_t before = PersistantData::SaveCount();
        auto t0 = Clock::now();
        ShopManager::SetBIValue(2000, ++count, true);
        changeTime += Seconds(t0);
        writes += PersistantData::SaveCount() - before;
        t0 = Clock::now();
        BaseProfile::StoreValue(count, "BenchBaseline");
        storeTime += Seconds(t0);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["file_writes_per_change"] = static_cast<double>(writes) / n;
    state.counters["ms_per_change"] = changeTime / n * 1e3;
    state.counters["change_over_one_store"] = storeTime > 0 ? changeTime / storeTime : 0;
}
BENCHMARK(BM_CountChangeWith50OwnedItems)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- the sales draw

// A new day's draw of 2 sales over a registry of N items of which nine in ten
// are owned (so most draws are skipped), with its two stores. The counter per
// item shows how the draw grows with the registry; the baseline is one store
// into the same save file.
void BM_SalesDraw(benchmark::State& state) {
    World w;
    const int count = static_cast<int>(state.range(0));
    MakeRegistry(count, 3000);
    for (int i = 0; i < count; ++i)
        if (i % 10 != 0) ShopManager::BoughtItemsCoins()[3000 + i] = 1;
    auto* sales = Engine::GameObject::Create("Sales")->AddComponent<SalesManager>();
    double drawTime = 0, storeTime = 0;
    for (auto _ : state) {
        sales->lastSalesUpdateTime = 0;  // a new day
        auto t0 = Clock::now();
        sales->UpdateSales();
        drawTime += Seconds(t0);
        t0 = Clock::now();
        BaseProfile::StoreValue(1, "BenchBaseline");
        storeTime += Seconds(t0);
        benchmark::DoNotOptimize(SalesManager::currentSales().size());
    }
    double n = static_cast<double>(state.iterations());
    state.counters["us_per_draw"] = drawTime / n * 1e6;
    state.counters["ns_per_item"] = drawTime / n / count * 1e9;
    state.counters["draw_over_one_store"] = storeTime > 0 ? drawTime / storeTime : 0;
}
BENCHMARK(BM_SalesDraw)->Arg(50)->Arg(500)->Repetitions(5)->ReportAggregatesOnly(true);

// The draw alone, without its stores, over registries of 50 and of 500 items
// (nine in ten owned), timed in the same run: linear growth would give a
// ratio of 10.
void BM_SalesDrawLinearity(benchmark::State& state) {
    World w;
    auto* sales = Engine::GameObject::Create("Sales")->AddComponent<SalesManager>();
    sales->SalesCount = 2;
    struct Size {
        int count;
        double seconds = 0;
    } sizes[] = {{50}, {500}};
    constexpr int kDraws = 200;
    for (auto _ : state) {
        for (Size& size : sizes) {
            ItemsManager* registry = MakeRegistry(size.count, 3000);
            ShopManager::BoughtItemsCoins().clear();
            for (int i = 0; i < size.count; ++i)
                if (i % 10 != 0) ShopManager::BoughtItemsCoins()[3000 + i] = 1;
            auto t0 = Clock::now();
            for (int i = 0; i < kDraws; ++i) benchmark::DoNotOptimize(sales->DrawSales());
            size.seconds += Seconds(t0);
            Engine::DestroyImmediate(registry->GetGameObject());
        }
    }
    double draws = static_cast<double>(state.iterations()) * kDraws;
    state.counters["ns_per_draw_50"] = sizes[0].seconds / draws * 1e9;
    state.counters["ns_per_draw_500"] = sizes[1].seconds / draws * 1e9;
    state.counters["draw500_over_draw50"] = sizes[0].seconds > 0 ? sizes[1].seconds / sizes[0].seconds : 0;
}
BENCHMARK(BM_SalesDrawLinearity)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
