#include "platform/math.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(MathConventions, EulerAppliesZThenXThenY) {
    // (90, 90, 0): x first tips forward down, then y turns it to the right.
    Vector3 f = Quaternion::Euler(90, 90, 0) * Vector3::Forward();
    EXPECT_NEAR(f.x, 0, 1e-5);
    EXPECT_NEAR(f.y, -1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    Vector3 r = Quaternion::Euler(0, 90, 0) * Vector3::Forward();
    EXPECT_NEAR(r.x, 1, 1e-5);
    EXPECT_NEAR(r.z, 0, 1e-5);
}

TEST(MathConventions, TinyVectorsNormaliseToZero) {
    EXPECT_EQ(Vector3(1e-6f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_NEAR(Vector3(3, 0, 4).Normalized().z, 0.8f, 1e-6);
}
