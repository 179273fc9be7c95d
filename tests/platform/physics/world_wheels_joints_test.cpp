/*
 * Runs small simulated scenes in a PhysicsWorld and checks wheels and joints against simple
 * geometry and mechanics. The Car fixture sets a four-wheeled body over a plane and steps it until
 * it rests, so its tests start from a standing car and then command it through Drive or directly.
 * The Joints fixture gives only a world and a box maker; its tests link the boxes, push them and
 * step. Bodies, wheels and joints are pointers handed out by the world, and some tests go on using
 * them after the body is destroyed.
 */
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 1200 kg car on a large plane, wheels at the corners.
class Car : public ::testing::Test {
protected:
    PhysicsWorld world;
    Collider* ground = nullptr;
    Body* body = nullptr;
    Wheel* wheels[4] = {};

    void SetUp() override {
        // One unit thick and centred at -0.5, so its top face is y = 0, the level the height
        // checks measure from.
        ground = world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {2000, 1, 2000}));
        BodyDesc d;
        d.mass = 1200;
        d.position = {0, 1.0f, 0};
        body = world.CreateBody(d);
        // Spans y 0 to 0.6 in body space, so its underside is level with the wheel centres and the
        // 0.35 radius keeps it off the plane.
        world.CreateCollider(body, Box({0, 0.3f, 0}, {1.8f, 0.6f, 4}));
        // Front pair first, then rear, with +z forward. Drive relies on this order: indices 0 and
        // 1 steer, 2 and 3 are powered.
        Vector3 corners[4] = {{-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
        for (int i = 0; i < 4; ++i) {
            WheelDesc w;
            w.center = corners[i];
            w.radius = 0.35f;
            w.suspensionDistance = 0.3f;
            wheels[i] = world.CreateWheel(body, w);
        }
        Settle();
    }

    // 100 steps of 0.02 make two simulated seconds for the drop and the suspension to die down.
    void Settle() {
        for (int i = 0; i < 100; ++i) world.Step(Dt);
    }
    // Sets the same commands again before each step: motor on the rear wheels, brake on all four,
    // steering in degrees on the front. Duration is steps * Dt, so 150 steps last 3 s.
    void Drive(float motor, float brake, float steer, int steps) {
        for (int i = 0; i < steps; ++i) {
            for (int w = 0; w < 4; ++w) {
                if (w >= 2) wheels[w]->SetMotorTorque(motor);
                wheels[w]->SetBrakeTorque(brake);
                if (w < 2) wheels[w]->SetSteerAngle(steer);
            }
            world.Step(Dt);
        }
    }
};

TEST_F(Car, RestsOnItsWheels) {
    for (Wheel* w : wheels) {
        EXPECT_TRUE(w->IsGrounded());
        WheelHitData hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider, ground);
        EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
        EXPECT_NEAR(hit.point.y, 0, 0.01f);
        // A quarter of the weight is about 1200 * 9.81 / 4 = 2943, so 1000 is a loose floor that
        // still shows each wheel bears load.
        EXPECT_GT(hit.force, 1000);
        Vector3 pos;
        Quaternion rot;
        w->GetWorldPose(pos, rot);
        EXPECT_NEAR(pos.y, 0.35f, 0.02f);  // the wheel stands on the ground
        EXPECT_NEAR(std::fabs(w->Rpm()), 0, 1);
    }
    EXPECT_NEAR(body->Velocity().Magnitude(), 0, 0.05f);
    // Lifted off the ground the wheels hang free.
    body->SetPosition({0, 10, 0});
    // At height 10 the suspension travel and radius, 0.65 together, end far above the plane.
    world.Step(Dt);
    for (Wheel* w : wheels) EXPECT_FALSE(w->IsGrounded());
}

// Driving code reads the wheels' poses between steps (the stabilisation
// compares them with the wheels' rest points): that read must not take the
// wheels off the ground until the next step, on any step.
TEST_F(Car, ReadingAPoseKeepsTheWheelsGrounded) {
    for (int step = 0; step < 4; ++step) {
        for (Wheel* w : wheels) {
            WheelHitData before;
            ASSERT_TRUE(w->GetGroundHit(before)) << "step " << step;
            Vector3 pos;
            Quaternion rot;
            w->GetWorldPose(pos, rot);
            EXPECT_NEAR(pos.y, 0.35f, 0.02f);
            WheelHitData after;
            ASSERT_TRUE(w->GetGroundHit(after)) << "step " << step;
            // Compared exactly, without a tolerance: no step runs between the two reads, so both
            // must give the same contact.
            EXPECT_EQ(after.collider, before.collider);
            EXPECT_EQ(after.point, before.point);
            EXPECT_EQ(after.force, before.force);
        }
        world.Step(Dt);
    }
}

TEST_F(Car, DrivesForwardUnderMotorTorqueAndStopsUnderBrake) {
    // Two wheels at 600 over a 0.35 radius push with about 3430, or 2.9 m/s^2 on 1200 kg. Two
    // seconds would give near 5.7 m/s without losses, so 3 leaves a wide margin.
    Drive(600, 0, 0, 100);
    float speed = body->Velocity().z;
    EXPECT_GT(speed, 3);
    EXPECT_NEAR(body->Velocity().x, 0, 0.05f);
    // rpm follows the ground speed: v / (2 pi r) * 60.
    float expected = speed / (2 * 3.14159265f * 0.35f) * 60;
    EXPECT_NEAR(wheels[2]->Rpm(), expected, expected * 0.05f);
    Vector3 pos;
    Quaternion rot;
    wheels[2]->GetWorldPose(pos, rot);
    // Rear wheels sit 1.4 behind the body's origin, and the car has kept its heading, so the
    // offset is plain z.
    EXPECT_NEAR(pos.z, body->Position().z - 1.4f, 0.05f);

    // The brake acts although the motor torque is still applied.
    Drive(600, 3000, 0, 150);
    EXPECT_LT(std::fabs(body->Velocity().z), 0.1f);
    // With the motor released the brake has nothing to fight, hence the tighter bound.
    Drive(0, 3000, 0, 10);
    EXPECT_LT(std::fabs(body->Velocity().z), 0.05f);
}

TEST_F(Car, SteeringRightTurnsTowardPlusX) {
    // Gathers speed for a second first, since turned wheels change the heading only while the car
    // rolls.
    Drive(600, 0, 0, 50);
    Drive(600, 0, 20, 100);
    EXPECT_GT(body->Position().x, 1);
    EXPECT_GT(body->Velocity().x, 0.5f);
    Vector3 pos;
    Quaternion rot;
    wheels[0]->GetWorldPose(pos, rot);
    Vector3 forward = rot * Vector3::Forward();
    Vector3 bodyForward = body->Rotation() * Vector3::Forward();
    // For level unit vectors the y of this cross product is the sine of the angle between them,
    // positive toward +x. A steer of 20 degrees gives about 0.34.
    EXPECT_GT(Vector3::Cross(bodyForward, forward).y, 0.2f);  // front wheel turned right of the body
}

TEST_F(Car, CommandsReadBackExactly) {
    // Settling has already advanced the counter, so the expected stamps are counted from here.
    uint64_t start = world.StepCount();
    wheels[0]->SetRecordCommands(true);
    wheels[0]->SetMotorTorque(123.456f);
    wheels[0]->SetSteerAngle(-17.25f);
    world.Step(Dt);
    wheels[0]->SetBrakeTorque(1e-7f);
    wheels[0]->SetRadius(0.41f);
    wheels[0]->SetSuspensionDistance(0.2f);
    wheels[0]->SetCenter({-0.8f, 0.1f, 1.4f});
    EXPECT_EQ(wheels[0]->MotorTorque(), 123.456f);
    EXPECT_EQ(wheels[0]->SteerAngle(), -17.25f);
    EXPECT_EQ(wheels[0]->BrakeTorque(), 1e-7f);
    EXPECT_EQ(wheels[0]->Radius(), 0.41f);
    EXPECT_EQ(wheels[0]->SuspensionDistance(), 0.2f);
    // Commands are listed in call order. The two issued before the step carry start, the four
    // after it start + 1. A scalar goes in the first component with zeros behind it; Center fills
    // all three.
    std::vector<WheelCommand> expected = {
        {WheelCommandKind::MotorTorque, {123.456f, 0, 0}, start},
        {WheelCommandKind::SteerAngle, {-17.25f, 0, 0}, start},
        {WheelCommandKind::BrakeTorque, {1e-7f, 0, 0}, start + 1},
        {WheelCommandKind::Radius, {0.41f, 0, 0}, start + 1},
        {WheelCommandKind::SuspensionDistance, {0.2f, 0, 0}, start + 1},
        {WheelCommandKind::Center, {-0.8f, 0.1f, 1.4f}, start + 1},
    };
    EXPECT_EQ(wheels[0]->Commands(), expected);
}

TEST_F(Car, BadWheelInput) {
    std::vector<Severity> log;
    world.SetDiagnostics([&](Severity s, const std::string&) { log.push_back(s); });
    wheels[0]->SetMotorTorque(NAN);
    wheels[0]->SetSteerAngle(INFINITY);
    EXPECT_EQ(wheels[0]->MotorTorque(), 0);
    EXPECT_EQ(wheels[0]->SteerAngle(), 0);
    wheels[0]->SetRadius(-1);
    EXPECT_GT(wheels[0]->Radius(), 0);
    // One message each for the NaN, the infinity and the negative radius. Counted before
    // CreateWheel gets a null body, so that call has no part in it.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(world.CreateWheel(nullptr, {}), nullptr);
    world.Step(Dt);
    // Removing a wheel and then the body leaves the others working and the handles inert.
    world.DestroyWheel(wheels[1]);
    world.Step(Dt);
    EXPECT_FALSE(wheels[0]->IsGrounded());  // its radius was clamped to almost nothing
    EXPECT_TRUE(wheels[2]->IsGrounded());
    world.DestroyBody(body);
    // No step runs after DestroyBody: the wheel must report the loss of contact at once, through a
    // pointer that is still usable.
    EXPECT_FALSE(wheels[2]->IsGrounded());
    Vector3 pos;
    Quaternion rot;
    // No result is checked; the call only has to return for a wheel whose body is gone.
    wheels[0]->GetWorldPose(pos, rot);
    world.Step(Dt);
}

// ---------------------------------------------------------------------------------------------

class Joints : public ::testing::Test {
protected:
    PhysicsWorld world;
    // Makes a 0.5 cube centred on its body. Switching gravity off leaves the joint and the applied
    // torque as the only influences.
    Body* Box1(Vector3 pos, bool gravity = true) {
        BodyDesc d;
        d.position = pos;
        d.useGravity = gravity;
        Body* b = world.CreateBody(d);
        world.CreateCollider(b, Box({}, {0.5f, 0.5f, 0.5f}));
        return b;
    }
};

TEST_F(Joints, HingeLimitsHold) {
    Body* door = Box1({0, 0, 0}, false);
    JointDesc d;
    d.type = JointType::Hinge;
    d.body = door;
    // The hinge passes through the door's centre, so it turns on the spot and its position must
    // stay at the origin.
    d.anchor = {0, 0, 0};
    d.axis = {0, 1, 0};
    d.useLimits = true;
    d.minAngle = -30;
    d.maxAngle = 30;
    Joint* j = world.CreateJoint(d);
    ASSERT_NE(j, nullptr);
    // Once the limits are off, 5 rad/s^2 for two seconds builds up to about 10 rad/s; a cap of 50
    // keeps clear of that.
    door->SetMaxAngularVelocity(50);
    for (int i = 0; i < 100; ++i) {
        door->AddTorque({0, 5, 0}, ForceMode::Acceleration);
        world.Step(Dt);
    }
    // The torque still presses on the stop, so a few degrees of give are allowed. Only the size of
    // the angle is checked, not its sign.
    EXPECT_NEAR(std::fabs(j->Angle()), 30, 3);
    EXPECT_NEAR(door->Position().Magnitude(), 0, 0.01f);
    j->SetLimits(false, 0, 0);
    for (int i = 0; i < 100; ++i) {
        door->AddTorque({0, 5, 0}, ForceMode::Acceleration);
        world.Step(Dt);
    }
    EXPECT_GT(std::fabs(door->AngularVelocity().y), 5);
    // The hinge allows only its own axis.
    EXPECT_NEAR(door->AngularVelocity().x, 0, 0.05f);
    EXPECT_NEAR(door->AngularVelocity().z, 0, 0.05f);
}

TEST_F(Joints, FixedAndCharacterJointsHoldBodiesTogether) {
    Body* top = Box1({0, 5, 0}, false);
    // The top box is the fixed support of the chain; both lower boxes hang from it under gravity.
    top->SetKinematic(true);
    Body* mid = Box1({0, 4, 0});
    Body* low = Box1({0, 3, 0});
    JointDesc fixed;
    fixed.type = JointType::Fixed;
    fixed.body = mid;
    fixed.connected = top;
    fixed.anchor = {0, 0.5f, 0};
    JointDesc limb;
    limb.type = JointType::Character;
    limb.body = low;
    limb.connected = mid;
    limb.anchor = {0, 0.5f, 0};
    limb.axis = {0, 1, 0};
    ASSERT_NE(world.CreateJoint(fixed), nullptr);
    Joint* cj = world.CreateJoint(limb);
    ASSERT_NE(cj, nullptr);
    low->AddForce({20, 0, 0}, ForceMode::Impulse);
    for (int i = 0; i < 150; ++i) world.Step(Dt);
    EXPECT_NEAR(mid->Position().y, 4, 0.05f);
    // Carries the limb's anchor into world space. The low box may swing after the impulse, but
    // this point must stay at 3.5, the joint's starting place half a unit above its centre.
    EXPECT_NEAR((low->Position() + low->Rotation() * Vector3{0, 0.5f, 0} - Vector3{0, 3.5f, 0}).Magnitude(), 0, 0.1f);
    // A joint to a body that goes is inert, not dangling.
    world.DestroyBody(mid);
    EXPECT_FALSE(cj->Valid());
    world.Step(Dt);
    // Destroying a joint that is already invalid must be accepted.
    world.DestroyJoint(cj);
    JointDesc bad;
    EXPECT_EQ(world.CreateJoint(bad), nullptr);
}

}  // namespace
