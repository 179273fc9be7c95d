/*
 * Checks NavMeshData directly, first on meshes built from geometry and then on baked ones read
 * from JSON. Built meshes are tiled and can be carved by obstacles, while a baked mesh only
 * records them. Most tests plan a path or sample a point under an area mask, then measure the
 * corners or the hit against the known layout. Layouts are plain boxes and rectangles, so that
 * expected positions can be worked out by hand, with tolerances for the rounding of a built mesh.
 */
#include "platform/navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Engine;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr int Walkable = 0;
// Has to match the index that a built mesh gives the name "Water"; WaterAreaIsExcludedByMask
// asserts this before relying on it.
constexpr int Water = 3;

// 40 x 40 m of ground; a water strip x in [15, 25], z in [0, 30]; land closes
// the strip's north end, so a walker that avoids water goes round by z > 30.
NavMeshGeometry LakeGeometry() {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {15, 0, 40}, 0, Walkable);
    g.AddGround({25, 0, 0}, {40, 0, 40}, 0, Walkable);
    g.AddGround({15, 0, 30}, {25, 0, 40}, 0, Walkable);
    g.AddGround({15, 0, 0}, {25, 0, 30}, 0, Water);
    return g;
}

// Reports a failed build with its reason but still returns null, so callers assert the result
// before using it.
std::unique_ptr<NavMeshData> Build(const NavMeshGeometry& g) {
    std::string error;
    auto mesh = NavMeshData::Build(g, NavMeshBuildSettings{}, &error);
    EXPECT_TRUE(mesh) << error;
    return mesh;
}

// Counting starts at the second corner, so an empty path or one with a single corner has length 0.
float PathLength(const NavMeshPath& path) {
    float length = 0;
    for (size_t i = 1; i < path.Corners().size(); ++i)
        length += Vector3::Distance(path.Corners()[i - 1], path.Corners()[i]);
    return length;
}

// Looks at 101 evenly spaced points, about 0.26 m apart on a 26 m segment, so the box should be
// wider than that spacing. Height is ignored, and a point exactly on the border counts as outside,
// which lets a path run along an edge.
bool SegmentCrossesBox(Vector3 a, Vector3 b, float minX, float maxX, float minZ, float maxZ) {
    for (int i = 0; i <= 100; ++i) {
        Vector3 p = a + (b - a) * (i / 100.0f);
        if (p.x > minX && p.x < maxX && p.z > minZ && p.z < maxZ) return true;
    }
    return false;
}

// A path with fewer than two corners crosses nothing, so callers first assert that planning
// succeeded; otherwise a failed plan would look like a good detour.
bool PathCrossesBox(const NavMeshPath& path, float minX, float maxX, float minZ, float maxZ) {
    for (size_t i = 1; i < path.Corners().size(); ++i)
        if (SegmentCrossesBox(path.Corners()[i - 1], path.Corners()[i], minX, maxX, minZ, maxZ)) return true;
    return false;
}

}  // namespace

TEST(NavMeshBuild, PathGoesAroundCarvedObstacleAndBackWhenRemoved) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {30, 0, 30}, 0, Walkable);
    auto mesh = Build(g);
    ASSERT_TRUE(mesh);
    // The rest of the test depends on this: on a mesh without tiles the obstacle would be recorded
    // and the path would stay straight.
    ASSERT_TRUE(mesh->Tiled());
    NavMeshPath path;
    Vector3 from{2, 0, 15}, to{28, 0, 15};
    // A mask of -1 has all bits set and so admits every area.
    ASSERT_TRUE(mesh->CalculatePath(from, to, -1, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
    EXPECT_EQ(path.Corners().size(), 2u);

    // Half extents of 2 and 4 around (15, 15) give x 13 to 17 and z 11 to 19, the limits tested
    // below. A handle above 0 means the obstacle was accepted.
    int handle = mesh->AddBoxObstacle({15, 1, 15}, {2, 1, 4}, 0);
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(mesh->CalculatePath(from, to, -1, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
    EXPECT_GT(path.Corners().size(), 2u);
    EXPECT_FALSE(PathCrossesBox(path, 13, 17, 11, 19));
    EXPECT_NEAR(path.Corners().back().x, 28, 0.3f);
    ASSERT_EQ(mesh->Obstacles().size(), 1u);
    EXPECT_TRUE(mesh->Obstacles()[0].carved);

    EXPECT_TRUE(mesh->RemoveObstacle(handle));
    // A handle is used up by its first removal, and a second attempt reports false.
    EXPECT_FALSE(mesh->RemoveObstacle(handle));
    ASSERT_TRUE(mesh->CalculatePath(from, to, -1, path));
    EXPECT_EQ(path.Corners().size(), 2u);
}

// A box hanging lower than the agent's height (2 m) over the ground, like a
// car's body on its wheels, carves the ground under it; one higher up is
// walked under.
TEST(NavMeshBuild, ABoxCarvesTheGroundBelowItWithinTheAgentsHeight) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {30, 0, 30}, 0, Walkable);
    auto mesh = Build(g);
    ASSERT_TRUE(mesh);
    struct Case {
        float bottom;
        bool carves;
    } cases[] = {{0.3f, true}, {1.9f, true}, {2.5f, false}};
    Vector3 from{2, 0, 15}, to{28, 0, 15};
    for (const Case& c : cases) {
        // Centre height and half height are chosen so that the underside lies at c.bottom: for 1.9
        // the centre is at 2.65, and 2.65 - 0.75 = 1.9, just under the agent's 2 m.
        int handle = mesh->AddBoxObstacle({15, c.bottom + 0.75f, 15}, {1, 0.75f, 2.25f}, 0);
        ASSERT_GT(handle, 0);
        NavMeshPath path;
        ASSERT_TRUE(mesh->CalculatePath(from, to, -1, path)) << c.bottom;
        // The check works both ways. An uncarved path must run straight through the footprint, x
        // 14 to 16 and z 12.75 to 17.25, so a needless detour fails too.
        EXPECT_EQ(PathCrossesBox(path, 14, 16, 12.75f, 17.25f), !c.carves) << c.bottom;
        NavMeshHit hit;
        EXPECT_EQ(mesh->SamplePosition({15, 0, 15}, hit, 0.5f, -1), !c.carves) << c.bottom;
        // The same mesh serves all the cases, so a hole left here would spoil the next one.
        EXPECT_TRUE(mesh->RemoveObstacle(handle));
    }
}

TEST(NavMeshBuild, SolidBuildingIsWalkedAroundAndHasNoFloorInside) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {30, 0, 30}, 0, Walkable);
    // Here the size is full, not half: the walls stand at 11 and 19 in x and z, and the roof is at
    // 5 + 10 / 2 = 10.
    g.AddBox({15, 5, 15}, {8, 10, 8}, Quaternion::Identity(), Walkable);
    auto mesh = Build(g);
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({2, 0, 15}, {28, 0, 15}, -1, path));
    EXPECT_FALSE(PathCrossesBox(path, 11, 19, 11, 19));
    NavMeshHit hit;
    // The nearest wall is 4 m from the centre and the roof 10 m up, so with a radius of 3 only a
    // floor inside the building could be found.
    EXPECT_FALSE(mesh->SamplePosition({15, 0, 15}, hit, 3.0f, -1));     // enclosed floor
    EXPECT_TRUE(mesh->SamplePosition({15, 10.5f, 15}, hit, 1.0f, -1));  // the roof
    EXPECT_NEAR(hit.position.y, 10, 0.3f);
}

TEST(NavMeshBuild, WaterAreaIsExcludedByMask) {
    auto mesh = Build(LakeGeometry());
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->GetAreaFromName("Water"), Water);
    EXPECT_EQ(mesh->GetAreaFromName("Lava"), -1);
    // Masks carry one bit for each area: index 3 gives 8, and ~8 admits everything except water.
    const int waterBit = 1 << Water;
    Vector3 from{5, 0, 10}, to{35, 0, 10};

    NavMeshPath straight;
    ASSERT_TRUE(mesh->CalculatePath(from, to, -1, straight));
    EXPECT_EQ(straight.Corners().size(), 2u);

    NavMeshPath dry;
    ASSERT_TRUE(mesh->CalculatePath(from, to, ~waterBit, dry));
    EXPECT_EQ(dry.Status(), NavMeshPathStatus::PathComplete);
    // The tested box is half a metre smaller than the water on its inner sides, so that corners
    // lying on the shore do not count as crossing.
    EXPECT_FALSE(PathCrossesBox(dry, 15.5f, 24.5f, 0, 29.5f));
    // The straight way is 30 m. The dry one has to climb from z = 10 to z = 30 and come back:
    // about 22.4 + 10 + 22.4 = 54.8 m, well over the 50 m asked for.
    EXPECT_GT(PathLength(dry), PathLength(straight) + 20);

    // Only water under the point: the dry mask finds the shore instead.
    NavMeshHit hit;
    // The point is 5 m from either shore, so a radius of 1 sees only water while a radius of 8
    // reaches land.
    ASSERT_TRUE(mesh->SamplePosition({20, 0, 10}, hit, 1.0f, -1));
    EXPECT_EQ(hit.mask, waterBit);
    EXPECT_FALSE(mesh->SamplePosition({20, 0, 10}, hit, 1.0f, ~waterBit));
    ASSERT_TRUE(mesh->SamplePosition({20, 0, 10}, hit, 8.0f, ~waterBit));
    EXPECT_EQ(hit.mask, 1 << Walkable);

    // A walk on the surface stops at the water's edge.
    EXPECT_TRUE(mesh->Raycast(from, to, hit, ~waterBit));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.x, 15, 0.5f);
    EXPECT_FALSE(mesh->Raycast(from, to, hit, -1));
    EXPECT_NEAR(hit.position.x, 35, 0.01f);
}

TEST(NavMeshBuild, SamplingAlongPathStopsAtExcludedAreaOrRunsOut) {
    auto mesh = Build(LakeGeometry());
    ASSERT_TRUE(mesh);
    const int waterBit = 1 << Water;
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({5, 0, 10}, {35, 0, 10}, -1, path));
    // The path was planned with all areas allowed, so it runs straight from x = 5 to 35 and meets
    // the water after 10 m. The mask of a case applies only to the walk along it: 12 m lead to x =
    // 17 and 4 m to x = 9. When the walk is stopped, hitMask names the area that stopped it, not
    // the one it stood on.
    struct Case {
        int mask;
        float maxDistance;
        bool stopped;
        float x;
        int hitMask;
    } cases[] = {
        {-1, 50, false, 35, 1 << Walkable},   // the end of the path is not a stop
        {-1, 12, false, 17, waterBit},        // 12 m along: in the water
        {~waterBit, 50, true, 15, waterBit},  // stops where the water begins
        {~waterBit, 4, false, 9, 1 << Walkable},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        EXPECT_EQ(mesh->SamplePathPosition(path, c.mask, c.maxDistance, hit), c.stopped) << c.maxDistance;
        EXPECT_NEAR(hit.position.x, c.x, 0.5f) << c.maxDistance;
        EXPECT_EQ(hit.mask, c.hitMask) << c.maxDistance;
    }
    NavMeshHit hit;
    NavMeshPath empty;
    // A path without corners counts as stopped, even with every area allowed.
    EXPECT_TRUE(mesh->SamplePathPosition(empty, -1, 50, hit));
}

TEST(NavMeshBuild, PointOffTheMeshIsSampledBack) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {20, 0, 20}, 0, Walkable);
    auto mesh = Build(g);
    ASSERT_TRUE(mesh);
    // The ground ends at x = 20, so from x = 26 a radius of 2 falls short and 10 reaches the edge.
    // A radius of zero or less finds nothing, even for a point lying on the ground itself.
    struct Case {
        Vector3 source;
        float radius;
        bool found;
        Vector3 expected;
    } cases[] = {
        {{10, 1.5f, 10}, 2, true, {10, 0, 10}},   // above the ground
        {{26, 0, 10}, 10, true, {19.5f, 0, 10}},  // beyond the (eroded) edge
        {{26, 0, 10}, 2, false, {}},
        {{10, 50, 10}, 10, false, {}},
        {{10, 0, 10}, 0, false, {}},
        {{10, 0, 10}, -1, false, {}},
        {{NaN, 0, 10}, 10, false, {}},
        {{10, 0, 10}, NaN, false, {}},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        ASSERT_EQ(mesh->SamplePosition(c.source, hit, c.radius, -1), c.found) << c.source.x << " r " << c.radius;
        EXPECT_EQ(hit.hit, c.found);
        // Cases that find nothing carry an empty expected position, which must not be compared.
        if (!c.found) continue;
        EXPECT_NEAR(hit.position.x, c.expected.x, 0.3f);
        EXPECT_NEAR(hit.position.y, c.expected.y, 0.3f);
        EXPECT_NEAR(hit.position.z, c.expected.z, 0.3f);
        // The distance is measured in three dimensions, so the point 1.5 m above the ground
        // reports about 1.5 although it does not move sideways.
        EXPECT_NEAR(hit.distance, Vector3::Distance(hit.position, c.source), 1e-3f);
    }
}

TEST(NavMeshBuild, BadPathInputFailsCleanly) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {20, 0, 20}, 0, Walkable);
    g.AddGround({40, 0, 0}, {50, 0, 10}, 0, Walkable);  // an island
    auto mesh = Build(g);
    ASSERT_TRUE(mesh);
    // Points that are not finite, or too far from the ground to be matched to it, give an invalid
    // path. The island is different: both ends are on the mesh, but the gap from x = 20 to 40 cuts
    // them apart, so the path is partial.
    struct Case {
        Vector3 from, to;
        NavMeshPathStatus status;
    } cases[] = {
        {{NaN, 0, 5}, {10, 0, 10}, NavMeshPathStatus::PathInvalid},
        {{5, 0, 5}, {10, NaN, 10}, NavMeshPathStatus::PathInvalid},
        {{5, 0, 5}, {10, INFINITY, 10}, NavMeshPathStatus::PathInvalid},
        {{-100, 0, 5}, {10, 0, 10}, NavMeshPathStatus::PathInvalid},
        {{5, 0, 5}, {1e30f, 0, 1e30f}, NavMeshPathStatus::PathInvalid},
        {{5, 0, 5}, {10, 30, 10}, NavMeshPathStatus::PathInvalid},
        {{5, 0, 5}, {45, 0, 5}, NavMeshPathStatus::PathPartial},
    };
    for (const Case& c : cases) {
        NavMeshPath path;
        bool ok = mesh->CalculatePath(c.from, c.to, -1, path);
        EXPECT_EQ(path.Status(), c.status);
        // A partial path counts as success in the return value, so a caller that has to arrive
        // must look at the status as well.
        EXPECT_EQ(ok, c.status != NavMeshPathStatus::PathInvalid);
        if (c.status == NavMeshPathStatus::PathInvalid) {
            EXPECT_TRUE(path.Corners().empty());
        }
    }
    NavMeshHit hit;
    EXPECT_TRUE(mesh->Raycast({NaN, 0, 0}, {1, 0, 1}, hit, -1));
    EXPECT_TRUE(mesh->Raycast({-100, 0, 0}, {1, 0, 1}, hit, -1));
    // A ray that starts off the mesh is blocked where it begins, at distance 0.
    EXPECT_EQ(hit.distance, 0);
    EXPECT_EQ(mesh->AddBoxObstacle({NaN, 0, 0}, {1, 1, 1}, 0), 0);
    // A half extent of zero is refused like NaN. The handle 0 marks the refusal, and no obstacle
    // is recorded.
    EXPECT_EQ(mesh->AddBoxObstacle({5, 0, 5}, {0, 1, 1}, 0), 0);
    EXPECT_EQ(mesh->AddBoxObstacle({5, 0, 5}, {1, 1, 1}, NaN), 0);
    EXPECT_TRUE(mesh->Obstacles().empty());
    EXPECT_FALSE(mesh->IsOnMesh({NaN, 0, 0}));
}

TEST(NavMeshBuild, AdvancingAlongPathMovesTheSteeringCorner) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {30, 0, 30}, 0, Walkable);
    g.AddBox({15, 2, 15}, {6, 4, 6}, Quaternion::Identity(), Walkable);
    auto mesh = Build(g);
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({2, 0, 15}, {28, 0, 15}, -1, path));
    // Corners 1 and 2 are read below, so a straight path has to end the test here.
    ASSERT_GE(path.Corners().size(), 3u);
    // Copied before AdvancePath changes the path, because the old corner is needed for the
    // comparison afterwards.
    Vector3 firstTurn = path.Corners()[1];
    // Walk to the first turn and a little past it towards the next corner.
    Vector3 past = firstTurn + (path.Corners()[2] - firstTurn).Normalized() * 1.0f;
    ASSERT_TRUE(mesh->AdvancePath(path, past));
    EXPECT_NEAR(Vector3::Distance(path.Corners()[0], past), 0, 0.3f);
    // Corner 0 follows the walker and passed corners are dropped, so what was corner 2 should now
    // be corner 1.
    EXPECT_GT(Vector3::Distance(path.Corners()[1], firstTurn), 1.0f);
    // Off the corridor (the far side of the building): the caller must plan again.
    EXPECT_FALSE(mesh->AdvancePath(path, {15, 0, 10}));
}

// ---------------------------------------------------------------------------
// Baked meshes

namespace {

// Three 10 m squares in a row: land, water, land; a land strip joins them to the
// north so that the dry way round exists.
const char* BakedLake = R"({
  "areas": ["Walkable", "Not Walkable", "Jump", "Water"],
  "polygons": [
    {"area": "Walkable", "vertices": [[0,0,0],[10,0,0],[10,0,10],[0,0,10]]},
    {"area": "Water",    "vertices": [[10,0,0],[20,0,0],[20,0,10],[10,0,10]]},
    {"area": "Walkable", "vertices": [[20,0,0],[30,0,0],[30,0,10],[20,0,10]]},
    {"area": 0,          "vertices": [[0,0,10],[10,0,10],[10,0,14],[0,0,14]]},
    {"area": "Walkable", "vertices": [[10,0,14],[10,0,10],[20,0,10],[20,0,14]]},
    {"area": "Walkable", "vertices": [[20,0,10],[30,0,10],[30,0,14],[20,0,14]]},
    {"area": "Not Walkable", "vertices": [[40,0,0],[50,0,0],[50,0,10]]}
  ]
})";

}  // namespace

TEST(NavMeshBaked, LoadsPolygonsWithAreasAndPlansUnderMask) {
    std::string error;
    auto mesh = NavMeshData::LoadBaked(BakedLake, "lake.json", &error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_FALSE(mesh->Tiled());
    // Seven polygons are listed, and the "Not Walkable" one is dropped on loading.
    EXPECT_EQ(mesh->PolygonCount(), 6);
    EXPECT_EQ(mesh->GetAreaFromName("Water"), 3);
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({5, 0, 5}, {25, 0, 5}, -1, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
    EXPECT_EQ(path.Corners().size(), 2u);
    ASSERT_TRUE(mesh->CalculatePath({5, 0, 5}, {25, 0, 5}, ~(1 << 3), path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
    // With water barred, the way leads over the land strip from z = 10 to 14. The box is shrunk by
    // 0.1 m so that a path along the shared edges passes.
    EXPECT_FALSE(PathCrossesBox(path, 10.1f, 19.9f, 0, 9.9f));
    NavMeshHit hit;
    EXPECT_FALSE(mesh->SamplePosition({45, 0, 3}, hit, 2.0f, -1));  // "Not Walkable" is left out

    // Obstacles on a single-tile mesh are recorded, not carved.
    int handle = mesh->AddBoxObstacle({5, 0, 5}, {1, 1, 1}, 30);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(mesh->Obstacles().size(), 1u);
    EXPECT_FALSE(mesh->Obstacles()[0].carved);
    EXPECT_EQ(mesh->Obstacles()[0].yaw, 30);
    EXPECT_TRUE(mesh->RemoveObstacle(handle));
}

TEST(NavMeshBaked, RejectsMalformedDocuments) {
    // The reason is a part of the expected message, so a case passes only if the intended check
    // refused the document, not just any. The large integers matter because 4294967296 cut down to
    // 32 bits would be 0, a valid area index.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"{", "lake.json:"},
        {"[]", "an object"},
        {R"({"polygons": 3})", "\"polygons\""},
        {R"({"polygons": [{"area": "Lava", "vertices": [[0,0,0],[1,0,0],[1,0,1]]}]})", "unknown area"},
        {R"({"polygons": [{"area": 9, "vertices": [[0,0,0],[1,0,0],[1,0,1]]}]})", "out of range"},
        {R"({"polygons": [{"vertices": [[0,0,0],[1,0,0]]}]})", "at least 3"},
        {R"({"polygons": [{"vertices": [[0,0,0],[1,0,0],[1,0]]}]})", "[x, y, z]"},
        {R"({"polygons": [{"vertices": [[0,0,0],[1,0,0],[2,0,0]]}]})", "no area"},
        {R"({"polygons": [{"vertices": [[0,0,0],[1,0,0],[1e9,0,1]]}]})", "out of range"},
        {R"({"polygons": []})", "no walkable"},
        {R"({"areas": [], "polygons": []})", "1 to 16"},
        {R"({"agent": {"radius": -1}, "polygons": []})", "agent"},
        // Numbers are checked before any conversion.
        {R"({"agentTypeID": 4294967296, "polygons": []})", "\"agentTypeID\" is not an integer within 32 bits"},
        {R"({"agent": {"height": 1e39}, "polygons": []})", "within the float range"},
        {R"({"polygons": [{"area": 4294967296, "vertices": [[0,0,0],[1,0,0],[1,0,1]]}]})", "out of range"},
        {R"({"polygons": [{"vertices": [[0,0,0],[1,0,0],[1e300,0,1]]}]})", "out of range"},
        // Shapes Detour's queries cannot walk: a raycast over them never ended.
        {R"({"polygons": [{"vertices": [[0,0,0],[4,0,0],[1,0,1],[0,0,4]]}]})", "is not convex"},
        {R"({"polygons": [{"vertices": [[0,0,0],[4,0,0],[4,0,4],[0,0,4]]},
                          {"vertices": [[0,0,0],[4,0,0],[4,0,4],[0,0,4]]}]})",
         "two polygons overlap along the edge"},
        {R"({"polygons": [{"vertices": [[0,0,0],[50,0,0],[40,0,0],[50,0,0],[50,0,90]]}]})", "visits a vertex twice"},
        {R"({"polygons": [{"vertices": [[0,0,0],[50,0,0],[40,0,0],[45,0,0],[45,0,90]]}]})", "folds back on itself"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(NavMeshData::LoadBaked(c.text, "lake.json", &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(NavMeshBaked, LargePolygonsAreSplitAndStillConnect) {
    // An octagon (split into a fan) next to a square sharing one edge.
    const char* text = R"({"polygons": [
      {"vertices": [[4,0,0],[6,0,0],[8,0,2],[8,0,4],[6,0,6],[4,0,6],[2,0,4],[2,0,2]]},
      {"vertices": [[8,0,2],[12,0,2],[12,0,4],[8,0,4]]}
    ]})";
    std::string error;
    auto mesh = NavMeshData::LoadBaked(text, "octagon.json", &error);
    ASSERT_TRUE(mesh) << error;
    // The octagon becomes a fan of 8 - 2 = 6 triangles, and the square adds one more.
    EXPECT_EQ(mesh->PolygonCount(), 7);
    NavMeshPath path;
    // The route crosses edges inside the fan and then the shared edge at x = 8, so a missing link
    // in either place would leave the path partial.
    ASSERT_TRUE(mesh->CalculatePath({3, 0, 3}, {11, 0, 3}, -1, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
}

TEST(NavMeshBuild, CarvedBoxTurnsWithTheEngineYaw) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, {30, 0, 30}, 0, Walkable);
    auto mesh = Build(g);
    ASSERT_TRUE(mesh);
    // A long thin box turned by 45 degrees: its length runs along the
    // direction the engine's rotation gives its local forward axis.
    Quaternion turn = Quaternion::Euler(0, 45, 0);
    Vector3 along = turn * Vector3::Forward();
    // The half extents make the box 16 m long and 1 m wide, so a point 6 m along its length is
    // well inside and one 6 m across is well outside. Turning the wrong way, by -45 degrees, would
    // swap the two, and both checks below would fail.
    ASSERT_GT(mesh->AddBoxObstacle({15, 1, 15}, {0.5f, 1, 8}, 45), 0);
    NavMeshHit hit;
    Vector3 onLength = Vector3{15, 0, 15} + along * 6;
    Vector3 across = Vector3{15, 0, 15} + Vector3::Cross(Vector3::Up(), along) * 6;
    EXPECT_FALSE(mesh->SamplePosition(onLength, hit, 0.3f, -1));
    EXPECT_TRUE(mesh->SamplePosition(across, hit, 0.3f, -1));
}
