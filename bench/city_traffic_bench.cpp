// The whole city: a 500 m square of two-way, two-lane streets (a junction
// every 100 m), 100 traffic cars of the bundled content driven by their lane
// followers and 300 walking NPCs of the bundled templates on a navigation
// mesh, every game script on, against the same bodies with every script
// switched off (the physics alone), built and measured in the same run.
//
// WholeCity: the game's frame (one physics step) over the physics alone, the
//   milliseconds of each, and the heap allocations of the game's warm
//   frames. Medians of five interleaved repetitions. On the physics side a
//   bare mover keeps the same bodies moving as the game moves them (the
//   cars pushed, turned and given wheel torque as their drivers do, held
//   near their pace; the walkers walking to their goals), so that the bodies
//   do not fall asleep and the physics alone costs what it costs under the
//   game; both sides' mean speeds are reported to show they match.
#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "ai/simple_humanoid_controller.h"
#include "combat/target_manager.h"
#include "core/persistant_data.h"
#include "core/pool_manager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "vehicles/drivable_car.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/vehicle_parts.h"
#include "world/pick_up_manager.h"
#include "world/sector_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::Vector3;
using Game::GlobalComponent::PoolManager;
using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficDriver;
using Game::Traffic::TrafficManager;

constexpr double Step = 0.02;
constexpr int Cars = 100;
constexpr int Walkers = 300;
constexpr int PerTemplate = 75;
constexpr int Grid = 6;  // points per side, 100 m apart
constexpr float Half = 250;
constexpr int WarmSteps = 150;
constexpr int RepSteps = 100;
constexpr int Reps = 5;

bool IsBody(const Engine::Component* c) {
    return dynamic_cast<const Engine::Transform*>(c) || dynamic_cast<const Engine::Rigidbody*>(c) ||
           dynamic_cast<const Engine::Collider*>(c);
}

// The cars' and walkers' motion with no game script: the same kinds of
// forces, torques and wheel commands as the lane followers give, and the
// walkers' velocities towards their goals.
class BareMover : public Engine::Component {
public:
    struct Car {
        Engine::Rigidbody* body;
        std::vector<Engine::WheelCollider*> wheels, steered;
    };
    struct Walker {
        Engine::Rigidbody* body;
        Vector3 goal;
    };
    static constexpr float CruiseSpeed = 4;  // m/s, about the cars' pace on the game side
    std::vector<Car> cars;
    std::vector<Walker> walkers;
    void Update() override {
        const float dt = float(Step);
        for (Car& car : cars) {
            // Towards a lane follower's pace, as a throttle's sign.
            const float speed = car.body->transform().InverseTransformDirection(car.body->Velocity()).z;
            const float t = speed < CruiseSpeed ? 1.0f : -1.0f;
            for (auto* w : car.wheels) w->SetMotorTorque(t * dt * 10000 / 4);
            for (auto* w : car.steered) w->SetSteerAngle(0);
            car.body->AddRelativeForce(Vector3::Forward() * (t * 300000 * dt * 0.1f));
            car.body->AddRelativeTorque(Vector3::Up() * (10000 * dt * 0.01f));
            car.body->AddRelativeTorque(Vector3::Forward());  // as the stabilisation adds its torque
        }
    }
    void FixedUpdate() override {
        for (Walker& w : walkers) {
            Vector3 to = w.goal - w.body->Position();
            to.y = 0;
            Vector3 v = to.SqrMagnitude() > 1 ? to.Normalized() * 1.4f : Vector3::Zero();
            v.y = w.body->Velocity().y;
            w.body->SetVelocity(v);
        }
    }
};

struct City : BenchSupport::SavingRuntime {
    explicit City(bool scripts) : SavingRuntime("overcity-city-traffic-bench") {
        BenchSupport::AddStore();
        BenchSupport::AddMainCamera({0, 20, 0});
        BenchSupport::AddGround(700, true);
        BenchSupport::BuildFlatNavMesh(300, 0.5f);

        data = std::make_unique<FactionData>();
        data->PlayerDefaultRelations = {{Faction::Gang, 0}, {Faction::Police, 0}, {Faction::Civilian, 0}};
        // One sector holds the whole city: nothing leaves for being far.
        BenchSupport::CityManagers city = BenchSupport::BeginCityManagers(data.get(), 1200);
        pool = city.pool;
        hero = city.hero;
        // The get-in and get-out buttons the hero's nearest car switches: a
        // game screen always has them, and without them each switch logs.
        auto* access = city.object->GetComponent<PlayerInteractionsManager>();
        access->GetInVehicleButton = Engine::GameObject::Create("GetIn");
        access->GetOutVehicleButton = Engine::GameObject::Create("GetOut");
        traffic = city.object->AddComponent<TrafficManager>();
        city.object->SetActive(true);
        hero->Initialization(true);
        EntityManager::Instance().RegisterPlayer(hero);

        Streets();
        CarsOnStreets();
        WalkersOnSidewalks();
        if (!scripts) {
            SwitchScriptsOff();
            MoveBare();
        }
        Steps(WarmSteps);
        // Then until the pools' background refill has nothing left to make
        // (the physics side has no pool running); counted, since the sides
        // should warm alike.
        for (; scripts && extraWarmSteps < 20000 && pool->PendingFillRequests() > 0; ++extraWarmSteps)
            runtime->Step(Step);
    }
    // The factions manager reads its data to the end.
    ~City() { runtime.reset(); }

    void Streets() {
        std::vector<RoadPoint*> grid;
        const float step = 2 * Half / (Grid - 1);
        for (int z = 0; z < Grid; ++z)
            for (int x = 0; x < Grid; ++x)
                grid.push_back(traffic->AddRoadPoint({-Half + step * float(x), 0, -Half + step * float(z)}, 2));
        auto at = [&](int x, int z) { return grid[size_t(z * Grid + x)]; };
        for (int z = 0; z < Grid; ++z)
            for (int x = 0; x < Grid; ++x) {
                if (x + 1 < Grid) {
                    TrafficManager::Link(at(x, z), at(x + 1, z));
                    TrafficManager::Link(at(x + 1, z), at(x, z));
                }
                if (z + 1 < Grid) {
                    TrafficManager::Link(at(x, z), at(x, z + 1));
                    TrafficManager::Link(at(x, z + 1), at(x, z));
                }
            }
    }

    void CarsOnStreets() {
        Engine::GameObject* carTemplate = Engine::LoadTemplate("Car");
        Engine::GameObject* driverTemplate = Engine::LoadTemplate("TrafficDriver");
        pool->InitPoolingPrefab(carTemplate, Cars + 1);
        pool->InitPoolingPrefab(driverTemplate, Cars + 1);
        const auto& points = traffic->RoadPoints();
        for (int i = 0; i < Cars; ++i) {
            // Every link carries a car or two, spread along it.
            RoadPoint* from = points[size_t(i) % points.size()];
            RoadPoint* to = from->RoadLinks[size_t(i / int(points.size())) % from->RoadLinks.size()].Link;
            cars.push_back(BenchSupport::PlaceTrafficCar(*pool, *traffic, carTemplate, driverTemplate, from, to,
                                                         1 + i % 2, 0.15f + 0.1f * float(i % 3))
                               .car);
        }
    }

    // Walkers along the sidewalks, 8 m from the streets' centre lines,
    // heading for the far end of their street.
    void WalkersOnSidewalks() {
        const int templates = (Walkers + PerTemplate - 1) / PerTemplate;
        for (int t = 0; t < templates; ++t) Templates(t);
        for (int i = 0; i < Walkers; ++i) {
            const int street = i % Grid;
            const float across = -Half + 2 * Half / (Grid - 1) * float(street) + (i % 2 ? 8.0f : -8.0f);
            const float along = -Half + 20 + float(i / Grid) * (2 * Half - 40) / float(Walkers / Grid);
            const bool alongX = (i / 2) % 2 == 0;
            Vector3 at = alongX ? Vector3(along, 0, across) : Vector3(across, 0, along);
            Vector3 goal = alongX ? Vector3(-along, 0, across) : Vector3(across, 0, -along);
            auto* status = pool->GetFromPool<HumanoidStatusNPC>(npcTemplates[size_t(i % templates)], at);
            walkers.push_back({status->GetComponent<Engine::Rigidbody>(), goal});
            auto* root = status->GetComponent<HumanoidNPC>();
            if (auto* walker = dynamic_cast<SimpleHumanoidController*>(root->CurrentController()))
                walker->SetMovePoint(goal);
        }
    }

    // A copy of the bundled walker NPC and its controllers under names of
    // their own, so that each pool stays within its limit. The crowd's pools
    // are made ahead a copy beyond its size, as a spawner that knows its crowd
    // does: taken one by one from two copies, every take would queue a refill
    // that goes on making copies through the measured steps, and a pool taken
    // empty queues one too.
    void Templates(int t) {
        const BenchSupport::NpcCopy copy = BenchSupport::RegisterNpcCopy(*runtime, "City", t);
        for (Engine::GameObject* made : {copy.walker, copy.fighter, copy.holder, copy.npc})
            pool->InitPoolingPrefab(made, PerTemplate + 1);
        npcTemplates.push_back(copy.npc);
    }

    // Every component but transforms, bodies and colliders off: the same
    // bodies, stepped by the physics alone.
    void SwitchScriptsOff() {
        for (Engine::GameObject* root : Engine::SceneManager::GetActiveScene().GetRootGameObjects())
            for (Engine::Component* c : root->GetComponentsInChildren<Engine::Component>(true))
                if (!IsBody(c)) c->SetEnabled(false);
    }

    void MoveBare() {
        auto* mover = Engine::GameObject::Create("BareMover")->AddComponent<BareMover>();
        for (Game::Vehicle::DrivableCar* car : cars) {
            BareMover::Car entry{car->MainRigidbody(), {}, {}};
            for (const auto& w : car->wheels) entry.wheels.push_back(w.Get());
            for (const auto& w : car->steeringWheels->Wheels) entry.steered.push_back(w.Get());
            mover->cars.push_back(entry);
        }
        for (const BareMover::Walker& w : walkers)
            if (w.body) mover->walkers.push_back(w);
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) runtime->Step(Step);
    }
    double StepSeconds(long* allocations) {
        Engine::AudioRecorder::Clear();
        const long before = BenchSupport::Allocations();
        auto start = std::chrono::steady_clock::now();
        Steps(RepSteps);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / RepSteps;
        if (allocations) *allocations += BenchSupport::Allocations() - before;
        return s;
    }

    std::unique_ptr<FactionData> data;
    PoolManager* pool = nullptr;
    Player* hero = nullptr;
    TrafficManager* traffic = nullptr;
    std::vector<Engine::GameObject*> npcTemplates;
    std::vector<Game::Vehicle::DrivableCar*> cars;
    std::vector<BareMover::Walker> walkers;
    int extraWarmSteps = 0;

    // Mean horizontal speeds (m/s) of the walkers and the cars: both sides
    // should move their bodies alike.
    double WalkerSpeed() const {
        double sum = 0;
        for (const BareMover::Walker& w : walkers) {
            Vector3 v = w.body->Velocity();
            sum += std::hypot(double(v.x), double(v.z));
        }
        return walkers.empty() ? 0 : sum / double(walkers.size());
    }
    double CarSpeed() const {
        double sum = 0;
        for (auto* car : cars) sum += std::fabs(double(car->MainRigidbody()->Speed()));
        return cars.empty() ? 0 : sum / double(cars.size());
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void WholeCity(benchmark::State& state) {
    std::vector<double> game, physics;
    long allocations = 0;
    double speeds[2][2] = {};  // [game, bare][walkers, cars], summed over the repetitions
    int extraWarmSteps = 0;
    for (auto _ : state)
        for (int rep = 0; rep < Reps; ++rep) {
            {
                City city(true);
                game.push_back(city.StepSeconds(&allocations));
                extraWarmSteps = std::max(extraWarmSteps, city.extraWarmSteps);
                speeds[0][0] += city.WalkerSpeed() / Reps;
                speeds[0][1] += city.CarSpeed() / Reps;
            }
            {
                City city(false);
                physics.push_back(city.StepSeconds(nullptr));
                speeds[1][0] += city.WalkerSpeed() / Reps;
                speeds[1][1] += city.CarSpeed() / Reps;
            }
        }
    const double g = Median(game), p = Median(physics);
    state.counters["game_ms_per_step"] = g * 1000;
    state.counters["physics_alone_ms_per_step"] = p * 1000;
    state.counters["game_over_physics"] = p > 0 ? g / p : 0;
    state.counters["allocations_per_step"] = double(allocations) / double(Reps * RepSteps);
    state.counters["game_extra_warm_steps"] = extraWarmSteps;
    state.counters["game_walker_mps"] = speeds[0][0];
    state.counters["bare_walker_mps"] = speeds[1][0];
    state.counters["game_car_mps"] = speeds[0][1];
    state.counters["bare_car_mps"] = speeds[1][1];
}
BENCHMARK(WholeCity)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
