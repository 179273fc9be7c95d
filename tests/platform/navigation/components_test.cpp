/*
 * Runs the navigation components inside the engine fixture, where objects live in a scene and
 * Frame advances them. Tests install a mesh in the NavigationSystem singleton first; agents,
 * obstacles and the static NavMesh queries then work on that shared mesh. The agent only reports a
 * velocity, and the test applies it to the transform before the next frame. The static queries are
 * also asked before a mesh exists, and again after a baked one has been loaded.
 */
#include "platform/navigation.h"

#include "support/engine_fixture.h"

using namespace Engine;

namespace {

class NavigationComponents : public TestSupport::EngineTest {
protected:
    // The box covers 12 to 18 in x and z, so a walk along z = 15 has to turn at least once.
    void BuildYard() {
        NavMeshGeometry g;
        g.AddGround({0, 0, 0}, {30, 0, 30}, 0, 0);
        g.AddBox({15, 2, 15}, {6, 4, 6}, Quaternion::Identity(), 0);
        ASSERT_TRUE(NavigationSystem::Get().Build(g, NavMeshBuildSettings{}));
    }
};

}  // namespace

TEST_F(NavigationComponents, AgentOnAChildFollowsItsOwnerAndItsSteeringTargetAdvances) {
    BuildYard();
    GameObject* car = Make("Car");
    car->GetTransform()->SetPosition({2, 0, 15});
    GameObject* child = Make("Agent", car->GetTransform());
    // The agent sits on the child while the test moves the parent, so its position has to come
    // from the world transform, not the local one.
    auto* agent = child->AddComponent<NavMeshAgent>();
    agent->stoppingDistance = 0.3f;
    Frame();
    ASSERT_TRUE(agent->IsOnNavMesh());
    ASSERT_TRUE(agent->SetDestination({28, 0, 15}));
    EXPECT_TRUE(agent->HasPath());
    EXPECT_FALSE(agent->PathPending());
    Vector3 first = agent->SteeringTarget();
    for (int i = 0; i < 600 && agent->RemainingDistance() > 0.3f; ++i) {
        Vector3 v = agent->DesiredVelocity();
        // Each pass moves the car by a thirtieth of a second of walking, which gives it at most 20
        // seconds to arrive.
        car->GetTransform()->SetPosition(car->GetTransform()->Position() + v * (1.0f / 30));
        Frame();
    }
    EXPECT_GT(Vector3::Distance(agent->SteeringTarget(), first), 1.0f);
    EXPECT_LT(Vector3::Distance(car->GetTransform()->Position(), {28, 0, 15}), 0.5f);

    agent->Stop();
    EXPECT_TRUE(agent->IsStopped());
    EXPECT_EQ(agent->DesiredVelocity(), Vector3{});
    child->SetActive(false);
    EXPECT_FALSE(agent->IsOnNavMesh());
    // The destination is on the mesh and was reachable; an inactive agent refuses it all the same.
    EXPECT_FALSE(agent->SetDestination({2, 0, 15}));
}

TEST_F(NavigationComponents, ObstacleComponentCarvesWhileEnabled) {
    GameObject* ground = Make("Ground");
    (void)ground;
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {30, 0, 30}, 0, 0);
    ASSERT_TRUE(NavigationSystem::Get().Build(g, NavMeshBuildSettings{}));
    GameObject* truck = Make("Truck");
    truck->GetTransform()->SetPosition({15, 1, 15});
    auto* obstacle = truck->AddComponent<NavMeshObstacle>();
    obstacle->SetSize({4, 2, 8});
    obstacle->SetCarving(true);
    // Carving is not held back until the truck has stood still, so the single frame below is
    // enough to cut the hole.
    obstacle->SetCarveOnlyStationary(false);
    Frame();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({2, 0, 15}, {28, 0, 15}, NavMesh::AllAreas, path));
    EXPECT_GT(path.Corners().size(), 2u);
    // No frame runs between this and the next query: disabling has to give the ground back at
    // once.
    obstacle->SetEnabled(false);
    ASSERT_TRUE(NavMesh::CalculatePath({2, 0, 15}, {28, 0, 15}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.Corners().size(), 2u);
}

TEST_F(NavigationComponents, StaticsWithoutAMeshFailCleanly) {
    NavMeshPath path;
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathInvalid);
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 10, NavMesh::AllAreas));
    // Raycast returns true for a blocked ray, so true is its answer when there is no mesh to walk
    // on.
    EXPECT_TRUE(NavMesh::Raycast({0, 0, 0}, {1, 0, 1}, hit, NavMesh::AllAreas));
    // With no mesh loaded the name is looked up in a default table, where it has index 3; the
    // baked table further down moves it to 4.
    EXPECT_EQ(NavMesh::GetAreaFromName("Water"), 3);
    // The expected error is announced before the call that raises it, here a build from empty
    // geometry.
    ExpectError("navigation:");
    EXPECT_FALSE(NavigationSystem::Get().Build(NavMeshGeometry{}, NavMeshBuildSettings{}));
    ExpectError("bad.json");
    EXPECT_FALSE(NavigationSystem::Get().LoadBaked("{", "bad.json"));
    // A baked mesh with its own table answers the statics.
    ASSERT_TRUE(NavigationSystem::Get().LoadBaked(
        R"({"areas": ["Walkable", "Not Walkable", "Jump", "Road", "Water"],
            "polygons": [{"area": "Water", "vertices": [[0,0,0],[4,0,0],[4,0,4],[0,0,4]]}]})",
        "pond.json"));
    EXPECT_EQ(NavMesh::GetAreaFromName("Water"), 4);
    ASSERT_TRUE(NavMesh::SamplePosition({2, 0.5f, 2}, hit, 1, NavMesh::AllAreas));
    // The mask holds the area as a bit, so index 4 gives 16, not 4.
    EXPECT_EQ(hit.mask, 1 << 4);
}
