// The vehicle and flight camera modes on a rig with scripted slots: the
// vehicle's face-forward weight and what it does to the stick, reversing,
// the automatic turn with its hysteresis, the speed pull-back, the flight
// pitch, and a vehicle that is gone.
#include "camera_rig.h"

#include "camera/fly_camera_mode.h"
#include "camera/vehicle_camera_mode.h"
#include "platform/input.h"
#include "player/player_interactions_manager.h"
#include "vehicles/drivable_vehicle.h"

#include <cmath>

using namespace Engine;
using namespace Game::Character;
using CameraTests::RigTest;
using Engine::Mathf::Deg2Rad;
using Engine::Mathf::Rad2Deg;
using Game::GlobalComponent::FlyCameraMode;
using Game::GlobalComponent::VehicleCameraMode;

namespace {

// Frame length of the tests, 30 frames a second, so frame counts divide by 30 to give seconds: 45
// frames are 1.5 s.
constexpr double Dt = 1.0 / 30;

// Yaw is 0 along +z and grows toward +x, so (1, 0, 0) reads 90. It wraps at ±180, which is why
// comparisons that may cross that line use DeltaAngle or an absolute value.
float YawDeg(Vector3 f) { return std::atan2(f.x, f.z) * Rad2Deg; }

// Extends the shared rig with a vehicle mode and a flight mode, each on its own child object with
// its own store, and with a gravity-free car that the interactions manager names as the last
// driven vehicle. The fixture itself owns the two right-stick axes, so a test can hold the stick
// at a value across many frames.
class FollowCameraTest : public RigTest {
protected:
    void SetUp() override {
        RigTest::SetUp();
        BuildRig(true);
        Engine::GameObject* v = Make("Vehicle", &rig->transform());
        // The object stays inactive until both components are on it and the store is disabled, so
        // activation meets the finished set. The flight object below is built in the same order.
        v->SetActive(false);
        vehicleMode = v->AddComponent<VehicleCameraMode>();
        carStore = v->AddComponent<CarConfig>();
        carStore->SetEnabled(false);
        v->SetActive(true);
        Engine::GameObject* f = Make("Fly", &rig->transform());
        f->SetActive(false);
        flyMode = f->AddComponent<FlyCameraMode>();
        flyStore = f->AddComponent<FlyConfig>();
        flyStore->SetEnabled(false);
        f->SetActive(true);
        manager->RegisterMode(vehicleMode);
        manager->RegisterMode(flyMode);

        Engine::GameObject* access = Make("Access");
        interactions = access->AddComponent<PlayerInteractionsManager>();
        car = Make("Car");
        body = car->AddComponent<Rigidbody>();
        // Gravity would add a growing downward part to the velocities the tests set, and the
        // speeds they check would drift.
        body->SetUseGravity(false);
        vehicle = car->AddComponent<Game::Vehicle::DrivableVehicle>();
        interactions->LastDrivableVehicle = vehicle;
        Engine::VirtualInput::RegisterAxis("Horizontal_R", this);
        Engine::VirtualInput::RegisterAxis("Vertical_R", this);
    }
    void TearDown() override {
        // The axes are registered with this fixture as their owner, so they have to go before the
        // fixture does.
        Engine::VirtualInput::UnregisterAxis("Horizontal_R", this);
        Engine::VirtualInput::UnregisterAxis("Vertical_R", this);
        RigTest::TearDown();
    }
    void Drive(Engine::Transform* target, CameraMode* m) {
        manager->SetCameraTarget(target);
        manager->SetMode(m, true);
        Frames(45, Dt);  // past the blend and the hold behind the target
    }
    // The car at a steady speed along its forward axis (m/s; negative reverses).
    void Cruise(float speed, int frames) {
        // The velocity is set once, from the direction the car faces at that moment, and is then
        // left to carry the car through the frames. A speed of 10 is 36 km/h.
        body->SetVelocity(car->transform().Forward() * speed);
        Frames(frames, Dt);
    }
    float CamYaw() const { return YawDeg(camera->transform().Forward()); }

    VehicleCameraMode* vehicleMode = nullptr;
    CarConfig* carStore = nullptr;
    FlyCameraMode* flyMode = nullptr;
    FlyConfig* flyStore = nullptr;
    PlayerInteractionsManager* interactions = nullptr;
    Engine::GameObject* car = nullptr;
    Rigidbody* body = nullptr;
    Game::Vehicle::DrivableVehicle* vehicle = nullptr;
};

TEST_F(FollowCameraTest, TheFaceForwardWeightRisesByFivePercentOfTheGapPerFrameAndFallsBack) {
    // With AutoReset off the automatic turn cannot start, so only the weight is at work here.
    carStore->SetBool("Default", "AutoReset", false);
    Drive(&car->transform(), vehicleMode);
    body->SetVelocity({0, 0, 5});  // 18 km/h, above the 15 km/h threshold
    float w0 = vehicleMode->carRotationInputStrength;
    ASSERT_NEAR(w0, 0, 1e-6f);
    for (int n = 1; n <= 20; ++n) {
        Frame(Dt);
        // Closing 5% of the remaining gap each frame leaves 0.95^n of it after n frames: the
        // weight is 0.05, then 0.0975, and about 0.64 after 20 frames.
        EXPECT_NEAR(vehicleMode->carRotationInputStrength, 1 - std::pow(0.95f, float(n)), 1e-4f) << n;
    }
    float high = vehicleMode->carRotationInputStrength;
    body->SetVelocity({0, 0, 4});  // 14.4 km/h: the weight decays
    Frame(Dt);
    EXPECT_NEAR(vehicleMode->carRotationInputStrength, high * 0.95f, 1e-4f);
}

TEST_F(FollowCameraTest, AtSpeedTheStickNoLongerTurnsTheViewSidewaysBelowItDoes) {
    carStore->SetBool("Default", "AutoReset", false);
    Drive(&car->transform(), vehicleMode);
    Cruise(10, 200);  // 36 km/h for long enough that the weight is 1 to float precision
    // After 200 frames the gap left is 0.95^200, about 0.00004, which is inside the 0.0001 allowed
    // here.
    ASSERT_GT(vehicleMode->carRotationInputStrength, 0.9999f);
    float yaw = CamYaw();
    Engine::VirtualInput::SetAxis("Horizontal_R", 1, this);
    Frames(10, Dt);
    EXPECT_NEAR(CamYaw(), yaw, 0.5f);
    // Parked, the weight decays and the stick takes the view round again.
    Cruise(0, 200);
    // The stick is still at full deflection from above, since nothing has released it. Only the
    // decayed weight lets it act again.
    Frames(10, Dt);
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(CamYaw(), yaw)), 20);
}

TEST_F(FollowCameraTest, ReversingFastTheViewSwingsOverTheRearEnd) {
    carStore->SetBool("Default", "AutoReset", false);
    Drive(&car->transform(), vehicleMode);
    EXPECT_NEAR(CamYaw(), 0, 1);  // behind, looking along the car's +z
    Cruise(-6, 400);              // -21.6 km/h
    // Looking along -z may read as +180 or -180, so the sign is dropped.
    EXPECT_NEAR(std::fabs(CamYaw()), 180, 2);
}

TEST_F(FollowCameraTest, TheAutomaticTurnStartsAboveWAndKeepsOnDownToATenthOfIt) {
    // W = 20 km/h; turned away, then left alone.
    Drive(&car->transform(), vehicleMode);
    // Sideways: the face-forward weight stays 0.
    auto ride = [&](float kmh, int frames) {
        // Converts km/h to m/s, so 18 becomes 5 m/s. The motion is along world +x while the car
        // faces +z, which leaves no forward speed to raise the weight.
        body->SetVelocity(Vector3(kmh / 3.6f, 0, 0));
        Frames(frames, Dt);
    };
    ride(18, 60);  // below W, sideways
    EXPECT_FALSE(vehicleMode->autoCameraVelocityTurn);
    ride(25, 30);
    EXPECT_TRUE(vehicleMode->autoCameraVelocityTurn);
    // 5 km/h is too slow to start a turn but above the 2 km/h at which one ends, so the expected
    // result depends on the turn already running.
    ride(5, 30);  // a quarter of W: the turn goes on
    EXPECT_TRUE(vehicleMode->autoCameraVelocityTurn);
    ride(1, 30);  // below 2 km/h it ends
    EXPECT_FALSE(vehicleMode->autoCameraVelocityTurn);
}

TEST_F(FollowCameraTest, WithoutAutoResetNeitherTheTurnNorTheRelevellingHappens) {
    carStore->SetBool("Default", "AutoReset", false);
    carStore->SetFloat("Default", "DefaultYRotation", 20);
    Drive(&car->transform(), vehicleMode);
    // A short, slight push moves the pitch away from where the hold left it, so a return to the
    // default would show up in the check below.
    Engine::VirtualInput::SetAxis("Vertical_R", 0.05f, this);
    Frames(3, Dt);
    Engine::VirtualInput::SetAxis("Vertical_R", 0, this);
    float pitch = vehicleMode->rotY;
    // 72 km/h sideways for three seconds is far above the 20 km/h that starts the turn when
    // AutoReset is on.
    body->SetVelocity({20, 0, 0});
    Frames(90, Dt);
    EXPECT_FALSE(vehicleMode->autoCameraVelocityTurn);
    EXPECT_NEAR(vehicleMode->rotY, pitch, 1e-3f);
}

TEST_F(FollowCameraTest, ThePullBackNeverPassesTheDistance) {
    Drive(&car->transform(), vehicleMode);
    Cruise(200, 60);
    // Equality, not just an upper bound: at 200 m/s the pull-back has reached its cap and stopped
    // exactly there.
    EXPECT_FLOAT_EQ(vehicleMode->rollbackDistance, carStore->GetFloat("Distance"));
}

TEST_F(FollowCameraTest, WithADeadZoneTheSpeedEstimateFollowsTheRawPosition) {
    // A dead zone lets the followed point lag behind the car, so a speed measured from that point
    // could differ from the car's own 10 m/s.
    carStore->SetVector2("Default", "DeadZone", {1, 1});
    Drive(&car->transform(), vehicleMode);
    Cruise(10, 60);
    EXPECT_NEAR(vehicleMode->targetVelocity.Magnitude(), 10, 0.5f);
}

TEST_F(FollowCameraTest, AVehicleGoneFromUnderTheCameraIsWarnedOnceAndTheStickStillTurns) {
    Drive(&car->transform(), vehicleMode);
    // The vehicle is taken away only after the mode has settled with it, so the loss happens in
    // mid-drive.
    interactions->LastDrivableVehicle = nullptr;
    float yaw = CamYaw();
    Engine::VirtualInput::SetAxis("Horizontal_R", 1, this);
    Frames(10, Dt);
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(CamYaw(), yaw)), 10);
    size_t warned = 0;
    for (const LogEntry& e : Log().Entries())
        if (e.level == LogLevel::Warning && e.text.find("no driven vehicle to face") != std::string::npos) ++warned;
    // Ten frames ran without a vehicle, so a warning per frame would count ten here.
    EXPECT_EQ(warned, 1u);
}

TEST_F(FollowCameraTest, TheFlightViewIsHeldAlongTheFlightPitchClimbingOrDiving) {
    // The expected pitch is the angle of the velocity above the horizontal: a rise of 1 over 1.732
    // forward gives 30°, a drop of 3 over 1 gives -71.565°.
    struct Case {
        Vector3 velocity;
        float pitchDeg;  // positive up
    } cases[] = {{{0, 1, 1.7320508f}, 30}, {{0, -3, 1}, -71.565f}, {{0, 0, 5}, 0}};
    for (const Case& c : cases) {
        Drive(&hero->transform(), flyMode);
        flyMode->Reset();
        for (int i = 0; i < 12; ++i) {
            // The hero is moved by its position, not by a body's velocity, so the flight pitch has
            // to come from the displacement. Twelve frames make 0.4 s, in which the first case
            // climbs 0.4 m.
            hero->transform().SetPosition(hero->transform().Position() + c.velocity * float(Dt));
            Frame(Dt);
        }
        Vector3 f = camera->transform().Forward();
        // Forward has unit length, so its y is the sine of the pitch.
        EXPECT_NEAR(std::asin(f.y) * Rad2Deg, c.pitchDeg, 1) << c.pitchDeg;
        // Going back to the third-person mode makes the next Drive a real switch into the flight
        // mode.
        manager->SetMode(mode, true);
        Frames(5, Dt);
    }
}

}  // namespace
