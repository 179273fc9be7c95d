#include "platform/navigation.h"
#include "platform/physics.h"

#include "support/engine_fixture.h"

using namespace Engine;

namespace {

// A 30 x 30 ground slab with a wall across the middle (x 14..16, z 0..24),
// so the way from the west half to the east half runs round the wall's north end.
const char* YardScene = R"({
  "name": "Yard",
  "roots": [
    {"name": "Surface", "components": {"NavMeshSurface": {"agentTypeID": 0, "layerMask": -1}}},
    {"name": "Ground", "position": [15, -0.5, 15], "components": {"BoxCollider": {"size": [30, 1, 30]}}},
    {"name": "Wall", "position": [15, 2, 12], "components": {"BoxCollider": {"size": [2, 4, 24]}}}
  ]
})";

class NavigationSurface : public TestSupport::EngineTest {
protected:
    static GameObject* Box(const std::string& name, Vector3 pos, Vector3 size) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(pos);
        go->AddComponent<BoxCollider>()->SetSize(size);
        return go;
    }
    static float MinX(const NavMeshPath& p, float z0, float z1) {
        float m = 1e9f;
        for (Vector3 c : p.Corners())
            if (c.z >= z0 && c.z <= z1) m = std::min(m, c.x);
        return m;
    }
};

}  // namespace

TEST_F(NavigationSurface, SceneWithASurfaceBuildsOnLoadAndPathsGoRoundTheWall) {
    Rt().LoadSceneFromJson(Json::Parse(YardScene), "Yard", LoadSceneMode::Single);
    NavMeshData* mesh = NavigationSystem::Get().Mesh(0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->Tiled());

    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({5, 0, 5}, {25, 0, 5}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
    ASSERT_GE(path.Corners().size(), 3u);
    // Round the north end of the wall, not through it.
    float northmost = 0;
    for (Vector3 c : path.Corners()) northmost = std::max(northmost, c.z);
    EXPECT_GT(northmost, 24.0f);
    EXPECT_GT(NavMeshData::PathLength(path), 40.0f);
    EXPECT_NEAR(path.Corners().back().x, 25, 0.3f);
    // The wall's top is no floor for a path on the ground, and its inside is not walkable.
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({15, 0, 12}, hit, 0.5f, NavMesh::AllAreas));
}

TEST_F(NavigationSurface, WhatCountsAsStaticAndTheWaterLayer) {
    GameObject* surfaceObject = Make("Surface");
    auto* surface = surfaceObject->AddComponent<NavMeshSurface>();
    Box("Ground", {15, -0.5f, 15}, {30, 1, 30});
    // A pool: a thin slab on the "Water" layer across the whole yard's middle band.
    GameObject* pool = Box("Pool", {15, 0.05f, 15}, {30, 0.1f, 4});
    pool->SetLayer(LayerMask::NameToLayer("Water"));
    // Neither a trigger nor a body the simulation moves is an obstacle; a kinematic one is.
    Box("Trigger", {5, 1, 25}, {4, 2, 4})->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Box("Crate", {25, 1, 25}, {4, 2, 4})->AddComponent<Rigidbody>();
    Box("Lift", {25, 1, 5}, {4, 2, 4})->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // Other shapes are taken too.
    GameObject* pillar = Make("Pillar");
    pillar->transform().SetPosition({5, 1.5f, 5});
    auto* capsule = pillar->AddComponent<CapsuleCollider>();
    capsule->SetRadius(1.5f);
    capsule->SetHeight(3);

    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({5, 0, 25}, hit, 0.3f, NavMesh::AllAreas)) << "under the trigger";
    EXPECT_TRUE(NavMesh::SamplePosition({25, 0, 25}, hit, 0.3f, NavMesh::AllAreas)) << "under the crate";
    EXPECT_FALSE(NavMesh::SamplePosition({25, 0, 5}, hit, 0.3f, NavMesh::AllAreas)) << "inside the lift";
    EXPECT_FALSE(NavMesh::SamplePosition({5, 0, 5}, hit, 0.3f, NavMesh::AllAreas)) << "inside the pillar";

    int water = NavMesh::GetAreaFromName("Water");
    ASSERT_GE(water, 0);
    ASSERT_TRUE(NavMesh::SamplePosition({15, 0.1f, 15}, hit, 0.5f, NavMesh::AllAreas));
    EXPECT_EQ(hit.mask, 1 << water);
    NavMeshPath path;
    EXPECT_TRUE(NavMesh::CalculatePath({15, 0, 5}, {15, 0, 25}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
    NavMesh::CalculatePath({15, 0, 5}, {15, 0, 25}, ~(1 << water), path);
    EXPECT_NE(path.Status(), NavMeshPathStatus::PathComplete);

    // A layer mask leaves the pool out altogether.
    surface->layerMask = ~(1 << LayerMask::NameToLayer("Water"));
    ASSERT_TRUE(surface->BuildNavMesh());
    ASSERT_TRUE(NavMesh::SamplePosition({15, 0, 15}, hit, 0.3f, NavMesh::AllAreas));
    EXPECT_EQ(hit.mask, 1 << 0);
}

TEST_F(NavigationSurface, NothingToBuildFromIsAnError) {
    auto* surface = Make("Surface")->AddComponent<NavMeshSurface>();
    ExpectError("no static colliders");
    EXPECT_FALSE(surface->BuildNavMesh());
    EXPECT_EQ(NavigationSystem::Get().Mesh(0), nullptr);
}
