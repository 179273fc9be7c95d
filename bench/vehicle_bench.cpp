// Cars of the bundled content driven on flat ground, each by its pooled car
// controller under one throttle and one steering input (forward and back
// every 10 s, left and right every 8 s), with the sector grid checking them.
//
// VehicleStep: the cost per car of one physics step (a frame of one step) at
//   10 and 100 cars, beside a baseline measured in the same run: the same
//   cars with the game's components switched off, given the same kinds of
//   wheel commands, forces and torques by a plain driver. The difference is
//   the game code's share. Also the per-car cost at 100 over that at 10, and
//   the heap allocations of a steady step. Medians of five repetitions.
#include "core/pool_manager.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/control_buttons.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/surface_sensor.h"
#include "vehicles/car_controller.h"
#include "vehicles/drivable_car.h"
#include "vehicles/vehicle_status.h"
#include "world/sector_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "car_scaling.h"
#include "fixtures.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::Vector3;

constexpr double Dt = 0.02;
constexpr int WarmUpSteps = 150;
constexpr int MeasuredSteps = 250;

float Throttle(int step) { return std::cos(6.2831853f * float(step) / 500) >= 0 ? 1.0f : -1.0f; }
float Steer(int step) { return std::sin(6.2831853f * float(step) / 400); }
Vector3 CarStart(int i) { return {float(i % 10) * 20 - 90, 0, float(i / 10) * 20 - 90}; }

// Sets the game's inputs each step: the throttle axis and the cars' steering.
class InputDriver : public Engine::Component {
public:
    int step = 0;
    void Awake() override { Engine::VirtualInput::RegisterAxis("Vertical", this); }
    void FixedUpdate() override {
        Engine::VirtualInput::SetAxis("Vertical", Throttle(step), this);
        ButtonInput::horizontalInput = Steer(step);
        ++step;
    }
};

// The baseline's driver: per car, what the car controller asks of the body
// and the wheels each step, without the game's logic around it.
class BareDriver : public Engine::Component {
public:
    struct Car {
        Engine::Rigidbody* body;
        std::vector<Engine::WheelCollider*> wheels;
    };
    std::vector<Car> cars;
    int step = 0;
    void FixedUpdate() override {
        float t = Throttle(step), steer = Steer(step);
        for (Car& car : cars) {
            for (size_t w = 0; w < car.wheels.size(); ++w) {
                car.wheels[w]->SetMotorTorque(float(Dt) * t * 30000 / 4);
                car.wheels[w]->SetBrakeTorque(0);
                if (w < 2) car.wheels[w]->SetSteerAngle(steer * 30);
            }
            car.body->AddRelativeForce(Vector3::Forward() * (t * 800000 * float(Dt)));
            car.body->AddRelativeTorque(Vector3::Up() * (steer * 1000 * float(Dt)));
            car.body->AddRelativeTorque(Vector3::Forward());  // as the stabilisation adds its torque
        }
        ++step;
    }
};

struct Scene {
    std::unique_ptr<Engine::Runtime> runtime;

    explicit Scene(int cars, bool game) {
        runtime = BenchSupport::ContentRuntime();
        using Engine::GameObject;
        auto [pool, hero] = BenchSupport::AddCarYard();

        GameObject* carTemplate = Engine::LoadTemplate("Car");
        if (game) {
            GameObject::Create("Input")->AddComponent<InputDriver>();
            // Pools warm enough that no take leaves one empty: an empty pool
            // refills itself in the background, which is not the step's cost.
            pool->InitPoolingPrefab(carTemplate, cars + 1);
            BenchSupport::InitPools(*pool, {"CarController", "CarModel"}, cars + 1);
            for (int i = 0; i < cars; ++i) {
                auto* car = pool->GetFromPool(carTemplate, CarStart(i), Engine::Quaternion::Identity())
                                ->GetComponent<Game::Vehicle::DrivableCar>();
                car->Drive(hero);
            }
        } else {
            auto* driver = GameObject::Create("Bare")->AddComponent<BareDriver>();
            for (int i = 0; i < cars; ++i) {
                GameObject* copy = Engine::Instantiate(carTemplate, CarStart(i), Engine::Quaternion::Identity());
                copy->GetComponent<Game::Vehicle::DrivableCar>()->SetEnabled(false);
                copy->GetComponentInChildren<Game::Vehicle::VehicleStatus>(true)->SetEnabled(false);
                copy->GetComponentInChildren<WaterSensor>(true)->SetEnabled(false);
                copy->transform().Find("Substrate")->GetGameObject()->SetActive(false);
                GameObject* wheels = copy->transform().Find("Wheels")->GetGameObject();
                wheels->SetActive(true);
                BareDriver::Car entry{copy->GetComponent<Engine::Rigidbody>(), {}};
                for (auto* w : wheels->GetComponentsInChildren<Engine::WheelCollider>()) entry.wheels.push_back(w);
                driver->cars.push_back(entry);
            }
        }
        for (int i = 0; i < WarmUpSteps; ++i) Step();
    }
    ~Scene() { ButtonInput::horizontalInput = 0; }
    void Step() { runtime->Step(Dt); }
};

struct Measure {
    double msPerStep = 0;
    double allocationsPerStep = 0;
    // The cars' mean speed at the end, so a run whose cars stood still shows.
    double meanKmh = 0;
};

Measure Run(int cars, bool game) {
    using Clock = std::chrono::steady_clock;
    Scene scene(cars, game);
    long before = BenchSupport::Allocations();
    auto t0 = Clock::now();
    for (int i = 0; i < MeasuredSteps; ++i) scene.Step();
    auto t1 = Clock::now();
    Measure m;
    m.msPerStep = std::chrono::duration<double, std::milli>(t1 - t0).count() / MeasuredSteps;
    m.allocationsPerStep = double(BenchSupport::Allocations() - before) / MeasuredSteps;
    auto bodies = Engine::FindObjectsOfType<Game::Vehicle::DrivableCar>(true);
    for (auto* car : bodies)
        m.meanKmh += std::fabs(double(car->MainRigidbody()->Speed())) * 3.6 / double(bodies.size());
    return m;
}

void VehicleStep(benchmark::State& state) {
    const auto runs = BenchSupport::PlayCarRuns(state, Run);
    BenchSupport::SetPerCarCounters(state, runs, "game_share");
    state.counters["allocations_per_step_100"] = runs.game100.allocationsPerStep;
    state.counters["mean_kmh_100"] = runs.game100.meanKmh;
    state.counters["baseline_mean_kmh_100"] = runs.base100.meanKmh;
    state.counters["allocations_per_step_10"] = runs.game10.allocationsPerStep;
    state.counters["baseline_allocations_per_step_100"] = runs.base100.allocationsPerStep;
}
BENCHMARK(VehicleStep)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
