// The roulette's weighted draw over 50 prizes and one frame of a spinning
// roulette strip. Each ratio is measured against a plain baseline in the same
// run; both report their heap allocations.
#include "core/persistant_data.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "ui/roulette.h"
#include "ui/roulette_prizes.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace Roulette;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct World : BenchSupport::SavingRuntime {
    World() : SavingRuntime("overcity-prizes-bench", Content::None) { BenchSupport::AddStore(); }
};

class Quiet : public Prize {
public:
    long given = 0;
    void WillBeGiven() override { ++given; }
};

struct Prizes {
    explicit Prizes(int count) {
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<Quiet>();
            p->SetName("P" + std::to_string(i));
            distribution.m_Distributions.emplace_back(p.get(), 1.0f / static_cast<float>(count));
            owned.push_back(std::move(p));
        }
    }
    std::vector<std::unique_ptr<Quiet>> owned;
    PrizeDistribution distribution;
};

// A draw over 50 equal prizes on the run's random source, against a plain
// loop that takes the same draw off the same 50 probabilities.
void BM_PrizeDraw50Entries(benchmark::State& state) {
    World w;
    Prizes prizes(50);
    std::vector<float> plain;
    for (const auto& e : prizes.distribution.m_Distributions) plain.push_back(e.Probability);
    constexpr int kDraws = 10000;
    long allocations = 0;
    double drawTime = 0, plainTime = 0;
    for (auto _ : state) {
        long before = BenchSupport::Allocations();
        auto t0 = Clock::now();
        for (int i = 0; i < kDraws; ++i) benchmark::DoNotOptimize(prizes.distribution.GetRandomPrize());
        drawTime += Seconds(t0);
        allocations += BenchSupport::Allocations() - before;
        t0 = Clock::now();
        for (int i = 0; i < kDraws; ++i) {
            float r = Engine::Random::Value();
            size_t k = 0;
            for (; k < plain.size(); ++k) {
                r -= plain[k];
                if (r <= 0) break;
            }
            benchmark::DoNotOptimize(k);
        }
        plainTime += Seconds(t0);
    }
    double draws = static_cast<double>(state.iterations()) * kDraws;
    state.counters["allocs_per_draw"] = static_cast<double>(allocations) / draws;
    state.counters["ns_per_draw"] = drawTime / draws * 1e9;
    state.counters["draw_over_plain_loop"] = plainTime > 0 ? drawTime / plainTime : 0;
}
BENCHMARK(BM_PrizeDraw50Entries)->Repetitions(5)->ReportAggregatesOnly(true);

// A frame of the runtime while a six-cell strip spins (cells recycled with
// new prizes as they leave the window), against a frame with the panel shown
// and still. Starting a spin is left out of the timing: it is a tap, not a frame.
void BM_RouletteFrame(benchmark::State& state) {
    World w;
    Prizes prizes(6);
    Engine::GameObject* owner = Engine::GameObject::Create("Survival");
    owner->SetActive(false);
    auto* roulette = owner->AddComponent<SurvivalRouletteController>();
    roulette->m_Distribution = &prizes.distribution;
    owner->SetActive(true);

    Engine::GameObject* root = Engine::GameObject::Create("Roulette");
    root->SetActive(false);
    auto* panel = root->AddComponent<RoulettePanel>();
    auto* mask = Engine::GameObject::Create("Mask", &root->transform())->AddComponent<Engine::RectTransform>();
    mask->sizeDelta = {480, 160};
    mask->pivot = {0, 0.5f};
    auto* strip = Engine::GameObject::Create("Strip", &mask->transform())->AddComponent<Engine::RectTransform>();
    strip->pivot = {0, 0.5f};
    for (int i = 0; i < 6; ++i) {
        Engine::GameObject* cell = Engine::GameObject::Create("Cell" + std::to_string(i), &strip->transform());
        cell->AddComponent<Engine::RectTransform>()->sizeDelta = {160, 160};
        cell->AddComponent<Engine::Image>();
        cell->AddComponent<RouletteCell>()->m_Background = cell->GetComponent<Engine::Image>();
    }
    panel->m_Mask = mask;
    panel->m_MovableContainer = strip;
    panel->m_Slider = Engine::GameObject::Create("Slider", &root->transform())->AddComponent<Engine::Slider>();
    // A long, slow spin: about a thousand frames at 60 fps.
    panel->m_TotalLenghtPerSlider = Engine::Json::Value::parse(R"({"keys": [[0, 0], [1, 100000]]})");
    panel->m_SpeedPerLenght = Engine::Json::Value::parse(R"({"keys": [[0, 6000], [100000, 6000]]})");
    roulette->m_RoulettePanel = panel;
    panel->SetController(roulette);
    root->SetActive(true);
    w.runtime->Step(1.0 / 60.0);

    auto spin = [&] {
        roulette->AddChips(1);
        panel->ResetSlider();  // as the panel does when it opens with chips
        panel->m_Slider->SetValueWithoutNotify(0);
        panel->MouseDown();
        panel->BeginDrag();
        panel->m_Slider->SetValueWithoutNotify(1.0f);
        panel->EndDrag();
    };
    constexpr int kFrames = 100;
    long allocations = 0, finishAllocations = 0, finishes = 0, frames = 0, idleFrames = 0;
    double spinTime = 0, idleTime = 0;
    for (auto _ : state) {
        if (!panel->Spinning()) {
            // The same frames with the panel shown and still: the baseline.
            auto t0 = Clock::now();
            for (int i = 0; i < kFrames; ++i) w.runtime->Step(1.0 / 60.0);
            idleTime += Seconds(t0);
            idleFrames += kFrames;
            state.PauseTiming();
            spin();
            state.ResumeTiming();
        }
        auto t0 = Clock::now();
        int stepped = 0;
        for (; stepped < kFrames && panel->Spinning(); ++stepped) {
            long before = BenchSupport::Allocations();
            w.runtime->Step(1.0 / 60.0);
            // The last frame grants the prize and writes the chips to the save
            // file: counted apart from the frames of travel.
            (panel->Spinning() ? allocations : finishAllocations) += BenchSupport::Allocations() - before;
            if (!panel->Spinning()) ++finishes;
        }
        spinTime += Seconds(t0);
        frames += stepped;
    }
    if (frames == 0) state.SkipWithError("the strip never spun");
    double n = frames > 0 ? static_cast<double>(frames) : 1.0;
    double idlePerFrame = idleFrames > 0 ? idleTime / static_cast<double>(idleFrames) : 0;
    state.counters["allocs_per_travel_frame"] = static_cast<double>(allocations) / n;
    state.counters["allocs_per_finish"] = finishes > 0 ? static_cast<double>(finishAllocations) / finishes : 0;
    state.counters["us_per_frame"] = spinTime / n * 1e6;
    state.counters["spin_over_idle_frame"] = idlePerFrame > 0 ? spinTime / n / idlePerFrame : 0;
}
BENCHMARK(BM_RouletteFrame)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
