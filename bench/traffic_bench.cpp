// Traffic cars of the bundled content driven by their lane followers on a
// looped road graph (a 400 m square of two-way, two-lane road, a point every
// 50 m), one physics step per frame, with the horn's sound manager in place.
// Four red lights that stay red through the measured frames, one on each
// side of the loop, stop every lane of their links 15 m along: the cars that
// reach them queue there and honk, while the rest drive on and switch links.
//
// TrafficStep: the cost per car of one frame at 10 and 100 cars, beside a
//   baseline measured in the same run: the same cars with their drivers
//   switched off, given the same kinds of forces, torques and wheel commands
//   by a plain driver. The difference is the drivers' share. Also the
//   per-car cost at 100 over that at 10, and the heap allocations of a
//   steady frame (lane switches, box resizes and horns included), with the
//   lane switches and horns counted so that a run without them shows.
//   Medians of five repetitions.
#include "core/point_sound_manager.h"
#include "core/pool_manager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "vehicles/drivable_car.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_status.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "car_scaling.h"
#include "fixtures.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Engine::Vector3;
using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficDriver;
using Game::Traffic::TrafficManager;

constexpr double Dt = 0.02;
constexpr int WarmUpSteps = 200;
constexpr int MeasuredSteps = 250;
constexpr float Side = 400;
constexpr int PointsPerSide = 8;

// The square's points, counter-clockwise seen from above.
Vector3 LoopPoint(int i) {
    const int n = PointsPerSide;
    const float step = Side / n, h = Side / 2;
    const int side = i / n, k = i % n;
    switch (side) {
    case 0: return {-h + step * float(k), 0, -h};
    case 1: return {h, 0, -h + step * float(k)};
    case 2: return {h - step * float(k), 0, h};
    default: return {-h, 0, h - step * float(k)};
    }
}

class BareDriver : public Engine::Component {
public:
    struct Car {
        Engine::Rigidbody* body;
        std::vector<Engine::WheelCollider*> wheels;
        std::vector<Engine::WheelCollider*> steered;
    };
    std::vector<Car> cars;
    void Update() override {
        const float dt = float(Dt);
        for (Car& car : cars) {
            for (auto* w : car.wheels) w->SetMotorTorque(dt * 10000 / 4);
            for (auto* w : car.steered) w->SetSteerAngle(0);
            car.body->AddRelativeForce(Vector3::Forward() * (300000 * dt * 0.1f));
            car.body->AddRelativeTorque(Vector3::Up() * (10000 * dt * 0.01f));
            car.body->AddRelativeTorque(Vector3::Forward());  // as the stabilisation adds its torque
        }
    }
};

struct Scene {
    std::unique_ptr<Engine::Runtime> runtime;
    std::vector<TrafficDriver*> drivers;

    Scene(int cars, bool game) {
        runtime = BenchSupport::ContentRuntime();
        using Engine::GameObject;
        BenchSupport::AddGround(2000, true);
        auto* pool = GameObject::Create("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
        GameObject* sounds = GameObject::Create("Sounds");
        sounds->SetActive(false);
        sounds->AddComponent<Game::GlobalComponent::PointSoundManager>()->AudioClips = {
            {"Klaxon", "Klaxon", 1, Game::GlobalComponent::TypeOfSound::Klaxon}};
        sounds->SetActive(true);
        auto* traffic = GameObject::Create("Traffic")->AddComponent<TrafficManager>();
        std::vector<RoadPoint*> loop;
        for (int i = 0; i < 4 * PointsPerSide; ++i) loop.push_back(traffic->AddRoadPoint(LoopPoint(i), 2));
        for (size_t i = 0; i < loop.size(); ++i) {
            TrafficManager::Link(loop[i], loop[(i + 1) % loop.size()]);
            TrafficManager::Link(loop[(i + 1) % loop.size()], loop[i]);
        }

        // The red lights' stops.
        const int stopLayer = Engine::LayerMask::NameToLayer("TrafficPseudoObstacles");
        for (size_t side = 0; side < 4; ++side) {
            const size_t at = side * PointsPerSide + 4;
            for (bool back : {false, true})
                for (int lane = 1; lane <= 2; ++lane) {
                    RoadPoint* from = back ? loop[at + 1] : loop[at];
                    RoadPoint* to = back ? loop[at] : loop[at + 1];
                    Vector3 start, end;
                    traffic->CalcTargetPoint(from, to, lane, start, end);
                    GameObject* stop = GameObject::Create("RedStop");
                    stop->SetLayer(stopLayer);
                    stop->transform().SetPositionAndRotation(
                        Vector3::Lerp(start, end, 0.3f) + Vector3::Up() * 0.5f,
                        Engine::Quaternion::LookRotation((end - start).Normalized()));
                    auto* box = stop->AddComponent<Engine::BoxCollider>();
                    box->SetIsTrigger(true);
                    box->SetSize({3, 2, 1});
                }
        }

        GameObject* carTemplate = Engine::LoadTemplate("Car");
        GameObject* driverTemplate = Engine::LoadTemplate("TrafficDriver");
        pool->InitPoolingPrefab(carTemplate, cars + 1);
        pool->InitPoolingPrefab(driverTemplate, cars + 1);
        auto* bare = game ? nullptr : GameObject::Create("Bare")->AddComponent<BareDriver>();
        for (int i = 0; i < cars; ++i) {
            // Half of the cars run each way, spread evenly along the loop.
            const bool back = i % 2 == 1;
            const size_t at = size_t(i / 2) * loop.size() / size_t((cars + 1) / 2);
            RoadPoint* from = loop[at % loop.size()];
            RoadPoint* to = back ? loop[(at + loop.size() - 1) % loop.size()] : loop[(at + 1) % loop.size()];
            auto [car, driver] = BenchSupport::PlaceTrafficCar(*pool, *traffic, carTemplate, driverTemplate, from, to,
                                                               1 + (i / 2) % 2, 0);
            if (!game) {
                driver->SetEnabled(false);
                driver->GetComponent<Engine::BoxCollider>()->SetEnabled(false);
                BareDriver::Car entry{car->MainRigidbody(), {}, {}};
                for (const auto& w : car->wheels) entry.wheels.push_back(w.Get());
                for (const auto& w : car->steeringWheels->Wheels) entry.steered.push_back(w.Get());
                bare->cars.push_back(entry);
            }
            drivers.push_back(driver);
        }
        // The first play of a run reserves the recorder's bounded storage:
        // a horn before the warm-up, as a game plays many long before.
        sounds->GetComponent<Game::GlobalComponent::PointSoundManager>()->PlaySoundAtPoint(
            {}, Game::GlobalComponent::TypeOfSound::Klaxon);
        for (int i = 0; i < WarmUpSteps; ++i) Step();
    }
    void Step() { runtime->Step(Dt); }
};

struct Measure {
    double msPerStep = 0;
    double allocationsPerStep = 0;
    double meanKmh = 0;
    long laneSwitches = 0;
    long horns = 0;
    int blocked = 0;
};

Measure Run(int cars, bool game) {
    using Clock = std::chrono::steady_clock;
    Scene scene(cars, game);
    std::vector<const RoadPoint*> lastTo;
    for (auto* d : scene.drivers) lastTo.push_back(d->ToPoint());
    Engine::AudioRecorder::Clear();
    long before = BenchSupport::Allocations();
    Measure m;
    auto t0 = Clock::now();
    for (int i = 0; i < MeasuredSteps; ++i) {
        scene.Step();
        for (size_t k = 0; k < scene.drivers.size(); ++k)
            if (scene.drivers[k]->ToPoint() != lastTo[k]) {
                ++m.laneSwitches;
                lastTo[k] = scene.drivers[k]->ToPoint();
            }
    }
    auto t1 = Clock::now();
    m.msPerStep = std::chrono::duration<double, std::milli>(t1 - t0).count() / MeasuredSteps;
    m.allocationsPerStep = double(BenchSupport::Allocations() - before) / MeasuredSteps;
    for (const auto& p : Engine::AudioRecorder::Plays()) m.horns += p.clip == "Klaxon";
    for (auto* d : scene.drivers) m.blocked += d->roadBlocked;
    for (auto* d : scene.drivers)
        m.meanKmh += std::fabs(double(d->drivableVehicle->MainRigidbody()->Speed())) * 3.6 / double(cars);
    return m;
}

void TrafficStep(benchmark::State& state) {
    const auto runs = BenchSupport::PlayCarRuns(state, Run);
    BenchSupport::SetPerCarCounters(state, runs, "drivers_share");
    state.counters["allocations_per_step_100"] = runs.game100.allocationsPerStep;
    state.counters["allocations_per_step_10"] = runs.game10.allocationsPerStep;
    state.counters["lane_switches_100"] = double(runs.game100.laneSwitches);
    state.counters["horns_100"] = double(runs.game100.horns);
    state.counters["horns_10"] = double(runs.game10.horns);
    state.counters["blocked_at_end_100"] = double(runs.game100.blocked);
    state.counters["mean_kmh_100"] = runs.game100.meanKmh;
}
BENCHMARK(TrafficStep)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
