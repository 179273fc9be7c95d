#include "platform/internal/physics/bullet_state.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

ColliderDesc Sphere(float r, bool trigger = false) {
    ColliderDesc d;
    d.shape.type = ShapeType::Sphere;
    d.shape.radius = r;
    d.isTrigger = trigger;
    return d;
}

struct Recorded {
    ContactPhase phase;
    Collider* a;
    Collider* b;
    bool operator==(const Recorded&) const = default;
};

class Contacts : public ::testing::Test {
protected:
    PhysicsWorld world;

    Body* Ball(Vector3 pos, bool gravity = true, float r = 0.5f) {
        BodyDesc d;
        d.position = pos;
        d.useGravity = gravity;
        d.angularDrag = 0;
        Body* b = world.CreateBody(d);
        world.CreateCollider(b, Sphere(r));
        return b;
    }

    // The phases seen for one pair over a run of steps.
    std::string Run(int steps, Collider* x, Collider* y) {
        std::string out;
        for (int i = 0; i < steps; ++i) {
            world.Step(Dt);
            char c = '.';
            for (const ContactEvent& e : world.Events())
                if ((e.a == x && e.b == y) || (e.a == y && e.b == x))
                    c = e.phase == ContactPhase::Enter ? 'E' : e.phase == ContactPhase::Stay ? 'S' : 'X';
            out += c;
        }
        return out;
    }
};

TEST_F(Contacts, CollisionEnterStayExit) {
    Collider* ground = world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {20, 1, 20}));
    Body* ball = Ball({0, 0.5f, 0});
    Collider* bc = ball->Colliders()[0];
    std::string phases = Run(5, ground, bc);
    EXPECT_EQ(phases.substr(0, 3), "ESS");
    ball->SetPosition({0, 5, 0});
    ball->SetVelocity({0, 0, 0});
    phases = Run(2, ground, bc);
    EXPECT_EQ(phases, "X.");
    // Each event names the lower id first.
    ball->SetPosition({0, 0.5f, 0});
    world.Step(Dt);
    ASSERT_EQ(world.Events().size(), 1u);
    EXPECT_EQ(world.Events()[0].a, ground);
    EXPECT_GE(world.Events()[0].pointCount, 1u);
}

TEST_F(Contacts, TriggerEnterStayExitAndSilentRemoval) {
    Collider* zone = world.CreateCollider(nullptr, Box({0, 0, 5}, {2, 2, 2}, true));
    Body* ball = Ball({0, 0, 0}, false, 0.25f);
    Collider* bc = ball->Colliders()[0];
    ball->SetVelocity({0, 0, 10});  // crosses z 3.75 .. 6.25 in 0.25 s
    std::string phases = Run(40, zone, bc);
    EXPECT_EQ(phases.substr(0, 19), "...................");
    size_t enter = phases.find('E');
    size_t exit = phases.find('X');
    ASSERT_NE(enter, std::string::npos);
    ASSERT_NE(exit, std::string::npos);
    EXPECT_EQ(phases.substr(enter, exit - enter + 1), "E" + std::string(exit - enter - 1, 'S') + "X");
    EXPECT_NEAR(float(exit - enter), 12.5f, 2);
    // The trigger does not stop the ball.
    EXPECT_NEAR(ball->Velocity().z, 10, 1e-3f);

    // Removing the trigger while inside sends no exit.
    ball->SetPosition({0, 0, 5});
    ball->SetVelocity({});
    world.Step(Dt);
    ASSERT_EQ(world.Events().size(), 1u);
    EXPECT_EQ(world.Events()[0].phase, ContactPhase::Enter);
    EXPECT_TRUE(world.Events()[0].trigger);
    world.DestroyCollider(zone);
    EXPECT_EQ(world.Events()[0].a, nullptr);  // pending events forget it
    world.Step(Dt);
    EXPECT_TRUE(world.Events().empty());
}

// A stay that neither side hears is no event, yet its pair is kept: the
// exit still comes, and a side that hears stays gets them. Each event names
// the sides that hear its kind (the lower id is a: 1, b: 2).
TEST_F(Contacts, StaysNobodyHearsAreNoEventsYetThePairExits) {
    for (bool trigger : {false, true})
        for (bool ballHearsStays : {false, true}) {
            SCOPED_TRACE(testing::Message() << "trigger " << trigger << ", ball hears stays " << ballHearsStays);
            PhysicsWorld w;
            ColliderDesc floor = Box({0, -0.5f, 0}, {20, 1, 20}, trigger);
            floor.hearing = Collider::HearingOf(trigger, false);
            Collider* zone = w.CreateCollider(nullptr, floor);
            BodyDesc d;
            d.position = {0, 0.45f, 0};
            d.useGravity = !trigger;
            ColliderDesc sphere = Sphere(0.5f);
            sphere.hearing = ballHearsStays ? Collider::HearingOf(trigger, true) : 0;
            Body* ball = w.CreateBody(d);
            w.CreateCollider(ball, sphere);
            std::string phases, heard;
            auto step = [&] {
                w.Step(Dt);
                char c = '.', h = '.';
                for (const ContactEvent& e : w.Events()) {
                    EXPECT_EQ(e.a, zone);
                    c = e.phase == ContactPhase::Enter ? 'E' : e.phase == ContactPhase::Stay ? 'S' : 'X';
                    h = char('0' + e.heard);
                }
                phases += c;
                heard += h;
            };
            for (int i = 0; i < 3; ++i) step();
            ball->SetPosition({0, 5, 0});
            ball->SetVelocity({});
            step();
            EXPECT_EQ(phases, ballHearsStays ? "ESSX" : "E..X");
            EXPECT_EQ(heard, ballHearsStays ? "1221" : "1..1");
        }
}

// A collider whose stay listeners all ignore a layer hears no stays of it:
// with nothing else heard, its pairs with that layer are not even formed;
// heard for entries and exits, they are, and only those are events. A
// change of the layer, or of the deafness, counts from the next step.
TEST_F(Contacts, StaysOfALayerNobodyHearsAreNoEvents) {
    constexpr int Sound = 19, Character = 9;
    ColliderDesc zoneDesc = Box({0, 0, 0}, {4, 4, 4}, true);
    zoneDesc.hearing = Collider::HearingOf(true, true);
    zoneDesc.stayDeafLayers = 1u << Sound;
    Collider* zone = world.CreateCollider(nullptr, zoneDesc);
    auto sphereOn = [&](int layer) {
        BodyDesc d;
        d.useGravity = false;
        ColliderDesc s = Sphere(0.5f, true);
        s.layer = layer;
        s.hearing = 0;
        return world.CreateCollider(world.CreateBody(d), s);
    };
    Collider* sound = sphereOn(Sound);
    Collider* person = sphereOn(Character);
    // The zone's pairs with the two spheres.
    auto pairs = [&] {
        int n = 0;
        btBroadphasePairArray& all = world.State().world->getPairCache()->getOverlappingPairArray();
        for (int i = 0; i < all.size(); ++i) {
            auto* o0 = static_cast<const btCollisionObject*>(all[i].m_pProxy0->m_clientObject);
            auto* o1 = static_cast<const btCollisionObject*>(all[i].m_pProxy1->m_clientObject);
            const Collider* c0 = BulletState::SoleColliderOf(o0);
            const Collider* c1 = BulletState::SoleColliderOf(o1);
            n += (c0 == zone && (c1 == sound || c1 == person)) || (c1 == zone && (c0 == sound || c0 == person));
        }
        return n;
    };
    auto phases = [&](Collider* other) {
        std::string out;
        for (const ContactEvent& e : world.Events())
            if (e.a == other || e.b == other)
                out += e.phase == ContactPhase::Enter ? 'E' : e.phase == ContactPhase::Stay ? 'S' : 'X';
        return out;
    };
    std::string heardSound, heardPerson;
    auto step = [&] {
        world.Step(Dt);
        heardSound += phases(sound) + "|";
        heardPerson += phases(person) + "|";
    };
    step();
    step();
    EXPECT_EQ(pairs(), 1);  // the zone and the person
    // Entries and exits heard too: the sound's pair forms, its stays are still no events.
    zone->SetHearing({HearsTriggers | HearsTriggerStays, 1u << Sound});
    step();
    step();
    EXPECT_EQ(pairs(), 2);
    sound->SetLayer(Character);
    step();
    zone->SetHearing({HearsTriggerStays, 1u << Sound});
    step();
    sound->SetLayer(Sound);
    step();
    EXPECT_EQ(pairs(), 1);
    // The pair that goes with the layer change still ends with an exit.
    EXPECT_EQ(heardSound, "||E||S|S|X|");
    EXPECT_EQ(heardPerson, "E|S|S|S|S|S|S|");
}

// Trigger and collision pairs in one step: each collision keeps its own
// points (on the ground under its ball), a trigger's event carries none.
TEST_F(Contacts, CollisionPointsStayWithTheirPairAmongTriggerPairs) {
    world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {40, 1, 40}));
    std::vector<Body*> balls;
    for (int i = 0; i < 4; ++i) {
        world.CreateCollider(nullptr, Box({i * 3.0f, 0.5f, 0}, {2, 2, 2}, true));
        balls.push_back(Ball({i * 3.0f, 0.5f, 0}));
    }
    for (int i = 0; i < 3; ++i) world.Step(Dt);
    int collisions = 0, triggers = 0;
    for (const ContactEvent& e : world.Events()) {
        if (e.trigger) {
            ++triggers;
            EXPECT_EQ(e.pointCount, 0u);
            EXPECT_EQ(e.impulse, Vector3{});
            continue;
        }
        ++collisions;
        Collider* ball = e.a->AttachedBody() ? e.a : e.b;
        ASSERT_GE(e.pointCount, 1u);
        for (uint32_t k = 0; k < e.pointCount; ++k) {
            const ContactPointData& p = world.EventPoints()[e.firstPoint + k];
            EXPECT_NEAR(p.point.x, ball->AttachedBody()->Position().x, 0.05f);
            EXPECT_NEAR(p.point.y, 0, 0.05f);
        }
    }
    EXPECT_EQ(collisions, 4);
    EXPECT_EQ(triggers, 4);
}

// A body's contacts name the collider that touches, as its solid colliders
// come and go: one alone, then a second beside it, then the second alone.
TEST_F(Contacts, ContactsNameTheBodysColliderAsItsCollidersChange) {
    Collider* ground = world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {20, 1, 20}));
    BodyDesc d;
    d.position = {0, 0.5f, 0};
    Body* body = world.CreateBody(d);
    Collider* low = world.CreateCollider(body, Sphere(0.5f));
    auto touching = [&] {
        std::vector<Collider*> out;
        for (int i = 0; i < 2; ++i) world.Step(Dt);
        for (const ContactEvent& e : world.Events())
            if (e.phase != ContactPhase::Exit && (e.a == ground || e.b == ground))
                out.push_back(e.a == ground ? e.b : e.a);
        return out;
    };
    EXPECT_EQ(touching(), std::vector<Collider*>{low});
    ColliderDesc side = Box({3, 0, 0}, {1, 1, 1});
    Collider* wide = world.CreateCollider(body, side);
    std::vector<Collider*> both = touching();
    std::sort(both.begin(), both.end(), [](Collider* x, Collider* y) { return x->Id() < y->Id(); });
    EXPECT_EQ(both, (std::vector<Collider*>{low, wide}));
    world.DestroyCollider(low);
    body->SetPose({0, 0.5f, 0}, Quaternion::Identity());
    EXPECT_EQ(touching(), std::vector<Collider*>{wide});
}

TEST_F(Contacts, StaticTriggerIgnoresStaticColliders) {
    world.CreateCollider(nullptr, Box({0, 0, 0}, {2, 2, 2}, true));
    world.CreateCollider(nullptr, Box({0, 0, 0}, {1, 1, 1}));
    world.Step(Dt);
    EXPECT_TRUE(world.Events().empty());
}

TEST_F(Contacts, IgnoredLayersPassThrough) {
    world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {20, 1, 20}));
    BodyDesc d;
    d.position = {0, 2, 0};
    d.layer = 9;
    Body* b = world.CreateBody(d);
    world.CreateCollider(b, Sphere(0.5f));
    world.IgnoreLayerCollision(0, 9);
    EXPECT_TRUE(world.GetIgnoreLayerCollision(9, 0));
    for (int i = 0; i < 60; ++i) world.Step(Dt);
    EXPECT_LT(b->Position().y, -1);
    world.IgnoreLayerCollision(0, 9, false);
    b->SetPosition({0, 0.6f, 0});
    b->SetVelocity({});
    for (int i = 0; i < 60; ++i) world.Step(Dt);
    EXPECT_NEAR(b->Position().y, 0.5f, 0.05f);
}

TEST_F(Contacts, AMatrixChangeReDecidesPairsAlreadyInContact) {
    // Ground and two more boxes on layer 0; a ball resting on it on layer 9,
    // another on layer 10. Only the pairs of the changed layers change.
    world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {20, 1, 20}));
    world.CreateCollider(nullptr, Box({8, 0.5f, 8}, {1, 1, 1}));
    world.CreateCollider(nullptr, Box({-8, 0.5f, 8}, {1, 1, 1}));
    auto ball = [&](float x, int layer) {
        BodyDesc d;
        d.position = {x, 0.5f, 0};
        d.layer = layer;
        Body* b = world.CreateBody(d);
        world.CreateCollider(b, Sphere(0.5f));
        return b;
    };
    Body* a = ball(-2, 9);
    Body* b = ball(2, 10);
    for (int i = 0; i < 30; ++i) world.Step(Dt);
    world.IgnoreLayerCollision(0, 9);
    for (int i = 0; i < 60; ++i) world.Step(Dt);
    EXPECT_LT(a->Position().y, -1);
    EXPECT_NEAR(b->Position().y, 0.5f, 0.05f);
    world.IgnoreLayerCollision(0, 9, false);
    a->SetPosition({-2, 0.6f, 0});
    a->SetVelocity({});
    for (int i = 0; i < 60; ++i) world.Step(Dt);
    EXPECT_NEAR(a->Position().y, 0.5f, 0.05f);
}

// "relative velocity . first contact normal" reads as impact strength on both sides.
TEST_F(Contacts, SignConventionOnBothSides) {
    struct Case {
        const char* what;
        bool wall;
    } cases[] = {{"a body driven into a wall", true}, {"two bodies driven into each other", false}};
    for (const Case& c : cases) {
        PhysicsWorld w;
        BodyDesc d;
        d.useGravity = false;
        d.position = {0, 0, 0};
        Body* mover = w.CreateBody(d);
        Collider* mc = w.CreateCollider(mover, Sphere(0.5f));
        mover->SetVelocity({0, 0, 5});
        Collider* other;
        Body* otherBody = nullptr;
        if (c.wall) {
            other = w.CreateCollider(nullptr, Box({0, 0, 2}, {4, 4, 1}));
        } else {
            d.position = {0, 0, 2};
            otherBody = w.CreateBody(d);
            other = w.CreateCollider(otherBody, Sphere(0.5f));
            otherBody->SetVelocity({0, 0, -3});
        }
        const ContactEvent* enter = nullptr;
        for (int i = 0; i < 30 && !enter; ++i) {
            w.Step(Dt);
            for (const ContactEvent& e : w.Events())
                if (e.phase == ContactPhase::Enter) enter = &e;
        }
        ASSERT_NE(enter, nullptr) << c.what;
        ASSERT_GE(enter->pointCount, 1u) << c.what;
        const ContactPointData& p = w.EventPoints()[enter->firstPoint];
        // Seen from a: b's velocity relative to a, normal from b toward a.
        float fromA = Vector3::Dot(enter->relativeVelocity, p.normal);
        // Seen from b: both flip.
        float fromB = Vector3::Dot(-enter->relativeVelocity, -p.normal);
        float closing = c.wall ? 5.0f : 8.0f;
        EXPECT_NEAR(fromA, closing, 0.05f) << c.what;
        EXPECT_NEAR(fromB, closing, 0.05f) << c.what;
        // The normal points from b toward a.
        Vector3 aPos = enter->a == mc ? mover->Position() : (otherBody ? otherBody->Position() : Vector3{0, 0, 2});
        Vector3 bPos = enter->a == mc ? (otherBody ? otherBody->Position() : Vector3{0, 0, 2}) : mover->Position();
        EXPECT_GT(Vector3::Dot(p.normal, aPos - bPos), 0) << c.what;
        // The solver pushed a away from b.
        EXPECT_GT(Vector3::Dot(enter->impulse, p.normal), 0) << c.what;
        (void)other;
    }
}

TEST_F(Contacts, CompoundNamesTheChildThatTouched) {
    world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {20, 1, 20}));
    Collider* wall = world.CreateCollider(nullptr, Box({5, 1, 0}, {1, 4, 4}));
    BodyDesc d;
    d.position = {0, 2, 0};
    d.useGravity = false;
    Body* b = world.CreateBody(d);
    Collider* left = world.CreateCollider(b, Box({-1, 0, 0}, {1, 1, 1}));
    Collider* right = world.CreateCollider(b, Box({1, 0, 0}, {1, 1, 1}));
    EXPECT_NEAR(b->WorldCenterOfMass().x, 0, 1e-5f);
    b->SetVelocity({6, 0, 0});
    bool rightHit = false, leftHit = false;
    for (int i = 0; i < 40; ++i) {
        world.Step(Dt);
        for (const ContactEvent& e : world.Events()) {
            if (e.phase != ContactPhase::Enter) continue;
            if ((e.a == right && e.b == wall) || (e.b == right && e.a == wall)) rightHit = true;
            if ((e.a == left && e.b == wall) || (e.b == left && e.a == wall)) leftHit = true;
            EXPECT_FALSE(e.a == left && e.b == right);  // one body's colliders never meet
        }
    }
    EXPECT_TRUE(rightHit);
    EXPECT_FALSE(leftHit);
}

// A body's trigger meets what lies where the body stands in the step it
// arrives there, whether the body was placed or moved to a kinematic target.
TEST_F(Contacts, TriggerOnABodyFollowsIt) {
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "moved to a kinematic target" : "placed");
        PhysicsWorld fresh;
        Collider* zone = fresh.CreateCollider(nullptr, Box({0, 0, 10}, {2, 2, 2}, true));
        BodyDesc d;
        d.useGravity = false;
        d.kinematic = kinematic;
        Body* b = fresh.CreateBody(d);
        Collider* sensor = fresh.CreateCollider(b, Sphere(0.5f, true));
        EXPECT_EQ(sensor->AttachedBody(), b);
        fresh.Step(Dt);
        EXPECT_TRUE(fresh.Events().empty());
        if (kinematic)
            b->MovePosition({0, 0, 10});
        else
            b->SetPosition({0, 0, 10});
        fresh.Step(Dt);
        ASSERT_EQ(fresh.Events().size(), 1u);
        EXPECT_EQ(fresh.Events()[0].a, zone);
        EXPECT_EQ(fresh.Events()[0].b, sensor);
        EXPECT_EQ(fresh.Events()[0].phase, ContactPhase::Enter);
        EXPECT_NEAR(sensor->WorldPosition().z, 10, 1e-5f);
    }
}

// A sphere and a trigger touch when they lie within a centimetre of each
// other, whichever side is the trigger: a sphere against the sphere, capsule
// (along its own axis) or box of a body, a box's sharp corner included. A
// compound's part touches by Bullet's own contacts. Each case is placed at a
// gap, then moved to another.
TEST(TriggerTouches, WithinACentimetreOfEachShape) {
    auto capsule = [](float r, float h, int axis, Vector3 at = {}) {
        ColliderDesc d;
        d.shape.type = ShapeType::Capsule;
        d.shape.radius = r;
        d.shape.height = h;
        d.shape.direction = axis;
        d.position = at;
        return d;
    };
    const float corner = 1.005f / std::sqrt(3.0f);  // a corner 1.005 m away along the diagonal
    struct Case {
        const char* name;
        ColliderDesc trigger, other;  // the trigger stands at the origin, the other on a body
        Vector3 first, second;
        const char* phases;  // after each placing: E enter, S stay, X exit, . nothing
    };
    // Upright, turned to lie along x: a part of a compound, away from the body's centre.
    ColliderDesc turnedCapsule = capsule(0.25f, 2, 1, {0.5f, 0, 0});
    turnedCapsule.rotation = Quaternion::AngleAxis(90, {0, 0, 1});
    const Case cases[] = {
        {"sphere", Sphere(1, true), Sphere(0.5f), {1.505f, 0, 0}, {1.52f, 0, 0}, "EX"},
        {"sphere, from apart", Sphere(1, true), Sphere(0.5f), {0, 1.52f, 0}, {0, 0, 1.505f}, ".E"},
        {"capsule end", Sphere(1, true), capsule(0.25f, 2, 0), {2.005f, 0, 0}, {2.02f, 0, 0}, "EX"},
        {"capsule side", Sphere(1, true), capsule(0.25f, 2, 1), {1.255f, 0.7f, 0}, {2.005f, 0, 0}, "EX"},
        {"box face", Sphere(1, true), Box({}, {1, 1, 1}), {0, -1.505f, 0}, {0, -1.52f, 0}, "EX"},
        {"box corner",
         Sphere(1, true),
         Box({}, {1, 1, 1}),
         {corner + 0.5f, corner + 0.5f, corner + 0.5f},
         {0, 0, 3},
         "EX"},
        {"box trigger", Box({}, {1, 1, 1}, true), Sphere(0.5f), {1.005f, 0, 0}, {0.3f, 0.2f, 0}, "ES"},
        {"a compound's part", Sphere(1, true), turnedCapsule, {1.495f, 0, 0}, {1.52f, 0, 0}, "EX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        Collider* zone = world.CreateCollider(nullptr, c.trigger);
        BodyDesc d;
        d.useGravity = false;
        d.kinematic = true;
        Body* body = world.CreateBody(d);
        Collider* other = world.CreateCollider(body, c.other);
        std::string phases;
        for (Vector3 at : {c.first, c.second}) {
            body->SetPosition(at);
            world.Step(Dt);
            char seen = '.';
            for (const ContactEvent& e : world.Events())
                if (e.a == zone && e.b == other) seen = "ESX"[int(e.phase)];
            phases += seen;
        }
        EXPECT_EQ(phases, c.phases);
    }
}

// A pair keeps its algorithm while either shape is resized where it stands:
// the touch follows the new sizes, a sphere's and a box's alike.
TEST(TriggerTouches, FollowShapesResizedInPlace) {
    PhysicsWorld world;
    BodyDesc d;
    d.useGravity = false;
    d.kinematic = true;
    Body* body = world.CreateBody(d);
    Collider* sensor = world.CreateCollider(body, Sphere(1, true));
    // Its bounds overlap the sphere's, its nearest corner 1.13 m from the centre.
    Collider* box = world.CreateCollider(nullptr, Box({1.3f, 1.3f, 0}, {1, 1, 1}));
    auto resize = [](Collider* c, ShapeDesc shape) {
        return c->ResizeInPlace(shape, c->LocalPosition(), c->LocalRotation());
    };
    ShapeDesc sphere = sensor->Shape(), cube = box->Shape();
    std::string phases;
    auto step = [&] {
        world.Step(Dt);
        char seen = '.';
        for (const ContactEvent& e : world.Events())
            if ((e.a == sensor && e.b == box) || (e.a == box && e.b == sensor)) seen = "ESX"[int(e.phase)];
        phases += seen;
    };
    step();
    sphere.radius = 1.2f;
    ASSERT_TRUE(resize(sensor, sphere));
    step();
    sphere.radius = 1;
    ASSERT_TRUE(resize(sensor, sphere));
    step();
    cube.size = {1.6f, 1.6f, 1.6f};  // its corner now 0.71 m away
    ASSERT_TRUE(resize(box, cube));
    step();
    cube.size = {1, 1, 1};
    ASSERT_TRUE(resize(box, cube));
    step();
    EXPECT_EQ(phases, ".EXEX");
}

// A world's pair algorithms, the first ones made as much as the later ones,
// each start a cache line: a trigger pair reads its sizes from the line its
// dispatch has just read.
TEST(TriggerTouches, EachPairsAlgorithmStartsACacheLine) {
    PhysicsWorld world;
    BodyDesc d;
    d.useGravity = false;
    d.kinematic = true;
    for (int i = 0; i < 40; ++i) {
        d.position = {float(i % 8), 0, float(i / 8)};
        world.CreateCollider(world.CreateBody(d), Sphere(1.5f, true));
    }
    world.Step(Dt);
    const btBroadphasePairArray& pairs = world.State().pairCache->getOverlappingPairArray();
    ASSERT_GT(pairs.size(), 100);
    for (int i = 0; i < pairs.size(); ++i) {
        ASSERT_NE(pairs[i].m_algorithm, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pairs[i].m_algorithm) % 64, 0u) << "pair " << i;
    }
}

// A seeded crowd of moving bodies, more than each pass of the step looks
// ahead, each with a sensor of its own (some with a compound of two solid
// parts), among standing zones, whose bodies go and come: every step each
// sensor's object stands where its body puts it, and each pair's events run
// enter, stays, exit (a pair of a destroyed collider ends silently).
TEST_F(Contacts, ACrowdOfSensorBodiesKeepsItsTriggersOnItsBodiesAndItsPairsInOrder) {
    struct Member {
        Body* body;
        Collider* sensor;
    };
    std::vector<Member> crowd;
    std::mt19937 random(16);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(random() % 10000) / 10000.0f; };
    const Vector3 sensorAt{0, 0, 0.5f};
    auto make = [&](int n) {
        BodyDesc d;
        d.useGravity = false;
        d.position = {uniform(-12, 12), 0, uniform(-12, 12)};
        Body* b = world.CreateBody(d);
        world.CreateCollider(b, Sphere(0.4f));
        if (n % 3 == 0) world.CreateCollider(b, Box({0, 0.5f, 0}, {0.3f, 0.3f, 0.3f}));
        ColliderDesc sensor = Sphere(1.5f, true);
        sensor.position = sensorAt;
        crowd.push_back({b, world.CreateCollider(b, sensor)});
    };
    for (int i = 0; i < 6; ++i) world.CreateCollider(nullptr, Box({float(i) * 5 - 12, 0, 0}, {3, 3, 3}, true));
    for (int n = 0; n < 40; ++n) make(n);
    // Open pairs by their colliders' ids, which no later collider reuses.
    std::set<std::pair<uint64_t, uint64_t>> open;
    std::set<uint64_t> destroyed;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        for (const Member& m : crowd)
            if (random() % 4 == 0) m.body->SetVelocity({uniform(-3, 3), 0, uniform(-3, 3)});
        if (step % 10 == 9) {
            const size_t gone = random() % crowd.size();
            const std::vector<Collider*> parts = crowd[gone].body->Colliders();
            for (Collider* c : parts) {
                destroyed.insert(c->Id());
                world.DestroyCollider(c);
            }
            world.DestroyBody(crowd[gone].body);
            crowd.erase(crowd.begin() + std::ptrdiff_t(gone));
            make(step);
        }
        world.Step(Dt);
        for (const Member& m : crowd) {
            const btVector3 at = BulletState::ObjectOf(*m.sensor)->getWorldTransform().getOrigin();
            const Vector3 expected = m.body->Position() + m.body->Rotation() * sensorAt;
            ASSERT_NEAR(at.x(), expected.x, 1e-4f);
            ASSERT_NEAR(at.y(), expected.y, 1e-4f);
            ASSERT_NEAR(at.z(), expected.z, 1e-4f);
        }
        for (auto it = open.begin(); it != open.end();)
            it = destroyed.count(it->first) || destroyed.count(it->second) ? open.erase(it) : std::next(it);
        for (const ContactEvent& e : world.Events()) {
            const std::pair<uint64_t, uint64_t> pair{e.a->Id(), e.b->Id()};
            if (e.phase == ContactPhase::Enter)
                ASSERT_TRUE(open.insert(pair).second) << "an entry into an open pair";
            else
                ASSERT_TRUE(open.count(pair)) << "a stay or exit of a pair never entered";
            if (e.phase == ContactPhase::Exit) open.erase(pair);
        }
    }
    EXPECT_GT(open.size(), 40u) << "a crowded scene";
}

TEST_F(Contacts, BouncinessAndFriction) {
    Material bouncy;
    bouncy.bounciness = 1;
    bouncy.bounceCombine = Combine::Maximum;
    ColliderDesc floor = Box({0, -0.5f, 0}, {20, 1, 20});
    floor.material = bouncy;
    world.CreateCollider(nullptr, floor);
    Body* ball = Ball({0, 3, 0});
    float peakAfter = 0;
    bool bounced = false;
    for (int i = 0; i < 150; ++i) {
        world.Step(Dt);
        if (ball->Velocity().y > 1) bounced = true;
        if (bounced) peakAfter = std::max(peakAfter, ball->Position().y);
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(peakAfter, 2.0f);

    // Zero friction lets a sliding box keep its speed; high friction stops it.
    for (float friction : {0.0f, 1.0f}) {
        PhysicsWorld w;
        Material m;
        m.friction = friction;
        m.frictionCombine = Combine::Minimum;
        ColliderDesc f = Box({0, -0.5f, 0}, {200, 1, 200});
        f.material = m;
        w.CreateCollider(nullptr, f);
        BodyDesc d;
        d.position = {0, 0.5f, 0};
        Body* box = w.CreateBody(d);
        ColliderDesc bd = Box({}, {1, 1, 1});
        bd.material = m;
        w.CreateCollider(box, bd);
        box->SetVelocity({0, 0, 5});
        for (int i = 0; i < 50; ++i) w.Step(Dt);
        if (friction == 0)
            EXPECT_NEAR(box->Velocity().z, 5, 0.1f);
        else
            EXPECT_LT(box->Velocity().z, 0.5f);
    }
}

// Colliders taken out between steps (destroyed, parked, parked and back in
// the same frame) end their pairs without an exit while every other pair goes
// on in its order; events already gathered read them as null at once.
TEST_F(Contacts, TakenOutCollidersEndTheirPairsSilentlyAndTheRestKeepTheirOrder) {
    std::vector<Collider*> zones, balls;
    for (int i = 0; i < 6; ++i) {
        zones.push_back(world.CreateCollider(nullptr, Box({3.0f * float(i), 0, 0}, {2, 2, 2}, true)));
        balls.push_back(Ball({3.0f * float(i), 0, 0}, false, 0.25f)->Colliders()[0]);
    }
    auto events = [&] {
        std::vector<Recorded> out;
        for (const ContactEvent& e : world.Events()) out.push_back({e.phase, e.a, e.b});
        return out;
    };
    auto pairs = [&](std::initializer_list<std::pair<int, ContactPhase>> list) {
        std::vector<Recorded> out;
        for (auto [i, phase] : list) out.push_back({phase, zones[i], balls[i]});
        return out;
    };
    using P = ContactPhase;
    world.Step(Dt);
    world.Step(Dt);
    ASSERT_EQ(events(), pairs({{0, P::Stay}, {1, P::Stay}, {2, P::Stay}, {3, P::Stay}, {4, P::Stay}, {5, P::Stay}}));

    world.DestroyCollider(zones[1]);
    EXPECT_EQ(world.Events()[1].a, nullptr);  // read at once, as during a delivery
    EXPECT_EQ(world.Events()[2].a, zones[2]);
    ASSERT_TRUE(zones[2]->SetParked(true));
    ASSERT_TRUE(zones[2]->SetParked(false));
    ASSERT_TRUE(zones[3]->SetParked(true));
    world.DestroyCollider(balls[4]);
    world.Step(Dt);
    EXPECT_EQ(events(), pairs({{0, P::Stay}, {2, P::Enter}, {5, P::Stay}}));
    ASSERT_TRUE(zones[3]->SetParked(false));
    world.Step(Dt);
    EXPECT_EQ(events(), pairs({{0, P::Stay}, {2, P::Stay}, {3, P::Enter}, {5, P::Stay}}));

    // Many visitors come and go in zone 0; the others' pairs stay as they were.
    for (int i = 0; i < 40; ++i) {
        Collider* visitor = Ball({0, 0.7f, 0}, false, 0.25f)->Colliders()[0];
        world.Step(Dt);
        std::vector<Recorded> expected = pairs({{0, P::Stay}, {2, P::Stay}, {3, P::Stay}});
        expected.insert(expected.begin() + 1, {P::Enter, zones[0], visitor});
        expected.push_back({P::Stay, zones[5], balls[5]});
        ASSERT_EQ(events(), expected) << i;
        world.DestroyCollider(visitor);
    }
    world.Step(Dt);
    EXPECT_EQ(events(), pairs({{0, P::Stay}, {2, P::Stay}, {3, P::Stay}, {5, P::Stay}}));
}

}  // namespace

namespace {

// The step's runs in the order of a comparison sort by (ka, kb, run), for
// pairs with several runs each, ids sharing their high bytes or not, and ids
// too large for the radix sort.
TEST(RunKeys, SortLikeAComparisonSort) {
    using Key = BulletState::RunKey;
    struct Case {
        const char* what;
        uint64_t lowest, spread;
        size_t count;
    } cases[] = {{"none", 1, 10, 0},
                 {"one", 1, 10, 1},
                 {"small ids, many runs per pair", 1, 20, 3000},
                 {"ids over three bytes", 1, 1u << 26, 3000},
                 {"ids near the 32-bit limit", (uint64_t(1) << 32) - 5000, 4000, 3000},
                 {"ids past 32 bits", uint64_t(1) << 40, 1000, 3000}};
    std::mt19937_64 random(7);
    for (const Case& c : cases) {
        std::vector<Key> keys, scratch;
        for (size_t i = 0; i < c.count; ++i) {
            uint64_t x = c.lowest + random() % c.spread, y = c.lowest + random() % c.spread;
            keys.push_back({std::min(x, y), std::max(x, y), uint32_t(i)});
        }
        std::vector<Key> expected = keys;
        std::sort(expected.begin(), expected.end(),
                  [](const Key& x, const Key& y) { return std::tie(x.ka, x.kb, x.run) < std::tie(y.ka, y.kb, y.run); });
        BulletState::SortRunKeys(keys, scratch, c.lowest + c.spread);
        ASSERT_EQ(keys.size(), expected.size()) << c.what;
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_TRUE(keys[i].ka == expected[i].ka && keys[i].kb == expected[i].kb && keys[i].run == expected[i].run)
                << c.what << " at " << i;
    }
}

}  // namespace
