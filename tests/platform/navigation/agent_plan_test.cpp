/*
 * Walks an AgentPlan over small meshes by hand, with no scene around it. A test first calls Step
 * with a position, so that the plan knows where its owner stands, then SetDestination, and after
 * that reads the steering target and desired velocity. The plan never moves the owner: the test
 * adds the velocity to its own position and reports it back through the next Step. The mesh is
 * passed in at each call that needs it, so a change to it between calls, such as a new obstacle,
 * shows in the next result.
 */
#include "platform/internal/navigation/agent_plan.h"

#include <gtest/gtest.h>

using namespace Engine;
using Engine::Navigation::AgentPlan;

namespace {

// The ground runs from the origin to (size, size) in x and z. A fatal ASSERT cannot be used in a
// function that returns a value, so callers assert the returned mesh themselves before using it.
std::unique_ptr<NavMeshData> Square(float size) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {size, 0, size}, 0, 0);
    std::string error;
    auto mesh = NavMeshData::Build(g, NavMeshBuildSettings{}, &error);
    EXPECT_TRUE(mesh) << error;
    return mesh;
}

}  // namespace

TEST(AgentPlan, SteeringTargetAdvancesAsTheOwnerWalks) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {30, 0, 30}, 0, 0);
    // The box is given by its centre and full size, so it covers 12 to 18 in x and z and blocks
    // the straight line at z = 15.
    g.AddBox({15, 2, 15}, {6, 4, 6}, Quaternion::Identity(), 0);
    auto mesh = NavMeshData::Build(g, NavMeshBuildSettings{});
    ASSERT_TRUE(mesh);
    AgentPlan plan;
    plan.stoppingDistance = 0.3f;
    plan.Step(mesh.get(), {2, 0, 15});
    ASSERT_TRUE(plan.IsOnMesh());
    ASSERT_TRUE(plan.SetDestination(mesh.get(), {28, 0, 15}));
    ASSERT_TRUE(plan.HasPath());

    // The owner walks along its desired velocity; every corner it reaches
    // hands the steering target on to the next, until the destination.
    Vector3 pos{2, 0, 15};
    std::vector<Vector3> targets{plan.SteeringTarget()};
    // The frame limit stands for 20 seconds of walking at 0.02 s a frame, so a plan that gets
    // nowhere ends in a failed check instead of an endless loop.
    for (int frame = 0; frame < 1000 && plan.RemainingDistance() > plan.stoppingDistance; ++frame) {
        Vector3 v = plan.DesiredVelocity(mesh.get());
        ASSERT_GT(v.Magnitude(), 0) << frame;
        pos += v * 0.02f;
        plan.Step(mesh.get(), pos);
        // Half a metre of tolerance keeps small shifts of the same corner from being counted as a
        // new target.
        if (Vector3::Distance(plan.SteeringTarget(), targets.back()) > 0.5f) targets.push_back(plan.SteeringTarget());
    }
    EXPECT_LT(Vector3::Distance(pos, {28, 0, 15}), 0.5f);
    EXPECT_GE(targets.size(), 3u);
    EXPECT_LT(Vector3::Distance(targets.back(), {28, 0, 15}), 0.3f);
    EXPECT_EQ(plan.DesiredVelocity(mesh.get()), Vector3{});  // arrived
}

TEST(AgentPlan, StopWarpAndBadInput) {
    auto mesh = Square(20);
    ASSERT_TRUE(mesh);
    AgentPlan plan;
    plan.Step(mesh.get(), {2, 0, 2});
    ASSERT_TRUE(plan.SetDestination(mesh.get(), {18, 0, 18}));
    plan.isStopped = true;
    EXPECT_EQ(plan.DesiredVelocity(mesh.get()), Vector3{});
    // Stopping silences the velocity but keeps the path, so clearing the flag needs no new
    // SetDestination.
    EXPECT_TRUE(plan.HasPath());
    plan.isStopped = false;

    // A jump of the owner (teleport) re-plans from where it now stands.
    plan.Step(mesh.get(), {18, 0, 2});
    ASSERT_TRUE(plan.HasPath());
    EXPECT_LT(Vector3::Distance(plan.Path().Corners().front(), {18, 0, 2}), 0.3f);
    // The destination (18, 0, 18) now lies straight along +z from (18, 0, 2), so a path still
    // planned from the old place would not be enough.
    EXPECT_GT(plan.DesiredVelocity(mesh.get()).z, 0);

    // Off the mesh: no new plan; NaN is ignored.
    plan.Step(mesh.get(), {100, 0, 100});
    EXPECT_FALSE(plan.IsOnMesh());
    EXPECT_EQ(plan.DesiredVelocity(mesh.get()), Vector3{});
    // The destination itself is on the mesh; the refusal comes from where the owner stands.
    EXPECT_FALSE(plan.SetDestination(mesh.get(), {5, 0, 5}));
    plan.Step(mesh.get(), {5, 0, 5});
    EXPECT_FALSE(plan.SetDestination(mesh.get(), {NAN, 0, 5}));
    EXPECT_TRUE(plan.SetDestination(mesh.get(), {15, 0, 5}));
    plan.Step(mesh.get(), {NAN, 0, 5});
    // The step with NaN leaves the last good position in place.
    EXPECT_EQ(plan.Position(), (Vector3{5, 0, 5}));
    plan.ResetPath();
    EXPECT_FALSE(plan.HasPath());
    EXPECT_EQ(plan.SteeringTarget(), (Vector3{5, 0, 5}));
    // Without a path the distance is infinite rather than 0, so a test against the stopping
    // distance does not read as arrival.
    EXPECT_EQ(plan.RemainingDistance(), Mathf::Infinity);
}

TEST(AgentPlan, CarvingUnderThePathMakesItPlanAgain) {
    auto mesh = Square(30);
    ASSERT_TRUE(mesh);
    AgentPlan plan;
    plan.Step(mesh.get(), {2, 0, 15});
    ASSERT_TRUE(plan.SetDestination(mesh.get(), {28, 0, 15}));
    EXPECT_EQ(plan.Path().Corners().size(), 2u);
    // Obstacles take half extents: this one covers x 13 to 17 and z 11 to 19, across the planned
    // line.
    mesh->AddBoxObstacle({15, 1, 15}, {2, 1, 4}, 0);
    // Half a metre along the path is an ordinary step, unlike the teleport tested above, so the
    // new plan has to come from the carved mesh.
    plan.Step(mesh.get(), {2.5f, 0, 15});
    ASSERT_TRUE(plan.HasPath());
    EXPECT_GT(plan.Path().Corners().size(), 2u);
    EXPECT_GT(std::fabs(plan.SteeringTarget().z - 15), 3.0f);
}

TEST(AgentPlan, RecordedObstacleIsAvoidedLocally) {
    const char* text = R"({"polygons": [{"vertices": [[0,0,0],[30,0,0],[30,0,10],[0,0,10]]}]})";
    auto mesh = NavMeshData::LoadBaked(text, "strip.json");
    ASSERT_TRUE(mesh);
    AgentPlan plan;
    plan.Step(mesh.get(), {2, 0, 4});
    ASSERT_TRUE(plan.SetDestination(mesh.get(), {28, 0, 4}));
    Vector3 free = plan.DesiredVelocity(mesh.get());
    EXPECT_NEAR(free.z, 0, 1e-3f);
    // The box covers x 14 to 16 and z 3 to 7. From z = 4 its south side is 1 m away and its north
    // side 3 m.
    mesh->AddBoxObstacle({15, 0, 5}, {1, 1, 2}, 0);
    // Going round the nearer (south) side of the box: towards -z first.
    Vector3 v = plan.DesiredVelocity(mesh.get());
    EXPECT_GT(v.x, 0);
    EXPECT_LT(v.z, 0);
    EXPECT_NEAR(v.Magnitude(), plan.speed, 1e-3f);
    // Walking by the steering only, the owner never enters the box.
    Vector3 pos{2, 0, 4};
    for (int frame = 0; frame < 2000 && plan.RemainingDistance() > 0.2f; ++frame) {
        pos += plan.DesiredVelocity(mesh.get()) * 0.02f;
        plan.Step(mesh.get(), pos);
        ASSERT_FALSE(std::fabs(pos.x - 15) < 1 && std::fabs(pos.z - 5) < 2) << frame;
    }
    EXPECT_LT(Vector3::Distance(pos, {28, 0, 4}), 0.5f);
}
