// The hero and a car built in code: the vehicle offered on the get-in
// button, the buttons' delays, the walk to the door, boarding with the seat
// slide and the driver status, the exits by speed, and death at the wheel.
#include "camera/vehicle_camera_mode.h"
#include "support/hero_fixture.h"
#include "vehicles/drivable_car.h"
#include "vehicles/drivable_motorbike.h"
#include "vehicles/driver_status.h"
#include "vehicles/vehicle_controller.h"

#include <cmath>

using Engine::Vector3;
using Game::Vehicle::DrivableCar;
using Game::Vehicle::DrivableVehicle;

namespace {

class VehicleUse : public TestSupport::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        MakeHero();
        Engine::GameObject* v = Make("Vehicle", &cameraRoot->transform());
        v->SetActive(false);
        auto* mode = v->AddComponent<Game::GlobalComponent::VehicleCameraMode>();
        v->AddComponent<Game::Character::CarConfig>();
        v->SetActive(true);
        cameras->RegisterMode(mode);
        getIn = Make("GetIn");
        getOut = Make("GetOut");
        getIn->SetActive(false);
        getOut->SetActive(false);
        access->GetInVehicleButton = getIn;
        access->GetOutVehicleButton = getOut;
        statusTemplate = Make("PlayerDriverStatus");
        statusTemplate->SetActive(false);
        statusTemplate->AddComponent<Game::Enemy::DriverStatus>();
        player->DriverStatusPrefab = statusTemplate;
        controllerTemplate = Make("CarController");
        controllerTemplate->SetActive(false);
        controllerTemplate->AddComponent<Game::Vehicle::VehicleController>()->VehicleType =
            Game::Vehicle::VehicleType::Car;
        partTemplate = Make("CarPart");
        partTemplate->SetActive(false);
        auto* part = partTemplate->AddComponent<Game::Vehicle::VehicleSpecific>();
        part->Name = Game::Vehicle::VehicleList::Taxi;
        part->HasRadio = false;
        Engine::GameObject* skeleton = Make("Skeleton", &partTemplate->transform());
        Engine::GameObject* rig = Make("metarig", &skeleton->transform());
        Make("hips", &rig->transform())->transform().SetLocalPosition({-0.4f, 0.6f, 0.2f});
        part->PlayerOnlySkeleton = &skeleton->transform();
        Steps(2);
    }

    // A car whose entry points 0 to 4 stand around it; `points` of them.
    template <class Kind = DrivableCar>
    Kind* MakeCar(const std::string& name, Vector3 at, int points = 5) {
        Engine::GameObject* go = Make(name);
        go->SetActive(false);
        go->transform().SetPosition(at);
        auto* rb = go->AddComponent<Engine::Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetMass(1000);
        // Clear of the ground, so that a set speed is kept.
        auto* box = go->AddComponent<Engine::BoxCollider>();
        box->SetSize({2, 0.8f, 4});
        box->SetCenter({0, 0.9f, 0});
        auto* car = go->AddComponent<Kind>();
        car->VehicleControllerPrefab = controllerTemplate->GetComponent<Game::Vehicle::VehicleController>();
        car->VehicleSpecificPrefab = partTemplate->GetComponent<Game::Vehicle::VehicleSpecific>();
        const Vector3 where[5] = {{1.6f, 0, 0.3f}, {-1.6f, 0, 0.3f}, {-1.8f, 0, 0.3f}, {-0.4f, 0, 0.2f}, {-1.4f, 0, 0}};
        for (int i = 0; i < points; ++i) {
            Engine::GameObject* p = Make(name + "Point" + std::to_string(i), &go->transform());
            p->transform().SetLocalPosition(where[i]);
            car->VehiclePoints.EnterFromPositions.emplace_back(&p->transform());
        }
        go->SetActive(true);
        return car;
    }
    void Near(DrivableVehicle* car) {
        access->NewNearestVehicle(car);
        access->LastDrivableVehicle = car;
    }
    // Boards at once (no walk) and lets the slide end.
    void Board(DrivableVehicle* car) {
        Near(car);
        access->InteractionWithVehicle();
        Steps(30);
    }
    void Wait(float seconds) { Steps(static_cast<int>(std::lround(seconds / Step))); }

    Engine::GameObject* getIn = nullptr;
    Engine::GameObject* getOut = nullptr;
    Engine::GameObject* statusTemplate = nullptr;
    Engine::GameObject* controllerTemplate = nullptr;
    Engine::GameObject* partTemplate = nullptr;
};

TEST_F(VehicleUse, TheNearestEnterableVehicleNoFartherThanTheFirstListedIsOffered) {
    struct Case {
        float firstAt, secondAt;
        bool firstEnterable, secondEnterable;
        int offered;  // 0 first, 1 second, -1 none
    } cases[] = {
        {5, 3, true, true, 1},    // the nearer one, listed second, is no farther than the first
        {3, 5, true, true, 0},    // the farther one, listed second, is passed over
        {5, 3, true, false, 0},   // the near one cannot be entered
        {3, 5, false, true, -1},  // nothing no farther than the first can be entered
    };
    int n = 0;
    for (const Case& c : cases) {
        auto* a = MakeCar("A" + std::to_string(n), {c.firstAt, 0, 0});
        auto* b = MakeCar("B" + std::to_string(n), {0, 0, c.secondAt});
        if (!c.firstEnterable) a->gameObject().SetTag("Racer");
        if (!c.secondEnterable) b->gameObject().SetTag("Racer");
        access->LastDrivableVehicle = nullptr;
        access->NewNearestVehicle(a);
        access->NewNearestVehicle(b);
        access->ChooseNearestVehicle();
        DrivableVehicle* expected = c.offered == 0 ? a : (c.offered == 1 ? b : nullptr);
        EXPECT_EQ(access->LastDrivableVehicle.Get(), expected) << n;
        EXPECT_EQ(getIn->ActiveSelf(), expected != nullptr) << n;
        EXPECT_EQ(access->nearestVehicles.size(), 2u) << n;
        access->ClearNearestVehicle();
        a->gameObject().SetActive(false);
        b->gameObject().SetActive(false);
        getIn->SetActive(false);
        ++n;
    }
}

TEST_F(VehicleUse, AVehicleThatCannotBeEnteredStaysListedUntilSixMetresAway) {
    auto* car = MakeCar("Racer", {5.9f, 0, 0});
    car->gameObject().SetTag("Racer");
    access->NewNearestVehicle(car);
    access->ChooseNearestVehicle();
    EXPECT_EQ(access->nearestVehicles.size(), 1u);
    EXPECT_FALSE(access->LastDrivableVehicle);
    car->transform().SetPosition({6, 0, 0});
    access->ChooseNearestVehicle();
    EXPECT_TRUE(access->nearestVehicles.empty());
}

TEST_F(VehicleUse, TheButtonsWaitFiveSecondsAfterBoardingAndLeavingAndTheWheelKeepsTheGetOutButton) {
    auto* car = MakeCar("Car", {3, 0, 0});
    Board(car);
    ASSERT_TRUE(access->inVehicle);
    EXPECT_FALSE(getIn->ActiveSelf());
    Wait(4.3f);  // 5 s from boarding, less the boarding's own steps and a margin
    EXPECT_FALSE(getOut->ActiveSelf());
    Wait(1);
    // Shown, and the 0.1 s check with its empty list leaves it shown.
    EXPECT_TRUE(getOut->ActiveSelf());
    Wait(1);
    EXPECT_TRUE(getOut->ActiveSelf());
    EXPECT_FALSE(getIn->ActiveSelf());

    access->GetOutFromVehicle(false);
    ASSERT_FALSE(access->inVehicle);
    Wait(2);
    EXPECT_FALSE(access->outFromCar && getIn->ActiveSelf());
    // The checks every 0.1 s meanwhile replace the waiting values but keep its due time.
    access->NewNearestVehicle(car);
    Wait(2.8f);
    EXPECT_FALSE(getIn->ActiveSelf());
    Wait(0.4f);
    EXPECT_TRUE(getIn->ActiveSelf());
    EXPECT_FALSE(getOut->ActiveSelf());
    EXPECT_FALSE(access->outFromCar);
    EXPECT_FALSE(access->ButtonSwitchPending());
}

TEST_F(VehicleUse, MissingButtonsOnlyWarn) {
    access->GetInVehicleButton = nullptr;
    access->SwitchInOutVehicleButtons(true, false, false);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Warning, "GetOutButton or GetInButton is not set"));
    EXPECT_FALSE(getOut->ActiveSelf());
}

TEST_F(VehicleUse, BoardingDrivesSeatsAndHandsTheHeroADriverStatus) {
    auto* car = MakeCar("Car", {3, 0, 0});
    Near(car);
    access->InteractionWithVehicle();
    ASSERT_TRUE(car->controller);
    EXPECT_TRUE(access->MovePlayerToVehicle);
    EXPECT_EQ(player->transform().Parent(), car->GetTransform());
    auto* status = player->InitiatedDriverStatus.Get();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(car->CurrentDriver.Get(), status);
    EXPECT_TRUE(status->IsPlayer());
    EXPECT_EQ(status->Faction, player->Faction);
    EXPECT_TRUE(body->IsKinematic());
    // The slide: the share of the way each frame, done below 0.1 squared metres.
    Steps(30);
    EXPECT_FALSE(access->MovePlayerToVehicle);
    EXPECT_LT(Vector3::Distance(player->transform().Position(), car->VehiclePoints.EnterFromPositions[0]->Position()),
              1e-4f);
    // Healing reaches the status standing for the hero.
    player->Health.Current = 40;
    status->Health.Current = 40;
    player->AddHealth(10);
    EXPECT_FLOAT_EQ(status->Health.Current, 50);

    access->GetOutFromVehicle(false);
    EXPECT_FALSE(car->controller);
    // Back in the pool, the status is no longer the hero's: healing passes it by.
    EXPECT_FALSE(player->InitiatedDriverStatus);
    EXPECT_FALSE(player->initiatedDriverStatusGO);
    float before = status->Health.Current;
    player->AddHealth(10);
    EXPECT_FLOAT_EQ(status->Health.Current, before);
}

TEST_F(VehicleUse, TheGetInAnimationsEventStartsTheFittingWhichEndsSeatedAfterItsTimeOut) {
    auto* car = MakeCar("Car", {3, 0, 0});
    Board(car);
    EXPECT_FALSE(access->sitInVehicle);
    animator->FireEvent("StartTweak");
    ASSERT_TRUE(controller->tweakStart);
    EXPECT_FALSE(access->IsPossibleGetOut());
    Steps(2);
    // Fitted bone by bone towards the driver pose; a car counts as seated at once.
    EXPECT_TRUE(access->sitInVehicle);
    EXPECT_EQ(access->CharacterHips()->Parent(), access->DriverHips()->Parent());
    Wait(3.1f);
    EXPECT_FALSE(controller->tweakStart);
    EXPECT_TRUE(access->IsPossibleGetOut());
}

TEST_F(VehicleUse, LeavingACarAtSpeedJumpsOutAndBelowItStepsOut) {
    struct Case {
        float speed;
        bool exitAnimation;
        bool jumps;
    } cases[] = {{14.9f, true, false}, {15, true, true}, {25, true, true}, {25, false, false}};
    int n = 0;
    for (const Case& c : cases) {
        auto* car = MakeCar("Car" + std::to_string(n), {3, 0, 10.0f * float(n)});
        car->HasExitAnim = c.exitAnimation;
        Board(car);
        ASSERT_TRUE(access->inVehicle) << n;
        car->MainRigidbody()->SetVelocity({0, 0, c.speed});
        access->GetOutFromVehicle(false);
        EXPECT_EQ(player->IsJumpingOut(), c.jumps) << c.speed;
        EXPECT_FALSE(access->inVehicle);
        car->MainRigidbody()->SetVelocity({});
        // A step-out ends 0.7 of the hero's 2 s idle later, a jump 1.05 s later.
        Wait(1.5f);
        EXPECT_FALSE(player->IsJumpingOut()) << c.speed;
        EXPECT_EQ(player->transform().Parent(), nullptr) << c.speed;
        EXPECT_FALSE(body->IsKinematic()) << c.speed;
        Wait(5);
        ++n;
    }
}

TEST_F(VehicleUse, AMotorcycleIsLeftByJumpFromSevenAndAsARagdollFromTwenty) {
    struct Case {
        float speed;
        bool thrownOff;
        bool jumps;
    } cases[] = {{6.9f, false, false}, {7, false, true}, {14.9f, false, true}, {20, false, true}, {25, true, false}};
    int n = 0;
    for (const Case& c : cases) {
        controllerTemplate->GetComponent<Game::Vehicle::VehicleController>()->VehicleType =
            Game::Vehicle::VehicleType::Motorbike;
        auto* bike = MakeCar<Game::Vehicle::DrivableMotorbike>("Moto" + std::to_string(n), {3, 0, 10.0f * float(n)});
        Board(bike);
        ASSERT_TRUE(access->inVehicle) << n;
        bike->MainRigidbody()->SetVelocity({0, 0, c.speed});
        access->GetOutFromVehicle(c.thrownOff);
        EXPECT_EQ(player->IsJumpingOut(), c.jumps) << c.speed;
        // A jump leaves the seat at once.
        if (c.jumps) {
            EXPECT_EQ(player->transform().Parent(), nullptr) << c.speed;
        }
        bike->MainRigidbody()->SetVelocity({});
        Wait(1.5f);
        EXPECT_EQ(player->transform().Parent(), nullptr) << c.speed;
        Wait(5);
        ++n;
    }
}

TEST_F(VehicleUse, AWalkToTheDoorCarvesTheCarOutAndStickInputEndsItWithTheObstacle) {
    auto* car = MakeCar("Car", {3, 0, 0});
    Near(car);
    access->GetIntoVehicle();
    ASSERT_TRUE(player->MoveToCar);
    EXPECT_EQ(player->CarToMove.Get(), car->VehiclePoints.EnterFromPositions[0].Get());
    EXPECT_EQ(access->vehiclesWithObstacles.size(), 1u);
    Stick(0, 1);
    Steps(3);
    EXPECT_FALSE(player->MoveToCar);
    EXPECT_TRUE(access->vehiclesWithObstacles.empty());
    EXPECT_FALSE(access->inVehicle);
}

TEST_F(VehicleUse, AWalkBoardsAfterTenSecondsUnlessTheCarDrivesForwardAboveSevenKmh) {
    struct Case {
        float kmh;
        bool boards;
    } cases[] = {{0, true}, {-8, true}, {30, false}};  // 30 km/h outruns the hero
    int n = 0;
    for (const Case& c : cases) {
        auto* car = MakeCar("Car" + std::to_string(n), {2, 0, 20.0f * float(n)});
        player->transform().SetPosition({0, 0, 20.0f * float(n)});
        Near(car);
        access->GetIntoVehicle();
        ASSERT_TRUE(player->MoveToCar) << n;
        car->MainRigidbody()->SetVelocity({0, 0, c.kmh / 3.6f});
        Wait(10.2f);
        EXPECT_EQ(access->inVehicle, c.boards) << c.kmh;
        // A car driving off leaves the walk once it is farther than 15 m, its obstacle with it.
        if (!c.boards) {
            EXPECT_FALSE(player->MoveToCar);
            EXPECT_TRUE(access->vehiclesWithObstacles.empty());
        }
        car->MainRigidbody()->SetVelocity({});
        if (access->inVehicle) {
            Steps(30);
            access->GetOutFromVehicle(false);
        }
        Wait(6);
        ++n;
    }
}

TEST_F(VehicleUse, AShortListOfEntryPointsIsReportedAndPointZeroStandsIn) {
    auto* bare = MakeCar("Bare", {3, 0, 0}, 0);
    Near(bare);
    ExpectError("has no entry point 0");
    access->GetIntoVehicle();
    EXPECT_FALSE(player->MoveToCar);
    auto* one = MakeCar("One", {0, 0, 3}, 1);
    ExpectError("'One' has no entry point 3");
    EXPECT_EQ(PlayerInteractionsManager::EntryPoint(one, 3), one->VehiclePoints.EnterFromPositions[0].Get());
}

TEST_F(VehicleUse, RidesEndedByDeathLeaveNoStatusObstacleRoutineOrSecondJump) {
    auto* car = MakeCar("Car", {3, 0, 0});
    auto* pool = Game::GlobalComponent::PoolManager::InstanceOrNull();
    ASSERT_NE(pool, nullptr);
    size_t statuses = 0;
    for (int ride = 0; ride < 50; ++ride) {
        float speed = ride % 2 ? 20.0f : 10.0f;
        Board(car);
        ASSERT_TRUE(access->inVehicle) << ride;
        car->MainRigidbody()->SetVelocity({0, 0, speed});
        access->DieInCar();
        car->MainRigidbody()->SetVelocity({});
        // One jump-out at most, the one that lets no ragdoll wake.
        EXPECT_EQ(player->IsJumpingOut(), true) << ride;
        Wait(1.2f);
        EXPECT_FALSE(player->IsJumpingOut());
        EXPECT_FALSE(player->InitiatedDriverStatus);
        EXPECT_TRUE(access->vehiclesWithObstacles.empty());
        EXPECT_FALSE(car->controller);
        if (ride == 0) statuses = pool->VacantCount(statusTemplate->Name());
        EXPECT_EQ(pool->VacantCount(statusTemplate->Name()), statuses) << ride;
        player->Resurrect();
        Wait(5.2f);
    }
}

TEST_F(VehicleUse, AnInstantEntryDragsNobodyOut) {
    auto* car = MakeCar("Car", {3, 0, 0});
    access->forceEnter = true;
    access->InstantEnterVehicle(car, false);
    EXPECT_FALSE(access->forceEnter);
    EXPECT_TRUE(access->inVehicle);
    EXPECT_EQ(car->CurrentDriver.Get(), player->InitiatedDriverStatus.Get());
    access->InstantExitVehicle();
    EXPECT_FALSE(access->inVehicle);
    EXPECT_EQ(player->transform().Parent(), nullptr);
    EXPECT_FALSE(car->controller);
}

}  // namespace
