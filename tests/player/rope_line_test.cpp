// The rope line: the corkscrew's points in float, the shot's phases on the
// line and its material, the attached end, a miss retracting from the shot's
// time, a target that goes while tracked, and phases of no length.
#include "player/rope.h"
#include "support/engine_fixture.h"

#include <cmath>

using Engine::Vector3;

namespace {

// Fixture with one rope on its own object. The test keeps the shared material, so Progress() reads
// the very value the rope writes while it reveals the line.
class RopeLine : public TestSupport::EngineTest {
protected:
    static constexpr double Step = 0.02;

    void SetUp() override {
        EngineTest::SetUp();
        // The wrist is the origin of the line: the positions checked below are measured from it,
        // not from the world.
        hook = &Make("Wrist")->transform();
        Engine::GameObject* go = Make("Rope");
        line = go->AddComponent<Engine::LineRenderer>();
        material = std::make_shared<Engine::Material>(Engine::Shader::Find("Standard"));
        material->SetFloat(Rope::ProgressProperty, 1);
        line->SetSharedMaterial(material);
        rope = go->AddComponent<Rope>();
        rope->HookPlaceholder = hook;
    }
    float Progress() const { return material->GetFloat(Rope::ProgressProperty); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Frame(Step);
    }

    Engine::Transform* hook = nullptr;
    Engine::LineRenderer* line = nullptr;
    std::shared_ptr<Engine::Material> material;
    Rope* rope = nullptr;
};

TEST_F(RopeLine, TheCorkscrewHasItsPointCountInFloatAndEndsAtTheFullDistance) {
    struct Case {
        float distance;
        size_t points;
    };
    // 5 / 0.1f in float is 50 steps (in double it would be 49).
    for (Case c : {Case{5, 52}, Case{20, 202}, Case{35, 202}}) {
        // A point every 0.1 m plus two more: 5 m gives 50 + 2 = 52 and 20 m gives 200 + 2 = 202.
        // At 35 m the count is still 202, because the corkscrew stops at 20 m and the last point
        // alone goes to the full distance.
        SCOPED_TRACE(c.distance);
        RopePointsMaker maker;
        const auto& points = maker.CreateCurve(c.distance);
        ASSERT_EQ(points.size(), c.points);
        EXPECT_EQ(points.front(), Vector3());
        EXPECT_EQ(points.back(), Vector3(0, 0, c.distance));
        // The first step turns a tenth of a turn at nearly the full radius.
        float k = std::tan(0.1f / 20);
        // The radius shrinks with the corkscrew length still ahead. For 5 m, k is about 0.005, so
        // the radius is 0.005 * 4.9 = 0.0245 and x is 0.0245 * cos(36 degrees), about 0.0198.
        float radius = k * (std::min(20.0f, c.distance) - 0.1f);
        EXPECT_NEAR(points[1].x, radius * std::cos(Engine::Mathf::PI / 5), 1e-5f);
        EXPECT_NEAR(points[1].z, 0.1f, 1e-6f);
        for (const Vector3& p : points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    RopePointsMaker maker;
    maker.CreateCurve(20);
    // An argument of 1 is fully straightened: the sideways offset of each point is gone.
    const auto& straight = maker.straighteningPoints(1);
    for (const Vector3& p : straight) EXPECT_NEAR(std::hypot(p.x, p.y), 0, 1e-7f);
}

TEST_F(RopeLine, AWallShotRevealsStraightensAndStaysAttached) {
    rope->ShootTarget({0, 0, 10}, 0.2f, 0.2f);
    EXPECT_TRUE(rope->RopeEnabled());
    EXPECT_EQ(rope->state, Rope::State::increasing);
    // 10 m in steps of 0.1 m, plus two points.
    EXPECT_EQ(line->PositionCount(), 102);
    // The reveal takes 0.2 s, so 5 frames of 0.02 s are half of it. One frame moves the progress
    // by 0.1, so the tolerance of 0.06 fails a shot that is a whole frame off.
    Steps(5);
    EXPECT_NEAR(Progress(), 0.5f, 0.06f);
    // 11 frames in all are 0.22 s, one frame past the end of the reveal, so rounding in the summed
    // time cannot decide the state. The 11 frames below pass the second 0.2 s in the same way.
    Steps(6);
    EXPECT_EQ(rope->state, Rope::State::straightening);
    Steps(11);
    EXPECT_EQ(rope->state, Rope::State::decreasing);
    ASSERT_EQ(line->PositionCount(), 2);
    EXPECT_EQ(line->GetPosition(0), Vector3());
    // The hand moves: the end stays on the wall point.
    hook->SetPosition({0, 0, 4});
    Steps(1);
    // The wall point at z = 10 seen from the hand at z = 4.
    EXPECT_NEAR(line->GetPosition(1).z, 6, 1e-4f);
    rope->Decrease();
    Steps(11);
    EXPECT_EQ(rope->state, Rope::State::disabled);
    EXPECT_FALSE(rope->RopeEnabled());
}

TEST_F(RopeLine, AShotWithinAMetreLeavesTheRopeAsItWas) {
    // The rope starts disabled, so an ignored shot shows as no change of state and a line that
    // never got a point.
    rope->ShootTarget({0, 0, 0.5f}, 0.2f, 0.2f);
    EXPECT_EQ(rope->state, Rope::State::disabled);
    EXPECT_FALSE(rope->RopeEnabled());
    EXPECT_EQ(line->PositionCount(), 0);
}

TEST_F(RopeLine, AMissReachesItsFullLengthAndRetractsWithoutAttaching) {
    // Counted from the end of the two 0.2 s phases instead of from the shot, this time would end
    // the rope near 1.0 s and fail the last check.
    rope->dragDecreasingTime = 0.6f;
    rope->ShootFail({0, 0, 1}, 50, 0.2f, 0.2f);
    EXPECT_TRUE(rope->failShoot);
    EXPECT_EQ(line->GetPosition(line->PositionCount() - 1), Vector3(0, 0, 50));
    EXPECT_EQ(line->PositionCount(), 202);  // the corkscrew stops at 20 m
    bool attached = false;
    int frames = 0;
    // The state is sampled after each frame so that even a brief attachment is noticed. The limit
    // of 100 frames ends the loop if the rope never gets disabled.
    while (rope->state != Rope::State::disabled && frames < 100) {
        Frame(Step);
        ++frames;
        attached = attached || rope->state == Rope::State::decreasing;
    }
    EXPECT_FALSE(attached);
    // The retraction is timed from the shot: 0.6 s in all.
    EXPECT_NEAR(frames * Step, 0.6, 0.05);
}

TEST_F(RopeLine, ATargetThatGoesLeavesTheEndAtItsLastPoint) {
    Engine::GameObject* target = Make("Pulled");
    target->transform().SetPosition({0, 0, 8});
    rope->ShootMovingTarget(&target->transform(), {0, 1, 0}, 0.2f, 0.2f);
    // 0.5 s, past both 0.2 s phases, so the end is attached and follows the target.
    Steps(25);
    ASSERT_EQ(rope->state, Rope::State::decreasing);
    target->transform().SetPosition({0, 0, 6});
    Steps(1);
    EXPECT_NEAR(Vector3::Distance(rope->TargetPoint(), {0, 1, 6}), 0, 1e-5f);
    target->SetActive(false);  // pooled
    Steps(1);
    Engine::Destroy(target);
    Steps(2);
    EXPECT_NEAR(Vector3::Distance(rope->TargetPoint(), {0, 1, 6}), 0, 1e-5f);
    // The end stays at (0, 1, 6) and the hook is at the origin, so the length is sqrt(1 + 36).
    EXPECT_NEAR(line->GetPosition(1).Magnitude(), std::sqrt(37.0f), 1e-4f);
}

TEST_F(RopeLine, PhasesOfNoLengthAreDone) {
    rope->ShootTarget({0, 0, 10}, 0, 0);
    // Each phase of zero length still takes one frame and hands over to the next. The exact
    // compare with 1 would also fail on a NaN from dividing by the zero duration.
    Steps(1);
    EXPECT_EQ(rope->state, Rope::State::straightening);
    EXPECT_EQ(Progress(), 1);
    Steps(1);
    EXPECT_EQ(rope->state, Rope::State::decreasing);
    rope->dragDecreasingTime = 0;
    rope->Decrease();
    Steps(1);
    EXPECT_EQ(rope->state, Rope::State::disabled);
}

}  // namespace
