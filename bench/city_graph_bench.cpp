// The traffic of a 500 m city: streets every 50 m on a square grid centred on
// the viewer, two lanes each way; a sidewalk grid beside it. Each figure sits
// beside a baseline measured in the same run.
//
// TrafficGraphLoad: reading both graph texts into the manager (ms), beside
//   parsing the same texts as plain JSON.
// TrafficRoute: one GetNextRoute plus one CalcTargetPoint (ns), beside the
//   same walk that only picks the next link at random.
// TrafficBlockedPass: a spawn pass over every active point with every lane
//   blocked (ms), with streets every 50 m and every 25 m (four times the
//   points), and the time per point of each; beside the overlap queries alone.
// TrafficUpkeep: 100 cars and 300 pedestrians at their caps, 20 pick-ups on
//   the ground: the traffic manager's, the sector grid's and the pick-ups'
//   share of a physics step (us), the step's whole time, and the heap
//   allocations of those shares once warm.
// TrafficSpawnReturn: one car and one pedestrian taken by the spawners and
//   returned to the pool (us), with 10/30 and with 95/295 in the city, each
//   from caches that hold nothing of it, as in a game frame, where the rest
//   of the frame runs between two spawns. Beside them, the same pairs taken
//   straight after a physics step: the small city's step leaves the pair's
//   code and data in the caches and the large city's does not, so those
//   figures compare a warm pair with a cold one.
// Medians of five repetitions.
#include "ai/base_npc.h"
#include "core/pool_manager.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/prefab_distribution.h"
#include "vehicles/road_point.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/traffic_manager.h"
#include "world/sector_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::GameObject;
using Engine::Vector3;
using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficManager;
using Clock = std::chrono::steady_clock;

constexpr double Dt = 0.02;
constexpr float CityHalf = 250;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A square grid of two-way streets every `spacing` m, `lanes` lanes each way,
// shifted by `offset`; its text as the graph tools write it.
std::string GridText(float spacing, int lanes, Vector3 offset) {
    const int n = static_cast<int>(2 * CityHalf / spacing) + 1;
    std::deque<RoadPoint> points(static_cast<size_t>(n * n));
    auto at = [&](int x, int z) -> RoadPoint& { return points[static_cast<size_t>(z * n + x)]; };
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            RoadPoint& p = at(x, z);
            p.Point = Vector3{x * spacing - CityHalf, 0, z * spacing - CityHalf} + offset;
            p.LineCount = lanes;
            const int dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
            for (int d = 0; d < 4; ++d) {
                int nx = x + dx[d], nz = z + dz[d];
                if (nx >= 0 && nx < n && nz >= 0 && nz < n) p.RoadLinks.push_back({&at(nx, nz), 0});
            }
        }
    std::vector<const RoadPoint*> list;
    for (const RoadPoint& p : points) list.push_back(&p);
    return Game::Traffic::RoadGraph::Write(list);
}

// A pool holds at most 100 copies of one template: the crowd is drawn from
// copies of the bundled car and pedestrian under other names, each with its
// own copies of the templates it takes from the pool.
GameObject* TemplateCopy(Engine::Runtime& runtime, const std::string& name, int index,
                         const std::vector<std::string>& parts = {}) {
    if (index == 0) return Engine::LoadTemplate(name);
    const std::string suffix = std::to_string(index);
    auto read = [](const std::string& n) {
        return *Engine::Storage::ReadAllText(std::string(OVERCITY_BUNDLED_CONTENT) + "/templates/" + n + ".json");
    };
    std::string text = read(name);
    for (const std::string& part : parts) {
        Engine::Json::Value doc = Engine::Json::Parse(read(part));
        doc["name"] = part + suffix;
        runtime.RegisterTemplate(doc, part + suffix);
        const std::string from = "\"@" + part + "\"", to = "\"@" + part + suffix + "\"";
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    Engine::Json::Value doc = Engine::Json::Parse(text);
    doc["name"] = name + suffix;
    return runtime.RegisterTemplate(doc, name + suffix);
}
constexpr int Kinds = 5;
constexpr int PickUps = 20;

// The runtime, a camera at the centre, the sector grid centred on it, the
// pool, a hero and a traffic manager of the bundled templates.
struct City {
    std::unique_ptr<Engine::Runtime> runtime;
    TrafficManager* traffic = nullptr;
    Game::GlobalComponent::PoolManager* pool = nullptr;
    SectorManager* sectors = nullptr;
    int obstacleLayer = 0;

    City() : runtime(BenchSupport::ContentRuntime()) {}
    // `first` is made before the managers, so that its physics step runs
    // ahead of theirs.
    // `sectorSize` 0 keeps the grid's own.
    // `last` runs once the managers exist, before any pool is filled: what
    // it makes steps after them and before everything taken from a pool.
    void Build(float spacing, void (*first)() = nullptr, float sectorSize = 0, void (*last)() = nullptr) {
        BenchSupport::AddGround(2000, true);
        BenchSupport::AddMainCamera();
        pool = GameObject::Create("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
        BenchSupport::AddPlayerAccess(BenchSupport::AddHero({.tag = "Player"})->GetGameObject());

        // The managers' share of a step begins here.
        if (first) first();
        GameObject* grid = GameObject::Create("Sectors");
        grid->SetActive(false);
        sectors = grid->AddComponent<SectorManager>();
        if (sectorSize > 0) sectors->SectorSize = sectorSize;
        grid->SetActive(true);
        obstacleLayer = Engine::LayerMask::NameToLayer("TrafficPseudoObstacles");
        GameObject* weights = GameObject::Create("Weights");
        auto* mix =
            GameObject::Create("Mix", &weights->transform())->AddComponent<Game::Traffic::CivilianWeightObject>();
        for (int i = 0; i < Kinds; ++i)
            mix->Distribution.Chances.push_back(
                {TemplateCopy(*runtime, "Pedestrian", i,
                              {"NpcFighterController", "NpcGetUp", "NpcPedestrianController", "NpcRagdoll"}),
                 1});
        GameObject* trafficObject = GameObject::Create("Traffic");
        trafficObject->SetActive(false);
        traffic = trafficObject->AddComponent<TrafficManager>();
        traffic->CollisionDetectionLayes = 1 << obstacleLayer;
        traffic->TrafficDriverPrefab =
            Engine::LoadTemplate("TrafficDriver")->GetComponent<Game::Traffic::TrafficDriver>();
        for (int i = 0; i < 2; ++i)
            traffic->VehiclesPrefab.emplace_back(
                TemplateCopy(*runtime, "Car", i)->GetComponent<Game::Vehicle::DrivableVehicle>());
        traffic->CiviliansWeightPoints = weights;
        trafficObject->SetActive(true);
        if (last) last();
        traffic->LoadGraphs(GridText(spacing, 2, {}), "Roads", GridText(spacing, 1, {8, 0, 8}), "Sidewalks");
        traffic->AwakeDeferred();
        Step();
    }
    void Step() { runtime->Step(Dt); }
};

// ---------------------------------------------------------------- loading

void TrafficGraphLoad(benchmark::State& state) {
    const std::string roads = GridText(50, 2, {}), sidewalks = GridText(50, 1, {8, 0, 8});
    double loadMs = 0, parseMs = 0;
    size_t points = 0;
    for (auto _ : state) {
        Engine::Runtime runtime;
        GameObject::Create("Sectors")->AddComponent<SectorManager>();
        GameObject* go = GameObject::Create("Traffic");
        go->SetActive(false);
        auto* traffic = go->AddComponent<TrafficManager>();
        go->SetActive(true);
        auto t0 = Clock::now();
        traffic->LoadGraphs(roads, "Roads", sidewalks, "Sidewalks");
        auto t1 = Clock::now();
        auto a = Engine::Json::Parse(roads);
        auto b = Engine::Json::Parse(sidewalks);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        loadMs = Ms(t0, t1);
        parseMs = Ms(t1, t2);
        points = traffic->RoadPoints().size() + traffic->SidewalkPoints().size();
    }
    state.counters["load_ms"] = loadMs;
    state.counters["baseline_parse_ms"] = parseMs;
    state.counters["load_over_parse"] = parseMs > 0 ? loadMs / parseMs : 0;
    state.counters["points"] = double(points);
}
BENCHMARK(TrafficGraphLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- routes

void TrafficRoute(benchmark::State& state) {
    constexpr int Walk = 1000000;
    Engine::Runtime runtime;
    GameObject::Create("Sectors")->AddComponent<SectorManager>();
    GameObject* go = GameObject::Create("Traffic");
    go->SetActive(false);
    auto* traffic = go->AddComponent<TrafficManager>();
    go->SetActive(true);
    traffic->LoadGraphs(GridText(50, 2, {}), "Roads", {}, "Sidewalks");
    double routeNs = 0, baseNs = 0;
    for (auto _ : state) {
        const RoadPoint* from = traffic->RoadPoints()[0];
        const RoadPoint* to = from->RoadLinks[0].Link;
        int line = 1;
        Vector3 start, end, sum;
        auto t0 = Clock::now();
        for (int i = 0; i < Walk; ++i) {
            TrafficManager::GetNextRoute(from, to, line);
            traffic->CalcTargetPoint(from, to, line, start, end);
            sum += end;
        }
        auto t1 = Clock::now();
        const RoadPoint* at = traffic->RoadPoints()[0];
        for (int i = 0; i < Walk; ++i) {
            at = at->RoadLinks[size_t(Engine::Random::Range(0, int(at->RoadLinks.size())))].Link;
            sum += at->Point;
        }
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(sum);
        routeNs = Ms(t0, t1) * 1e6 / Walk;
        baseNs = Ms(t1, t2) * 1e6 / Walk;
    }
    state.counters["route_and_lane_ns"] = routeNs;
    state.counters["baseline_link_pick_ns"] = baseNs;
    state.counters["over_baseline"] = baseNs > 0 ? routeNs / baseNs : 0;
}
BENCHMARK(TrafficRoute)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- a pass over blocked lanes

struct Blocked {
    double passMs = 0, queriesMs = 0;
    int offered = 0;
};

Blocked BlockedPass(float spacing) {
    City city;
    city.Build(spacing);
    TrafficManager& t = *city.traffic;
    // A box over every lane start of every link.
    std::vector<Vector3> starts;
    for (RoadPoint* p : t.RoadPoints())
        for (const auto& link : p->RoadLinks)
            for (int lane = 1; lane <= p->LineCount; ++lane) {
                Vector3 start, end;
                t.CalcTargetPoint(p, link.Link, lane, start, end);
                GameObject* box = GameObject::Create("Block");
                box->SetLayer(city.obstacleLayer);
                box->transform().SetPosition(start);
                box->AddComponent<Engine::BoxCollider>()->SetSize({4, 2, 4});
                starts.push_back(start);
            }
    city.Step();
    // The points a pass offers: those of the active sectors beyond the spawn distance.
    Blocked b;
    const Vector3 centre = city.sectors->DynamicWorldCenter();
    for (int sector : city.sectors->GetAllActiveSectors())
        if (const auto* list = t.RoadPointsOfSector(sector))
            for (const RoadPoint* p : *list)
                if (Vector3::Distance(p->Point, centre) > city.sectors->DynamicSectorSize()) ++b.offered;
    const int rounds = 20;
    auto t0 = Clock::now();
    int spawned = 0;
    for (int i = 0; i < rounds; ++i)
        spawned += t.SpawnTraffic(1, t.RoadPointsBySector(), &TrafficManager::SpawnVehicleAtPoint);
    auto t1 = Clock::now();
    Engine::Collider* hit[1];
    int found = 0;
    for (int i = 0; i < rounds; ++i)
        for (const Vector3& s : starts)
            found += Engine::Physics::OverlapSphereNonAlloc(s, 3, hit, 1 << city.obstacleLayer);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(found);
    b.passMs = spawned == 0 ? Ms(t0, t1) / rounds : -1;
    b.queriesMs = Ms(t1, t2) / rounds;
    return b;
}

void TrafficBlockedPass(benchmark::State& state) {
    Blocked sparse, dense;
    for (auto _ : state) {
        sparse = BlockedPass(50);
        dense = BlockedPass(25);
    }
    state.counters["pass_ms_50m"] = sparse.passMs;
    state.counters["pass_ms_25m"] = dense.passMs;
    state.counters["points_offered_50m"] = sparse.offered;
    state.counters["points_offered_25m"] = dense.offered;
    auto perPoint = [](const Blocked& b) { return b.offered > 0 ? b.passMs * 1000 / b.offered : 0; };
    state.counters["us_per_point_50m"] = perPoint(sparse);
    state.counters["us_per_point_25m"] = perPoint(dense);
    state.counters["per_point_25m_over_50m"] = perPoint(sparse) > 0 ? perPoint(dense) / perPoint(sparse) : 0;
    state.counters["baseline_all_queries_ms_50m"] = sparse.queriesMs;
}
BENCHMARK(TrafficBlockedPass)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- upkeep and spawns at the caps

// Marks the start and the end of the managers' share of a physics step: the
// first is made before the managers, the second after the pick-ups, and
// everything spawned later steps after both.
struct Share {
    static inline Clock::time_point start;
    static inline double totalUs = 0;
    static inline long allocations = 0;
    static inline long startAllocations = 0;
    static inline bool measuring = false;
};
class ShareStart : public Engine::Component {
public:
    void FixedUpdate() override {
        Share::startAllocations = BenchSupport::Allocations();
        Share::start = Clock::now();
    }
};
class ShareEnd : public Engine::Component {
public:
    void FixedUpdate() override {
        auto now = Clock::now();
        if (!Share::measuring) return;
        Share::totalUs += std::chrono::duration<double, std::micro>(now - Share::start).count();
        Share::allocations += BenchSupport::Allocations() - Share::startAllocations;
    }
};

struct Crowd {
    City city;
    std::vector<Game::Vehicle::DrivableVehicle*> cars;
    std::vector<BaseNPC*> people;

    Crowd(int carCount, int peopleCount) {
        // Sectors of 250 m: the three by three around the viewer hold the
        // whole city, so that no car or pedestrian leaves it.
        // The pick-ups' copies are made inside the managers' share.
        city.Build(
            50, [] { GameObject::Create("Start")->AddComponent<ShareStart>(); }, 250,
            [] {
                Game::GlobalComponent::PoolManager::Instance().InitPoolingPrefab(Engine::LoadTemplate("MoneyPickup"),
                                                                                 PickUps);
                GameObject::Create("End")->AddComponent<ShareEnd>();
            });
        // The cap's pick-ups, on the ground around the viewer.
        GameObject* money = Engine::LoadTemplate("MoneyPickup");
        for (int i = 0; i < PickUps; ++i)
            city.pool->GetFromPool(money, Vector3{float(i % 5) * 20 - 40, 0.5f, float(i / 5) * 20 - 40},
                                   Engine::Quaternion::Identity());
        TrafficManager& t = *city.traffic;
        try {
            Fill(carCount, peopleCount);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fill stopped at %zu cars, %zu pedestrians: %s\n", cars.size(), people.size(),
                         e.what());
            throw;
        }
        // At their caps: the slow update spawns nothing more.
        t.MaxCountVehicles = t.CurrentVehicleCount();
        t.MaxCountPedestrians = t.CurrentPedestrianCount();
        for (int i = 0; i < 100; ++i) city.Step();
    }
    // Offers every point of the city to the spawners until the counts are met.
    // Each spawn is counted as the slow update counts its spawner's result.
    void Fill(int carCount, int peopleCount) {
        TrafficManager& t = *city.traffic;
        for (size_t round = 0; round < 8 && int(cars.size()) < carCount; ++round)
            for (RoadPoint* p : t.RoadPoints()) {
                if (int(cars.size()) >= carCount) break;
                size_t before = t.SpawnedVehicles().size();
                if (SpawnCar(t, p) && t.SpawnedVehicles().size() > before)
                    cars.push_back(t.SpawnedVehicles().back().Get());
                city.Step();  // the new car's body is in the world before the next lane test
            }
        for (size_t round = 0; round < 8 && int(people.size()) < peopleCount; ++round)
            for (RoadPoint* p : t.SidewalkPoints()) {
                if (int(people.size()) >= peopleCount) break;
                size_t before = t.SpawnedNpcs().size();
                if (SpawnPedestrian(t, p) && t.SpawnedNpcs().size() > before)
                    people.push_back(t.SpawnedNpcs().back().Get());
                if (people.size() % 10 == 0) city.Step();
            }
    }
    static bool SpawnCar(TrafficManager& t, RoadPoint* p) {
        if (t.SpawnVehicleAtPoint(p) != 1) return false;
        t.TakeVehicleSlot();
        return true;
    }
    static bool SpawnPedestrian(TrafficManager& t, RoadPoint* p) {
        if (t.SpawnPedestrtianAtPoint(p) != 1) return false;
        t.TakePedestrianSlot(nullptr);
        return true;
    }
    // The manager's counts against what it lists.
    bool CountsMatch() const {
        const TrafficManager& t = *city.traffic;
        return t.CurrentVehicleCount() == int(t.SpawnedVehicles().size()) &&
               t.CurrentPedestrianCount() == int(t.SpawnedNpcs().size());
    }
};

struct Upkeep {
    double shareUs = 0, stepUs = 0, allocationsPerStep = 0;
    int cars = 0, people = 0;
    bool countsMatch = false;
};

Upkeep RunUpkeep() {
    Crowd crowd(100, 300);
    constexpr int Steps = 200;
    Share::totalUs = 0;
    Share::allocations = 0;
    Share::measuring = true;
    auto t0 = Clock::now();
    for (int i = 0; i < Steps; ++i) crowd.city.Step();
    auto t1 = Clock::now();
    Share::measuring = false;
    Upkeep u;
    u.shareUs = Share::totalUs / Steps;
    u.stepUs = Ms(t0, t1) * 1000 / Steps;
    u.allocationsPerStep = double(Share::allocations) / Steps;
    u.cars = int(crowd.city.traffic->SpawnedVehicles().size());
    u.people = int(crowd.city.traffic->SpawnedNpcs().size());
    u.countsMatch = crowd.CountsMatch();
    return u;
}

void TrafficUpkeep(benchmark::State& state) {
    Upkeep u;
    for (auto _ : state) u = RunUpkeep();
    state.counters["managers_us_per_step"] = u.shareUs;
    state.counters["whole_step_us"] = u.stepUs;
    state.counters["managers_share_of_step"] = u.stepUs > 0 ? u.shareUs / u.stepUs : 0;
    state.counters["managers_allocations_per_step"] = u.allocationsPerStep;
    state.counters["cars"] = u.cars;
    state.counters["pedestrians"] = u.people;
    state.counters["counts_match"] = u.countsMatch;
}
BENCHMARK(TrafficUpkeep)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

struct SpawnCost {
    double carUs = 0, personUs = 0;
    bool countsMatch = false;
};

// One spawn, counted, and its return; the time taken (us), or a negative
// value when nothing spawned. Not inlined, so that an instruction count can
// be taken of the measured ones alone (callgrind's --toggle-collect with
// '*MeasuredCarPair*' or '*MeasuredPedestrianPair*').
double CarPair(Crowd& crowd, RoadPoint* road) {
    TrafficManager& t = *crowd.city.traffic;
    auto t0 = Clock::now();
    // A spawn appends its car to the manager's list.
    if (!Crowd::SpawnCar(t, road)) return -1;
    crowd.city.pool->ReturnToPool(t.SpawnedVehicles().back().Get());
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}
double PedestrianPair(Crowd& crowd, RoadPoint* walk) {
    TrafficManager& t = *crowd.city.traffic;
    auto t0 = Clock::now();
    if (!Crowd::SpawnPedestrian(t, walk)) return -1;
    crowd.city.pool->ReturnToPool(t.SpawnedNpcs().back().Get());
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}
[[gnu::noinline]] double MeasuredCarPair(Crowd& crowd, RoadPoint* road) { return CarPair(crowd, road); }
[[gnu::noinline]] double MeasuredPedestrianPair(Crowd& crowd, RoadPoint* walk) { return PedestrianPair(crowd, walk); }

// Reads a buffer of 64 MB, larger than the caches of the machines it runs on
// (32 MB of last-level cache on the development machine), which pushes
// everything a pair read before out of every cache. Only reads: no dirty line
// is left for the pair to write back.
void EvictCaches() {
    static const std::vector<unsigned char> junk(size_t(64) << 20, 1);
    unsigned sum = 0;
    for (size_t i = 0; i < junk.size(); i += 64) sum += junk[i];
    benchmark::DoNotOptimize(sum);
}

// What the caches hold as a measured pair starts.
enum class PairStart { FromMemory, AfterStep };

[[gnu::noinline]] SpawnCost RunSpawnReturn(int carCount, int peopleCount, PairStart start) {
    Crowd crowd(carCount, peopleCount);
    TrafficManager& t = *crowd.city.traffic;
    constexpr int Pairs = 40;
    SpawnCost c;
    int carsDone = 0, peopleDone = 0;
    const auto& roads = t.RoadPoints();
    const auto& walks = t.SidewalkPoints();
    // The first round warms the pools (a take from an empty pool makes a new
    // copy); the second is measured.
    for (int i = 0; i < 2 * Pairs; ++i) {
        const bool measured = i >= Pairs;
        const bool evict = measured && start == PairStart::FromMemory;
        RoadPoint* road = roads[size_t(i * 7) % roads.size()];
        if (evict) EvictCaches();
        const double car = measured ? MeasuredCarPair(crowd, road) : CarPair(crowd, road);
        if (measured && car >= 0) c.carUs += car, ++carsDone;
        RoadPoint* walk = walks[size_t(i * 7) % walks.size()];
        if (evict) EvictCaches();
        const double person = measured ? MeasuredPedestrianPair(crowd, walk) : PedestrianPair(crowd, walk);
        if (measured && person >= 0) c.personUs += person, ++peopleDone;
        crowd.city.Step();
    }
    c.carUs = carsDone ? c.carUs / carsDone : 0;
    c.personUs = peopleDone ? c.personUs / peopleDone : 0;
    c.countsMatch = crowd.CountsMatch();
    return c;
}

void TrafficSpawnReturn(benchmark::State& state) {
    SpawnCost few, many, fewAfterStep, manyAfterStep;
    for (auto _ : state) {
        few = RunSpawnReturn(10, 30, PairStart::FromMemory);
        // A little short of the caps: the traffic drivers' pool holds 100.
        many = RunSpawnReturn(95, 295, PairStart::FromMemory);
        fewAfterStep = RunSpawnReturn(10, 30, PairStart::AfterStep);
        manyAfterStep = RunSpawnReturn(95, 295, PairStart::AfterStep);
    }
    // The figures of one start, under the start's prefix.
    auto report = [&state](const std::string& prefix, const SpawnCost& small, const SpawnCost& large) {
        auto ratio = [](double l, double s) { return s > 0 ? l / s : 0; };
        state.counters[prefix + "car_us_10"] = small.carUs;
        state.counters[prefix + "car_us_100"] = large.carUs;
        state.counters[prefix + "pedestrian_us_30"] = small.personUs;
        state.counters[prefix + "pedestrian_us_300"] = large.personUs;
        state.counters[prefix + "car_100_over_10"] = ratio(large.carUs, small.carUs);
        state.counters[prefix + "pedestrian_300_over_30"] = ratio(large.personUs, small.personUs);
    };
    report("", few, many);
    report("after_step_", fewAfterStep, manyAfterStep);
    // 1 when the manager's counts equal what it lists after every run.
    state.counters["counts_match"] =
        few.countsMatch && many.countsMatch && fewAfterStep.countsMatch && manyAfterStep.countsMatch;
}
BENCHMARK(TrafficSpawnReturn)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
