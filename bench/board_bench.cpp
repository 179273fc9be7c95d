// The hero at the wheel of a bundled car on flat ground.
//
// DrivingFrame: one frame (one physics step) of the hero driving: the car
//   and its controller, the vehicle camera, the hero's driver status and the
//   interaction manager's 0.1 s check, beside a baseline measured in the same
//   run: the same car driven by its controller with nobody boarded (no
//   camera target, status or check). Time per frame of both and the heap
//   allocations of a steady frame, which should be none.
// NearestCheck: one run of the 0.1 s check of the vehicle to offer with 5
//   and 50 vehicles listed (all within reach, none dropped): time per check,
//   per listed vehicle, and the per-vehicle cost at 50 over that at 5, which
//   is near 1 when the check is linear in the count. Medians of five
//   repetitions.
#include "core/pool_manager.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "vehicles/drivable_car.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <chrono>
#include <memory>
#include <vector>

namespace {

using Engine::GameObject;
using Engine::Vector3;

constexpr double Dt = 0.02;

class Throttle : public Engine::Component {
public:
    void Awake() override { Engine::VirtualInput::RegisterAxis("Vertical", this); }
    void FixedUpdate() override { Engine::VirtualInput::SetAxis("Vertical", 0.6f, this); }
};

struct Scene {
    std::unique_ptr<Engine::Runtime> runtime;
    PlayerInteractionsManager* access = nullptr;
    Player* hero = nullptr;
    Game::Vehicle::DrivableCar* car = nullptr;

    explicit Scene(bool boarded) {
        runtime = BenchSupport::ContentRuntime();
        BenchSupport::AddGround(4000, true);
        auto* pool = GameObject::Create("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
        Engine::Instantiate(Engine::LoadTemplate("GameCamera"));
        hero = BenchSupport::AddHero();
        hero->DriverStatusPrefab = Engine::LoadTemplate("PlayerDriverStatus");
        access = BenchSupport::AddPlayerAccess(hero->GetGameObject(), "Managers", BenchSupport::AddVehicleButtons);
        GameObject::Create("Input")->AddComponent<Throttle>();
        GameObject* carTemplate = Engine::LoadTemplate("Car");
        pool->InitPoolingPrefab(carTemplate, 3);
        BenchSupport::InitPools(*pool, {"CarController", "CarModel"}, 3);
        pool->InitPoolingPrefab(hero->DriverStatusPrefab.Get(), 3);
        car = pool->GetFromPool(carTemplate, Vector3(), Engine::Quaternion::Identity())
                  ->GetComponent<Game::Vehicle::DrivableCar>();
        for (int i = 0; i < 10; ++i) Step();
        if (boarded)
            access->InstantEnterVehicle(car, false);
        else
            car->Drive(hero);
        for (int i = 0; i < 300; ++i) Step();  // past the buttons' delay and up to speed
    }
    void Step() { runtime->Step(Dt); }
};

struct Measure {
    double usPerFrame = 0;
    double allocationsPerFrame = 0;
};

Measure Run(bool boarded) {
    using Clock = std::chrono::steady_clock;
    Scene scene(boarded);
    constexpr int Frames = 250;
    long before = BenchSupport::Allocations();
    auto t0 = Clock::now();
    for (int i = 0; i < Frames; ++i) scene.Step();
    auto t1 = Clock::now();
    return {std::chrono::duration<double, std::micro>(t1 - t0).count() / Frames,
            double(BenchSupport::Allocations() - before) / Frames};
}

void DrivingFrame(benchmark::State& state) {
    Measure driving, baseline;
    for (auto _ : state) {
        driving = Run(true);
        baseline = Run(false);
    }
    state.counters["us_per_frame"] = driving.usPerFrame;
    state.counters["baseline_us_per_frame"] = baseline.usPerFrame;
    state.counters["over_baseline"] = baseline.usPerFrame > 0 ? driving.usPerFrame / baseline.usPerFrame : 0;
    state.counters["allocations_per_frame"] = driving.allocationsPerFrame;
    state.counters["baseline_allocations_per_frame"] = baseline.allocationsPerFrame;
}
BENCHMARK(DrivingFrame)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

double UsPerCheck(int listed) {
    auto runtime = BenchSupport::ContentRuntime();
    GameObject* body = GameObject::Create("Hero");
    body->AddComponent<Player>();
    auto* access = BenchSupport::AddPlayerAccess(body, "Managers", BenchSupport::AddVehicleButtons);
    for (int i = 0; i < listed; ++i) {
        GameObject* go = GameObject::Create("Vehicle");
        go->transform().SetPosition({float(i % 10) * 0.5f, 0, float(i / 10) * 0.5f + 0.5f});
        go->AddComponent<Engine::Rigidbody>()->SetUseGravity(false);
        access->NewNearestVehicle(go->AddComponent<Game::Vehicle::DrivableVehicle>());
    }
    runtime->Step(Dt);
    constexpr int Checks = 20000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < Checks; ++i) access->ChooseNearestVehicle();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / Checks;
}

void NearestCheck(benchmark::State& state) {
    double five = 0, fifty = 0;
    for (auto _ : state) {
        five = UsPerCheck(5);
        fifty = UsPerCheck(50);
    }
    state.counters["us_per_check_5"] = five;
    state.counters["us_per_check_50"] = fifty;
    state.counters["us_per_vehicle_50"] = fifty / 50;
    state.counters["per_vehicle_50_over_5"] = five > 0 ? (fifty / 50) / (five / 5) : 0;
}
BENCHMARK(NearestCheck)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
