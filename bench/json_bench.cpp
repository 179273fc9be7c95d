// Parsing at scale: a save file of 10k, 100k and 1M keys (the growth of the
// time with the key count, as an exponent), the library's own parser on the
// smallest one as a baseline, and the load of the bundled content.
#include "core/save_store.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/storage.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Game::GlobalComponent::SaveDictionary;
using Clock = std::chrono::steady_clock;

// The text of a save of `keys` typed-store values, as the game writes it.
std::string SaveText(int keys) {
    SaveDictionary d;
    for (int i = 0; i < keys; ++i)
        d.SetString("v1_3_Key" + std::to_string(i),
                    "{\"$content\":" + std::to_string(i) + ",\"$type\":\"System.Int32\"}");
    return d.ToText();
}

template <class F>
double Seconds(F&& f) {
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reading the save at start: the parse and the dictionary built from it, once
// per sample from cold caches and a trimmed heap, as at a start (a small save
// otherwise sits in the cache from its last sample and a large one never
// does, and the first allocation after a large sample pays for merging what
// it freed). Sizes are
// measured interleaved, five rounds; an exponent of 1 is linear.
void BM_SaveParseScaling(benchmark::State& state) {
    const int sizes[] = {10000, 100000, 1000000};
    std::vector<std::string> texts;
    for (int n : sizes) texts.push_back(SaveText(n));
    std::vector<char> evict(256 << 20);
    constexpr int kRounds = 5;
    std::vector<double> times[3];
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round)
            for (int s = 0; s < 3; ++s) {
                // The heap as at a start too: what the last sample freed is
                // merged and given back, untimed, instead of by the next one.
                ::malloc_trim(0);
                for (size_t i = 0; i < evict.size(); i += 64) evict[i] = static_cast<char>(evict[i] + 1);
                benchmark::ClobberMemory();
                times[s].push_back(Seconds([&] {
                    SaveDictionary d = SaveDictionary::FromText(texts[s], "AppPreferences.json");
                    benchmark::DoNotOptimize(d);
                }));
            }
    }
    double t10k = Median(times[0]), t100k = Median(times[1]), t1m = Median(times[2]);
    state.counters["ms_10k"] = t10k * 1e3;
    state.counters["ms_100k"] = t100k * 1e3;
    state.counters["ms_1M"] = t1m * 1e3;
    state.counters["exponent_10k_100k"] = std::log10(t100k / t10k);
    state.counters["exponent_100k_1M"] = std::log10(t1m / t100k);
    state.counters["exponent_10k_1M"] = std::log10(t1m / t10k) / 2;
    state.counters["MB_1M"] = static_cast<double>(texts[2].size()) / 1e6;
}
BENCHMARK(BM_SaveParseScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same 10k-key text through our parser and through the library's (which
// looks each key up in the ordered object it fills): medians of five each.
void BM_ParseAgainstLibrary10k(benchmark::State& state) {
    std::string text = SaveText(10000);
    std::vector<double> ours, library;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            ours.push_back(Seconds([&] { benchmark::DoNotOptimize(Engine::Json::Parse(text)); }));
            library.push_back(Seconds([&] { benchmark::DoNotOptimize(Engine::Json::Value::parse(text)); }));
        }
    }
    state.counters["ours_ms"] = Median(ours) * 1e3;
    state.counters["library_ms"] = Median(library) * 1e3;
    state.counters["library_over_ours"] = Median(library) / Median(ours);
}
BENCHMARK(BM_ParseAgainstLibrary10k)->Iterations(1)->Unit(benchmark::kMillisecond);

// A runtime over the bundled content loads every scene of the world settings
// in turn (templates and assets as the scenes ask for them); beside it, the
// plain parse of every document of the content folder.
void BM_BundledContentLoad(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string data = (fs::temp_directory_path() / "overcity-json-bench").string();
    fs::create_directories(data);
    Engine::Storage::SetPersistentDataPath(data + "/");
    Engine::Storage::SetContentPath(OVERCITY_BUNDLED_CONTENT);
    std::vector<std::pair<std::string, std::string>> documents;
    for (auto& e : fs::recursive_directory_iterator(OVERCITY_BUNDLED_CONTENT))
        if (e.is_regular_file() && e.path().extension() == ".json") {
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            documents.emplace_back(e.path().string(), text.str());
        }
    std::vector<double> loads, parses;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            loads.push_back(Seconds([&] {
                Engine::RuntimeSettings settings;
                settings.contentFolder = OVERCITY_BUNDLED_CONTENT;
                Engine::Runtime runtime(settings);
                for (const auto& scene : runtime.WorldSettings()["scenes"])
                    runtime.LoadSceneNow(scene["name"].get<std::string>(), Engine::LoadSceneMode::Single);
            }));
            parses.push_back(Seconds([&] {
                for (const auto& [name, text] : documents) benchmark::DoNotOptimize(Engine::Json::Parse(text, name));
            }));
            fs::remove_all(data);
            fs::create_directories(data);
        }
    }
    fs::remove_all(data);
    state.counters["load_ms"] = Median(loads) * 1e3;
    state.counters["parse_ms"] = Median(parses) * 1e3;
    state.counters["documents"] = static_cast<double>(documents.size());
}
BENCHMARK(BM_BundledContentLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
