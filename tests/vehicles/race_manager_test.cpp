// The race manager with the bundled car: start grids and their rotation, the
// set-up's clamps and waits, the player's checkpoints and laps, the end and
// the early end, the ranking, and the race HUD's result table.
#include "vehicles/race_manager.h"

#include "core/gameplay_utils.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "vehicle_fixture.h"
#include "vehicles/autopilot.h"
#include "vehicles/race_track_point_click.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/ui_race_manager.h"
#include "world/object_respawner.h"

#include <memory>
#include <string>
#include <vector>

using Code::Game::Race::RacePositionController;
using Code::Game::Race::Racer;
using Code::Game::Race::RaceTrackManager::RaceTrackPointClick;
using Code::Game::Race::StartGrid::Grids::OneLineGrid;
using Code::Game::Race::StartGrid::Grids::TwoLinesGrid;
using Code::Game::Race::UI::UiRaceManager;
using Code::Game::Race::Utils::RaceState;
using Code::Game::Race::Utils::RaceUtils;
using Engine::Quaternion;
using Engine::Vector3;
using Game::Traffic::TrafficManager;
using Game::Vehicle::Autopilot;
using Game::Vehicle::DrivableVehicle;

namespace {

// Turned positions come out of float trigonometry and are rarely exact, so each axis may be off by
// a millimetre.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// Two columns 4 m apart, with rows 8 m behind each other: slot i stands at x = 4 * (i % 2), z = -8
// * (i / 2). Slot 0 is the frame's origin and so stays put under any turn.
TEST(RaceGrids, LayOutSlotsInTheirOwnFrameAndTurnWithTheStart) {
    std::vector<Vector3> two = TwoLinesGrid().CalculateGrid(4);
    std::vector<Vector3> expected = {{0, 0, 0}, {4, 0, 0}, {0, 0, -8}, {4, 0, -8}};
    ASSERT_EQ(two.size(), 4u);
    for (size_t i = 0; i < 4; ++i) ExpectNear(two[i], expected[i]);
    std::vector<Vector3> one = OneLineGrid().CalculateGrid(3);
    for (size_t i = 0; i < 3; ++i) ExpectNear(one[i], {0, 0, -7.0f * float(i)});

    // A quarter turn to the right: forward becomes right, right becomes back.
    RaceUtils::CalculateGridAdvanced(two, Quaternion::Euler(0, 90, 0));
    // The slots are turned in place. Slot 1, 4 m to the right, ends 4 m back; slot 2, 8 m back,
    // ends 8 m to the left.
    ExpectNear(two[1], {0, 0, -4});
    ExpectNear(two[2], {-8, 0, 0});
    ExpectNear(two[3], {-8, 0, -4});
}

TEST(RaceRanking, MoreLapsThenTheFurtherCheckpointThenTheShorterWay) {
    // Ranking needs no vehicle, so the racers are made without one and given just the three values
    // that are compared.
    auto make = [](int lap, int point, float distance) {
        auto r = std::make_shared<Racer>(nullptr, "");
        r->SetLap(lap);
        r->SetWaypointIndex(point);
        r->SetDistanceToPoint(distance);
        return r;
    };
    // A negative result ranks the left one ahead. `a` beats `b` by its checkpoint although it is
    // 40 m from the next against 5 m, and loses to `c` by the lap although `c` has passed no
    // checkpoint of it. Distance decides just between `a` and `d`, where lap and checkpoint are
    // equal.
    auto a = make(1, 2, 40), b = make(1, 1, 5), c = make(2, 0, 90), d = make(1, 2, 10);
    EXPECT_LT(a->CompareTo(*b), 0);
    EXPECT_GT(a->CompareTo(*c), 0);
    EXPECT_GT(a->CompareTo(*d), 0);
    EXPECT_EQ(a->CompareTo(*a), 0);
}

// One race of two laps against three opponents, built by hand with the bundled car, the race HUD
// and the ranking table. Traffic, HUD and manager are each made on a switched-off object and
// switched on once their references are set. The race's own fields are filled after that and must
// be complete before InitRace.
class RaceTest : public VehicleTests::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        Hero();
        Engine::GameObject* trafficObject = Make("Traffic");
        trafficObject->SetActive(false);
        traffic = trafficObject->AddComponent<TrafficManager>();
        traffic->RacerAutopilotPrefab =
            Rt().RegisterTemplate(Engine::Json::Parse(R"({"name": "RacerPilot", "components": {"Autopilot": {}}})"),
                                  "RacerPilot")
                ->GetComponent<Autopilot>();
        trafficObject->SetActive(true);
        car = Engine::LoadTemplate("Car");

        table = Make("Table")->AddComponent<RacePositionController>();
        Engine::GameObject* hudObject = Make("RaceHud");
        hudObject->SetActive(false);
        hud = hudObject->AddComponent<UiRaceManager>();
        // Fixes the length of the state Start at 3 s. RunToRace and the timing checks are worked
        // out from it.
        hud->animationCountdown.length = 3;
        auto* results = Make("Results")->AddComponent<ResultTableInfoPanel>();
        // A row: the place and the name.
        Engine::GameObject* row =
            Rt().RegisterTemplate(Engine::Json::Parse(R"({"name": "Row", "components": {"RaceItemView": {}},
                "children": [{"name": "Place", "components": {"Text": {}}}, {"name": "Name", "components": {"Text": {}}}]})"),
                                  "Row");
        auto* view = row->GetComponent<Code::Game::Race::RaceItemView>();
        // The children are found by index, so Place must stay before Name in the template's JSON.
        view->position = row->transform().GetChild(0)->GetComponent<Engine::Text>();
        view->racerName = row->transform().GetChild(1)->GetComponent<Engine::Text>();
        results->raceItemViewPrefab = view;
        hud->resultTableInfoPanelView = results;
        hudObject->SetActive(true);

        Engine::GameObject* managerObject = Make("Races");
        managerObject->SetActive(false);
        manager = managerObject->AddComponent<RaceManager>();
        auto* garage = Make("Garage")->AddComponent<ControlableObjectRespawner>();
        garage->ObjectPrefab = car;
        manager->garage = garage;
        race = Make("Race")->AddComponent<::Race>();
        manager->races = {race};
        managerObject->SetActive(true);

        Engine::GameObject* start = Make("Start");
        start->transform().SetPosition({10, 0, 20});
        // With the start facing right, a slot at {4, 0, -8} in the grid's frame lies at {-8, 0,
        // -4} from the start point. The tests expect this offset for the last of the four slots.
        start->transform().SetRotation(Quaternion::Euler(0, 90, 0));
        race->startPoint = &start->transform();
        race->grid = Make("Grid")->AddComponent<TwoLinesGrid>();
        race->lapsCount = 2;
        for (const char* name : {"Ann", "Bo", "Cy"}) {
            Racer opponent;
            // The opponents use the same template as the garage, so each car in the race is of one
            // kind.
            opponent.drivableVehicle = car->GetComponent<DrivableVehicle>();
            opponent.driverName = name;
            race->racers.push_back(opponent);
        }
        // Four checkpoints 100 m apart on a square ahead of the start.
        auto* circuit = Make("Circuit")->AddComponent<RaceTrackPointClick>();
        // The list order is the driving order, and the last checkpoint is the start point itself,
        // so a lap ends where it began. Sides of 100 m keep the 30 m circles apart: standing in
        // one can't count for another.
        for (Vector3 p : {Vector3{110, 0, 20}, Vector3{110, 0, 120}, Vector3{10, 0, 120}, Vector3{10, 0, 20}}) {
            Engine::GameObject* node = Make("Checkpoint");
            node->transform().SetPosition(p);
            circuit->raceNodesList.emplace_back(node);
        }
        race->raceCheckPoints = circuit;
        states.clear();
        listener = RaceManager::OnRaceStateChanged().Add([this](RaceState s) { states.push_back(s); });
    }

    void TearDown() override {
        // A finished race leaves the time scale at 0. Without resuming here, the next test would
        // begin paused.
        Game::GlobalComponent::GameplayUtils::ResumeGame();
        VehicleTest::TearDown();
    }

    // This hero has no animator, so the walk to the door never starts: once the
    // race has put him at the car and asked him in, he is seated at once.
    void Seconds(double s) {
        // Runs one step at a time so that the seating check follows each step. It acts when the
        // manager's car has been named the player's last vehicle and he isn't inside yet, so he
        // takes his seat in the same step.
        for (int n = static_cast<int>(s / VehicleTests::Step + 0.5); n > 0; --n) {
            Frames(1, VehicleTests::Step);
            PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
            DrivableVehicle* car = manager->PlayerVehicle();
            if (access && car && !access->inVehicle && access->LastDrivableVehicle.Get() == car)
                access->InstantEnterVehicle(car, false);
        }
    }
    // Null until the set-up has brought the car, 1.5 s after InitRace. Teleport and Reach use it
    // unchecked and so need a race that has come that far.
    DrivableVehicle* PlayerCar() const { return manager->PlayerVehicle(); }
    void Teleport(Vector3 p) { PlayerCar()->MainRigidbody()->SetPosition(p); }
    // From the call to the state Race: 0.5 + 1 + 6 s, then the 3 s countdown.
    void RunToRace() {
        manager->InitRace(0);
        // 7.5 s of set-up and 3 s of countdown make 10.5 s; the remaining 0.1 s absorbs the
        // rounding to steps. A failed ASSERT leaves just this helper, and the calling test goes
        // on.
        Seconds(10.6);
        ASSERT_EQ(manager->CurrentState(), RaceState::Race);
    }
    // Within `distance` of checkpoint `i`, for a step.
    void Reach(int i, float distance = 5) {
        const auto points = race->GetCheckPoints();
        // The offset is along x, with the car 1 m up. For 29.9 m this makes 29.92 m in a straight
        // line, still inside the circle. The single step afterwards lets the manager test the new
        // position.
        Teleport(points[size_t(i)]->Position() + Vector3{distance, 1, 0});
        Frame(VehicleTests::Step);
    }

    TrafficManager* traffic = nullptr;
    Engine::GameObject* car = nullptr;
    RacePositionController* table = nullptr;
    UiRaceManager* hud = nullptr;
    RaceManager* manager = nullptr;
    ::Race* race = nullptr;
    // The states in the order they were announced since the set-up or the last clear, so a test
    // can tell a skipped or repeated change from a right final state.
    std::vector<RaceState> states;
    Engine::ListenerId listener = 0;
};

TEST_F(RaceTest, SetsUpTheGridSeatsThePlayerAndStartsAfterTheHoldAndCountdown) {
    manager->InitRace(0);
    ASSERT_EQ(manager->Racers().size(), 3u);
    // Traffic is off from the call until the race starts, which keeps new cars off the grid; it is
    // checked again below, once the state is Race.
    EXPECT_FALSE(traffic->IsAllowedSpawnTraffic());
    // Place 1 swaps with the last slot: the player starts at the start point,
    // opponent 0 on the last slot, turned with the start.
    const Vector3 start{10, 0, 20};
    DrivableVehicle* first = manager->Racers()[0]->GetDrivableVehicle();
    ASSERT_TRUE(first);
    ExpectNear(first->transform().Position(), start + Vector3{-8, 0, -4});
    EXPECT_TRUE(first->CompareTag("Racer"));
    EXPECT_EQ(manager->Racers()[0]->GetRacerName(), "Ann");
    ExpectNear(manager->GetDriverVehicleSpawnPosition(), start);

    // The waits add up from the call: nothing at 1.4 s, the car at 1.6 s, Start at 7.6 s, still
    // Start at 10.2 s and Race at 10.7 s. The checks sit closely around the changes at 1.5, 7.5
    // and 10.5 s.
    Seconds(1.4);
    EXPECT_EQ(PlayerCar(), nullptr) << "the car comes 1.5 s after the call";
    Seconds(0.2);
    ASSERT_TRUE(PlayerCar());
    EXPECT_TRUE(PlayerCar()->CompareTag("PlayerRacer"));
    ASSERT_TRUE(PlayerCar()->controller);
    EXPECT_FALSE(PlayerCar()->controller->IsInitialized) << "blocked while the grid waits";
    EXPECT_TRUE(states.empty());

    Seconds(6);
    EXPECT_EQ(states, std::vector<RaceState>{RaceState::Start});
    EXPECT_FALSE(PlayerCar()->controller->IsInitialized);
    ASSERT_TRUE(manager->PlayerRacer());
    EXPECT_EQ(table->GetPlayerRacer(), manager->PlayerRacer());
    Seconds(2.6);
    EXPECT_EQ(manager->CurrentState(), RaceState::Start) << "the countdown clip is 3 s";
    Seconds(0.5);
    EXPECT_EQ(manager->CurrentState(), RaceState::Race);
    EXPECT_TRUE(PlayerCar()->controller->IsInitialized);
    EXPECT_TRUE(traffic->IsAllowedSpawnTraffic());
    for (const auto& racer : manager->Racers()) {
        auto* pilot = racer->GetDrivableVehicle()->GetComponentInChildren<Autopilot>(true);
        ASSERT_TRUE(pilot);
        EXPECT_EQ(pilot->CurrentTactic(), Autopilot::Tactic::Race);
        // The autopilot must point to the very racer the manager holds, not to a copy, or progress
        // written to one would be missing in the other.
        EXPECT_EQ(pilot->RacerOf(), racer.get());
    }
    EXPECT_EQ(table->GetRaceTable().size(), 4u) << "three opponents and the player";
}

TEST_F(RaceTest, ClampsTheRaceNumberThePlaceAndTheLaps) {
    // Each value lies outside its range. Three opponents and the player make four places, so 9
    // becomes 4; 0 laps become 1; race 5 becomes the last one in the list, here the only one.
    race->playerPlaceOnStartGrid = 9;
    race->lapsCount = 0;
    manager->InitRace(5);
    EXPECT_EQ(manager->GetCurrentRace(), race);
    EXPECT_EQ(race->GetPlayerPlaceOnStartGrid(), 4) << "stored back";
    EXPECT_EQ(manager->GetLaps(), 1);
    // The player keeps the last slot: opponent 0 on the first.
    ExpectNear(manager->Racers()[0]->GetDrivableVehicle()->transform().Position(), {10, 0, 20});
    ExpectNear(manager->GetDriverVehicleSpawnPosition(), Vector3{10, 0, 20} + Vector3{-8, 0, -4});
}

TEST_F(RaceTest, CountsCheckpointsStrictlyInsideThirtyMetresAndFinishesAfterTheLaps) {
    RunToRace();
    // The limit is exclusive: exactly 30 m leaves the index at 0, and 29.9 m moves it on to 1.
    Reach(0, 30);
    EXPECT_EQ(manager->CheckpointIndex(), 0) << "30 m is not inside";
    EXPECT_FLOAT_EQ(manager->PlayerRacer()->distanceToPoint, manager->DistanceToPoint());
    Reach(0, 29.9f);
    EXPECT_EQ(manager->CheckpointIndex(), 1);
    // The racer's record lags the manager by one step: CheckpointIndex is already 1 while the copy
    // used for ranking still says 0.
    EXPECT_EQ(manager->PlayerRacer()->waypointIndex, 0) << "the progress is copied before the test";
    Reach(1);
    Reach(2);
    EXPECT_EQ(manager->GetCurrentLap(), 0);
    Reach(3);
    EXPECT_EQ(manager->GetCurrentLap(), 1) << "a lap counts at the list's last checkpoint";
    EXPECT_EQ(manager->CurrentState(), RaceState::Race);
    // The second lap begins again at checkpoint 0, so the index has wrapped. With lapsCount at 2,
    // the fourth checkpoint now ends the race instead of starting a lap.
    for (int i = 0; i < 3; ++i) Reach(i);
    Reach(3);
    EXPECT_EQ(manager->CurrentState(), RaceState::Finish);
    EXPECT_EQ(Engine::Time::TimeScale(), 0) << "finishing pauses the game";
    EXPECT_FALSE(PlayerCar()->controller->IsInitialized);
    EXPECT_TRUE(PlayerCar()->CompareTag("Untagged"));
    for (const auto& racer : manager->Racers()) EXPECT_TRUE(racer->GetDrivableVehicle()->CompareTag("Untagged"));
    // The player first, then the opponents in their progress order.
    ResultTableInfoPanel* results = hud->resultTableInfoPanelView.Get();
    // The opponents had no time to finish, yet the table has four rows: ending the race fills in
    // those still driving behind the player.
    EXPECT_EQ(results->GetPlayerPosition(), 1);
    EXPECT_EQ(results->GetItemPosition(), 4);

    // A later early end resumes the game instead of quitting again.
    states.clear();
    // The cleared list now holds BeforeStart alone, so the finished race is not announced as quit.
    // The player also gets back the controls that finishing took away.
    manager->DeInit();
    EXPECT_EQ(Engine::Time::TimeScale(), 1);
    EXPECT_EQ(states, std::vector<RaceState>{RaceState::BeforeStart});
    EXPECT_TRUE(PlayerCar()->controller->IsInitialized);
}

TEST_F(RaceTest, AnEarlyEndQuitsReleasesTheOpponentsAndStopsTheSetUp) {
    // Before any set-up (the question answered no) nothing is touched.
    manager->DeInit();
    EXPECT_EQ(manager->CurrentState(), RaceState::BeforeStart);

    manager->InitRace(0);
    // 3 s lies between the car's arrival at 1.5 s and the state Start at 7.5 s, so the end comes
    // while a wait of the set-up is still pending.
    Seconds(3);  // the player's car is there, the hold runs
    ASSERT_TRUE(PlayerCar());
    manager->DeInit();
    EXPECT_TRUE(traffic->IsAllowedSpawnTraffic());
    EXPECT_TRUE(PlayerCar()->CompareTag("Untagged"));
    EXPECT_TRUE(PlayerCar()->controller->IsInitialized);
    for (const auto& racer : manager->Racers()) {
        EXPECT_TRUE(racer->GetDrivableVehicle()->CompareTag("Untagged"));
        EXPECT_TRUE(racer->GetDrivableVehicle()->GetComponentInChildren<Autopilot>(true)) << "released to drive on";
    }
    // 13 s after the call are well past the 10.5 s at which the race would have begun. A routine
    // left running would have changed the state by now.
    Seconds(10);
    EXPECT_EQ(manager->CurrentState(), RaceState::BeforeStart) << "the set-up's routines are stopped";
    EXPECT_EQ(manager->PlayerRacer(), nullptr);
}

TEST_F(RaceTest, ARaceWithoutCheckpointsIsRefusedBeforeTrafficGoesOff) {
    // A full race comes first, so the refusal is tested on a manager that has already had a car
    // and a player racer.
    RunToRace();
    DrivableVehicle* lastCar = PlayerCar();
    ASSERT_TRUE(lastCar);
    manager->DeInit();
    race->raceCheckPoints.Get()->raceNodesList.clear();
    // Announced before the call that logs it. The refusal must come before traffic is switched
    // off, since no race would follow to switch it on again.
    ExpectError("race 0 has no checkpoints");
    manager->InitRace(0);
    EXPECT_TRUE(traffic->IsAllowedSpawnTraffic());
    EXPECT_EQ(manager->CurrentState(), RaceState::BeforeStart);
    Frames(5, VehicleTests::Step);
}

TEST_F(RaceTest, ANewRaceForgetsTheLastRacesCar) {
    RunToRace();
    manager->DeInit();
    manager->InitRace(0);
    // Checked straight after the call, 1.5 s before the new car is due. If the old car were kept,
    // its position would be tested against the new race's checkpoints.
    EXPECT_EQ(PlayerCar(), nullptr);
    EXPECT_EQ(manager->PlayerRacer(), nullptr);
    Frames(5, VehicleTests::Step);
    EXPECT_EQ(manager->CheckpointIndex(), 0);
}

TEST_F(RaceTest, TheResultTableListsTheRestInProgressOrderAfterEarlierFinishers) {
    ResultTableInfoPanel* results = hud->resultTableInfoPanelView.Get();
    std::vector<std::pair<int, int>> heard;
    // The second number is the player's place, or 0 when the row belongs to an opponent: {2, 0} is
    // an opponent in second place, {3, 3} the player in third.
    ResultTableInfoPanel::OnRacerFinished().Add([&](int place, int player) { heard.emplace_back(place, player); });
    RunToRace();
    // Two opponents finish before the player.
    hud->AddItemToResultTable(manager->Racers()[2].get(), false);
    hud->AddItemToResultTable(manager->Racers()[0].get(), false);
    hud->AddItemToResultTable(manager->PlayerRacer(), true);
    EXPECT_EQ((heard), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 3}}));
    EXPECT_EQ(results->GetPlayerPosition(), 3);

    // At the end the rest follow in their progress order, as opponents.
    results->ClearResultTable();
    heard.clear();
    auto progress = [](Racer* r, int lap, int point) {
        r->SetLap(lap);
        r->SetWaypointIndex(point);
    };
    // Two opponents are on lap 2 and already in the table. Bo and the player share lap 1, where
    // checkpoint 3 beats checkpoint 1, so Bo has to be third and the player fourth.
    progress(manager->Racers()[0].get(), 2, 0);
    progress(manager->Racers()[2].get(), 2, 0);
    progress(manager->Racers()[1].get(), 1, 3);
    progress(manager->PlayerRacer(), 1, 1);
    hud->AddItemToResultTable(manager->Racers()[2].get(), false);
    hud->AddItemToResultTable(manager->Racers()[0].get(), false);
    manager->Finish();
    // Four rows and not six: those listed before the end are not added again.
    ASSERT_EQ(results->Rows().size(), 4u);
    EXPECT_EQ(results->Rows()[2]->racerName->GetText(), "Bo");
    EXPECT_EQ(results->Rows()[3]->racerName->GetText(), "Player");
    EXPECT_EQ(results->Rows()[3]->position->GetText(), "4");
    // The player's row is filled in by the end of the race rather than by his own finish, so it is
    // reported with 0 like an opponent's, although the place is 4.
    EXPECT_EQ(heard.back(), (std::pair<int, int>{4, 0}));
}

}  // namespace
