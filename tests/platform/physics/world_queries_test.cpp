/*
 * Checks what rays, casts and overlap queries find in a PhysicsWorld, and that its ray walk agrees
 * with Bullet's. The scene tests share a corridor of named colliders, built anew for each test;
 * they query it with a layer mask and a trigger setting, then turn the collider found back into
 * its name. They run no Step, so a collider must be findable as soon as it is created or changed.
 * The last two tests build their own worlds, run one Step and look into the broadphase itself.
 */
#include "platform/internal/physics/ray.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// For a standalone collider pos is the place in the world; for one on a body it is relative to
// that body, which is why the balls pass {}.
ColliderDesc Sphere(Vector3 pos, float r, bool trigger = false) {
    ColliderDesc d;
    d.shape.type = ShapeType::Sphere;
    d.shape.radius = r;
    d.position = pos;
    d.isTrigger = trigger;
    return d;
}

// A corridor along +Z: the player's box at the origin, a trigger sphere at z 3,
// a wall at z 5, an "Ignore Raycast" box at z 7, a dynamic ball at z 10, and the ground.
class QueryScene : public ::testing::Test {
protected:
    PhysicsWorld world{[this](Severity s, const std::string& m) { log.push_back({s, m}); }};
    std::vector<std::pair<Severity, std::string>> log;
    std::map<std::string, Collider*> named;

    // The order of creation matters: overlap queries list colliders in it, and one test expects
    // the ground first for that reason. Along z the surfaces lie at 2.5 to 3.5 for the trigger,
    // 4.75 to 5.25 for the wall, 6.5 to 7.5 for the ignored box and 9.5 to 10.5 for the ball.
    void SetUp() override {
        named["ground"] = world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {100, 1, 100}));
        named["player"] = world.CreateCollider(nullptr, Box({0, 1, 0}, {1, 2, 1}, 8));
        named["trigger"] = world.CreateCollider(nullptr, Sphere({0, 1, 3}, 0.5f, true));
        named["wall"] = world.CreateCollider(nullptr, Box({0, 1, 5}, {4, 2, 0.5f}));
        named["ignored"] = world.CreateCollider(nullptr, Box({0, 1, 7}, {1, 1, 1}, 2));
        BodyDesc bd;
        bd.position = {0, 1, 10};
        bd.useGravity = false;
        Body* ball = world.CreateBody(bd);
        named["ball"] = world.CreateCollider(ball, Sphere({}, 0.5f));
    }

    // Searches the map by value. A collider nobody named gives "?", so a failed comparison tells
    // it apart from no hit at all.
    std::string NameOf(const Collider* c) const {
        for (auto& [n, p] : named)
            if (p == c) return n;
        return c ? "?" : "none";
    }
};

// All layers but 2, the one the "ignored" box is on; -1 has all bits set and lets that layer in as
// well.
constexpr int Default = ~(1 << 2);
constexpr int All = -1;

TEST_F(QueryScene, RaycastFirstHit) {
    struct Case {
        const char* what;
        Vector3 origin, dir;
        float maxDistance;
        int mask;
        QueryTriggerInteraction triggers;
        const char* expected;
        // Measured from the origin to the first surface, not to a centre: from z 1 to the wall's
        // face at 4.75 is 3.75. Cases that expect "none" do not use it.
        float distance;
        // clang-format off
    } cases[] = {
        {"triggers are hit by default", {0, 1, 1}, {0, 0, 1}, 100, Default, QueryTriggerInteraction::UseGlobal, "trigger", 1.5f},
        {"ignoring triggers reaches the wall", {0, 1, 1}, {0, 0, 1}, 100, Default, QueryTriggerInteraction::Ignore, "wall", 3.75f},
        {"short ray misses", {0, 1, 1}, {0, 0, 1}, 1, Default, QueryTriggerInteraction::UseGlobal, "none", 0},
        {"infinite distance", {0, 1, 5.5f}, {0, 0, 1}, INFINITY, Default, QueryTriggerInteraction::UseGlobal, "ball", 4.0f},
        {"ignore raycast layer skipped by default mask", {0, 1, 5.5f}, {0, 0, 1}, 100, Default, QueryTriggerInteraction::Ignore, "ball", 4.0f},
        {"a mask naming layer 2 hits it", {0, 1, 5.5f}, {0, 0, 1}, 100, All, QueryTriggerInteraction::Ignore, "ignored", 1.0f},
        {"mask excludes the wall's layer", {0, 1, 4}, {0, 0, 1}, 100, 1 << 8, QueryTriggerInteraction::Ignore, "none", 0},
        {"ray from inside the player skips it", {0, 1, 0}, {0, 0, 1}, 100, All, QueryTriggerInteraction::Ignore, "wall", 4.75f},
        {"ray from inside the player, backwards", {0, 1, 0}, {0, 0, -1}, 100, All, QueryTriggerInteraction::Ignore, "none", 0},
        {"down to the ground", {0, 5, 20}, {0, -2, 0}, 100, Default, QueryTriggerInteraction::UseGlobal, "ground", 5.0f},
        {"zero direction finds nothing", {0, 1, 1}, {0, 0, 0}, 100, All, QueryTriggerInteraction::UseGlobal, "none", 0},
        {"NaN origin finds nothing", {NAN, 1, 1}, {0, 0, 1}, 100, All, QueryTriggerInteraction::UseGlobal, "none", 0},
        {"NaN distance finds nothing", {0, 1, 1}, {0, 0, 1}, NAN, All, QueryTriggerInteraction::UseGlobal, "none", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        QueryHit hit;
        // The direction need not have unit length: the downward case passes (0,-2,0) from y 5 and
        // still expects a distance of 5, not 2.5.
        bool found = world.Raycast(c.origin, c.dir, c.maxDistance, {c.mask, c.triggers}, &hit);
        EXPECT_EQ(found ? NameOf(hit.collider) : "none", c.expected) << c.what;
        // After a miss there is no hit whose distance could be compared.
        if (found) {
            EXPECT_NEAR(hit.distance, c.distance, 0.02f) << c.what;
        }
    }
}

TEST_F(QueryScene, RaycastHitCarriesPointAndNormal) {
    QueryHit hit;
    ASSERT_TRUE(world.Raycast({0, 1, 1}, {0, 0, 1}, 100, {Default, QueryTriggerInteraction::Ignore}, &hit));
    EXPECT_NEAR(hit.point.z, 4.75f, 0.02f);
    // The normal faces back against the ray, which travels along +Z.
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
}

TEST_F(QueryScene, RaycastAllSortedWithAndWithoutTriggers) {
    std::vector<QueryHit> hits;
    // The player ends at z 0.5, behind the origin at z 1, and so is not in the list.
    world.RaycastAll({0, 1, 1}, {0, 0, 1}, 100, {All, QueryTriggerInteraction::Collide}, hits);
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(NameOf(h.collider));
    EXPECT_EQ(names, (std::vector<std::string>{"trigger", "wall", "ignored", "ball"}));
    // The same vector is used again, so the call must replace its contents; appending would leave
    // six names.
    world.RaycastAll({0, 1, 1}, {0, 0, 1}, 100, {Default, QueryTriggerInteraction::Ignore}, hits);
    names.clear();
    for (auto& h : hits) names.push_back(NameOf(h.collider));
    EXPECT_EQ(names, (std::vector<std::string>{"wall", "ball"}));
}

TEST_F(QueryScene, WorldDefaultTriggerSetting) {
    // The world's setting decides for UseGlobal alone. An explicit Collide still finds triggers
    // while it is off.
    world.SetQueriesHitTriggers(false);
    QueryHit hit;
    ASSERT_TRUE(world.Raycast({0, 1, 1}, {0, 0, 1}, 100, {Default, QueryTriggerInteraction::UseGlobal}, &hit));
    EXPECT_EQ(NameOf(hit.collider), "wall");
    ASSERT_TRUE(world.Raycast({0, 1, 1}, {0, 0, 1}, 100, {Default, QueryTriggerInteraction::Collide}, &hit));
    EXPECT_EQ(NameOf(hit.collider), "trigger");
}

TEST_F(QueryScene, LinecastStopsAtTheEnd) {
    QueryHit hit;
    // Starts just past the trigger, which ends at z 3.5, so the wall alone can answer. Its face is
    // 1.15 m away: the first line is 0.9 m long and falls short, the second is 1.3 m long and
    // reaches it.
    EXPECT_FALSE(world.Linecast({0, 1, 3.6f}, {0, 1, 4.5f}, {All, QueryTriggerInteraction::UseGlobal}, &hit));
    EXPECT_TRUE(world.Linecast({0, 1, 3.6f}, {0, 1, 4.9f}, {All, QueryTriggerInteraction::UseGlobal}, &hit));
    EXPECT_EQ(NameOf(hit.collider), "wall");
    // Start and end are the same, which leaves no direction to search in.
    EXPECT_FALSE(world.Linecast({0, 1, 3.6f}, {0, 1, 3.6f}, {All, QueryTriggerInteraction::UseGlobal}, &hit));
}

TEST_F(QueryScene, SphereAndBoxCasts) {
    QueryHit hit;
    // A sphere of radius 0.4 moving along x = 1.8 passes the trigger but meets the 4 m wide wall.
    ASSERT_TRUE(
        world.SphereCast({1.8f, 1, 1}, 0.4f, {0, 0, 1}, 100, {Default, QueryTriggerInteraction::UseGlobal}, &hit));
    EXPECT_EQ(NameOf(hit.collider), "wall");
    // The sphere's front, not its centre, touches the wall: 4.75 - 1 - 0.4 = 3.35.
    EXPECT_NEAR(hit.distance, 3.35f, 0.05f);
    // A sphere that starts overlapping the wall does not report it.
    ASSERT_TRUE(world.SphereCast({0, 1, 5.2f}, 0.5f, {0, 0, 1}, 100, {Default, QueryTriggerInteraction::Ignore}, &hit));
    EXPECT_EQ(NameOf(hit.collider), "ball");
    std::vector<QueryHit> hits;
    // At radius 0.3 the sphere starts clear of the player, whose front is 0.2 m behind it, and
    // stays 0.7 m above the ground, so four colliders remain.
    world.SphereCastAll({0, 1, 1}, 0.3f, {0, 0, 1}, 100, {All, QueryTriggerInteraction::Collide}, hits);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(NameOf(hits[0].collider), "trigger");
    EXPECT_EQ(NameOf(hits[3].collider), "ball");
    // A box turned 45 degrees reaches the wall earlier by its half diagonal.
    ASSERT_TRUE(world.BoxCast({0, 1, 1}, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, Quaternion::Euler(0, 45, 0), 100,
                              {Default, QueryTriggerInteraction::Ignore}, &hit));
    // The turned box starts with a corner at z 0.29, inside the player, whose front is at 0.5. As
    // with the sphere above, what is overlapped at the start is left out.
    EXPECT_EQ(NameOf(hit.collider), "wall");
    EXPECT_NEAR(hit.distance, 3.75f - std::sqrt(0.5f), 0.05f);
    // A zero or NaN direction counts as a miss, whatever else the cast would meet.
    EXPECT_FALSE(world.SphereCast({0, 1, 1}, 0.3f, {0, 0, 0}, 100, {All, QueryTriggerInteraction::Collide}, &hit));
    EXPECT_FALSE(world.BoxCast({0, 1, 1}, {0.5f, 0.5f, 0.5f}, {NAN, 0, 1}, {}, 100, {}, &hit));
}

TEST_F(QueryScene, OverlapsInStableOrder) {
    std::vector<Collider*> out;
    // The sphere's lowest point is at y 0.3, so the ground stays out of the result. Lowering the
    // centre to 0.5 further down brings it in.
    world.OverlapSphere({0, 1.5f, 4}, 1.2f, {All, QueryTriggerInteraction::UseGlobal}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(NameOf(out[0]), "trigger");
    EXPECT_EQ(NameOf(out[1]), "wall");
    world.OverlapSphere({0, 1.5f, 4}, 1.2f, {All, QueryTriggerInteraction::Ignore}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(NameOf(out[0]), "wall");

    // Room for one while three overlap: the return value is the number written, not the number
    // found.
    Collider* one[1] = {nullptr};
    EXPECT_EQ(world.OverlapSphereNonAlloc({0, 0.5f, 4}, 1.2f, one, {All, QueryTriggerInteraction::UseGlobal}), 1);
    EXPECT_EQ(NameOf(one[0]), "ground");  // the earliest of the three

    // The sizes are half extents, so the box spans z 4.8 to 7.2 and reaches both neighbours.
    // Turned, it spans 5.8 to 6.2, inside the gap from 5.25 to 6.5.
    world.OverlapBox({0, 1, 6}, {0.2f, 0.2f, 1.2f}, {}, {All, QueryTriggerInteraction::Ignore}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(NameOf(out[0]), "wall");
    EXPECT_EQ(NameOf(out[1]), "ignored");
    // Turned 90 degrees the same box lies across the gap between them.
    world.OverlapBox({0, 1, 6}, {0.2f, 0.2f, 1.2f}, Quaternion::Euler(0, 90, 0), {All, QueryTriggerInteraction::Ignore},
                     out);
    EXPECT_TRUE(out.empty());

    world.OverlapCapsule({0, 1, 2.5f}, {0, 1, 10}, 0.1f, {All, QueryTriggerInteraction::Collide}, out);
    std::vector<std::string> names;
    for (auto* c : out) names.push_back(NameOf(c));
    EXPECT_EQ(names, (std::vector<std::string>{"trigger", "wall", "ignored", "ball"}));
    // The sphere begins at z 10.2, within the ball that ends at 10.5. The second one is 2 m above
    // the ball's centre, where the radii add up to just 0.7.
    EXPECT_TRUE(world.CheckSphere({0, 1, 10.4f}, 0.2f, {All, QueryTriggerInteraction::Ignore}));
    EXPECT_FALSE(world.CheckSphere({0, 3, 10}, 0.2f, {All, QueryTriggerInteraction::Ignore}));
}

TEST_F(QueryScene, NonAllocBufferTakesAnySubsetWhenFull) {
    // Near faces at x 2.75, 4.75 and so on up to 30.75, all within the ray's 100 m and high above
    // the corridor.
    for (int i = 0; i < 15; ++i) world.CreateCollider(nullptr, Box({float(i) * 2 + 3, 10, 0}, {0.5f, 0.5f, 0.5f}));
    QueryHit ten[10];
    QueryHit five[5];
    QueryHit twenty[20];
    Vector3 origin{0, 10, 0}, dir{1, 0, 0};
    // The count is capped at the buffer's size, and below that it is the true number of hits.
    EXPECT_EQ(world.RaycastNonAlloc(origin, dir, ten, 100, {}), 10);
    EXPECT_EQ(world.RaycastNonAlloc(origin, dir, five, 100, {}), 5);
    EXPECT_EQ(world.RaycastNonAlloc(origin, dir, twenty, 100, {}), 15);
    for (auto& h : ten) {
        ASSERT_NE(h.collider, nullptr);
        // Which ten were kept is left open, so a distance is checked for being 2.75 plus a
        // multiple of 2. std::remainder rounds to the nearest multiple, so an error just below one
        // gives a small negative number and not nearly 2.
        EXPECT_NEAR(std::remainder(h.distance - 2.75f, 2.0f), 0.0f, 0.02f);
    }
    EXPECT_EQ(world.RaycastNonAlloc(origin, {}, ten, 100, {}), 0);
}

TEST_F(QueryScene, ClosestPointAndBounds) {
    Collider* wall = named["wall"];
    Vector3 p = wall->ClosestPoint({0, 1, 0});
    EXPECT_NEAR(p.z, 4.75f, 1e-4f);
    // A point inside the collider is its own closest point; it is not moved out to the surface.
    EXPECT_EQ(wall->ClosestPoint({0.5f, 1, 5}), (Vector3{0.5f, 1, 5}));
    Vector3 q = named["ball"]->ClosestPoint({0, 1, 0});
    EXPECT_NEAR(q.z, 9.5f, 1e-4f);
    Bounds b = wall->WorldBounds();
    // The tolerance of 0.05 leaves room for bounds slightly larger than the shape.
    EXPECT_NEAR(b.Min().x, -2, 0.05f);
    EXPECT_NEAR(b.Max().z, 5.25f, 0.05f);
}

TEST_F(QueryScene, MovedColliderIsFoundAtOnce) {
    // No Step follows, so the move itself must refresh what rays search. The new face is at z
    // 7.75, which is 3.75 from the ray's start.
    named["wall"]->SetPose({0, 1, 8}, {});
    QueryHit hit;
    ASSERT_TRUE(world.Raycast({0, 1, 4}, {0, 0, 1}, 100, {Default, QueryTriggerInteraction::Ignore}, &hit));
    EXPECT_EQ(NameOf(hit.collider), "wall");
    EXPECT_NEAR(hit.distance, 3.75f, 0.02f);
}

// Rays judge a standalone collider by the layer and kind its object
// carries: they follow the collider as it changes layer or turns trigger
// or solid, parked or not.
TEST_F(QueryScene, RaysFollowAColliderChangingLayerAndKind) {
    Collider* wall = named["wall"];
    // The ray covers z 4 to 6, past the trigger and short of the ignored box, so "none" means that
    // the wall itself was turned down.
    auto first = [&](int mask, QueryTriggerInteraction triggers) {
        QueryHit hit;
        return world.Raycast({0, 1, 4}, {0, 0, 1}, 2, {mask, triggers}, &hit) ? NameOf(hit.collider) : "none";
    };
    constexpr auto Ignore = QueryTriggerInteraction::Ignore, Collide = QueryTriggerInteraction::Collide;
    EXPECT_EQ(first(1 << 0, Ignore), "wall");
    // Both the old and the new layer are asked for: the wall must be gone from the one and present
    // in the other.
    wall->SetLayer(9);
    EXPECT_EQ(first(1 << 0, Ignore), "none");
    EXPECT_EQ(first(1 << 9, Ignore), "wall");
    wall->SetTrigger(true);
    EXPECT_EQ(first(1 << 9, Ignore), "none");
    EXPECT_EQ(first(1 << 9, Collide), "wall");
    wall->SetTrigger(false);
    EXPECT_EQ(first(1 << 9, Ignore), "wall");
    // A layer changed while parked holds when the collider returns.
    ASSERT_TRUE(wall->SetParked(true));
    wall->SetLayer(4);
    ASSERT_TRUE(wall->SetParked(false));
    EXPECT_EQ(first(1 << 9, Ignore), "none");
    EXPECT_EQ(first(1 << 4, Ignore), "wall");
}

TEST_F(QueryScene, StaticMeshIsHit) {
    auto mesh = std::make_shared<MeshData>();
    mesh->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    // Index 99 points past the four vertices. That triangle is dropped with a warning and the two
    // good ones still form the square.
    mesh->triangles = {0, 1, 2, 0, 2, 3, 0, 1, 99};  // the last one is broken
    ColliderDesc d;
    d.shape.type = ShapeType::Mesh;
    d.shape.mesh = mesh;
    d.position = {0, 20, 0};
    Collider* c = world.CreateCollider(nullptr, d);
    named["mesh"] = c;
    QueryHit hit;
    // At x 0.5 and z 0.5 the ray meets the diagonal the two triangles share, so it must not slip
    // through between them.
    ASSERT_TRUE(world.Raycast({0.5f, 25, 0.5f}, {0, -1, 0}, 100, {}, &hit));
    EXPECT_EQ(NameOf(hit.collider), "mesh");
    EXPECT_NEAR(hit.distance, 5, 1e-3f);
    // The normal faces the ray and not the way the vertices are ordered: (2,0,0) crossed with
    // (2,0,2) gives (0,-4,0), which points down.
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().first, Severity::Warning);
}

// Balls placed into each other are pushed apart by the step's solver, out
// of the bounds its collision detection gave them: at the end of the step
// each ball's bounds hold it where it is, and a ray along the side it was
// pushed to finds it.
TEST(StepBounds, FollowWhatTheSolverMoved) {
    PhysicsWorld world;
    std::vector<std::pair<Body*, Collider*>> balls;
    // Ten pairs 5 m apart, so they do not disturb one another. Within a pair the centres are 0.1 m
    // apart at a radius of 0.5, and the even index is the ball on the left.
    for (int i = 0; i < 10; ++i)
        for (float dx : {0.0f, 0.1f}) {
            BodyDesc d;
            d.position = {float(i) * 5 + dx, 1, 0};
            d.useGravity = false;
            Body* b = world.CreateBody(d);
            balls.emplace_back(b, world.CreateCollider(b, Sphere({}, 0.5f)));
        }
    world.Step(Dt);
    for (size_t i = 0; i < balls.size(); ++i) {
        const auto& [body, collider] = balls[i];
        const btRigidBody* o = body->Native();
        btVector3 lo, hi;
        // Bounds worked out anew from the shape and its final transform, to compare with those the
        // broadphase still holds.
        o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        for (int k = 0; k < 3; ++k) {
            // Containing them is enough, since broadphase bounds may carry a margin. If they were
            // too small, a ray could miss the ball before its shape is tested.
            EXPECT_LE(proxy->m_aabbMin[k], lo[k]) << "axis " << k;
            EXPECT_GE(proxy->m_aabbMax[k], hi[k]) << "axis " << k;
        }
        // Just inside the side it was pushed to, along z.
        const Vector3 at = body->Position();
        // Left balls are tried on their left, right balls on their right. At 0.45 from the centre
        // the ray crosses this ball but passes the other, whose centre is at least 0.55 away.
        const float side = at.x + (i % 2 ? 0.45f : -0.45f);
        QueryHit hit;
        ASSERT_TRUE(world.Raycast({side, at.y, -5}, {0, 0, 1}, 10, QueryFilter{}, &hit)) << "ball " << i;
        EXPECT_EQ(hit.collider, collider);
    }
    // Without this the checks above would also pass if nothing had moved.
    EXPECT_GT(std::abs(balls[0].first->Position().x), 0.05f) << "pushed apart";
}

// A seeded crowd of moving balls, capsules and boxes among standing boxes,
// crossed by rays from within it: the walk that stops past the nearest hit
// it has met reports the nearest hit that Bullet's whole walk gives (the
// same collider among ties), and a walk that keeps every hit sees them all
// in Bullet's own order.
TEST(RayWalk, StopsPastTheNearestHitAndKeepsBulletsOrder) {
    PhysicsWorld world;
    // A fixed seed, with numbers scaled by hand: the standard fixes the sequence of mt19937 but
    // not the results of its distributions.
    std::mt19937 random(7);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(random() % 10000) / 10000.0f; };
    for (int i = 0; i < 300; ++i) {
        ColliderDesc d = Box({}, {uniform(0.2f, 2), uniform(0.2f, 2), uniform(0.2f, 2)});
        // The remainder by 3 picks box, ball or capsule; the remainder by 4 below decides whether
        // a standing box takes its place.
        if (i % 3 == 1) d = Sphere({}, uniform(0.2f, 1));
        if (i % 3 == 2) {
            d.shape.type = ShapeType::Capsule;
            d.shape.radius = uniform(0.2f, 0.5f);
            d.shape.height = uniform(1, 3);
        }
        const Vector3 at{uniform(-30, 30), uniform(0, 3), uniform(-30, 30)};
        // Multiples of 8 stand in a row at z 0 with faces in common planes, which makes equal
        // distances possible. The other multiples of 4 stand at random places.
        if (i % 4 == 0) {
            // Standing boxes, some of them side by side at the same distance.
            world.CreateCollider(nullptr, Box(i % 8 ? at : Vector3{at.x, 1, 0}, {1, 2, 1}));
            continue;
        }
        BodyDesc b;
        b.position = at;
        b.useGravity = false;
        world.CreateCollider(world.CreateBody(b), d);
    }
    // Bodies that overlap are pushed apart here, so the walks run over bounds that have changed
    // since creation.
    world.Step(Dt);
    btCollisionWorld& bullet = *world.State().world;
    // Both filters let everything through, so a difference in results comes from the walk and not
    // from filtering.
    auto admit = [](int, bool) { return true; };
    auto accept = [](const Collider&) { return true; };
    int hits = 0;
    for (int ray = 0; ray < 400; ++ray) {
        SCOPED_TRACE(testing::Message() << "ray " << ray);
        const btVector3 from(uniform(-20, 20), uniform(0.5f, 2.5f), uniform(-20, 20));
        // Gives a direction only, as the length is 40 in all walks. Every fifth ray heads for (40,
        // 1, 0), the far end of the row of boxes.
        const btVector3 to =
            ray % 5 ? btVector3(uniform(-30, 30), uniform(0, 3), uniform(-30, 30)) : btVector3(40, 1, 0);
        const btVector3 dir = (to - from).normalized();
        std::vector<std::pair<const Collider*, float>> all, bullets;
        // The returned value is the distance up to which the walk goes on. Returning the full 40
        // keeps it from stopping early, so all hits are collected.
        auto keepAll = [&](Collider& c, const RayShapeHit& h) {
            all.emplace_back(&c, h.distance);
            return 40.0f;
        };
        CastRay(*world.State().broadphase, from, dir, 40, admit, accept, keepAll);
        auto keepBullets = [&](Collider& c, const RayShapeHit& h) {
            bullets.emplace_back(&c, h.distance);
            return 40.0f;
        };
        // The same callback type is handed to Bullet's own rayTest, so both walks measure hits
        // alike and may differ just in what they visit and when.
        BroadphaseRay<decltype(admit), decltype(accept), decltype(keepBullets)> own(from, dir, 40, admit, accept,
                                                                                    keepBullets);
        bullet.getBroadphase()->rayTest(from, from + dir * 40, own);
        // Compares the order as well as the hits. The tie check below needs this, since it takes
        // "first" from this order.
        ASSERT_EQ(all, bullets);
        const Collider* nearest = nullptr;
        float nearestDistance = 0;
        auto keepNearest = [&](Collider& c, const RayShapeHit& h) {
            // Strictly less, so among equal distances the collider met first stays.
            if (!nearest || h.distance < nearestDistance) {
                nearest = &c;
                nearestDistance = h.distance;
            }
            // Shortens the walk to the nearest hit so far. A value smaller than that would lose
            // hits that are nearer than the ones met.
            return nearestDistance;
        };
        CastRay(*world.State().broadphase, from, dir, 40, admit, accept, keepNearest);
        // min_element returns the first of equal elements, the same rule as the strict comparison
        // above, so ties must name the same collider.
        const auto first =
            std::min_element(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        // No hit means there is nothing to dereference, and the shortened walk must have found
        // nothing either.
        if (first == all.end()) {
            EXPECT_EQ(nearest, nullptr);
            continue;
        }
        ++hits;
        EXPECT_EQ(nearest, first->first);
        // Equal without a tolerance, since both distances come from the same test of the same ray
        // and collider.
        EXPECT_EQ(nearestDistance, first->second);
    }
    // More than half of the 400 rays must hit something, or the comparison would prove little.
    EXPECT_GT(hits, 200);
}

}  // namespace
