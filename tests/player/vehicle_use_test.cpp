// The hero and a car built in code: the vehicle offered on the get-in
// button, the buttons' delays, the walk to the door, boarding with the seat
// slide and the driver status, the exits by speed, and death at the wheel.
#include "camera/vehicle_camera_mode.h"
#include "player/ragdoll_status.h"
#include "player/surface_sensor.h"
#include "support/hero_fixture.h"
#include "ui/in_game_log_manager.h"
#include "vehicles/drivable_bike.h"
#include "vehicles/drivable_car.h"
#include "vehicles/drivable_helicopter.h"
#include "vehicles/drivable_mech.h"
#include "vehicles/drivable_motorbike.h"
#include "vehicles/drivable_tank.h"
#include "vehicles/driver_status.h"
#include "vehicles/vehicle_controller.h"
#include "vehicles/vehicle_list_names.h"

#include <cmath>
#include <ostream>
#include <vector>

using Engine::Vector3;
using Game::Vehicle::DrivableCar;
using Game::Vehicle::DrivableVehicle;

namespace {

class VehicleUse : public TestSupport::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        MakeHero({}, [this](Player& hero, AnimationController&) { ConfigureHero(hero); });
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

    // Runs on the hero before his set-up.
    virtual void ConfigureHero(Player& hero) { (void)hero; }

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
    auto* hud = Make("Log")->AddComponent<Game::GlobalComponent::InGameLogManager>();
    Near(car);
    access->InteractionWithVehicle();
    ASSERT_TRUE(car->controller);
    // The HUD log names the car.
    using Game::GlobalComponent::MessageType;
    ASSERT_EQ(hud->Queued().size() + hud->Shown().size(), 1u);
    EXPECT_EQ((hud->Queued().empty() ? hud->Shown().front() : hud->Queued().front()).text,
              Game::GlobalComponent::InGameLogManager::FormatMessage(
                  MessageType::SitInCar, Game::Vehicle::VehicleListName(Game::Vehicle::VehicleList::Taxi)));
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

// The ways out of a car: the step-out animation by the exit point (point 1,
// the side the hero sits on, not mirrored), out at once at the car's origin
// through a blocked door or deep water, or the jump at speed, which hands the
// camera to the hero's hips; a step-out hands it back to the hero.
TEST_F(VehicleUse, ACarIsLeftByItsExitPointOrAtItsOriginThroughABlockedDoorOrDeepWater) {
    constexpr int wallLayer = 12;
    player->BlockedLayerMask = 1 << wallLayer;
    struct Case {
        const char* name;
        bool wall, deep;
        float speed;
        bool animated, jumps, atOrigin;
    } cases[] = {
        {"at rest", false, false, 0, true, false, false},
        {"door blocked", true, false, 0, false, false, true},
        {"deep in water", false, true, 0, false, false, true},
        {"at speed", false, false, 15, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* car = MakeCar("Car" + std::to_string(n), {3, 0, 12.0f * float(n)});
        car->ExitLeftMinDistance = 2;
        car->ExitRightMinDistance = 2;
        Engine::GameObject* wall = nullptr;
        if (c.wall) {
            wall = Box("Wall" + std::to_string(n), car->transform().Position() + Vector3{-2, 1, 0}, {0.5f, 3, 6},
                       wallLayer);
            Engine::Physics::SyncTransforms();
        }
        Board(car);
        ASSERT_TRUE(access->inVehicle);
        car->DeepInWater = c.deep;
        car->MainRigidbody()->SetVelocity({0, 0, c.speed});
        access->GetOutFromVehicle(false);
        car->MainRigidbody()->SetVelocity({});
        EXPECT_FALSE(access->inVehicle);
        EXPECT_EQ(controller->isGetinOutState, c.animated || c.jumps);
        EXPECT_EQ(player->IsJumpingOut(), c.jumps);
        if (c.atOrigin) {
            EXPECT_EQ(player->transform().Parent(), nullptr);
            EXPECT_LT(Vector3::Distance(player->transform().Position(), car->transform().Position()), 1e-4f);
        }
        if (c.animated) {
            EXPECT_LT(
                Vector3::Distance(player->transform().Position(), car->VehiclePoints.EnterFromPositions[1]->Position()),
                1e-4f);
        }
        EXPECT_EQ(cameras->CameraTarget.Get(), &player->transform());
        Steps(2);
        if (c.jumps) {
            EXPECT_EQ(cameras->CameraTarget.Get(), access->CharacterHips());
        }
        Wait(1.5f);
        EXPECT_FALSE(controller->isGetinOutState);
        EXPECT_EQ(player->transform().Parent(), nullptr);
        EXPECT_FALSE(car->controller);
        car->DeepInWater = false;
        if (wall) wall->SetActive(false);
        Wait(5);
        ++n;
    }
}

// A jump out of a car at speed ends as a ragdoll that may get up, thrown on
// with three times the car's velocity; death at the wheel gives one ragdoll
// that may not.
struct RagdollExit {
    const char* name;
    bool dies;
    float speed;
    bool wakes;
};

// Prints the case by its name.
void PrintTo(const RagdollExit& c, std::ostream* os) { *os << c.name; }

// The hero with a ragdoll that has a body on its hips, and a get-up driver.
class VehicleRagdollExit : public VehicleUse, public ::testing::WithParamInterface<RagdollExit> {
protected:
    void ConfigureHero(Player& hero) override {
        Engine::GameObject* ragdoll = Make("HeroRagdoll");
        Engine::GameObject* hips = Make("hips", &Make("metarig", &ragdoll->transform())->transform());
        hips->AddComponent<Engine::Rigidbody>()->SetUseGravity(false);
        hips->AddComponent<Engine::SphereCollider>()->SetRadius(0.2f);
        ragdoll->AddComponent<RagdollStatus>();
        ragdoll->SetActive(false);
        Engine::GameObject* wakeUper = Make("WakeUper");
        wakeUper->AddComponent<RagdollWakeUper>();
        wakeUper->SetActive(false);
        hero.Ragdoll = ragdoll;
        hero.RagdollWakeUper = wakeUper;
    }
};

TEST_P(VehicleRagdollExit, OneRagdollThrownOnWithThreeTimesTheCarsVelocity) {
    const RagdollExit& c = GetParam();
    std::vector<RagdollWakeUper*> raised;
    player->OnRagdoll.Add([&raised](RagdollWakeUper* w) { raised.push_back(w); });

    auto* car = MakeCar("Car", {3, 0, 0});
    Board(car);
    ASSERT_TRUE(access->inVehicle);
    car->MainRigidbody()->SetVelocity({0, 0, c.speed});
    if (c.dies)
        access->DieInCar();
    else
        access->GetOutFromVehicle(false);
    int frames = 0;
    while (!player->CurrentRagdoll() && frames < 100) {
        Steps(1);
        ++frames;
    }
    ASSERT_NE(player->CurrentRagdoll(), nullptr);
    // 1.05 s of the jump, give or take the step it waits first.
    EXPECT_NEAR(frames * Step, PlayerInteractionsManager::JumpOutFromCarAnimationLenght, 2 * Step);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0] != nullptr, c.wakes);
    Engine::Transform* thrown = player->GetRagdollHips();
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(cameras->CameraTarget.Get(), thrown);
    // The push is a velocity change, applied at the next physics step.
    car->MainRigidbody()->SetVelocity({});
    Steps(1);
    EXPECT_NEAR(thrown->GetComponent<Engine::Rigidbody>()->Velocity().z, 3 * c.speed, 0.5f);
    Steps(5);
    EXPECT_EQ(raised.size(), 1u);
    EXPECT_FALSE(player->IsJumpingOut());
}

INSTANTIATE_TEST_SUITE_P(VehicleUse, VehicleRagdollExit,
                         ::testing::Values(RagdollExit{"JumpAtFifteen", false, 15, true},
                                           RagdollExit{"DeathAtTwenty", true, 20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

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

// At the door, a door that became blocked holds the boarding back until the
// walk has lasted 10 s.
TEST_F(VehicleUse, AtABlockedDoorTheWalkBoardsAfterTenSeconds) {
    constexpr int wallLayer = 12;
    player->BlockedLayerMask = 1 << wallLayer;
    auto* car = MakeCar("Car", {3, 0, 0});
    car->ExitLeftMinDistance = 2;
    Near(car);
    access->GetIntoVehicle();
    ASSERT_TRUE(player->MoveToCar);
    Box("Wall", {1.5f, 1, 0}, {0.5f, 3, 6}, wallLayer);
    Engine::Physics::SyncTransforms();
    body->SetPosition(car->VehiclePoints.EnterFromPositions[0]->Position());
    Wait(9.8f);
    EXPECT_TRUE(player->MoveToCar);
    EXPECT_FALSE(access->inVehicle);
    Wait(0.4f);
    EXPECT_TRUE(access->inVehicle);
    EXPECT_FALSE(player->MoveToCar);
}

TEST_F(VehicleUse, AShortListOfEntryPointsIsReportedAndPointZeroStandsIn) {
    auto* bare = MakeCar("Bare", {3, 0, 0}, 0);
    Near(bare);
    ExpectError("has no entry point 0");
    access->GetIntoVehicle();
    EXPECT_FALSE(player->MoveToCar);
    auto* one = MakeCar("One", {0, 0, 3}, 1);
    ExpectError("'One' has no entry point 3");
    EXPECT_EQ(one->EnterFromPoint(3), one->VehiclePoints.EnterFromPositions[0].Get());
}

// The exit side reports a missing point as the entry does: point 0 stands in
// for point 1, and without any point the hero leaves at the vehicle's origin.
TEST_F(VehicleUse, AShortListOfExitPointsIsReportedAndPointZeroOrTheOriginStandsIn) {
    auto* one = MakeCar("One", {3, 0, 0}, 1);
    Board(one);
    ASSERT_TRUE(access->inVehicle);
    // Seated on the car's right (point 0 is on +x): the way out is point 1's.
    ASSERT_TRUE(one->PointOnTheLeft(player->transform().Position()));
    ExpectError("Vehicle 'One' has no entry point 1; entry point 0 stands in");
    access->GetOutFromVehicle(false);
    EXPECT_FALSE(access->inVehicle);
    EXPECT_LT(Vector3::Distance(player->transform().Position(), one->VehiclePoints.EnterFromPositions[0]->Position()),
              1e-4f);

    auto* bare = MakeCar("Bare", {0, 0, 20}, 0);
    ExpectError("Vehicle 'Bare' has no entry point 1");
    EXPECT_EQ(bare->GetExitPosition(true), bare->transform().Position());
    // The motorcycle's points are the other way round, and reported alike.
    auto* bike = MakeCar<Game::Vehicle::DrivableMotorbike>("Moto", {0, 0, -20}, 1);
    ExpectError("Vehicle 'Moto' has no entry point 1; entry point 0 stands in");
    EXPECT_EQ(bike->GetExitPosition(false), bike->VehiclePoints.EnterFromPositions[0]->Position());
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

// A tank or a mech is boarded from where the hero stands, without a walk or
// the get-in animation, with his model hidden until he leaves.
TEST_F(VehicleUse, TanksAndMechsBoardAtOnceWithTheModelHiddenUntilLeft) {
    auto* tank = MakeCar<Game::Vehicle::DrivableTank>("Tank", {3, 0, 0});
    auto* mech = MakeCar<Game::Mech::DrivableMech>("Mech", {0, 0, 30});
    int n = 0;
    for (DrivableVehicle* vehicle : {static_cast<DrivableVehicle*>(tank), static_cast<DrivableVehicle*>(mech)}) {
        player->transform().SetPosition(vehicle->transform().Position() + Vector3{-2, 0, 0});
        Steps(5);
        Near(vehicle);
        access->GetIntoVehicle();
        EXPECT_FALSE(player->MoveToCar) << n;
        EXPECT_TRUE(access->vehiclesWithObstacles.empty()) << n;
        ASSERT_TRUE(access->inVehicle) << n;
        EXPECT_TRUE(vehicle->controller) << n;
        EXPECT_FALSE(player->rootModel->ActiveSelf()) << n;
        EXPECT_EQ(player->transform().Parent(), vehicle->GetTransform()) << n;
        EXPECT_FALSE(vehicle->AnimateGetInOut) << n;
        Steps(30);
        access->GetOutFromVehicle(false);
        EXPECT_FALSE(access->inVehicle) << n;
        EXPECT_TRUE(player->rootModel->ActiveSelf()) << n;
        // No exit animation: out at once, at the vehicle's own origin.
        EXPECT_EQ(player->transform().Parent(), nullptr) << n;
        EXPECT_LT(Vector3::Distance(player->transform().Position(), vehicle->transform().Position()), 1e-4f) << n;
        EXPECT_FALSE(vehicle->controller) << n;
        Wait(5.2f);
        ++n;
    }
}

// The bicycle is stood upright for the walk; the rider's pose is the
// bicycle's own rig, which animates him, and leaving puts his skeleton back.
TEST_F(VehicleUse, ABicycleIsStoodUpForTheWalkAndRiddenOnItsOwnRig) {
    auto* bike = MakeCar<Game::Vehicle::DrivableBike>("Bike", {3, 0, 0});
    Engine::GameObject* rig = Make("metarig", &bike->transform());
    Engine::GameObject* hips = Make("hips", &rig->transform());
    hips->transform().SetLocalPosition({0, 0.9f, -0.2f});
    bike->metarig = &rig->transform();
    bike->transform().SetRotation(Engine::Quaternion::Euler(0, 0, 30));
    Near(bike);
    access->GetIntoVehicle();
    EXPECT_NEAR(bike->transform().EulerAngles().z, 0, 1e-3f);
    EXPECT_EQ(bike->MainRigidbody()->Constraints(), Engine::RigidbodyConstraints::FreezeRotationZ);
    ASSERT_TRUE(player->MoveToCar);
    EXPECT_EQ(player->CarToMove.Get(), bike->VehiclePoints.EnterFromPositions[0].Get());
    player->MoveToCar = false;

    access->InteractionWithVehicle();
    ASSERT_TRUE(access->inVehicle);
    EXPECT_EQ(access->DriverHips(), &hips->transform());
    EXPECT_EQ(access->skeletonInVehicle.Get(), &rig->transform());
    // The bicycle animates the rider: the hero's get-in is not triggered.
    EXPECT_NE(animator->GetInteger("VehicleType"), static_cast<int>(Game::Vehicle::VehicleType::Bicycle));
    EXPECT_FALSE(controller->tweakStart);
    Steps(30);
    access->SwitchSkeletons(true, true);
    EXPECT_EQ(access->skeletonOfCharacter->Parent(), bike->GetTransform());
    access->GetOutFromVehicle(false);
    EXPECT_FALSE(access->inVehicle);
    EXPECT_EQ(access->skeletonOfCharacter->Parent(), player->rootModel->GetTransform());
    EXPECT_EQ(player->transform().Parent(), nullptr);
}

// A helicopter standing in water is not entered; out of it the walk goes to
// point 0 with the helicopter levelled. On the ground it is stepped out of;
// in the air the hero jumps and ends turned round.
TEST_F(VehicleUse, AHelicopterInWaterIsRefusedOnTheGroundSteppedOutOfAndInTheAirJumpedFrom) {
    auto* copter = MakeCar<Game::Vehicle::DrivableHelicopter>("Copter", {3, 0, 0});
    Engine::GameObject* sensorObject = Make("WaterSensor", &copter->transform());
    auto* water = sensorObject->AddComponent<WaterSensor>();
    copter->WaterSensor = water;
    Engine::GameObject* skid = Make("Skid", &copter->transform());
    skid->transform().SetLocalPosition({0, 0.4f, 0});
    auto* wheel = skid->AddComponent<Engine::WheelCollider>();
    wheel->SetRadius(0.35f);
    wheel->SetSuspensionDistance(0.3f);
    copter->transform().SetRotation(Engine::Quaternion::Euler(0, 0, 20));
    Steps(3);
    Near(copter);
    water->currSurfaceStatePack.InWater = true;
    access->GetIntoVehicle();
    EXPECT_FALSE(player->MoveToCar);
    EXPECT_FALSE(access->inVehicle);
    water->currSurfaceStatePack.InWater = false;
    access->GetIntoVehicle();
    ASSERT_TRUE(player->MoveToCar);
    EXPECT_EQ(player->CarToMove.Get(), copter->VehiclePoints.EnterFromPositions[0].Get());
    EXPECT_NEAR(copter->transform().EulerAngles().z, 0, 1e-3f);
    player->MoveToCar = false;

    struct Case {
        float height;
        bool jumps;
    } cases[] = {{0, false}, {20, true}};
    for (const Case& c : cases) {
        Engine::Rigidbody* rb = copter->MainRigidbody();
        rb->SetPosition({3, c.height, 0});
        rb->SetRotation(Engine::Quaternion::Identity());
        rb->SetVelocity({});
        // Standing, it rests on its skid; in the air it hovers.
        rb->SetUseGravity(!c.jumps);
        Board(copter);
        ASSERT_TRUE(access->inVehicle) << c.height;
        for (int i = 0; i < 10 && copter->IsGrounded() == c.jumps; ++i) Steps(1);
        ASSERT_EQ(copter->IsGrounded(), !c.jumps) << c.height;
        Vector3 facing = player->transform().Forward();
        access->GetOutFromVehicle(false);
        EXPECT_EQ(player->IsJumpingOut(), c.jumps) << c.height;
        Wait(2.8f);
        EXPECT_FALSE(player->IsJumpingOut()) << c.height;
        EXPECT_EQ(player->transform().Parent(), nullptr) << c.height;
        float turned = Vector3::Dot(player->transform().Forward(), facing);
        EXPECT_NEAR(turned, c.jumps ? -1.0f : 1.0f, 1e-3f) << c.height;
        Wait(5);
    }
}

}  // namespace
