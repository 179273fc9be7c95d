// A car benchmark's four runs, 10 and 100 cars, each with the game's scripts
// and over the physics alone, and the per-car figures every car benchmark
// reports from them alike.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace BenchSupport {

// What a benchmark's own run measured, for each of the four runs.
template <class Measure>
struct CarRuns {
    Measure game10, base10, game100, base100;
};

// Plays `run(cars, game)` for the four runs at each iteration of the
// benchmark; the last iteration's measures are kept.
template <class Run>
auto PlayCarRuns(benchmark::State& state, Run run) {
    CarRuns<decltype(run(10, true))> runs;
    for (auto _ : state) {
        runs.game10 = run(10, true);
        runs.base10 = run(10, false);
        runs.game100 = run(100, true);
        runs.base100 = run(100, false);
    }
    return runs;
}

// From each run's `msPerStep`: microseconds per car per step of each run,
// the game side's share of the step at 10 and 100 cars ("<share>_10",
// "<share>_100"), and per car at 100 over per car at 10: how the game's
// cost scales with the cars.
template <class Measure>
void SetPerCarCounters(benchmark::State& state, const CarRuns<Measure>& runs, const std::string& share) {
    auto perCarUs = [](const Measure& m, int cars) { return m.msPerStep * 1000 / cars; };
    auto gameShare = [](const Measure& game, const Measure& base) {
        return game.msPerStep > 0 ? 1 - base.msPerStep / game.msPerStep : 0;
    };
    state.counters["us_per_car_step_100"] = perCarUs(runs.game100, 100);
    state.counters["us_per_car_step_10"] = perCarUs(runs.game10, 10);
    state.counters["baseline_us_per_car_step_100"] = perCarUs(runs.base100, 100);
    state.counters["baseline_us_per_car_step_10"] = perCarUs(runs.base10, 10);
    state.counters[share + "_100"] = gameShare(runs.game100, runs.base100);
    state.counters[share + "_10"] = gameShare(runs.game10, runs.base10);
    state.counters["per_car_100_over_10"] =
        perCarUs(runs.game10, 10) > 0 ? perCarUs(runs.game100, 100) / perCarUs(runs.game10, 10) : 0;
}

}  // namespace BenchSupport
