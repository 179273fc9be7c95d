/*
 * Checks how bodies move in a PhysicsWorld. Tests build bodies and colliders, apply forces, moves
 * or settings, call Step with the fixed Dt, and compare pose and speed with values worked out by
 * hand. Forces are queued and show in the velocity after the next Step, while setters such as
 * SetAngularVelocity and Sleep are seen at once. The fixture gives a test a fresh world whose
 * messages go into a log, which the bad-input test reads. Two tests build worlds of their own so
 * that one run cannot influence another.
 */
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class Dynamics : public ::testing::Test {
protected:
    // Declared before the world, so it is built first and destroyed last: the world's callback
    // writes into it through this.
    std::vector<std::pair<Severity, std::string>> log;
    PhysicsWorld world{[this](Severity s, const std::string& m) { log.push_back({s, m}); }};

    // Gravity and angular drag are off, so the speed a test reads comes from what it applied
    // itself. The cube's faces lie 0.5 m from the position, which the distances in the tests build
    // on.
    Body* FloatingBox(float mass = 2, Vector3 pos = {}) {
        BodyDesc d;
        d.mass = mass;
        d.useGravity = false;
        d.angularDrag = 0;
        d.position = pos;
        Body* b = world.CreateBody(d);
        world.CreateCollider(b, Box({}, {1, 1, 1}));
        return b;
    }
};

// The modes differ in whether mass and time count. With mass 2, Force divides by mass and
// multiplies by Dt, Acceleration multiplies by Dt alone, Impulse divides by mass alone (10 / 2 =
// 5), and VelocityChange adds the input as it is.
TEST_F(Dynamics, ForceModesActInTheNextStep) {
    struct Case {
        ForceMode mode;
        Vector3 input;
        Vector3 velocityAfterOneStep;
    } cases[] = {
        {ForceMode::Force, {0, 0, 100}, {0, 0, 100 / 2.0f * Dt}},
        {ForceMode::Acceleration, {0, 0, 100}, {0, 0, 100 * Dt}},
        {ForceMode::Impulse, {0, 0, 10}, {0, 0, 5}},
        {ForceMode::VelocityChange, {0, 0, 10}, {0, 0, 10}},
    };
    for (const Case& c : cases) {
        // A new world and body per case, so the speed left by one mode does not add to the next.
        PhysicsWorld w;
        BodyDesc d;
        d.mass = 2;
        d.useGravity = false;
        Body* b = w.CreateBody(d);
        w.CreateCollider(b, Box({}, {1, 1, 1}));
        b->AddForce(c.input, c.mode);
        EXPECT_EQ(b->Velocity(), Vector3{}) << int(c.mode);  // nothing before the step
        w.Step(Dt);
        EXPECT_NEAR(b->Velocity().z, c.velocityAfterOneStep.z, 1e-4f) << int(c.mode);
        // An impulse applied twice would show here as 10 instead of 5.
        w.Step(Dt);  // forces do not linger
        EXPECT_NEAR(b->Velocity().z, c.velocityAfterOneStep.z, 1e-4f) << int(c.mode);
    }
}

TEST_F(Dynamics, RelativeForceAndTorque) {
    Body* b = FloatingBox();
    // A quarter turn about Y carries the body's own +Z onto world +X, so the relative push must
    // appear in x and leave z at zero.
    b->SetRotation(Quaternion::Euler(0, 90, 0));
    b->AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);
    world.Step(Dt);
    EXPECT_NEAR(b->Velocity().x, 1, 1e-4f);
    EXPECT_NEAR(b->Velocity().z, 0, 1e-4f);
    // VelocityChange leaves inertia out of it: a torque of 2 gives a spin of 2 rad/s whatever the
    // box's size or mass.
    b->AddTorque({0, 2, 0}, ForceMode::VelocityChange);
    world.Step(Dt);
    EXPECT_NEAR(b->AngularVelocity().y, 2, 1e-3f);
}

TEST_F(Dynamics, ForceAtPointSpinsAndExplosionPushesAway) {
    Body* b = FloatingBox();
    // The offset from the centre adds spin but takes nothing from the linear push, which stays the
    // full 1. The arm (1,0,0) crossed with the force (0,0,1) gives (0,-1,0).
    b->AddForceAtPosition({0, 0, 1}, {1, 0, 0}, ForceMode::VelocityChange);
    world.Step(Dt);
    EXPECT_NEAR(b->Velocity().z, 1, 1e-4f);
    EXPECT_LT(b->AngularVelocity().y, -0.1f);  // pushing +Z at +X turns about -Y

    // Mass 1 makes the impulse equal to the speed gained, so 375 can be read straight from the
    // velocity. The far box's nearest face is 29.5 m away, outside the radius of 10, and gets no
    // push at all.
    Body* near = FloatingBox(1, {3, 0, 0});
    Body* far = FloatingBox(1, {30, 0, 0});
    near->AddExplosionForce(500, {0, 0, 0}, 10, 0, ForceMode::Impulse);
    far->AddExplosionForce(500, {0, 0, 0}, 10, 0, ForceMode::Impulse);
    world.Step(Dt);
    // Nearest point 2.5 m from the centre of a 10 m blast: 75% of the force.
    EXPECT_NEAR(near->Velocity().x, 500 * 0.75f, 0.5f);
    EXPECT_EQ(far->Velocity(), Vector3{});
}

TEST_F(Dynamics, DragAndAngularCap) {
    Body* b = FloatingBox();
    // Drag divides the speed by 1 + drag * Dt. At a Dt of 0.02 that is 10 / 1.04 = 9.615;
    // multiplying by 1 - 0.04 would give 9.6, which the tolerance of 1e-4 tells apart.
    b->SetDrag(2);
    b->SetVelocity({0, 0, 10});
    world.Step(Dt);
    EXPECT_NEAR(b->Velocity().z, 10 / (1 + 2 * Dt), 1e-4f);
    // The cap, 7 unless changed, already holds in the setter, before a step has run.
    b->SetAngularVelocity({0, 50, 0});
    EXPECT_NEAR(b->AngularVelocity().Magnitude(), 7, 1e-4f);
    // The step must apply the cap too, after it has added the queued torque.
    b->AddTorque({0, 1000, 0}, ForceMode::VelocityChange);
    world.Step(Dt);
    EXPECT_NEAR(b->AngularVelocity().Magnitude(), 7, 1e-3f);
    b->SetMaxAngularVelocity(20);
    b->AddTorque({0, 1000, 0}, ForceMode::VelocityChange);
    world.Step(Dt);
    EXPECT_NEAR(b->AngularVelocity().Magnitude(), 20, 1e-3f);
}

TEST_F(Dynamics, FreezesAreAboutWorldAxes) {
    Body* b = FloatingBox();
    b->SetRotation(Quaternion::Euler(0, 45, 0));
    b->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX |
                      RigidbodyConstraints::FreezeRotationZ);
    // Gravity and the upward push both act on the frozen Y axis and both must be cancelled, while
    // x still travels about 1 * 10 * Dt.
    b->SetUseGravity(true);
    b->AddForce({1, 1, 1}, ForceMode::VelocityChange);
    // The spin asked for has a length of about 5.2, below the cap of 7, so the cap does not hide
    // what the freeze does.
    b->AddTorque({3, 3, 3}, ForceMode::VelocityChange);
    for (int i = 0; i < 10; ++i) world.Step(Dt);
    EXPECT_NEAR(b->Position().y, 0, 1e-5f);
    EXPECT_GT(b->Position().x, 0.1f);
    EXPECT_NEAR(b->AngularVelocity().x, 0, 1e-5f);
    EXPECT_NEAR(b->AngularVelocity().z, 0, 1e-5f);
    EXPECT_GT(b->AngularVelocity().y, 1);
}

TEST_F(Dynamics, GravitySwitch) {
    BodyDesc d;
    d.position = {0, 10, 0};
    Body* falling = world.CreateBody(d);
    d.useGravity = false;
    Body* floating = world.CreateBody(d);
    // Fifty steps make one second at a Dt of 0.02, so the free fall reaches 9.81 m/s.
    for (int i = 0; i < 50; ++i) world.Step(Dt);
    EXPECT_NEAR(falling->Velocity().y, -9.81f, 1e-3f);
    EXPECT_EQ(floating->Velocity(), Vector3{});
    // Switching gravity off stops further gain but keeps the speed already there; switching it on
    // starts from zero with the next step.
    floating->SetUseGravity(true);
    falling->SetUseGravity(false);
    world.Step(Dt);
    EXPECT_NEAR(floating->Velocity().y, -9.81f * Dt, 1e-4f);
    EXPECT_NEAR(falling->Velocity().y, -9.81f, 1e-3f);
    world.SetGravity({0, 0, 5});
    world.Step(Dt);
    EXPECT_NEAR(floating->Velocity().z, 5 * Dt, 1e-4f);
    EXPECT_EQ(world.Gravity(), (Vector3{0, 0, 5}));
}

TEST_F(Dynamics, KinematicMovesPushDynamicBodies) {
    BodyDesc d;
    d.kinematic = true;
    d.useGravity = false;
    Body* pusher = world.CreateBody(d);
    world.CreateCollider(pusher, Box({}, {1, 1, 1}));
    // The gap between the facing sides is 0.5 m, so the pusher needs 10 moves of 0.05 m before it
    // touches the box.
    Body* box = FloatingBox(1, {0, 0, 1.5f});
    pusher->AddForce({0, 0, 100});  // ignored: kinematic
    for (int i = 1; i <= 40; ++i) {
        // The target is an absolute position, reached by the end of the next step. Each move
        // covers 0.05 m in one Dt, a speed of 2.5 m/s that contact passes on to the box.
        pusher->MovePosition({0, 0, 0.05f * i});
        world.Step(Dt);
        EXPECT_NEAR(pusher->Position().z, 0.05f * i, 1e-4f);
    }
    EXPECT_GT(box->Position().z, 2.4f);
    EXPECT_GT(box->Velocity().z, 1);
    pusher->MoveRotation(Quaternion::Euler(0, 90, 0));
    world.Step(Dt);
    // Two unit quaternions with a dot product of 1 are the same rotation.
    EXPECT_NEAR(Quaternion::Dot(pusher->Rotation(), Quaternion::Euler(0, 90, 0)), 1, 1e-4f);
}

TEST_F(Dynamics, SleepAndWake) {
    // A null body makes a static collider. Its top is at y 0, so the box below starts out resting
    // on it.
    world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {20, 1, 20}));
    BodyDesc d;
    d.position = {0, 0.5f, 0};
    Body* b = world.CreateBody(d);
    world.CreateCollider(b, Box({}, {1, 1, 1}));
    // At most 200 steps, ending early once the body sleeps.
    for (int i = 0; i < 200 && !b->IsSleeping(); ++i) world.Step(Dt);
    EXPECT_TRUE(b->IsSleeping());  // comes to rest on its own
    b->WakeUp();
    EXPECT_FALSE(b->IsSleeping());
    b->Sleep();
    EXPECT_TRUE(b->IsSleeping());
    b->AddForce({0, 0, 10}, ForceMode::VelocityChange);
    EXPECT_FALSE(b->IsSleeping());  // a force wakes it
    world.Step(Dt);
    // Half the speed is enough here, as friction with the floor may take some.
    EXPECT_GT(b->Velocity().z, 5);

    Body* floating = FloatingBox(1, {5, 5, 5});
    floating->Sleep();
    world.Step(Dt);
    EXPECT_TRUE(floating->IsSleeping());
    // Setting the position wakes the body without a step.
    floating->SetPosition({5, 6, 5});
    EXPECT_FALSE(floating->IsSleeping());
}

TEST_F(Dynamics, MassAndCentreOfMass) {
    BodyDesc d;
    d.useGravity = false;
    Body* b = world.CreateBody(d);
    world.CreateCollider(b, Box({0, 0, 0}, {1, 1, 1}));
    world.CreateCollider(b, Box({2, 0, 0}, {1, 1, 1}));
    // Two equal cubes centred at x 0 and 2 balance at x 1. The body's position remains the origin
    // of its pose, so at x 10 the world centre is 11.
    EXPECT_NEAR(b->CenterOfMass().x, 1, 1e-5f);
    b->SetPosition({10, 0, 0});
    EXPECT_NEAR(b->WorldCenterOfMass().x, 11, 1e-5f);
    EXPECT_EQ(b->Position(), (Vector3{10, 0, 0}));
    b->SetCenterOfMass({0, -0.5f, 0});
    EXPECT_NEAR(b->WorldCenterOfMass().y, -0.5f, 1e-5f);
    EXPECT_NEAR(b->Position().x, 10, 1e-5f);  // the pose stays where it was
    // Read while the centre of mass is overridden, and reset under that same override, so the two
    // tensors are comparable. Resetting the centre first could change the result.
    Vector3 auto_ = b->InertiaTensor();
    b->SetInertiaTensor({5, 5, 5});
    EXPECT_EQ(b->InertiaTensor(), (Vector3{5, 5, 5}));
    b->ResetInertiaTensor();
    EXPECT_NEAR(b->InertiaTensor().y, auto_.y, 1e-4f);
    b->ResetCenterOfMass();
    EXPECT_NEAR(b->CenterOfMass().x, 1, 1e-5f);
}

TEST_F(Dynamics, BadInputIsRejectedOrClamped) {
    Body* b = FloatingBox();
    b->SetPosition({1, 2, 3});
    b->SetVelocity({0, 1, 0});
    // Moved forward after each case, so one wrong message count does not fail the cases that
    // follow.
    size_t before = log.size();
    struct Bad {
        const char* what;
        std::function<void()> act;
    } bad[] = {
        {"NaN position",
         [&] {
             b->SetPosition({NAN, 0, 0});
         }},
        {"infinite rotation",
         [&] {
             b->SetRotation({INFINITY, 0, 0, 1});
         }},
        {"NaN velocity",
         [&] {
             b->SetVelocity({0, NAN, 0});
         }},
        {"NaN angular velocity",
         [&] {
             b->SetAngularVelocity({0, NAN, 0});
         }},
        {"NaN force",
         [&] {
             b->AddForce({NAN, 0, 0}, ForceMode::Impulse);
         }},
        {"NaN torque",
         [&] {
             b->AddTorque({NAN, 0, 0});
         }},
        {"NaN move",
         [&] {
             b->MovePosition({NAN, 0, 0});
         }},
        {"NaN collider pose",
         [&] {
             b->Colliders()[0]->SetPose({NAN, 0, 0}, {});
         }},
    };
    for (const Bad& x : bad) {
        x.act();
        EXPECT_EQ(log.size(), before + 1) << x.what;
        // Calling back() on an empty log is undefined, so a call that reported nothing must not
        // get there.
        if (log.size() > before) {
            EXPECT_EQ(log.back().first, Severity::Error) << x.what;
        }
        before = log.size();
    }
    // A NaN that had slipped into the queued force, torque or move would spread to the pose in
    // this step.
    world.Step(Dt);
    EXPECT_NEAR(b->Position().x, 1, 1e-5f);
    EXPECT_NEAR(b->Velocity().y, 1, 1e-5f);

    // Zero and negative sizes are clamped with a warning and still collide.
    struct Size {
        ShapeType type;
        Vector3 size;
        float radius, height;
    } sizes[] = {{ShapeType::Box, {0, -1, 2}, 0, 0},
                 {ShapeType::Sphere, {}, -1, 0},
                 {ShapeType::Capsule, {}, 0, -3},
                 {ShapeType::Mesh, {}, 0, 0}};
    for (const Size& s : sizes) {
        ColliderDesc d;
        d.shape.type = s.type;
        d.shape.size = s.size;
        d.shape.radius = s.radius;
        d.shape.height = s.height;
        d.position = {0, 50, 0};
        before = log.size();
        Collider* c = world.CreateCollider(nullptr, d);
        // One shape may give several warnings, as a box with two bad sides could, so the count is
        // not fixed.
        EXPECT_GT(log.size(), before);
        EXPECT_EQ(log.back().first, Severity::Warning);
        Bounds bounds = c->WorldBounds();
        EXPECT_TRUE(std::isfinite(bounds.Min().x) && std::isfinite(bounds.Max().y));
        world.DestroyCollider(c);
    }
    BodyDesc d;
    d.mass = -4;
    before = log.size();
    Body* light = world.CreateBody(d);
    EXPECT_GT(light->Mass(), 0);
    EXPECT_EQ(log.size(), before + 1);
    world.Step(Dt);
    world.Step(NAN);  // reported, nothing happens
    // The two good steps in this test count; the NaN one does not.
    EXPECT_EQ(world.StepCount(), 2u);
}

TEST_F(Dynamics, DestroyingABodyLeavesItsCollidersStatic) {
    Body* b = FloatingBox(1, {0, 3, 0});
    Collider* c = b->Colliders()[0];
    b->AddForce({0, 0, 1}, ForceMode::Impulse);  // queued for a step the body never sees
    // From here b is gone, but its collider lives on where the body was.
    world.DestroyBody(b);
    world.Step(Dt);
    EXPECT_EQ(c->AttachedBody(), nullptr);
    EXPECT_NEAR(c->WorldPosition().y, 3, 1e-5f);
    QueryHit hit;
    ASSERT_TRUE(world.Raycast({0, 10, 0}, {0, -1, 0}, 100, {}, &hit));
    EXPECT_EQ(hit.collider, c);
}

TEST_F(Dynamics, SameInputsSameResult) {
    auto run = [] {
        PhysicsWorld w;
        w.CreateCollider(nullptr, Box({0, -0.5f, 0}, {40, 1, 40}));
        std::vector<Body*> bodies;
        for (int i = 0; i < 20; ++i) {
            BodyDesc d;
            // Boxes rise by 1.1 m each, more than their height, so none start in contact. The
            // sideways offsets of 0.3 m make them land off centre, giving many contacts whose
            // order could change the result.
            d.position = {float(i % 5) * 0.3f, 1.0f + i * 1.1f, float(i / 5) * 0.3f};
            Body* b = w.CreateBody(d);
            w.CreateCollider(b, Box({}, {1, 1, 1}));
            bodies.push_back(b);
        }
        for (int i = 0; i < 200; ++i) w.Step(Dt);
        std::vector<Vector3> out;
        for (Body* b : bodies) out.push_back(b->Position());
        return out;
    };
    // Each call builds and steps its own world, so the outcome cannot depend on state left by the
    // other.
    EXPECT_EQ(run(), run());
}

}  // namespace
