// The navigation driver on the bundled car: sensor shaping and reports, the
// stuck recovery, the sensors' lengths, the race laps, the player taking the
// wheel, and the mended faults (no "Water" area, a tour without waypoints).
#include "vehicles/autopilot.h"

#include "platform/navigation.h"
#include "vehicle_fixture.h"
#include "vehicles/racer.h"

#include <cmath>
#include <memory>

using Engine::Vector3;
using Game::Vehicle::Autopilot;
using Game::Vehicle::CollisionTrigger;
using Sensor = Game::Vehicle::CollisionTrigger::Sensor;

namespace {

class AutopilotTest : public VehicleTests::VehicleTest {
protected:
    // A car with an autopilot whose five sensor boxes and agent are children.
    Autopilot* Pilot(Vector3 at = {}) {
        car = TakeCar(at);
        Engine::GameObject* object = Make("Autopilot");
        object->SetActive(false);
        Engine::GameObject* triggers = Make("Triggers", &object->transform());
        for (Sensor s : {Sensor::Front, Sensor::Right, Sensor::Left, Sensor::RightBlocking, Sensor::LeftBlocking}) {
            Engine::GameObject* box = Make("Sensor", &triggers->transform());
            box->AddComponent<Engine::BoxCollider>()->SetIsTrigger(true);
            box->AddComponent<CollisionTrigger>()->SensorType = s;
        }
        Engine::GameObject* agent = Make("Agent", &object->transform());
        agent->AddComponent<Engine::NavMeshAgent>();
        autopilot = object->AddComponent<Autopilot>();
        autopilot->Triggers = triggers;
        object->SetActive(true);
        object->transform().SetParent(&car->transform(), false);
        return autopilot;
    }

    void Seconds(double s) { Frames(static_cast<int>(s / VehicleTests::Step + 0.5), VehicleTests::Step); }

    VehicleTests::DrivableCar* car = nullptr;
    Autopilot* autopilot = nullptr;
};

TEST_F(AutopilotTest, SensorsShapeThrottleAndSteering) {
    Pilot();
    autopilot->InitChase(car->MainRigidbody());
    car->MainRigidbody()->SetVelocity({});
    struct Case {
        std::vector<Sensor> flags;
        float target, steerIn, throttle, steerOut;
    };
    const Case cases[] = {
        {{}, 50, 0.2f, 1, 0.2f},
        {{}, 2, 0, 0.4f, 0},
        {{Sensor::Front}, 50, 0, 0, 0},  // at rest: hold back to 95 % of nothing
        {{Sensor::Left}, 50, 0, 1, 0.5f},
        {{Sensor::Right}, 50, 0, 1, -0.5f},
        {{Sensor::Left, Sensor::RightBlocking}, 50, 0.3f, 1, 0},  // left or straight, not pushed right
        {{Sensor::Right, Sensor::LeftBlocking}, 50, -0.5f, 1, 0},
        {{Sensor::Left}, 50, 0.8f, 1, 1},
    };
    for (const Case& c : cases) {
        for (int s = 0; s < Autopilot::SensorCount; ++s) autopilot->SetSensorFlag(Sensor(s), false);
        for (Sensor s : c.flags) autopilot->SetSensorFlag(s, true);
        float throttle = -9, steer = c.steerIn;
        autopilot->ProceedSensors(c.target, throttle, steer);
        EXPECT_NEAR(throttle, c.throttle, 1e-4f) << c.target << " " << c.steerIn;
        EXPECT_NEAR(steer, c.steerOut, 1e-4f) << c.target << " " << c.steerIn;
    }
    autopilot->SetStacked(true, 1);
    float throttle = -9, steer = 0.3f;
    autopilot->ProceedSensors(50, throttle, steer);
    EXPECT_EQ(throttle, 0);
    EXPECT_EQ(steer, 0.3f);
}

// Stuck for just over 3 s: about 2 s backwards with the opposite lock, about
// 1 s forwards, then driving resumes.
TEST_F(AutopilotTest, AStuckCarBacksOutThenDrivesForward) {
    Pilot();
    autopilot->InitChase(car->MainRigidbody());
    Frame(VehicleTests::Step);
    autopilot->SetStacked(true, 3.01f);
    int backwards = 0, forwards = 0, steps = 0;
    while (autopilot->IsStacked() && steps < 400) {
        float throttle = 0, steer = 0.3f;
        autopilot->ProceedStack(throttle, steer);
        if (throttle < 0) {
            ++backwards;
            EXPECT_EQ(steer, -1);
            EXPECT_EQ(forwards, 0) << "backwards after forwards";
        } else {
            ++forwards;
            EXPECT_EQ(steer, 1);
        }
        ++steps;
    }
    EXPECT_NEAR(backwards * VehicleTests::Step, 2.0, 0.05);
    EXPECT_NEAR(forwards * VehicleTests::Step, 1.0, 0.05);
}

TEST_F(AutopilotTest, OnlyClosingBodiesCountInTheSensors) {
    Pilot();
    autopilot->InitChase(car->MainRigidbody());
    Engine::GameObject* other = Make("Other");
    other->transform().SetPosition({0, 0, 10});
    auto* body = other->AddComponent<Engine::Rigidbody>();
    body->SetUseGravity(false);
    auto* collider = other->AddComponent<Engine::BoxCollider>();
    struct Case {
        float own, theirs;
        bool counts;
    };
    // Oncoming at 8 m/s from 10 m: closing -8 <= -5. Following at the same
    // speed 10 m ahead: closing 0.
    for (const Case& c : {Case{0, -8, true}, Case{8, 8, false}, Case{0, -4, false}}) {
        car->MainRigidbody()->SetVelocity({0, 0, c.own});
        body->SetVelocity({0, 0, c.theirs});
        autopilot->SetSensorFlag(Sensor::Front, false);
        autopilot->OnSensorStay(*collider, Sensor::Front);
        EXPECT_EQ(autopilot->SensorFlag(Sensor::Front), c.counts) << c.own << " " << c.theirs;
    }
    // A collider without a body always counts.
    Engine::GameObject* wall = Make("Wall");
    auto* still = wall->AddComponent<Engine::BoxCollider>();
    autopilot->SetSensorFlag(Sensor::Left, false);
    autopilot->OnSensorStay(*still, Sensor::Left);
    EXPECT_TRUE(autopilot->SensorFlag(Sensor::Left));
}

// At rest only the blocking sensors have length (3 m); the others are off,
// so that they report nothing and the physics layer clamps no box.
TEST_F(AutopilotTest, SensorsStretchWithSpeedAndSwitchOffAtRest) {
    Pilot();
    autopilot->InitChase(car->MainRigidbody());
    car->MainRigidbody()->SetVelocity({});
    autopilot->UpdateSensors();
    EXPECT_FALSE(autopilot->SensorBox(Sensor::Front)->Enabled());
    EXPECT_FALSE(autopilot->SensorBox(Sensor::Left)->Enabled());
    EXPECT_TRUE(autopilot->SensorBox(Sensor::RightBlocking)->Enabled());
    EXPECT_FLOAT_EQ(autopilot->SensorBox(Sensor::RightBlocking)->Size().z, 3);
    EXPECT_FLOAT_EQ(autopilot->SensorBox(Sensor::RightBlocking)->Center().z, 1.5f);
    const float w = car->VehicleSpecificPrefab->MaxWidth;
    EXPECT_FLOAT_EQ(autopilot->SensorBox(Sensor::Front)->Size().x, w * 0.5f);
    EXPECT_FLOAT_EQ(autopilot->SensorBox(Sensor::Right)->transform().LocalPosition().x, (w * 0.5f + w * 0.25f) * 0.5f);

    // At 10 m/s the front sensor is 12 m long and the side ones 6 m.
    for (int i = 0; i < 30; ++i) {
        car->MainRigidbody()->SetVelocity(car->transform().Forward() * 10);
        Frame(VehicleTests::Step);
    }
    EXPECT_TRUE(autopilot->SensorBox(Sensor::Front)->Enabled());
    EXPECT_NEAR(autopilot->SensorBox(Sensor::Front)->Size().z, 12, 0.3f);
    EXPECT_NEAR(autopilot->SensorBox(Sensor::Left)->Size().z, 6, 0.2f);
    EXPECT_NEAR(autopilot->SensorBox(Sensor::LeftBlocking)->Size().z, 9, 0.2f);
}

// On a three-waypoint loop of two laps the opponent finishes when it reaches
// the last waypoint the second time, its progress copied before each check.
TEST_F(AutopilotTest, ARaceOpponentFinishesAfterItsLaps) {
    Pilot();
    car->gameObject().SetTag("Racer");
    std::vector<Engine::Ref<Engine::Transform>> points;
    for (int i = 0; i < 3; ++i) {
        Engine::GameObject* p = Make("Checkpoint");
        p->transform().SetPosition({200.0f * i, 0, 300});
        points.emplace_back(&p->transform());
    }
    auto racer = std::make_shared<Code::Game::Race::Racer>(car, "Opponent");
    autopilot->InitRace(points, racer, 2);
    EXPECT_EQ(autopilot->WaypointIndex(), 0);
    const int order[] = {0, 1, 2, 0, 1};
    for (int index : order) {
        car->MainRigidbody()->SetPosition(points[static_cast<size_t>(index)]->Position());
        Frame(VehicleTests::Step);
        ASSERT_TRUE(autopilot->IsWorking()) << index;
    }
    EXPECT_EQ(racer->GetLap(), 1);
    EXPECT_EQ(racer->waypointIndex, 1);
    car->MainRigidbody()->SetPosition(points[2]->Position());
    Frame(VehicleTests::Step);
    EXPECT_FALSE(autopilot->IsWorking());
    EXPECT_EQ(autopilot->LapIndex(), 2);
    EXPECT_TRUE(car->CompareTag("Untagged"));
}

// A chase or a tour stops before a single force reaches the player's car; a
// race completes the step in which it notices him once.
TEST_F(AutopilotTest, ThePlayerAtTheWheelEndsEveryTactic) {
    Pilot();
    autopilot->InitChase(car->MainRigidbody());
    Drive(car);
    Frame(VehicleTests::Step);
    EXPECT_FALSE(autopilot->IsWorking());

    std::vector<Engine::Ref<Engine::Transform>> points{&Make("A")->transform(), &Make("B")->transform()};
    autopilot->InitWaypointTour(points, car->MainRigidbody());
    ASSERT_TRUE(autopilot->IsWorking());
    Frame(VehicleTests::Step);
    EXPECT_FALSE(autopilot->IsWorking());

    autopilot->InitRace(points, std::make_shared<Code::Game::Race::Racer>(car, "Opponent"), 1);
    Frame(VehicleTests::Step);
    EXPECT_FALSE(autopilot->IsWorking());
}

// A tour without waypoints skips its step instead of reading an empty list,
// and a new tour starts from the nearest waypoint whatever the last life left.
TEST_F(AutopilotTest, NoWaypointsAndAFreshIndex) {
    Pilot();
    autopilot->InitWaypointTour({}, car->MainRigidbody());
    Frames(5, VehicleTests::Step);
    EXPECT_TRUE(autopilot->IsWorking());

    std::vector<Engine::Ref<Engine::Transform>> points;
    for (float z : {500.0f, 0.0f, 900.0f}) {
        Engine::GameObject* p = Make("Waypoint");
        p->transform().SetPosition({0, 0, z});
        points.emplace_back(&p->transform());
    }
    autopilot->InitWaypointTour(points, car->MainRigidbody());
    EXPECT_EQ(autopilot->WaypointIndex(), 1);
    EXPECT_GE(autopilot->CruiseVel(), car->MaxSpeed * 0.2f);
    EXPECT_LE(autopilot->CruiseVel(), std::min(car->MaxSpeed * 0.69f, 100.0f));
    autopilot->DeInit();
    autopilot->InitWaypointTour({points[0]}, car->MainRigidbody());
    EXPECT_EQ(autopilot->WaypointIndex(), 0);
}

}  // namespace
