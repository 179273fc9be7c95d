// The per-car figures of a car benchmark's four runs, 10 and 100 cars, each
// with the game's scripts and over the physics alone, reported alike by
// every car benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace BenchSupport {

// Milliseconds per step of the four runs.
struct CarRuns {
    double game10 = 0, base10 = 0, game100 = 0, base100 = 0;
};

// Microseconds per car per step of each run, the game side's share of the
// step at 10 and 100 cars ("<share>_10", "<share>_100"), and per car at 100
// over per car at 10: how the game's cost scales with the cars.
inline void SetPerCarCounters(benchmark::State& state, const CarRuns& ms, const std::string& share) {
    auto perCarUs = [](double msPerStep, int cars) { return msPerStep * 1000 / cars; };
    auto gameShare = [](double game, double base) { return game > 0 ? 1 - base / game : 0; };
    state.counters["us_per_car_step_100"] = perCarUs(ms.game100, 100);
    state.counters["us_per_car_step_10"] = perCarUs(ms.game10, 10);
    state.counters["baseline_us_per_car_step_100"] = perCarUs(ms.base100, 100);
    state.counters["baseline_us_per_car_step_10"] = perCarUs(ms.base10, 10);
    state.counters[share + "_100"] = gameShare(ms.game100, ms.base100);
    state.counters[share + "_10"] = gameShare(ms.game10, ms.base10);
    state.counters["per_car_100_over_10"] =
        perCarUs(ms.game10, 10) > 0 ? perCarUs(ms.game100, 100) / perCarUs(ms.game10, 10) : 0;
}

}  // namespace BenchSupport
