// Path queries on a 500 m square city (10 x 10 blocks of 40 m buildings with
// 10 m streets), through NavMeshData and through Detour directly on the same
// mesh. PathRatio reports the wrapper's time over Detour's for the same work.
#include "platform/internal/navigation/detour_access.h"
#include "platform/navigation.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace Engine;

namespace {

// Times path queries through the engine's wrapper and through raw Detour calls, on one mesh and
// one list of 64 trips. TheCity builds both on its first call, which each benchmark makes before
// its timed loop. DirectDetour opens its own query on the wrapper's mesh and turns a trip into a
// corner count. PathWrapper and PathDetour time one side each, while PathRatio runs both on each
// trip and also compares their corner counts.
struct City {
    std::unique_ptr<NavMeshData> mesh;
    std::vector<std::pair<Vector3, Vector3>> trips;
};

City& TheCity() {
    // A static local, so the mesh is built once, shared by the benchmarks and still alive whenever
    // a DirectDetour points into it.
    static City city = [] {
        City c;
        NavMeshGeometry g;
        g.AddGround({0, 0, 0}, {500, 0, 500}, 0, 0);
        // A building centred at 30 and 40 wide spans 10 to 50, and the next starts at 60, which
        // leaves streets at 0 to 10, 50 to 60 and so on.
        for (int bx = 0; bx < 10; ++bx)
            for (int bz = 0; bz < 10; ++bz)
                g.AddBox({bx * 50.0f + 30, 10, bz * 50.0f + 30}, {40, 20, 40}, Quaternion::Identity(), 0);
        NavMeshBuildSettings settings;
        settings.cellSize = 0.3f;
        settings.cellHeight = 0.2f;
        settings.tileSize = 64;
        std::string error;
        c.mesh = NavMeshData::Build(g, settings, &error);
        // A failed build ends the process, since every benchmark here uses the mesh without
        // testing it.
        if (!c.mesh) {
            std::fprintf(stderr, "city mesh: %s\n", error.c_str());
            std::abort();
        }
        // Trips between street points (streets run along x, z = 0..10 mod 50).
        std::mt19937 rng(12345);
        // Street number 3 becomes 3 * 50 + 5 = 155, the middle of the street from 150 to 160. The
        // start lies on a street along x and the end on one along z, so both are clear of the
        // buildings. The fixed seed repeats the same trips on each run.
        std::uniform_int_distribution<int> street(0, 9), along(5, 495);
        for (int i = 0; i < 64; ++i) {
            Vector3 a{static_cast<float>(along(rng)), 0, street(rng) * 50.0f + 5};
            Vector3 b{street(rng) * 50.0f + 5, 0, static_cast<float>(along(rng))};
            c.trips.emplace_back(a, b);
        }
        return c;
    }();
    return city;
}

struct DirectDetour {
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
    // The buffers are sized once, so Path does not grow them. Their 2048 entries must match the
    // limits passed to findPath and findStraightPath, and the points take three floats each.
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(2048);
    std::vector<float> straight = std::vector<float>(2048 * 3);
    std::vector<unsigned char> flags = std::vector<unsigned char>(2048);
    std::vector<dtPolyRef> refs = std::vector<dtPolyRef>(2048);
    float extents[3];

    explicit DirectDetour(NavMeshData& data) {
        query->init(DetourNavMeshOf(data), 8192);
        // Detour accepts a polygon that has at least one included flag and no excluded one, so
        // these masks let through each polygon with a flag set.
        filter.setIncludeFlags(0xFFFF);
        filter.setExcludeFlags(0);
        const NavMeshAgentType& a = data.AgentType();
        // These are half sizes of the box searched around a point: a radius of 0.5 looks 1 m to
        // each side in x and z.
        extents[0] = extents[2] = a.radius * 2;
        extents[1] = a.height;
    }
    ~DirectDetour() { dtFreeNavMeshQuery(query); }

    // Returns the number of corners, both ends included, or 0 when an end has no polygon nearby or
    // no path comes back.
    int Path(Vector3 from, Vector3 to) {
        float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z}, s[3], e[3];
        dtPolyRef sr = 0, er = 0;
        query->findNearestPoly(a, extents, &filter, &sr, s);
        query->findNearestPoly(b, extents, &filter, &er, e);
        if (!sr || !er) return 0;
        int n = 0;
        query->findPath(sr, er, s, e, &filter, polys.data(), &n, 2048);
        if (n == 0) return 0;
        // When the goal cannot be reached, Detour returns a path to the nearest polygon it found.
        // The end point is then moved onto that last polygon, so that the straight path ends
        // inside the corridor.
        if (polys[static_cast<size_t>(n) - 1] != er)
            query->closestPointOnPoly(polys[static_cast<size_t>(n) - 1], e, e, nullptr);
        int count = 0;
        query->findStraightPath(s, e, polys.data(), n, straight.data(), flags.data(), refs.data(), &count, 2048);
        return count;
    }
};

void PathWrapper(benchmark::State& state) {
    City& city = TheCity();
    NavMeshPath path;
    size_t i = 0;
    for (auto _ : state) {
        const auto& trip = city.trips[i++ % city.trips.size()];
        city.mesh->CalculatePath(trip.first, trip.second, -1, path);
        benchmark::DoNotOptimize(path.Corners().data());
    }
}
BENCHMARK(PathWrapper);

void PathDetour(benchmark::State& state) {
    City& city = TheCity();
    DirectDetour direct(*city.mesh);
    size_t i = 0;
    for (auto _ : state) {
        const auto& trip = city.trips[i++ % city.trips.size()];
        benchmark::DoNotOptimize(direct.Path(trip.first, trip.second));
    }
}
BENCHMARK(PathDetour);

// Both sides interleaved over the same trips; the counter is wrapper time / Detour time.
void PathRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    City& city = TheCity();
    DirectDetour direct(*city.mesh);
    NavMeshPath path;
    double wrapper = 0, detour = 0;
    int corners = 0;
    for (auto _ : state) {
        bool wrapperFirst = true;
        for (const auto& trip : city.trips) {
            // Alternating which side runs first keeps either from inheriting
            // the other's warm cache every time.
            double w = 0, d = 0;
            int n = 0;
            for (int side = 0; side < 2; ++side) {
                auto t0 = Clock::now();
                // With wrapperFirst true the wrapper runs at side 0 and Detour at side 1; with it
                // false the test fails at side 0 and holds at side 1, so the order swaps. Over 64
                // trips each goes first 32 times.
                if ((side == 0) == wrapperFirst) {
                    city.mesh->CalculatePath(trip.first, trip.second, -1, path);
                    w = std::chrono::duration<double>(Clock::now() - t0).count();
                } else {
                    n = direct.Path(trip.first, trip.second);
                    d = std::chrono::duration<double>(Clock::now() - t0).count();
                }
            }
            wrapperFirst = !wrapperFirst;
            wrapper += w;
            detour += d;
            // Only the number of corners is compared, not their positions, and outside the timed
            // parts. The sum runs over all iterations, so one differing trip counts again in each.
            if (static_cast<int>(path.Corners().size()) != n) corners++;
        }
    }
    state.counters["wrapper_over_detour"] = detour > 0 ? wrapper / detour : 0;
    state.counters["corner_mismatches"] = corners;
}
BENCHMARK(PathRatio)->Unit(benchmark::kMillisecond);

}  // namespace
