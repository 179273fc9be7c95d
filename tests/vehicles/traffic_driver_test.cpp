// The lane follower on the bundled car, on a straight road of the traffic
// manager: blocks and the horn, the start speed, lane changes, the steer
// factor and the mended faults (blocks only from blocking stays, a clean
// start from the pool, the wheels of a car that stood parked).
#include "vehicles/traffic_driver.h"

#include "core/point_sound_manager.h"
#include "platform/audio.h"
#include "vehicle_fixture.h"
#include "vehicles/traffic_manager.h"

#include <cmath>

using Engine::Vector3;
using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficDriver;
using Game::Traffic::TrafficManager;

namespace {

class TrafficDriverTest : public VehicleTests::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        Engine::GameObject* trafficObject = Make("Traffic");
        traffic = trafficObject->AddComponent<TrafficManager>();
        // A straight road along +z: 0 -> 100 -> 200, and back.
        for (int i = 0; i < 3; ++i) road.push_back(traffic->AddRoadPoint({0, 0, 100.0f * i}, 1));
        for (size_t i = 0; i + 1 < road.size(); ++i) {
            TrafficManager::Link(road[i], road[i + 1]);
            TrafficManager::Link(road[i + 1], road[i]);
        }
        Engine::GameObject* sounds = Make("Sounds");
        sounds->SetActive(false);
        auto* manager = sounds->AddComponent<Game::GlobalComponent::PointSoundManager>();
        manager->AudioClips = {{"Klaxon", "Klaxon", 1, Game::GlobalComponent::TypeOfSound::Klaxon}};
        sounds->SetActive(true);
        Engine::AudioClip::Create("Klaxon", 1);
        Frame(VehicleTests::Step);
    }

    // A car at the lane's start with a driver whose box reaches 2 m ahead.
    TrafficDriver* Drive(Vector3 at, const RoadPoint* from, const RoadPoint* to) {
        car = TakeCar(at);
        Engine::GameObject* object = Make("Driver");
        object->SetLayer(Engine::LayerMask::NameToLayer("Ignore Raycast"));
        auto* box = object->AddComponent<Engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize({1.8f, 1, 2});
        driver = object->AddComponent<TrafficDriver>();
        driver->ignore4RoadBlock = 1 << Engine::LayerMask::NameToLayer("Terrain");
        object->transform().SetParent(&car->transform(), false);
        object->transform().SetLocalPosition({0, 0.5f, 2.3f});
        driver->Init(car->MainRigidbody(), nullptr, from, to, 1);
        return driver;
    }

    Engine::GameObject* Wall(Vector3 at, const char* layer = "Default") {
        Engine::GameObject* wall = Make("Wall");
        wall->SetLayer(Engine::LayerMask::NameToLayer(layer));
        wall->transform().SetPosition(at);
        wall->AddComponent<Engine::BoxCollider>()->SetSize({3, 2, 0.5f});
        return wall;
    }

    int Horns() const {
        int n = 0;
        for (const auto& p : Engine::AudioRecorder::Plays()) n += p.clip == "Klaxon";
        return n;
    }

    void Seconds(double s) { Frames(static_cast<int>(s / VehicleTests::Step + 0.5), VehicleTests::Step); }

    TrafficManager* traffic = nullptr;
    std::vector<RoadPoint*> road;
    VehicleTests::DrivableCar* car = nullptr;
    TrafficDriver* driver = nullptr;
};

TEST_F(TrafficDriverTest, ABlockedCarBrakesAndHonksAfterThreeSeconds) {
    Drive({1.5f, 0, 10}, road[0], road[1]);
    Seconds(1.5);  // the start speed is given, the car rolls
    ASSERT_GT(driver->speed, 1);
    VehicleTests::ForceProbe* probe = Probe(car);
    Engine::AudioRecorder::Clear();
    Wall(car->transform().Position() + Vector3{0, 1, 3.5f});
    // The box reports the wall at the next step; the frame after it brakes.
    Frames(2, VehicleTests::Step);
    EXPECT_TRUE(driver->roadBlocked);
    EXPECT_EQ(driver->CalcCurrentCruiseVel(), 0);
    // Braking while moving forward: the pull points backwards, on every
    // frame, and its multiplier ramps from 0 towards 3.
    float multiplier = 0;
    for (int i = 0; i < 3; ++i) {
        Frame(VehicleTests::Step);
        EXPECT_LT(Vector3::Dot(probe->force, car->transform().Forward()), 0) << "frame " << i;
        EXPECT_GT(driver->onBrakeForceMultiplier, multiplier);
        multiplier = driver->onBrakeForceMultiplier;
    }
    EXPECT_LT(multiplier, 3);
    Seconds(2.7);
    EXPECT_EQ(Horns(), 0);
    Seconds(0.4);
    EXPECT_EQ(Horns(), 1);
    EXPECT_GE(driver->klaxonTimeout, 2.5f);
    EXPECT_LE(driver->klaxonTimeout, 15);
}

// A stay of an ignored layer (the road under the box) neither lifts a block
// nor keeps it alive; the block ends with the blocking collider's exit, or
// without one when it goes away silently.
TEST_F(TrafficDriverTest, OnlyBlockingStaysHoldTheCar) {
    Drive({1.5f, 0, 10}, road[0], road[1]);
    Seconds(1.2);
    Engine::GameObject* wall = Wall(car->transform().Position() + Vector3{0, 1, 3.5f});
    Engine::GameObject* road2 = Wall(car->transform().Position() + Vector3{0, 1, 3.5f}, "Terrain");
    for (int i = 0; i < 30; ++i) {
        Frame(VehicleTests::Step);
        if (i > 1) {
            ASSERT_TRUE(driver->roadBlocked) << "frame " << i;
        }
    }
    wall->SetActive(false);  // as a pooled obstacle leaves: no exit
    Seconds(0.4);
    EXPECT_FALSE(driver->roadBlocked);
    (void)road2;
}

TEST_F(TrafficDriverTest, TheRouteMovesOnNearTheLaneEndAndTurnsBackAtADeadEnd) {
    Drive({1.5f, 0, 10}, road[0], road[1]);
    Seconds(0.1);
    const float farEnd = driver->target.z;
    car->MainRigidbody()->SetPosition(driver->target - Vector3{0, 0.5f, 2.9f});
    Frame(VehicleTests::Step);
    EXPECT_EQ(driver->FromPoint(), road[1]);
    EXPECT_EQ(driver->ToPoint(), road[2]);
    EXPECT_GT(driver->target.z, farEnd);
    // road[2] has one link: the next link goes back.
    car->MainRigidbody()->SetPosition(driver->target - Vector3{0, 0.5f, 2.9f});
    Frame(VehicleTests::Step);
    EXPECT_EQ(driver->FromPoint(), road[2]);
    EXPECT_EQ(driver->ToPoint(), road[1]);
}

TEST_F(TrafficDriverTest, CruiseSpeedFollowsTheTopSpeedAndTheLimitAhead) {
    for (int seed = 0; seed < 20; ++seed) {
        Engine::Random::InitState(seed);
        Drive({1.5f, 0, 10}, road[0], road[1]);
        car->MaxSpeed = 200;
        driver->Init(car->MainRigidbody(), nullptr, road[0], road[1], 1);
        EXPECT_GE(driver->cruiseVel, 40);
        EXPECT_LE(driver->cruiseVel, 78);
        pool->ReturnToPool(car);
    }
    road[1]->SpeedLimit = 30;
    Drive({1.5f, 0, 75}, road[0], road[1]);
    EXPECT_NEAR(driver->CalcCurrentCruiseVel(), 30 / 3.6f, 1e-4f);
    car->MainRigidbody()->SetPosition({1.5f, 0.5f, 60});
    EXPECT_NEAR(driver->CalcCurrentCruiseVel(), driver->cruiseVel / 3.6f, 1e-4f);
}

// The steered wheels turn by steer x the largest angle at standstill, not at
// all at 1.2 x the top speed, and never the other way beyond it.
TEST_F(TrafficDriverTest, SteeredWheelsFadeWithSpeedAndNeverTurnTheOtherWay) {
    struct Case {
        float speedFactor;
        float maxSpeed;
        float expectedFactor;
    };
    for (const Case& c : {Case{0, 100, 1}, Case{1.2f, 100, 0}, Case{1.5f, 100, 0}, Case{0.6f, 0, 0}}) {
        Drive({4, 0, 10}, road[0], road[1]);  // off to the side: it steers
        car->MaxSpeed = c.maxSpeed;
        Seconds(1.1);
        Engine::Rigidbody* body = car->MainRigidbody();
        body->SetVelocity(car->transform().Forward() * (c.speedFactor * 100 / 3.6f));
        body->SetAngularVelocity({});
        car->wheels.front()->SetRecordCommands(true);
        Frame(VehicleTests::Step);
        Engine::WheelCollider* steered = car->steeringWheels->Wheels.front().Get();
        const float expected = driver->steer * driver->steerMaxAngle * c.expectedFactor;
        EXPECT_NEAR(steered->SteerAngle(), expected, std::fabs(driver->steer * 60) * 0.08f + 1e-4f)
            << c.speedFactor << " x " << c.maxSpeed;
        if (c.expectedFactor == 0) {
            EXPECT_LE(std::fabs(steered->SteerAngle()), std::fabs(driver->steer) * 60 * 0.08f);
        }
        pool->ReturnToPool(car);
    }
}

// A driver back from the pool starts clean: no sighting of the last life,
// the horn's first wait, and the wheels of a car that stood parked found.
TEST_F(TrafficDriverTest, ADriverFromThePoolStartsClean) {
    Drive({1.5f, 0, 10}, road[0], road[1]);
    Engine::GameObject* stranger = Make("Stranger");
    driver->lastVehicle = car;
    driver->pseudoObsacleObject = stranger;
    driver->klaxonTimeout = -1;
    driver->DeInit();
    EXPECT_FALSE(driver->IsControlled);
    pool->ReturnToPool(car);

    car = TakeCar({1.5f, 0, 10});
    car->ChangeSubstrate(true);  // as the player left it
    driver->transform().SetParent(&car->transform(), false);
    driver->Init(car->MainRigidbody(), nullptr, road[0], road[1], 1);
    EXPECT_EQ(driver->lastVehicle.Get(), nullptr);
    EXPECT_EQ(driver->pseudoObsacleObject.Get(), nullptr);
    EXPECT_EQ(driver->klaxonTimeout, 3);
    EXPECT_EQ(driver->wheels.size(), 4u);
    EXPECT_TRUE(car->Wheels->ActiveSelf());
    Seconds(1.2);  // nothing ahead: the cruise speed along the lane
    EXPECT_NEAR(driver->speed, driver->cruiseVel / 3.6f, 1.5f);
}

// Spawned behind a standing car on its heading, a car takes that car's
// speed: it starts standing too.
TEST_F(TrafficDriverTest, ACarSpawnedBehindAStandingCarStartsStanding) {
    VehicleTests::DrivableCar* ahead = TakeCar({1.5f, 0, 16});
    Frames(3, VehicleTests::Step);
    Drive({1.5f, 0, 10}, road[0], road[1]);
    Seconds(1.2);
    EXPECT_EQ(driver->lastVehicle.Get(), ahead);
    EXPECT_LT(std::fabs(driver->speed), 0.5f);
    EXPECT_FALSE(driver->calculateStartSpeed);
}

// Spawned before a red light's obstacle, a car starts standing.
TEST_F(TrafficDriverTest, ACarSpawnedAtARedLightStartsStanding) {
    Engine::GameObject* stop = Wall({1.5f, 1, 13.5f}, "TrafficPseudoObstacles");
    stop->GetComponent<Engine::BoxCollider>()->SetIsTrigger(true);
    Drive({1.5f, 0, 10}, road[0], road[1]);
    Seconds(1.2);
    EXPECT_LT(std::fabs(driver->speed), 0.5f);
    EXPECT_FALSE(driver->calculateStartSpeed);
    EXPECT_EQ(driver->pseudoObsacleObject.Get(), stop);
}

}  // namespace
