#include "vehicles/car_controller.h"

#include "core/point_sound_manager.h"
#include "platform/audio.h"
#include "vehicle_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace VehicleTests {
namespace {

using Engine::WheelCommand;
using Engine::WheelCommandKind;

class Driving : public VehicleTest {
protected:
    // A driven car standing on its wheels, its pull at full strength.
    CarController* DrivenCar(DrivableCar*& car, Vector3 position) {
        car = TakeCar(position);
        CarController* controller = Drive(car);
        Frames(50, Step);
        controller->gearEffect = 1;
        for (const auto& wheel : controller->wheels) wheel->SetRecordCommands(true);
        return controller;
    }

    // Sets the car going at the speed along its forward axis, for the next step.
    static void Hold(DrivableCar* car, float kmh) {
        Engine::Rigidbody* body = car->MainRigidbody();
        body->SetVelocity(car->transform().Forward() * (kmh / 3.6f));
        body->SetAngularVelocity({});
    }
};

// One physics step under each input: the pull on the body and what every
// wheel was told (step 0.02, four wheels, top speed 100 km/h).
TEST_F(Driving, OneStepOfThrottleBrakeAndSteering) {
    struct Case {
        const char* name;
        float kmh, throttle, steer;
        bool airborne, drowning;
        float pull;                                             // along the car's forward axis
        std::vector<std::pair<WheelCommandKind, float>> wheel;  // each wheel, in order
        float yaw;                                              // torque about up
    };
    using K = WheelCommandKind;
    const std::vector<Case> cases = {
        {"full throttle grounded", 0, 1, 0, false, false, 16000, {{K::MotorTorque, 150}, {K::BrakeTorque, 0}}, 0},
        {"full throttle airborne", 0, 1, 0, true, false, 0, {{K::MotorTorque, 150}, {K::BrakeTorque, 0}}, 0},
        // Deep water: the engine is off but the wheels' brake is lifted again
        // by the car step, and steering still turns the body.
        {"engine off in deep water",
         0,
         1,
         1,
         false,
         true,
         0,
         {{K::BrakeTorque, 100}, {K::MotorTorque, 0}, {K::BrakeTorque, 0}},
         20},
        // Reversing at its cap of half the top speed, pushed forward: it brakes and pulls.
        {"-50 km/h pushed forward", -50, 1, 0, false, false, 16000, {{K::MotorTorque, 0}, {K::BrakeTorque, 800000}}, 0},
        // Below 1 km/h nothing counts as braking.
        {"0.9 km/h against travel",
         0.9f,
         -1,
         0,
         false,
         false,
         -16000,
         {{K::MotorTorque, -150}, {K::BrakeTorque, 0}},
         0},
        {"standing yaws as forward", 0, 0, 1, false, false, 0, {{K::MotorTorque, 0}, {K::BrakeTorque, 0}}, 20},
        {"reversing yaws the other way",
         -10,
         -1,
         1,
         false,
         false,
         -16000,
         {{K::MotorTorque, -150}, {K::BrakeTorque, 0}},
         -20},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 30;
        Vector3 at{x, c.airborne ? 40.0f : 0.0f, 0};
        if (c.drowning) Water(at, 3);
        DrivableCar* car = nullptr;
        CarController* controller = DrivenCar(car, at);
        if (c.drowning) {
            ASSERT_TRUE(car->DeepInWater);
            ASSERT_TRUE(car->WaterSensor->InWater());
        }
        ForceProbe* probe = Probe(car);
        Throttle(c.throttle);
        Steer(c.steer);
        Hold(car, c.kmh);
        Frame(Step);

        EXPECT_NEAR(controller->speed, c.kmh, 1e-3f);
        EXPECT_NEAR(Vector3::Dot(probe->force, car->transform().Forward()), c.pull, 0.5f);
        EXPECT_NEAR(probe->torque.y, c.yaw, 0.01f);
        for (const auto& wheel : controller->wheels) {
            std::vector<WheelCommand> torques = LastStepTorques(*wheel);
            ASSERT_EQ(torques.size(), c.wheel.size()) << wheel->Name();
            for (size_t i = 0; i < torques.size(); ++i) {
                EXPECT_EQ(torques[i].kind, c.wheel[i].first);
                EXPECT_NEAR(torques[i].value.x, c.wheel[i].second, 1e-3f);
            }
        }
        Throttle(0);
        Steer(0);
        car->GetOut();
    }
}

// A controller fresh from its pool has no pull yet: the gears' effect starts
// at 0 and only moves once the car rolls, so a standing start is the motor
// torque's alone.
TEST_F(Driving, AFreshControllerStartsOnTheMotorAlone) {
    DrivableCar* car = TakeCar();
    CarController* controller = Drive(car);
    Frames(50, Step);
    ForceProbe* probe = Probe(car);
    for (const auto& wheel : controller->wheels) wheel->SetRecordCommands(true);
    EXPECT_EQ(controller->gearEffect, 0);
    Throttle(1);
    Hold(car, 0);
    Frame(Step);
    EXPECT_EQ(probe->force, Vector3{});
    EXPECT_NEAR(LastStepTorques(*controller->wheels[0]).front().value.x, 150, 1e-3f);
    Frames(100, Step);
    EXPECT_GT(car->Speed(), 1);
    EXPECT_GT(controller->gearEffect, 0);
}

// Top speed 100 km/h: a step of 14 km/h per gear and a time-out of 1 / 0.84 s.
TEST_F(Driving, SpeedHeldUnderThrottlePicksTheGear) {
    struct Case {
        float kmh;
        int gear;
    };
    float x = 0;
    for (Case c : {Case{10, 0}, Case{15, 2}, Case{30, 3}, Case{50, 4}, Case{75, 6}}) {
        SCOPED_TRACE(c.kmh);
        x += 30;
        DrivableCar* car = nullptr;
        CarController* controller = DrivenCar(car, {x, 0, 0});
        EXPECT_FLOAT_EQ(controller->speedToNextGear, 14);
        EXPECT_NEAR(controller->shiftGearTimeOut, 1 / 0.84f, 1e-4f);
        Throttle(1);
        for (int i = 0; i < 500; ++i) {
            Hold(car, c.kmh);
            Frame(Step);
            // On the way up gear 1 lasts one time-out.
            if (c.kmh == 15 && i == 50) {
                EXPECT_EQ(controller->currGear, 1);
            }
            if (c.kmh == 15 && i == 62) {
                EXPECT_EQ(controller->currGear, 2);
            }
        }
        EXPECT_EQ(controller->currGear, c.gear);
        car->GetOut();
    }
}

// The gear and its timers belong to the pooled controller, so the next driver
// of the same controller finds them as the last one left them.
TEST_F(Driving, GearStateSurvivesTheNextInit) {
    DrivableCar* car = nullptr;
    CarController* controller = DrivenCar(car, {0, 0, 0});
    Throttle(1);
    for (int i = 0; i < 500; ++i) {
        Hold(car, 50);
        Frame(Step);
    }
    ASSERT_EQ(controller->currGear, 4);
    Throttle(0);
    Hold(car, 0);
    car->GetOut();
    Frames(200, Step);
    ASSERT_FALSE(car->oldController);
    EXPECT_EQ(Drive(car), controller);
    EXPECT_EQ(controller->currGear, 4);
}

// An up-shift halves the pull for a moment; the engine clip follows the gear
// and each change plays the gear-shift clip at the car.
TEST_F(Driving, UpShiftsHalveThePullAndChangeTheEngineClip) {
    Make("Sounds")->AddComponent<Game::GlobalComponent::PointSoundManager>();
    DrivableCar* car = nullptr;
    CarController* controller = DrivenCar(car, {0, 0, 0});
    Engine::AudioRecorder::Clear();
    Throttle(1);
    Hold(car, 20);
    Frame(Step);
    EXPECT_EQ(controller->currGear, 1);
    EXPECT_GT(controller->gearEffect, 0.5f);
    EXPECT_LT(controller->gearEffect, 0.52f);
    ASSERT_TRUE(controller->EngineAudioSource->Clip());
    EXPECT_EQ(controller->EngineAudioSource->Clip()->name, "CarEngine2");
    EXPECT_TRUE(controller->EngineAudioSource->IsPlaying());
    for (int i = 0; i < 200; ++i) {
        Hold(car, 30);
        Frame(Step);
    }
    EXPECT_EQ(controller->currGear, 3);
    EXPECT_EQ(controller->EngineAudioSource->Clip()->name, "CarEngine4");
    const auto& plays = Engine::AudioRecorder::Plays();
    EXPECT_EQ(
        std::count_if(plays.begin(), plays.end(), [](const Engine::AudioPlay& p) { return p.clip == "CarGearShift"; }),
        3);
}

// Pushing against the direction of travel lights the taillights and plays the
// brake clip above the first gear's speed; letting go puts them out.
TEST_F(Driving, BrakingLightsTheTaillights) {
    DrivableCar* car = nullptr;
    CarController* controller = DrivenCar(car, {0, 0, 0});
    const auto& lights = controller->carSpecific->Taillights;
    ASSERT_EQ(lights.size(), 2u);
    Throttle(-1);
    Hold(car, 30);
    Frame(Step);
    EXPECT_TRUE(controller->isBraking);
    EXPECT_TRUE(lights[0]->ActiveSelf() && lights[1]->ActiveSelf());
    EXPECT_TRUE(controller->BrakeAudioSource->IsPlaying());
    Throttle(1);
    Hold(car, 30);
    Frame(Step);
    EXPECT_FALSE(lights[0]->ActiveSelf() || lights[1]->ActiveSelf());
    EXPECT_FALSE(controller->BrakeAudioSource->IsPlaying());
}

// A top speed of 0 (or a driver's stat of 0) leaves nothing to shift through:
// no gear, no time-out from a division by it, and the engine idles low.
TEST_F(Driving, NoTopSpeedMeansNoShiftingAndALowPitch) {
    DrivableCar* car = TakeCar();
    car->MaxSpeed = 0;
    CarController* controller = Drive(car);
    Frames(50, Step);
    EXPECT_EQ(controller->speedToNextGear, 0);
    EXPECT_TRUE(std::isfinite(controller->shiftGearTimeOut));
    Throttle(1);
    for (int i = 0; i < 100; ++i) {
        Hold(car, 20);
        Frame(Step);
    }
    EXPECT_EQ(controller->currGear, 0);
    EXPECT_TRUE(std::isfinite(controller->gearEffect));
    EXPECT_FLOAT_EQ(controller->EngineAudioSource->Pitch(), 0.4f);
}

// Without a car part, or with one that has no engine clips, the engine is silent.
TEST_F(Driving, NoCarPartOrNoEngineClipsIsSilence) {
    for (bool withPart : {false, true}) {
        SCOPED_TRACE(withPart);
        DrivableCar* car = TakeCar({withPart ? 30.0f : 0.0f, 0, 0});
        if (!withPart) car->VehicleSpecificPrefab = nullptr;
        CarController* controller = Drive(car);
        if (withPart) controller->vehicleSound->EngineSounds.clear();
        Throttle(1);
        for (int i = 0; i < 100; ++i) {
            Hold(car, 30);
            Frame(Step);
        }
        EXPECT_FALSE(controller->EngineAudioSource->IsPlaying());
        EXPECT_FALSE(controller->EngineAudioSource->Clip());
        car->GetOut();
        Throttle(0);
    }
}

// The driver's upgrades scale the top speed (halved in reverse) and the pull;
// a driver whose table lacks the rows reads 0 and the car does not drive.
TEST_F(Driving, TheDriversUpgradesScaleTopSpeedAndPull) {
    using Game::Character::Stats::StatsList;
    Hero()->stats.upgradeValues[0].values = {1.2f};
    hero->stats.upgradeValues[1].values = {1.5f};
    hero->stats.UpdateStats();
    DrivableCar* car = nullptr;
    CarController* controller = DrivenCar(car, {});
    EXPECT_FLOAT_EQ(controller->CalcMaxSpeed(false), 120);
    EXPECT_FLOAT_EQ(controller->CalcMaxSpeed(true), 60);
    EXPECT_FLOAT_EQ(controller->speedToNextGear, 120 * 0.7f / 5);
    ForceProbe* probe = Probe(car);
    Throttle(1);
    Hold(car, 0);
    Frame(Step);
    EXPECT_NEAR(probe->force.Magnitude(), 800000 * Step * 1.5f, 1);

    hero->stats.upgradeValues.clear();
    EXPECT_EQ(controller->CalcMaxSpeed(false), 0);
    Hold(car, 0);
    Frame(Step);
    EXPECT_EQ(probe->force, Vector3{});
}

// While driving, the driver's stamina and health regenerate as when standing.
TEST_F(Driving, DrivingRegeneratesTheDriversStats) {
    Player* driver = Hero();
    driver->stats.stamina.RegenPerSecond = 10;
    driver->stats.stamina.regenStore = 0;
    driver->Health.RegenPerSecond = 5;
    driver->Health.regenStore = 0;
    driver->stats.stamina.Setup(50, 100);
    driver->Health.Setup(40, 100);
    driver->GetGameObject()->SetActive(false);  // seated: only the car steps him
    DrivableCar* car = TakeCar();
    Frames(50, Step);
    EXPECT_FLOAT_EQ(driver->stats.stamina.Current, 50);
    Drive(car);
    Frames(50, Step);
    EXPECT_NEAR(driver->stats.stamina.Current, 60, 0.5f);
    EXPECT_NEAR(driver->Health.Current, 45, 0.5f);
}

}  // namespace
}  // namespace VehicleTests
