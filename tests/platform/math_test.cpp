/*
 * Checks the math layer against values worked out by hand: vectors, quaternions, matrices, planes,
 * shapes, curves and random numbers. The early tests fix the conventions the later ones rely on: x
 * is right, y is up, z is forward, angles are in degrees, and Euler turns go z, x, y. Results that
 * pass through trigonometry are compared with a tolerance, while snapping, fallbacks and replayed
 * random numbers are compared exactly. The random tests draw from one shared generator, so each
 * sets its state before drawing.
 */
#include "platform/math.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

using namespace Engine;

namespace {

// Compares component by component, so the tolerance bounds each axis and not the distance between
// the points. A failure is reported at the lines in here, so loops over cases add a trace to tell
// which entry it was.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The spring's damping factor for smoothTime 1 and deltaTime 0.1.
const double kDamp = 1.0 / (1.0 + 0.2 + 0.48 * 0.04 + 0.235 * 0.008);

}  // namespace

TEST(MathConventions, EulerAppliesZThenXThenY) {
    struct Case {
        Vector3 euler, input, expected;
    };
    // The cases with two turns tell the orders apart. With y applied before x, the first would
    // send forward to the right, where x leaves it, giving (1, 0, 0) and not (0, -1, 0).
    const Case cases[] = {
        {{90, 90, 0}, Vector3::Forward(), {0, -1, 0}},  // x tips forward down; the y turn then leaves it
        {{0, 90, 0}, Vector3::Forward(), {1, 0, 0}},    // positive yaw turns forward to the right
        {{30, 0, 0}, Vector3::Forward(), {0, -0.5f, 0.8660254f}},
        {{0, 0, 90}, Vector3::Right(), {0, 1, 0}},
        {{0, 90, 90}, Vector3::Up(), {0, 0, 1}},   // z before y: up -> left -> forward
        {{90, 0, 90}, Vector3::Up(), {-1, 0, 0}},  // z before x: up -> left, which x leaves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected, 1e-5f);
    }
}

TEST(MathConventions, EulerReadsBackInZeroTo360) {
    struct Case {
        Vector3 in, expected;
    };
    // A rotation has several Euler forms, and reading back picks one of them: a pitch of 120
    // returns as 60 with yaw and roll of 180. The yaw of -0.0001 tests the upper end, where adding
    // 360 must not round up to 360 itself.
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}}, {{0, 360, 0}, {0, 0, 0}},
        {{120, 0, 0}, {60, 180, 180}},    {{-90, 45, 0}, {270, 45, 0}},       {{0, -0.0001f, 0}, {0, 359.9999f, 0}},
        {{89.9f, 10, 5}, {89.9f, 10, 5}}, {{720, -720, 1080}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        Quaternion q = Quaternion::Euler(c.in);
        Vector3 e = q.EulerAngles();
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
        // DeltaAngle compares around the circle, so 359.9999 passes for an expected 0, where a
        // plain difference would be almost 360.
        EXPECT_NEAR(Mathf::DeltaAngle(e.x, c.expected.x), 0, 2e-3);
        EXPECT_NEAR(Mathf::DeltaAngle(e.y, c.expected.y), 0, 2e-3);
        EXPECT_NEAR(Mathf::DeltaAngle(e.z, c.expected.z), 0, 2e-3);
        // Whatever triple was returned, it has to rebuild the same rotation.
        EXPECT_LT(Quaternion::Angle(Quaternion::Euler(e), q), 0.05f);
    }
    // At gimbal lock all of the turn about the vertical goes to yaw.
    Vector3 locked = Quaternion::Euler(90, 30, 20).EulerAngles();
    // With pitch at 90, roll turns about the vertical just as yaw does, but the opposite way. Only
    // the difference counts, so (90, 30, 20) is the same rotation as (90, 10, 0).
    EXPECT_NEAR(locked.x, 90, 1e-2);
    EXPECT_NEAR(locked.z, 0, 1e-2);
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(locked), Quaternion::Euler(90, 30, 20)), 0.05f);
}

TEST(MathConventions, LookRotation) {
    Quaternion right = Quaternion::LookRotation(Vector3::Right());
    ExpectNear(right * Vector3::Forward(), Vector3::Right());
    ExpectNear(right * Vector3::Up(), Vector3::Up());
    ExpectNear(right.EulerAngles(), {0, 90, 0});
    // Looking forward and down is a positive pitch.
    ExpectNear(Quaternion::LookRotation({0, -1, 1}).EulerAngles(), {45, 0, 0});
    // Up given as right rolls the view; right of the view is Cross(up, forward).
    Quaternion rolled = Quaternion::LookRotation(Vector3::Forward(), Vector3::Right());
    ExpectNear(rolled * Vector3::Up(), Vector3::Right());
    // With up given as right, the cross product is (1, 0, 0) x (0, 0, 1) = (0, -1, 0): the right
    // side of the view points down.
    ExpectNear(rolled * Vector3::Right(), Vector3::Cross(Vector3::Right(), Vector3::Forward()));
    // Degenerate inputs still give a rotation that looks where asked.
    ExpectNear(Quaternion::LookRotation(Vector3::Up()) * Vector3::Forward(), Vector3::Up());
    // A zero vector gives no direction to look in, so the result is the identity and not NaN.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
}

TEST(MathConventions, AnglesAndSignedAngles) {
    struct Case {
        Vector3 from, to, axis;
        float signedAngle;
    };
    // The axis decides the sign: forward to right is +90 seen about up and -90 about down. For
    // opposite vectors the cross product is zero and gives no sign, so the result counts as
    // positive. A zero vector has no direction and yields 0.
    const Case cases[] = {
        {Vector3::Forward(), Vector3::Right(), Vector3::Up(), 90},
        {Vector3::Forward(), Vector3::Left(), Vector3::Up(), -90},
        {Vector3::Forward(), Vector3::Back(), Vector3::Up(), 180},  // sign(0) is +1
        {Vector3::Forward(), Vector3::Right(), Vector3::Down(), -90},
        {{1, 0, 1}, {1, 0, 0}, Vector3::Up(), 45},
        {Vector3::Zero(), Vector3::Right(), Vector3::Up(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.signedAngle, 1e-3);
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), std::fabs(c.signedAngle), 1e-3);
    }
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, 1}), 90, 1e-4);  // counter-clockwise
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, -1}), -90, 1e-4);
    // An angle of 1e-4 radians is about 0.00573 degrees. Its cosine is 1 - 5e-9, which a float
    // rounds to 1, so an arccosine taken in float would answer 0.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1e-4f, 0}), 0.005729f, 1e-4);
}

TEST(MathConventions, TinyVectorsNormaliseToZero) {
    // The cutoff lies between 9e-6 and 2e-5: shorter vectors become exactly zero, while a length
    // of 2e-5 still normalises to 1.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_EQ(Vector2(0, 9e-6f).Normalized(), Vector2::Zero());
    EXPECT_NEAR(Vector3(3, 0, 4).Normalized().z, 0.8f, 1e-6);
    EXPECT_NEAR(Vector3(2e-5f, 0, 0).Normalized().x, 1.0f, 1e-6);
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3::Zero(), 1), Vector3::Zero());
    // Start and target coincide, so there is no direction to step in; dividing by the distance
    // would give NaN.
    EXPECT_EQ(Vector3::MoveTowards({1, 1, 1}, {1, 1, 1}, 5), Vector3(1, 1, 1));
}

TEST(MathVectors, Operations) {
    // The vector projected onto need not have unit length: the dot product 8 over the squared
    // length 4, times (0, 2, 0), gives 4 on y. The plane normal in the next check is likewise
    // unnormalised.
    ExpectNear(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0});
    ExpectNear(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), {3, 0, 5});
    EXPECT_EQ(Vector3::Project({1, 2, 3}, Vector3::Zero()), Vector3::Zero());
    ExpectNear(Vector3::Reflect({1, -1, 0}, Vector3::Up()), {1, 1, 0});
    ExpectNear(Vector3::ClampMagnitude({3, 0, 4}, 2.5f), {1.5f, 0, 2});
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 3), {0, 0, 3});
    ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
    ExpectNear(Vector3::LerpUnclamped({0, 0, 0}, {10, 0, 0}, 1.5f), {15, 0, 0});
    // Direction by angle, length linearly.
    ExpectNear(Vector3::Slerp(Vector3::Forward() * 2, Vector3::Right() * 4, 0.5f), Vector3(1, 0, 1).Normalized() * 3);
    // Between opposite directions the plane of the turn is not determined, so only the length is
    // checked: it must stay 1 and not collapse through zero.
    EXPECT_NEAR(Vector3::Slerp(Vector3::Forward(), Vector3::Back(), 0.5f).Magnitude(), 1, 1e-5);
    // Turns by at most 45 degrees and changes the length by at most 1, so a length of 1 on its way
    // to 3 stops at 2.
    ExpectNear(Vector3::RotateTowards(Vector3::Forward(), Vector3::Right() * 3, 45, 1),
               Vector3(0.70710678f, 0, 0.70710678f) * 2);
    // The allowed 180 degrees exceed the 90 that remain, and the turn must stop at the target.
    ExpectNear(Vector3::RotateTowards(Vector3::Forward(), Vector3::Right(), 180, 0), Vector3::Right());
    EXPECT_EQ(Vector3::Min({1, 5, 3}, {2, 4, 6}), Vector3(1, 4, 3));
    EXPECT_EQ(Vector3::Max({1, 5, 3}, {2, 4, 6}), Vector3(2, 5, 6));
    // The two checks bracket the tolerance: a difference of 5e-6 in one component passes and 2e-5
    // does not.
    EXPECT_TRUE(Vector3::Approximately({1, 2, 3}, {1, 2, 3.000005f}));
    EXPECT_FALSE(Vector3::Approximately({1, 2, 3}, {1, 2, 3.00002f}));
    EXPECT_FLOAT_EQ(Vector2::Cross({2, 0}, {0, 3}), 6);
}

TEST(MathQuaternions, Operations) {
    Quaternion a = Quaternion::Euler(0, 30, 0), b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 60, 1e-3);
    EXPECT_NEAR(Quaternion::Slerp(a, b, 0.5f).EulerAngles().y, 60, 1e-3);
    EXPECT_NEAR(Quaternion::Lerp(a, b, 0.5f).EulerAngles().y, 60, 1e-3);
    // The clamped form stops at b, whereas the unclamped one carries on by the same 60 degrees to
    // 30 + 2 * 60 = 150.
    EXPECT_NEAR(Quaternion::Slerp(a, b, 2).EulerAngles().y, 90, 1e-3);
    EXPECT_NEAR(Quaternion::SlerpUnclamped(a, b, 2).EulerAngles().y, 150, 1e-3);
    EXPECT_NEAR(Quaternion::RotateTowards(a, b, 10).EulerAngles().y, 40, 1e-3);
    // Only 60 degrees separate the two, so a step of 100 must return b itself, compared exactly,
    // and not overshoot.
    EXPECT_EQ(Quaternion::RotateTowards(a, b, 100), b);
    // The shorter arc, whatever the sign of the operands.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // A quaternion and its negation are the same rotation. Without choosing the shorter arc,
    // interpolating towards negB would go the long way round.
    EXPECT_NEAR(Quaternion::Slerp(a, negB, 0.5f).EulerAngles().y, 60, 1e-3);
    EXPECT_NEAR(Quaternion::Angle(a, negB), 60, 1e-3);
    EXPECT_LT(Quaternion::Angle(Quaternion::Inverse(a) * a, Quaternion::Identity()), 1e-2f);

    ExpectNear(Quaternion::FromToRotation(Vector3::Up(), {1, 1, 0}) * Vector3::Up(), Vector3(1, 1, 0).Normalized());
    // Any axis perpendicular to forward gives a valid half turn, so the check is where forward
    // ends up and not the quaternion itself.
    ExpectNear(Quaternion::FromToRotation(Vector3::Forward(), Vector3::Back()) * Vector3::Forward(), Vector3::Back());
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::Up(), Vector3::Up() * 3), Quaternion::Identity());

    float angle;
    Vector3 axis;
    // The axis is passed with length 2 and must come back with length 1, without the extra length
    // leaking into the angle.
    Quaternion::AngleAxis(70, {0, -2, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 70, 1e-3);
    ExpectNear(axis, Vector3::Down());
}

TEST(MathScalars, Helpers) {
    struct Case {
        const char* name;
        float actual, expected;
    };
    // Angle differences lie above -180 and go up to 180 inclusive, so 540 gives +180. LerpAngle
    // adds half of +20 to 350 and returns 360 unwrapped, while MoveTowardsAngle returns the target
    // as it was passed once it is within reach: 10, not 370. SmoothStep at 0.25 is 0.0625 * (3 -
    // 0.5) = 0.15625 of the way.
    const Case cases[] = {
        {"Repeat(-1, 3)", Mathf::Repeat(-1, 3), 2},
        {"Repeat(7, 3)", Mathf::Repeat(7, 3), 1},
        {"PingPong(4, 3)", Mathf::PingPong(4, 3), 2},
        {"DeltaAngle(350, 10)", Mathf::DeltaAngle(350, 10), 20},
        {"DeltaAngle(10, 350)", Mathf::DeltaAngle(10, 350), -20},
        {"DeltaAngle(0, 180)", Mathf::DeltaAngle(0, 180), 180},
        {"DeltaAngle(0, 540)", Mathf::DeltaAngle(0, 540), 180},
        {"LerpAngle(350, 10, 0.5)", Mathf::LerpAngle(350, 10, 0.5f), 360},
        {"MoveTowardsAngle(350, 10, 5)", Mathf::MoveTowardsAngle(350, 10, 5), 355},
        {"MoveTowardsAngle(350, 10, 50)", Mathf::MoveTowardsAngle(350, 10, 50), 10},
        {"MoveTowards(0, -10, 4)", Mathf::MoveTowards(0, -10, 4), -4},
        {"Lerp(0, 10, 2)", Mathf::Lerp(0, 10, 2), 10},
        {"Lerp(0, 10, -1)", Mathf::Lerp(0, 10, -1), 0},
        {"LerpUnclamped(0, 10, 2)", Mathf::LerpUnclamped(0, 10, 2), 20},
        {"InverseLerp(2, 4, 3)", Mathf::InverseLerp(2, 4, 3), 0.5f},
        {"InverseLerp(2, 2, 5)", Mathf::InverseLerp(2, 2, 5), 0},
        {"SmoothStep(0, 10, 0.25)", Mathf::SmoothStep(0, 10, 0.25f), 1.5625f},
        {"Sign(0)", Mathf::Sign(0), 1},
        {"Sign(-0.0)", Mathf::Sign(-0.0f), 1},
        {"Sign(-3)", Mathf::Sign(-3), -1},
        {"Clamp01(1.5)", Mathf::Clamp01(1.5f), 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.actual, c.expected, 1e-4) << c.name;
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    // Epsilon must count as equal to zero, so the tolerance cannot be purely relative: near zero
    // it would shrink to nothing.
    EXPECT_TRUE(Mathf::Approximately(0.0f, Mathf::Epsilon));
    EXPECT_EQ(Mathf::MaxValue, 3.4028235E+38f);
}

TEST(MathScalars, RoundHalfToEvenAndSafeConversions) {
    struct Case {
        float in, rounded;
    };
    // Halves go to the even neighbour. The values beside 2.5 show that only exact ties do so.
    // 8388609 is 2^23 + 1, where floats have no fraction bits left: adding 0.5 and taking the
    // floor would give 8388610.
    const Case cases[] = {{0.5f, 0},
                          {1.5f, 2},
                          {2.5f, 2},
                          {3.5f, 4},
                          {-0.5f, 0},
                          {-1.5f, -2},
                          {-2.5f, -2},
                          {2.4999998f, 2},
                          {2.5000002f, 3},
                          {-2.6f, -3},
                          {8388609.0f, 8388609.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Round(c.in), c.rounded) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.rounded)) << c.in;
    }
    // The tie rule applies to the scaled value: 12.5 becomes 12 and 37.5 becomes 38.
    EXPECT_DOUBLE_EQ(Mathf::Round(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(Mathf::Round(0.375, 2), 0.38);
    EXPECT_DOUBLE_EQ(Mathf::Round(2.25, 1), 2.2);
    EXPECT_DOUBLE_EQ(Mathf::Round(-2.35, 1), -2.4);

    EXPECT_EQ(Mathf::TruncateToInt(-2.7f), -2);
    EXPECT_EQ(Mathf::TruncateToInt(2.7f), 2);
    // Casting NaN or an out-of-range float to int is undefined in C++. The helpers return 0 for
    // NaN and the nearest int limit for values too large.
    EXPECT_EQ(Mathf::TruncateToInt(NAN), 0);
    EXPECT_EQ(Mathf::TruncateToInt(1e10f), INT_MAX);
    EXPECT_EQ(Mathf::RoundToInt(-Mathf::Infinity), INT_MIN);
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(0.2f), 1);
}

TEST(MathScalars, SmoothDampAgainstHandComputedValues) {
    // 0 -> 10, smoothTime 1, step 0.1, from rest: change -10, temp -2.
    float v = 0;
    // kDamp is about 0.819. The change plus temp, -12, is damped and added to the target: 10 -
    // 9.827 = 0.173. The new velocity is the old one minus 2 * temp, damped: 4 * kDamp, about
    // 3.28.
    EXPECT_NEAR(Mathf::SmoothDamp(0, 10, v, 1, Mathf::Infinity, 0.1f), 10 - 12 * kDamp, 1e-5);
    EXPECT_NEAR(v, 4 * kDamp, 1e-5);
    // The same limited to speed 2: the change is clamped to 2.
    v = 0;
    // The largest change is speed times smoothTime, 2 * 1. The step then works towards a nearer
    // target at 2, with a change of -2 and temp of -0.4, which gives 2 - 2.4 * kDamp.
    EXPECT_NEAR(Mathf::SmoothDamp(0, 10, v, 1, 2, 0.1f), 2 - 2.4 * kDamp, 1e-5);
    EXPECT_NEAR(v, 0.8 * kDamp, 1e-5);
    // Passing the target snaps onto it and stops.
    v = 5;
    // Unchecked, this step would land near 10.4: temp is (5 - 0.02) * 0.1 = 0.498, and 10 + 0.488
    // * kDamp passes the target. The velocity is cleared as well, or the next step would leave the
    // target again.
    EXPECT_EQ(Mathf::SmoothDamp(9.99f, 10, v, 1, Mathf::Infinity, 0.1f), 10);
    EXPECT_EQ(v, 0);
    // No time, no movement.
    v = 3;
    // A zero step must leave the velocity alone too; a velocity derived from distance over time
    // would divide by zero here.
    EXPECT_EQ(Mathf::SmoothDamp(1, 10, v, 1, Mathf::Infinity, 0), 1);
    EXPECT_EQ(v, 3);
    // The angle form takes the short way: 350 -> 10 is +20.
    v = 0;
    // The target is unwrapped to 350 + 20 = 370 first, and the result is not wrapped back, so it
    // is about 350.3.
    EXPECT_NEAR(Mathf::SmoothDampAngle(350, 10, v, 1, Mathf::Infinity, 0.1f), 370 - 24 * kDamp, 1e-4);
    EXPECT_NEAR(v, 8 * kDamp, 1e-5);
    // Vectors: the change's length is limited, 5 down to 2 along (3, 4).
    Vector3 vv;
    Vector3 r = Vector3::SmoothDamp(Vector3::Zero(), {3, 4, 0}, vv, 1, 2, 0.1f);
    // The limited change is (1.2, 1.6), which keeps the direction. Limiting each component
    // separately would give (2, 2) and bend the path.
    ExpectNear(r, {float(1.2 - 1.44 * kDamp), float(1.6 - 1.92 * kDamp), 0}, 1e-5f);
    ExpectNear(vv, {float(0.48 * kDamp), float(0.64 * kDamp), 0}, 1e-5f);
    // Unlimited, each component follows the scalar formula.
    vv = {};
    // The length of this change is about 14.1. With no limit it must not scale the components, so
    // x matches the scalar function and y mirrors it.
    r = Vector3::SmoothDamp(Vector3::Zero(), {10, -10, 0}, vv, 1, Mathf::Infinity, 0.1f);
    float sv = 0;
    EXPECT_NEAR(r.x, Mathf::SmoothDamp(0, 10, sv, 1, Mathf::Infinity, 0.1f), 1e-5);
    EXPECT_NEAR(vv.x, sv, 1e-5);
    EXPECT_NEAR(r.y, -r.x, 1e-5);
}

TEST(MathMatrices, TrsInverseAndProjection) {
    // Unequal scales make the order visible: a point is scaled first, then rotated, then moved.
    Matrix4x4 trs = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    Vector3 p{0.5f, -1, 2};
    ExpectNear(trs.MultiplyPoint3x4(p),
               Quaternion::Euler(10, 20, 30) * Vector3::Scale(p, {2, 3, 4}) + Vector3(1, 2, 3));
    ExpectNear(trs.Inverse().MultiplyPoint(trs.MultiplyPoint(p)), p);
    // Vectors are scaled and rotated, but the translation (1, 2, 3) must not reach them.
    ExpectNear(trs.MultiplyVector(Vector3::Forward()), Quaternion::Euler(10, 20, 30) * Vector3(0, 0, 4));
    // A scale of 0 on one axis cannot be undone, so Inverse returns a default-constructed matrix.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).Inverse(), Matrix4x4());

    // The arguments are vertical field of view, aspect, near and far. The view looks along +z, and
    // depth runs from -1 at the near plane to 1 at the far one. At z = 1 the half height is tan
    // 45° = 1 and the half width is 2, which puts (2, 1, 1) in the corner.
    Matrix4x4 proj = Matrix4x4::Perspective(90, 2, 1, 11);
    ExpectNear(proj.MultiplyPoint({0, 0, 1}), {0, 0, -1});
    ExpectNear(proj.MultiplyPoint({0, 0, 11}), {0, 0, 1});
    ExpectNear(proj.MultiplyPoint({2, 1, 1}), {1, 1, -1});  // corner of the near plane
    Matrix4x4 ortho = Matrix4x4::Ortho(-4, 4, -2, 2, 1, 5);
    ExpectNear(ortho.MultiplyPoint({4, -2, 5}), {1, -1, 1});
}

TEST(MathPlanes, RaysAndIntersections) {
    // The normal is passed with length 3 and must be stored with length 1, or the distance of 5 -
    // 2 = 3 would come out three times too large.
    Plane ground(Vector3::Up() * 3, Vector3{7, 2, -1});
    EXPECT_EQ(ground.normal, Vector3::Up());
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({0, 5, 0}), 3);
    float enter = 99;
    // The ray direction has length 2, yet enter is 3: it is a distance along the ray, not a
    // multiple of the direction as passed.
    EXPECT_TRUE(ground.Raycast(Ray({0, 5, 0}, {0, -2, 0}), enter));
    EXPECT_FLOAT_EQ(enter, 3);
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {0, 1, 0}), enter));
    // On a miss enter is still written: negative when the plane lies behind the origin, and 0 when
    // the ray runs parallel.
    EXPECT_FLOAT_EQ(enter, -3);
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {1, 0, 0}), enter));
    EXPECT_FLOAT_EQ(enter, 0);

    Vector3 point;
    EXPECT_TRUE(IntersectPlanes(Plane(Vector3::Right(), Vector3{1, 0, 0}), Plane(Vector3::Up(), Vector3{0, 2, 0}),
                                Plane({0, 0, -1}, Vector3{0, 0, 3}), point));
    ExpectNear(point, {1, 2, 3});
    point = {9, 9, 9};
    // Two of the planes are parallel, so no single point exists. The call reports false and leaves
    // the output as it was.
    EXPECT_FALSE(
        IntersectPlanes(Plane(Vector3::Up(), 0.0f), Plane(Vector3::Up(), 1.0f), Plane(Vector3::Right(), 0.0f), point));
    EXPECT_EQ(point, Vector3(9, 9, 9));
}

TEST(MathPlanes, FrustumBoxTest) {
    // The view matrix is the inverse of the camera's placement and is applied before the
    // projection, so the planes come out in world space.
    auto frustum = [](Vector3 position, Quaternion rotation, const Matrix4x4& projection) {
        Matrix4x4 view = Matrix4x4::TRS(position, rotation, Vector3::One()).Inverse();
        return CalculateFrustumPlanes(projection * view);
    };
    auto perspective = frustum(Vector3::Zero(), Quaternion::Identity(), Matrix4x4::Perspective(60, 1, 0.3f, 100));
    // The normals point into the frustum: near faces forward and far faces back. A box that lies
    // entirely on the negative side of one plane can then be rejected.
    ExpectNear(perspective[4].normal, Vector3::Forward());  // near
    ExpectNear(perspective[5].normal, Vector3::Back());     // far
    struct Case {
        Vector3 center;
        float size;
        bool visible;
    };
    // Sizes are full edge lengths, so a size of 1 reaches 0.5 each way. At x = 6.5 the inner edge
    // is 6.0, beyond the 5.77 at the box's centre depth, but the far corner at z = 10.5 has 6.06
    // of room and is inside. At x = 7 the inner edge 6.5 is outside even there.
    const Case perspectiveCases[] = {
        {{0, 0, 10}, 1, true},     {{0, 0, -10}, 1, false},   {{0, 0, 200}, 1, false},
        {{100, 0, 10}, 1, false},  {{0, -100, 10}, 1, false}, {{0, 0, 0.3f}, 0.2f, true},
        {{0, 0, 100.4f}, 1, true}, {{6.5f, 0, 10}, 1, true},  // straddles the right side (tan 30° × 10 = 5.77)
        {{7.0f, 0, 10}, 1, false},
    };
    for (const Case& c : perspectiveCases)
        EXPECT_EQ(TestPlanesAABB(perspective, Bounds(c.center, Vector3::One() * c.size)), c.visible)
            << c.center.x << "," << c.center.y << "," << c.center.z;

    // The camera stands at x = 5 and looks along +x. The first box is 10 ahead of it, the second
    // directly to its side. Using the camera's placement without inverting it would move the
    // frustum elsewhere.
    auto turned = frustum({5, 0, 0}, Quaternion::Euler(0, 90, 0), Matrix4x4::Perspective(60, 1, 0.3f, 100));
    EXPECT_TRUE(TestPlanesAABB(turned, Bounds({15, 0, 0}, Vector3::One())));
    EXPECT_FALSE(TestPlanesAABB(turned, Bounds({5, 0, 10}, Vector3::One())));

    auto ortho = frustum(Vector3::Zero(), Quaternion::Identity(), Matrix4x4::Ortho(-5, 5, -5, 5, 0.1f, 50));
    EXPECT_TRUE(TestPlanesAABB(ortho, Bounds({4, 0, 10}, Vector3::One())));
    // The box reaches from 4.9 to 5.9, so a small part is inside the half width of 5. The next one
    // starts at 6.0 and is out.
    EXPECT_TRUE(TestPlanesAABB(ortho, Bounds({5.4f, 0, 10}, Vector3::One())));
    EXPECT_FALSE(TestPlanesAABB(ortho, Bounds({6.5f, 0, 10}, Vector3::One())));
    EXPECT_FALSE(TestPlanesAABB(ortho, Bounds({0, 0, 51}, Vector3::One())));
}

TEST(MathShapes, RectAndBounds) {
    Rect r(1, 2, 3, 4);
    EXPECT_TRUE(r.Contains({4, 6}));  // edges included
    EXPECT_TRUE(r.Contains({1, 2}));
    EXPECT_FALSE(r.Contains({4.01f, 3}));
    // Negative sizes extend towards lower values: from 4, a width of -3 puts the smallest x at 1.
    EXPECT_EQ(Rect(4, 6, -3, -4).XMin(), 1);
    Bounds b({0, 0, 0}, {2, 4, 6});
    EXPECT_EQ(b.Max(), Vector3(1, 2, 3));
    EXPECT_EQ(b.ClosestPoint({5, -5, 1}), Vector3(1, -2, 1));
    // The box grows just enough to take in the point: the largest x moves from 1 to 3, while the
    // opposite side stays at -1.
    b.Encapsulate(Vector3{3, 0, 0});
    EXPECT_EQ(b.Min(), Vector3(-1, -2, -3));
    EXPECT_EQ(b.Max(), Vector3(3, 2, 3));
    // The second box starts at x = 3, exactly where the first ends, and touching counts as an
    // intersection.
    EXPECT_TRUE(b.Intersects(Bounds({4, 0, 0}, {2, 2, 2})));
    EXPECT_FALSE(b.Intersects(Bounds({4.5f, 0, 0}, {2, 2, 2})));
}

TEST(MathCurves, Evaluation) {
    AnimationCurve linear;  // (0, 0) to (1, 1)
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f}) EXPECT_NEAR(linear.Evaluate(t), t, 1e-6) << t;
    EXPECT_EQ(linear.Evaluate(-3), 0);
    EXPECT_EQ(linear.Evaluate(7), 1);

    struct Case {
        const char* json;
        float time, value;
    };
    // A key is [time, value, in tangent, out tangent], and the curve between two keys is a cubic
    // through them. With flat tangents at 0.25 it gives 3 * 0.0625 - 2 * 0.015625 = 0.15625. With
    // an out tangent of 2 at 0.5 the value part gives 0.5 and the tangent adds 0.125 * 2, making
    // 0.75.
    const Case cases[] = {
        {R"({"keys": [[0, 0], [1, 2], [2, 0]]})", 0.5f, 1},  // omitted tangents: straight segments
        {R"({"keys": [[0, 0], [1, 2], [2, 0]]})", 1.5f, 1},
        {R"({"keys": [[0, 0], [1, 2], [2, 0]]})", -1, 0},                // clamped before
        {R"({"keys": [[0, 0], [1, 2], [2, 0]]})", 3, 0},                 // and after
        {R"({"keys": [[2, 0], [0, 0], [1, 2]]})", 1.5f, 1},              // keys sorted by time
        {R"({"keys": [[0, 0, 0, 0], [1, 1, 0, 0]]})", 0.25f, 0.15625f},  // flat tangents: smooth step
        {R"({"keys": [[0, 0, 2, 2], [1, 1, 0, 0]]})", 0.5f, 0.75f},
        {R"({"keys": [[0, 5, 0, Infinity], [1, 9]]})", 0.5f, 5},  // an infinite tangent holds
        {R"({"keys": [[0, 4]]})", 10, 4},
        {R"({"keys": []})", 0.5f, 0},
    };
    for (const Case& c : cases) {
        // JSON has no Infinity literal; a huge tangent stands in for it.
        std::string text = c.json;
        // 1e39 is a valid JSON number that becomes infinity when converted to float.
        if (auto at = text.find("Infinity"); at != std::string::npos) text.replace(at, 8, "1e39");
        AnimationCurve curve(Json::Parse(text));
        EXPECT_NEAR(curve.Evaluate(c.time), c.value, 1e-5) << c.json << " at " << c.time;
    }
    AnimationCurve sorted(Json::Parse(R"({"keys": [[2, 0], [0.5, 1, 3]]})"));
    ASSERT_EQ(sorted.Length(), 2);
    EXPECT_EQ(sorted[0].time, 0.5f);
    EXPECT_EQ(sorted[0].inTangent, 3);
    // Only the out tangent was omitted, so the given in tangent stays and the other is derived: (0
    // - 1) / (2 - 0.5) = -2/3. The next key is known only after sorting, so the slope has to be
    // worked out after it.
    EXPECT_NEAR(sorted[0].outTangent, -2.0f / 3.0f, 1e-6);  // the slope to the next key
    EXPECT_EQ(sorted.Keys().back().time, 2);

    // These texts are valid JSON, so the exception comes from the curve and not from the parser:
    // no object, a key without a value, a value that is a string, and keys that are not an array.
    for (const char* bad : {R"([1, 2])", R"({"keys": [[0]]})", R"({"keys": [[0, "a"]]})", R"({"keys": 3})"})
        EXPECT_THROW(AnimationCurve(Json::Parse(bad)), std::invalid_argument) << bad;
}

TEST(MathRandom, DeterministicForASeed) {
    // xorshift128 seeded as s, s·1812433253 + 1, ...: the same on every machine.
    Random::InitState(1);
    EXPECT_EQ(Random::NextUInt(), 0xdbfff5aau);
    EXPECT_EQ(Random::NextUInt(), 0x8be31b0au);
    EXPECT_EQ(Random::NextUInt(), 0xacd72a7au);

    Random::InitState(42);
    Random::State saved = Random::GetState();
    // Elements of a braced list are evaluated from left to right, so the draws have a fixed order.
    // The replay below must ask in the same order, since each call advances the generator.
    const float first[3] = {Random::Value(), Random::Range(-5.0f, 5.0f), static_cast<float>(Random::Range(0, 100))};
    // Reseeding in between shows that SetState alone brings the sequence back.
    Random::InitState(7);
    Random::SetState(saved);
    EXPECT_EQ(Random::Value(), first[0]);
    EXPECT_EQ(Random::Range(-5.0f, 5.0f), first[1]);
    EXPECT_EQ(Random::Range(0, 100), first[2]);
}

TEST(MathRandom, RangeEnds) {
    // Float ranges include both ends: states whose next output is 0 and 0x7FFFFF.
    Random::SetState({{0, 0, 0, 0}});
    EXPECT_EQ(Random::Range(2.5f, 7.25f), 2.5f);
    // With three zero words, the next output is w ^ (w >> 19). For 0x7FFFF0 the shift gives 0xF,
    // which fills the low bits and yields 0x7FFFFF.
    Random::SetState({{0, 0, 0, 0x7FFFF0u}});
    EXPECT_EQ(Random::Range(2.5f, 7.25f), 7.25f);
    // The draw above changed the state, so it is set again before the next check.
    Random::SetState({{0, 0, 0, 0x7FFFF0u}});
    EXPECT_EQ(Random::Value(), 1.0f);

    // Integer ranges exclude the top.
    Random::InitState(3);
    std::set<int> seen;
    // The seed is fixed, so the 300 draws are the same in each run and the check cannot fail by
    // chance.
    for (int i = 0; i < 300; ++i) seen.insert(Random::Range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(Random::Range(5, 5), 5);
    seen.clear();
    // With the bounds reversed, the first argument is still included and the second excluded: from
    // 5 down to 3, without 2.
    for (int i = 0; i < 300; ++i) seen.insert(Random::Range(5, 2));
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
    // The width of this range is 2^32 - 1, which overflows an int, so it has to be computed in a
    // wider or unsigned type.
    int wide = Random::Range(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);

    for (int i = 0; i < 100; ++i) {
        // Samples inside the shapes have an upper bound only, while points on the sphere and
        // rotations must have length 1 up to rounding. The dot product of a quaternion with itself
        // is its squared length.
        EXPECT_LE(Random::InsideUnitSphere().SqrMagnitude(), 1.0f);
        EXPECT_LE(Random::InsideUnitCircle().SqrMagnitude(), 1.0f);
        EXPECT_NEAR(Random::OnUnitSphere().Magnitude(), 1, 1e-5);
        Quaternion q = Random::Rotation();
        EXPECT_NEAR(Quaternion::Dot(q, q), 1, 1e-5);
    }
}
