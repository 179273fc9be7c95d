// A race of eight: seven opponents of the bundled car and the player's car on
// a four-checkpoint circuit, set up by the race manager and run to the
// racing state; the player's car circles the checkpoints, so that the player
// passes checkpoints, the ranking changes and the HUD rewrites its texts.
//
// RaceStep: the cost of one frame of one physics step with the race running
//   (the manager's physics step, the ranking's sort, the HUD) beside a
//   baseline measured in the same run: the same scene and car moves with the
//   three race components switched off. Also the heap allocations of a
//   steady race step and of the baseline's step: what the race adds is the
//   difference. Medians of five repetitions.
#include "core/pool_manager.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/race_manager.h"
#include "vehicles/race_track_point_click.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/ui_race_manager.h"
#include "world/object_respawner.h"
#include "world/sector_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace {

using Engine::GameObject;
using Engine::Vector3;

constexpr double Dt = 0.02;
constexpr int Opponents = 7;
constexpr int MeasuredSteps = 500;
constexpr float Side = 100;  // the circuit is a square of 100 m

// The player's car laps the square's corners at 50 m/s, by position.
Vector3 Lap(int step) {
    float t = std::fmod(float(step) * float(Dt) * 50 / (4 * Side), 1.0f) * 4;
    int edge = int(t);
    float f = t - float(edge);
    const Vector3 corners[5] = {{0, 1, 0}, {Side, 1, 0}, {Side, 1, Side}, {0, 1, Side}, {0, 1, 0}};
    return corners[edge] + (corners[edge + 1] - corners[edge]) * f;
}

class CarMover : public Engine::Component {
public:
    Engine::Ref<Game::Vehicle::DrivableVehicle> car;
    int step = 0;
    void FixedUpdate() override {
        if (auto* c = car.Get()) c->MainRigidbody()->SetPosition(Lap(step));
        ++step;
    }
};

struct Scene {
    std::unique_ptr<Engine::Runtime> runtime;
    RaceManager* manager = nullptr;
    Code::Game::Race::RacePositionController* table = nullptr;
    Code::Game::Race::UI::UiRaceManager* hud = nullptr;
    CarMover* mover = nullptr;

    Scene() {
        runtime = BenchSupport::ContentRuntime();
        auto* pool = BenchSupport::AddCarYard(BenchSupport::AddVehicleButtons).pool;

        GameObject* carTemplate = Engine::LoadTemplate("Car");
        GameObject* pilot = Engine::LoadTemplate("RacerAutopilot");
        pool->InitPoolingPrefab(carTemplate, Opponents + 2);
        BenchSupport::InitPools(*pool, {"CarController", "CarModel"}, 2);
        pool->InitPoolingPrefab(pilot, Opponents + 1);

        GameObject* trafficObject = GameObject::Create("Traffic");
        trafficObject->SetActive(false);
        auto* traffic = trafficObject->AddComponent<Game::Traffic::TrafficManager>();
        traffic->RacerAutopilotPrefab = pilot->GetComponent<Game::Vehicle::Autopilot>();
        trafficObject->SetActive(true);

        table = GameObject::Create("Table")->AddComponent<Code::Game::Race::RacePositionController>();
        GameObject* hudObject = GameObject::Create("Hud");
        hudObject->SetActive(false);
        hud = hudObject->AddComponent<Code::Game::Race::UI::UiRaceManager>();
        hud->racePositionView = GameObject::Create("Position")->AddComponent<Engine::Text>();
        hud->lapNumberView = GameObject::Create("Lap")->AddComponent<Engine::Text>();
        hud->resultTableInfoPanelView = GameObject::Create("Results")->AddComponent<ResultTableInfoPanel>();
        hud->animationCountdown.length = 3;
        hudObject->SetActive(true);

        GameObject* managerObject = GameObject::Create("Races");
        managerObject->SetActive(false);
        manager = managerObject->AddComponent<RaceManager>();
        auto* garage = GameObject::Create("Garage")->AddComponent<ControlableObjectRespawner>();
        garage->ObjectPrefab = carTemplate;
        manager->garage = garage;
        auto* race = GameObject::Create("Race")->AddComponent<::Race>();
        race->grid = race->GetGameObject()->AddComponent<Code::Game::Race::StartGrid::Grids::TwoLinesGrid>();
        race->lapsCount = 1000;
        race->startPoint = &GameObject::Create("Start")->transform();
        for (int i = 0; i < Opponents; ++i) {
            Code::Game::Race::Racer opponent;
            opponent.drivableVehicle = carTemplate->GetComponent<Game::Vehicle::DrivableVehicle>();
            opponent.driverName = "Racer " + std::to_string(i);
            race->racers.push_back(opponent);
        }
        auto* circuit =
            GameObject::Create("Circuit")->AddComponent<Code::Game::Race::RaceTrackManager::RaceTrackPointClick>();
        for (Vector3 p : {Vector3{Side, 0, 0}, Vector3{Side, 0, Side}, Vector3{0, 0, Side}, Vector3{0, 0, 0}}) {
            GameObject* node = GameObject::Create("Checkpoint");
            node->transform().SetPosition(p);
            circuit->raceNodesList.emplace_back(node);
        }
        race->raceCheckPoints = circuit;
        manager->races = {race};
        managerObject->SetActive(true);

        manager->InitRace(0);
        // This hero has no animator, so the walk to the door never starts:
        // once the race has put him at the car and asked him in, he is
        // seated at once.
        for (int i = 0; i < int(11 / Dt); ++i) {
            Step();
            PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
            Game::Vehicle::DrivableVehicle* car = manager->PlayerVehicle();
            if (access && car && !access->inVehicle && access->LastDrivableVehicle.Get() == car)
                access->InstantEnterVehicle(car, false);
        }
        mover = GameObject::Create("Mover")->AddComponent<CarMover>();
        mover->car = manager->PlayerVehicle();
        // A full lap before measuring, so that every text has been written once.
        for (int i = 0; i < 500; ++i) Step();
    }
    void Step() { runtime->Step(Dt); }
    bool Racing() const { return manager->CurrentState() == Code::Game::Race::Utils::RaceState::Race; }
};

struct Measure {
    double usPerStep = 0;
    double allocationsPerStep = 0;
    int checkpointsPassed = 0;
};

Measure Run(bool race) {
    using Clock = std::chrono::steady_clock;
    Scene scene;
    if (!scene.Racing()) return {};
    scene.manager->SetEnabled(race);
    scene.table->SetEnabled(race);
    scene.hud->SetEnabled(race);
    const int lapBefore = scene.manager->GetCurrentLap() * 4 + scene.manager->CheckpointIndex();
    long before = BenchSupport::Allocations();
    auto t0 = Clock::now();
    for (int i = 0; i < MeasuredSteps; ++i) scene.Step();
    auto t1 = Clock::now();
    Measure m;
    m.usPerStep = std::chrono::duration<double, std::micro>(t1 - t0).count() / MeasuredSteps;
    m.allocationsPerStep = double(BenchSupport::Allocations() - before) / MeasuredSteps;
    m.checkpointsPassed = scene.manager->GetCurrentLap() * 4 + scene.manager->CheckpointIndex() - lapBefore;
    return m;
}

void RaceStep(benchmark::State& state) {
    Measure race, base;
    for (auto _ : state) {
        race = Run(true);
        base = Run(false);
    }
    state.counters["us_per_step"] = race.usPerStep;
    state.counters["baseline_us_per_step"] = base.usPerStep;
    state.counters["race_us_per_step"] = race.usPerStep - base.usPerStep;
    state.counters["allocations_per_step"] = race.allocationsPerStep;
    state.counters["baseline_allocations_per_step"] = base.allocationsPerStep;
    state.counters["checkpoints_passed"] = race.checkpointsPassed;
}
BENCHMARK(RaceStep)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
