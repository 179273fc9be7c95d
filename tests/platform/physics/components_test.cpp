#include "platform/internal/physics/system.h"
#include "platform/physics.h"
#include "support/engine_fixture.h"

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

using namespace Engine;
using TestSupport::CallLog;

namespace {

constexpr double Step = 0.02;  // one frame, one physics step

// Logs the contact and trigger hooks it hears as "<object>:<hook>:<other>".
class Listener : public Component {
public:
    std::vector<Collision> collisions;
    bool wantsStay = true;
    void OnCollisionEnter(const Collision& c) override { Note("CE", c); }
    void OnCollisionStay(const Collision& c) override { Note("CS", c); }
    void OnCollisionExit(const Collision& c) override { Note("CX", c); }
    void OnTriggerEnter(Collider& o) override { CallLog::Add(Name() + ":TE:" + o.Name()); }
    void OnTriggerStay(Collider& o) override { CallLog::Add(Name() + ":TS:" + o.Name()); }
    void OnTriggerExit(Collider& o) override { CallLog::Add(Name() + ":TX:" + o.Name()); }
    bool WantsTriggerStay() const override { return wantsStay; }

private:
    void Note(const char* what, const Collision& c) {
        CallLog::Add(Name() + ":" + what + ":" + c.gameObject->Name());
        collisions.push_back(c);
    }
};
ENGINE_REGISTER(Listener);

// Gives the object it touches a listener of its own, in the middle of the
// step's deliveries.
class Recruiter : public Component {
public:
    void OnCollisionEnter(const Collision& c) override {
        if (!c.gameObject->GetComponent<Listener>()) c.gameObject->AddComponent<Listener>();
    }
};

// Hears collisions only: its object's trigger contacts have no listener.
class CollisionOnly : public Component {
public:
    void OnCollisionEnter(const Collision& c) override { CallLog::Add(Name() + ":CE:" + c.gameObject->Name()); }
};
ENGINE_REGISTER(CollisionOnly);

// Destroys the balls it is given when its zone first hears a stay, in the
// middle of the step's deliveries.
class Destroyer : public Component {
public:
    std::vector<GameObject*> victims;
    Component* doomed = nullptr;
    void OnTriggerStay(Collider&) override {
        for (GameObject* go : victims) DestroyImmediate(go);
        victims.clear();
        if (doomed) DestroyImmediate(std::exchange(doomed, nullptr));
    }
};

// Hears trigger stays, and tells the physics it ignores those of one layer.
class DeafToSounds : public Component {
public:
    static constexpr int Sounds = 19;
    void OnTriggerStay(Collider& o) override { CallLog::Add(Name() + ":TS:" + o.Name()); }
    uint32_t TriggerStayLayers() const override { return ~(1u << Sounds); }
};
ENGINE_REGISTER(DeafToSounds);

class Thrower : public Component {
public:
    void OnCollisionEnter(const Collision&) override { throw std::runtime_error("boom"); }
};

class PhysicsComponents : public TestSupport::EngineTest {
protected:
    GameObject* StaticBox(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false) {
        GameObject* go = Make(name);
        go->transform().SetPosition(pos);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return go;
    }
    GameObject* Ball(const std::string& name, Vector3 pos, bool gravity = true) {
        GameObject* go = Make(name);
        go->transform().SetPosition(pos);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetUseGravity(gravity);
        go->AddComponent<SphereCollider>()->SetRadius(0.5f);
        return go;
    }
    static std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (auto& c : CallLog::Calls())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(PhysicsComponents, QueriesAgainstASmallScene) {
    StaticBox("Ground", {0, -0.5f, 0}, {50, 1, 50});
    GameObject* player = StaticBox("Player", {0, 1, 0}, {1, 2, 1});
    StaticBox("Zone", {0, 1, 3}, {1, 1, 1}, true);
    GameObject* wall = StaticBox("Wall", {0, 1, 6}, {4, 2, 1});
    StaticBox("Ignored", {0, 1, 8}, {1, 1, 1})->SetLayer(2);
    player->SetLayer(9);

    struct Case {
        const char* what;
        Vector3 origin, dir;
        int mask;
        QueryTriggerInteraction q;
        const char* expected;
    } cases[] = {
        {"triggers are hit by default",
         {0, 1, 1},
         {0, 0, 1},
         Physics::DefaultRaycastLayers,
         QueryTriggerInteraction::UseGlobal,
         "Zone"},
        {"ignoring triggers",
         {0, 1, 1},
         {0, 0, 1},
         Physics::DefaultRaycastLayers,
         QueryTriggerInteraction::Ignore,
         "Wall"},
        {"from inside the player with mask -1", {0, 1, 0}, {0, 0, 1}, -1, QueryTriggerInteraction::Ignore, "Wall"},
        {"Ignore Raycast skipped by default",
         {0, 1, 7},
         {0, 0, 1},
         Physics::DefaultRaycastLayers,
         QueryTriggerInteraction::UseGlobal,
         ""},
        {"a mask naming layer 2", {0, 1, 7}, {0, 0, 1}, 1 << 2, QueryTriggerInteraction::UseGlobal, "Ignored"},
        {"zero direction", {0, 1, 1}, {0, 0, 0}, -1, QueryTriggerInteraction::UseGlobal, ""},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool found = Physics::Raycast(c.origin, c.dir, hit, Mathf::Infinity, c.mask, c.q);
        EXPECT_EQ(found ? hit.collider->Name() : "", c.expected) << c.what;
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 1, 1}, {0, 0, 1}), hit, 100, -1, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.GetTransform(), wall->GetTransform());
    EXPECT_EQ(hit.GetRigidbody(), nullptr);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    auto all = Physics::RaycastAll({0, 1, 1}, {0, 0, 1}, 100, -1, QueryTriggerInteraction::Collide);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider->Name(), "Zone");
    EXPECT_EQ(all[2].collider->Name(), "Ignored");

    // The ten-hit buffer with more hits than room.
    for (int i = 0; i < 12; ++i) StaticBox("Post" + std::to_string(i), {float(10 + i * 2), 1, 0}, {0.5f, 2, 0.5f});
    RaycastHit buffer[10];
    EXPECT_EQ(Physics::RaycastNonAlloc({9, 1, 0}, {1, 0, 0}, buffer, 100), 10);
    for (auto& h : buffer) EXPECT_EQ(h.collider->Name().rfind("Post", 0), 0u);

    RaycastHit sphereHit;
    EXPECT_TRUE(Physics::SphereCast({1.5f, 1, 1}, 0.4f, {0, 0, 1}, sphereHit, 100));
    EXPECT_EQ(sphereHit.collider->Name(), "Wall");
    EXPECT_TRUE(Physics::BoxCast({1.5f, 1, 1}, {0.3f, 0.3f, 0.3f}, {0, 0, 1}, Quaternion::Identity(), 100));
    EXPECT_TRUE(Physics::Linecast({0, 1, 4}, {0, 1, 7}, -1, QueryTriggerInteraction::Ignore));
    auto near = Physics::OverlapSphere({0, 1.5f, 4.5f}, 1.2f, -1);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0]->Name(), "Zone");  // registration order
    EXPECT_EQ(near[1]->Name(), "Wall");
    Collider* one[1] = {};
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1.5f, 4.5f}, 1.2f, one), 1);
    EXPECT_EQ(one[0]->Name(), "Zone");
    EXPECT_EQ(Physics::OverlapBox({0, 1, 6}, {0.1f, 0.1f, 0.1f}).size(), 1u);
    EXPECT_EQ(Physics::OverlapCapsule({0, 1, 2}, {0, 1, 9}, 0.1f, -1).size(), 3u);
    EXPECT_NEAR(Physics::ClosestPoint({0, 1, 0}, *wall->GetComponent<Collider>()).z, 5.5f, 1e-4f);
}

TEST_F(PhysicsComponents, ListFillingQueriesMatchTheAllocatingOnesAndKeepTheirCapacity) {
    StaticBox("Zone", {0, 1, 3}, {1, 1, 1}, true);
    StaticBox("Wall", {0, 1, 6}, {4, 2, 1});
    StaticBox("Back", {0, 1, 9}, {4, 2, 1});
    std::vector<RaycastHit> hits(7);  // old entries are dropped
    Ray ray({0, 1, 0}, {0, 0, 1});
    ASSERT_EQ(Physics::RaycastAll(ray, hits, 100, -1, QueryTriggerInteraction::Collide), 3);
    auto expected = Physics::RaycastAll(ray, 100, -1, QueryTriggerInteraction::Collide);
    ASSERT_EQ(hits.size(), expected.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].collider, expected[i].collider) << i;
        EXPECT_FLOAT_EQ(hits[i].distance, expected[i].distance) << i;
    }
    const RaycastHit* storage = hits.data();
    EXPECT_EQ(Physics::RaycastAll(ray, hits, 100, -1, QueryTriggerInteraction::Ignore), 2);
    EXPECT_EQ(hits.data(), storage);  // refilled in place
    EXPECT_EQ(hits[0].collider->Name(), "Wall");
    EXPECT_EQ(Physics::RaycastAll(Ray({0, 1, 0}, {0, 0, -1}), hits, 100), 0);
    EXPECT_TRUE(hits.empty());

    ASSERT_EQ(Physics::SphereCastAll(Ray({0, 1, 0}, {0, 0, 1}), 0.4f, hits, 100, -1, QueryTriggerInteraction::Ignore),
              2);
    EXPECT_EQ(hits[0].collider->Name(), "Wall");
    EXPECT_EQ(hits[1].collider->Name(), "Back");

    std::vector<Collider*> near;
    ASSERT_EQ(Physics::OverlapSphere({0, 1.5f, 4.5f}, 1.2f, near, -1), 2);
    EXPECT_EQ(near[0]->Name(), "Zone");  // registration order
    EXPECT_EQ(near[1]->Name(), "Wall");
    EXPECT_EQ(Physics::OverlapSphere({0, 1.5f, 4.5f}, 1.2f, near, -1, QueryTriggerInteraction::Ignore), 1);
    EXPECT_EQ(near.size(), 1u);
}

TEST_F(PhysicsComponents, ContactHooksOverStepsOnBothObjects) {
    GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {50, 1, 50});
    ground->AddComponent<Listener>();
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    ball->AddComponent<Listener>();
    Frame(Step);
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "Ground:CE:Ball Ball:CE:Ground Ground:CS:Ball Ball:CS:Ground");
    CallLog::Calls().clear();
    ball->GetComponent<Rigidbody>()->SetPosition({0, 5, 0});
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "Ground:CX:Ball Ball:CX:Ground");
}

TEST_F(PhysicsComponents, PairsNobodyHearsMakeNoEventsUntilAListenerArrives) {
    StaticBox("Ground", {0, -0.5f, 0}, {50, 1, 50});
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    Frame(Step);
    EXPECT_TRUE(PhysicsSystem::Get().World().Events().empty());
    ball->AddComponent<Listener>();  // a hook on the body's object: the pair is heard from the next step
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "Ball:CE:Ground");
    EXPECT_FALSE(PhysicsSystem::Get().World().Events().empty());
}

// A trigger pair that neither side hears is not even formed (a crowd's
// sound spheres overlap each other and the ground, heard by nobody), yet a
// listener that arrives later, on either side, hears it from the next step,
// also between objects that stand still.
TEST_F(PhysicsComponents, TriggerPairsNobodyHearsWaitForAListenerOnEitherSide) {
    for (bool onZone : {true, false}) {
        CallLog::Calls().clear();
        GameObject* zone = StaticBox("Zone", {0, 0, 0}, {2, 2, 2}, true);
        GameObject* ball = Ball("Ball", {0, 0, 0}, false);
        ball->AddComponent<CollisionOnly>();
        for (int i = 0; i < 3; ++i) Frame(Step);
        EXPECT_TRUE(PhysicsSystem::Get().World().Events().empty()) << onZone;
        (onZone ? zone : ball)->AddComponent<Listener>();
        Frame(Step);
        Frame(Step);
        EXPECT_EQ(CallLog::Joined(), onZone ? "Zone:TE:Ball Zone:TS:Ball" : "Ball:TE:Zone Ball:TS:Zone");
        DestroyImmediate(zone);
        DestroyImmediate(ball);
    }
}

// The layers a collider's stay hooks ignore are those that all of them
// ignore: alone, the deaf hook hears no stay of a sound; beside a hook that
// hears every layer, both are called for it, as for any stay.
TEST_F(PhysicsComponents, StaysOfALayerEveryStayHookIgnoresAreNotDelivered) {
    GameObject* zone = StaticBox("Zone", {0, 0, 0}, {4, 4, 4}, true);
    zone->AddComponent<DeafToSounds>();
    GameObject* sound = Ball("Sound", {1, 0, 0}, false);
    sound->SetLayer(DeafToSounds::Sounds);
    Ball("Person", {-1, 0, 0}, false)->SetLayer(9);
    Frame(Step);
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "Zone:TS:Person");
    CallLog::Calls().clear();
    zone->AddComponent<Listener>()->wantsStay = true;
    Frame(Step);
    // Heard by nobody until now, the sound's pair is new to the zone.
    EXPECT_EQ(CallLog::Joined(), "Zone:TE:Sound Zone:TS:Person Zone:TS:Person");
    CallLog::Calls().clear();
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "Zone:TS:Sound Zone:TS:Sound Zone:TS:Person Zone:TS:Person");
    CallLog::Calls().clear();
    DestroyImmediate(zone->GetComponent<Listener>());
    sound->SetLayer(9);
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "Zone:TS:Sound Zone:TS:Person");
}

// A side with no hook is skipped by a mark set before the step; a listener
// that an earlier receiver of the same step added still hears that step.
TEST_F(PhysicsComponents, AListenerAddedDuringDeliveryHearsTheSameStep) {
    GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {50, 1, 50});
    ground->AddComponent<Recruiter>();
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    Frame(Step);
    ASSERT_NE(ball->GetComponent<Listener>(), nullptr);
    EXPECT_EQ(CallLog::Joined(), "Ball:CE:Ground");
}

// Hears what Listener hears through hooks it inherits, none of its own.
class InheritedListener : public Listener {};

// Each receiver is called for the kinds of hook its type has, its own or
// inherited, in its place on the object; the others are passed over.
TEST_F(PhysicsComponents, EachReceiverHearsTheKindsOfHookItsTypeHas) {
    GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {50, 1, 50});
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    ball->AddComponent<CollisionOnly>();
    ball->AddComponent<InheritedListener>();
    ball->AddComponent<CollisionOnly>();
    GameObject* zone = StaticBox("Zone", {0, 0.5f, 0}, {2, 2, 2}, true);
    Frame(Step);
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(),
              "Ball:CE:Ground Ball:CE:Ground Ball:CE:Ground Ball:TE:Zone "
              "Ball:CS:Ground Ball:TS:Zone");
    (void)ground;
    (void)zone;
}

// Who hears a collider follows its objects' components and its body: a
// listener removed hears no more, and a foot registered under another body
// speaks through that body's object.
TEST_F(PhysicsComponents, HearersFollowTheComponentsAndTheBody) {
    StaticBox("Ground", {0, -0.5f, 0}, {50, 1, 50});
    GameObject* first = Make("First");
    first->transform().SetPosition({0, 0.5f, 0});
    first->AddComponent<Rigidbody>()->SetUseGravity(false);
    first->AddComponent<Listener>();
    GameObject* second = Make("Second");
    second->transform().SetPosition({0, 0.5f, 0});
    second->AddComponent<Rigidbody>()->SetUseGravity(false);
    second->AddComponent<Listener>();
    GameObject* foot = Make("Foot", first->GetTransform());
    foot->AddComponent<SphereCollider>();
    auto* own = foot->AddComponent<Listener>();
    Frame(Step);
    EXPECT_EQ(Calls("Foot"), std::vector<std::string>{"Foot:CE:Ground"});
    EXPECT_EQ(Calls("First"), std::vector<std::string>{"First:CE:Ground"});
    CallLog::Calls().clear();
    DestroyImmediate(own);
    Frame(Step);
    EXPECT_TRUE(Calls("Foot").empty());
    EXPECT_EQ(Calls("First"), std::vector<std::string>{"First:CS:Ground"});
    CallLog::Calls().clear();
    // Registered again under the second body, with no component added or removed.
    foot->GetTransform()->SetParent(second->GetTransform());
    foot->GetComponent<SphereCollider>()->SetEnabled(false);
    foot->GetComponent<SphereCollider>()->SetEnabled(true);
    Frame(Step);
    EXPECT_TRUE(Calls("First").empty());
    EXPECT_EQ(Calls("Second"), std::vector<std::string>{"Second:CE:Ground"});
}

TEST_F(PhysicsComponents, ChildCollidersSpeakForTheirBody) {
    GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {50, 1, 50});
    ground->AddComponent<Listener>();
    GameObject* body = Make("Body");
    body->transform().SetPosition({0, 0.5f, 0});
    body->AddComponent<Rigidbody>();
    body->AddComponent<Listener>();
    GameObject* foot = Make("Foot", body->GetTransform());
    foot->AddComponent<SphereCollider>();
    foot->AddComponent<Listener>();
    Frame(Step);
    // The collider's object hears first, then the body's; the other side names the body.
    EXPECT_EQ(CallLog::Joined(), "Ground:CE:Body Foot:CE:Ground Body:CE:Ground");
    const Collision& seen = ground->GetComponent<Listener>()->collisions.front();
    EXPECT_EQ(seen.collider->GetGameObject(), foot);
    EXPECT_EQ(seen.rigidbody.Get(), body->GetComponent<Rigidbody>());
}

TEST_F(PhysicsComponents, RelativeVelocityDotNormalIsPositiveOnBothSides) {
    struct Case {
        const char* what;
        bool wall;
    } cases[] = {{"driven into a wall", true}, {"driven into each other", false}};
    for (const Case& c : cases) {
        GameObject* mover = Ball("Mover", {0, 0, 0}, false);
        auto* ml = mover->AddComponent<Listener>();
        mover->GetComponent<Rigidbody>()->SetVelocity({0, 0, 6});
        GameObject* other = c.wall ? StaticBox("Wall", {0, 0, 2}, {4, 4, 1}) : Ball("Other", {0, 0, 2}, false);
        auto* ol = other->AddComponent<Listener>();
        if (!c.wall) other->GetComponent<Rigidbody>()->SetVelocity({0, 0, -2});
        for (int i = 0; i < 20 && ml->collisions.empty(); ++i) Frame(Step);
        ASSERT_FALSE(ml->collisions.empty()) << c.what;
        ASSERT_FALSE(ol->collisions.empty()) << c.what;
        float closing = c.wall ? 6.0f : 8.0f;
        for (Listener* l : {ml, ol}) {
            const Collision& col = l->collisions.front();
            ASSERT_GE(col.ContactCount(), 1) << c.what;
            EXPECT_NEAR(Vector3::Dot(col.relativeVelocity, col.GetContact(0).normal), closing, 0.05f) << c.what;
            EXPECT_EQ(col.GetContact(0).thisCollider->GetGameObject(), l->GetGameObject());
        }
        EXPECT_EQ(ml->collisions.front().gameObject.Get(), other);
        EXPECT_EQ(ml->collisions.front().rigidbody.Get(), other->GetComponent<Rigidbody>());
        DestroyImmediate(mover);
        DestroyImmediate(other);
    }
}

TEST_F(PhysicsComponents, TriggerOrderAndSilentLeaving) {
    GameObject* zone = StaticBox("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone->AddComponent<Listener>();
    GameObject* ball = Ball("Ball", {0, 0, -3}, false);
    ball->AddComponent<Listener>();
    ball->GetComponent<Rigidbody>()->SetVelocity({0, 0, 10});
    for (int i = 0; i < 40; ++i) Frame(Step);
    auto seen = Calls("Zone:");
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "Zone:TE:Ball");
    EXPECT_EQ(seen.back(), "Zone:TX:Ball");
    for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], "Zone:TS:Ball");
    EXPECT_EQ(Calls("Ball:TE:Zone").size(), 1u);

    // Stays go only to components that want them.
    CallLog::Calls().clear();
    ball->GetComponent<Rigidbody>()->SetVelocity({});
    ball->GetComponent<Rigidbody>()->SetPosition({0, 0, 0});
    zone->GetComponent<Listener>()->wantsStay = false;
    Frame(Step);
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "Zone:TE:Ball Ball:TE:Zone Ball:TS:Zone");

    // Leaving by deactivation, disabling or destruction sends no exit.
    CallLog::Calls().clear();
    ball->SetActive(false);
    Frame(Step);
    ball->SetActive(true);  // a pool round trip: it enters again
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "Zone:TE:Ball Ball:TE:Zone");
    CallLog::Calls().clear();
    zone->GetComponent<BoxCollider>()->SetEnabled(false);
    Frame(Step);
    Destroy(ball);
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "");
}

// A row of zones, each with a ball of its own inside, more than the
// delivery looks ahead; the first zone's receiver destroys the balls of
// zones a few places later, whose events that step then name no one: they
// are heard by nobody, and the others as ever (a read of a destroyed
// collider fails under the address sanitizer).
TEST_F(PhysicsComponents, AReceiverDestroyingCollidersOfLaterEventsSilencesThem) {
    constexpr int Zones = 24;
    std::vector<GameObject*> balls;
    Destroyer* destroyer = nullptr;
    for (int i = 0; i < Zones; ++i) {
        const std::string n = std::to_string(i);
        GameObject* zone = StaticBox("Zone" + n, {3.0f * float(i), 0, 0}, {2, 2, 2}, true);
        if (i == 0) destroyer = zone->AddComponent<Destroyer>();
        zone->AddComponent<Listener>();
        balls.push_back(Ball("Ball" + n, {3.0f * float(i), 0, 0}, false));
        balls.back()->AddComponent<Listener>();
    }
    Frame(Step);
    Frame(Step);
    CallLog::Calls().clear();
    for (int i = 2; i < 14; ++i) destroyer->victims.push_back(balls[size_t(i)]);
    Frame(Step);
    std::vector<std::string> expected;
    for (int i = 0; i < Zones; ++i) {
        if (i >= 2 && i < 14) continue;
        const std::string n = std::to_string(i);
        expected.push_back("Zone" + n + ":TS:Ball" + n);
        expected.push_back("Ball" + n + ":TS:Zone" + n);
    }
    EXPECT_EQ(CallLog::Calls(), expected);
}

// Within one event, a receiver that destroys a later receiver of its own
// object, or the other side's object, silences what follows in that event.
TEST_F(PhysicsComponents, AReceiverDestroyingWithinItsEventSilencesTheRest) {
    for (bool otherSide : {false, true}) {
        SCOPED_TRACE(otherSide ? "the other side destroyed" : "a later receiver destroyed");
        GameObject* zone = StaticBox("Zone", {0, 0, 0}, {2, 2, 2}, true);
        GameObject* ball = Ball("Ball", {0, 0, 0}, false);
        zone->AddComponent<Listener>();
        auto* destroyer = zone->AddComponent<Destroyer>();
        auto* later = zone->AddComponent<Listener>();
        Frame(Step);
        EXPECT_EQ(CallLog::Joined(), "Zone:TE:Ball Zone:TE:Ball");
        CallLog::Calls().clear();
        if (otherSide)
            destroyer->victims.push_back(ball);
        else
            destroyer->doomed = later;
        Frame(Step);
        EXPECT_EQ(CallLog::Joined(), "Zone:TS:Ball");
        CallLog::Calls().clear();
        DestroyImmediate(zone);
        if (!otherSide) DestroyImmediate(ball);
    }
}

TEST_F(PhysicsComponents, RegistrationFollowsComponentsAndTransforms) {
    GameObject* box = StaticBox("Box", {0, 0, 5}, {1, 1, 1});
    auto* col = box->GetComponent<BoxCollider>();
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    col->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    col->SetEnabled(true);
    box->transform().SetPosition({3, 0, 5});  // picked up at the next step or sync
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(Physics::Raycast({3, 0, 0}, {0, 0, 1}));
    box->transform().SetLocalScale({1, 1, 4});
    Frame(Step);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 3, 1e-3f);

    // A body added later takes the collider along; removing it leaves the collider static.
    auto* rb = box->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity({0, 1, 0});
    Frame(Step);
    EXPECT_EQ(col->AttachedRigidbody(), rb);
    EXPECT_GT(box->transform().Position().y, 0.01f);
    // Moving the transform of a body teleports it.
    box->transform().SetPosition({3, 10, 5});
    Frame(Step);
    EXPECT_NEAR(rb->Position().y, 10 + 0.02f, 1e-3f);
    DestroyImmediate(rb);
    EXPECT_EQ(col->AttachedRigidbody(), nullptr);
    EXPECT_TRUE(Physics::Raycast({3, 10, 0}, {0, 0, 1}, 100));

    // A child collider joins its parent's body as one compound.
    GameObject* parent = Ball("Parent", {20, 0, 0}, false);
    GameObject* child = Make("Child", parent->GetTransform());
    child->transform().SetLocalPosition({2, 0, 0});
    auto* childBox = child->AddComponent<BoxCollider>();
    Frame(Step);
    EXPECT_EQ(childBox->AttachedRigidbody(), parent->GetComponent<Rigidbody>());
    EXPECT_NEAR(parent->GetComponent<Rigidbody>()->WorldCenterOfMass().x, 20 + 2 / (1 + 3.14159f / 6),
                0.01f);  // by volume
}

// A sync of one tree brings its body and the colliders below it in now and
// leaves every other moved transform for the next step; the full sync after
// it finds the tree matched already.
TEST_F(PhysicsComponents, SyncOfOneTreeMovesThatTreeAlone) {
    GameObject* car = Ball("Car", {0, 0, 5}, false);
    GameObject* bumper = Make("Bumper", car->GetTransform());
    bumper->transform().SetLocalPosition({0, 0, 2});
    bumper->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    GameObject* other = StaticBox("Other", {20, 0, 5}, {1, 1, 1});
    Frame(Step);
    auto hits = [](Vector3 from) { return Physics::Raycast(from, {0, 0, 1}, 10); };
    ASSERT_TRUE(hits({0, 0, 0}));
    ASSERT_TRUE(hits({20, 0, 0}));

    car->transform().SetPosition({10, 0, 5});
    other->transform().SetPosition({30, 0, 5});
    Physics::SyncTransforms(car->transform());
    // The body and its child collider moved as one compound.
    EXPECT_FALSE(hits({0, 0, 0}));
    EXPECT_TRUE(hits({10, 0, 0}));
    EXPECT_NEAR(car->GetComponent<Rigidbody>()->Position().x, 10, 1e-4f);
    // The other tree waits.
    EXPECT_TRUE(hits({20, 0, 0}));
    EXPECT_FALSE(hits({30, 0, 0}));

    Physics::SyncTransforms();
    EXPECT_FALSE(hits({20, 0, 0}));
    EXPECT_TRUE(hits({30, 0, 0}));
    EXPECT_TRUE(hits({10, 0, 0}));

    // A body switched off and on (a pool's round trip) takes its colliders
    // out of the world and back.
    car->SetActive(false);
    EXPECT_FALSE(hits({10, 0, 0}));
    car->SetActive(true);
    Frame(Step);
    EXPECT_TRUE(hits({10, 0, 0}));
    EXPECT_EQ(bumper->GetComponent<BoxCollider>()->AttachedRigidbody(), car->GetComponent<Rigidbody>());
}

// Every way code can move a static collider reaches the world at the next
// step, also when it is the parent that moves or the move is undone in between.
TEST_F(PhysicsComponents, TransformMovesByCodeReachTheNextStep) {
    struct Case {
        const char* name;
        std::function<void(Transform& parent, Transform& box, Transform& other)> move;
        Vector3 expectHitFrom;  // a ray from here along +z hits the box after the step
        int mask = ~0;
    };
    const Case cases[] = {
        {"position",
         [](Transform&, Transform& b, Transform&) {
             b.SetPosition({10, 0, 5});
         },
         {10, 0, 0}},
        {"local position",
         [](Transform&, Transform& b, Transform&) {
             b.SetLocalPosition({10, 0, 5});
         },
         {10, 0, 0}},
        {"parent position",
         [](Transform& p, Transform&, Transform&) {
             p.SetPosition({10, 0, 0});
         },
         {10, 0, 0}},
        {"parent rotation",
         [](Transform& p, Transform&, Transform&) {
             p.SetRotation(Quaternion::Euler({0, 90, 0}));
         },
         {5, 0, -5}},
        {"parent scale",
         [](Transform& p, Transform&, Transform&) {
             p.SetLocalScale({3, 3, 3});
         },
         {0, 0, 0}},
        {"re-parented under a moved object",
         [](Transform&, Transform& b, Transform& o) { b.SetParent(&o, false); },
         {-10, 0, 0}},
        {"moved and moved back then moved",
         [](Transform&, Transform& b, Transform&) {
             b.SetPosition({10, 0, 5});
             b.SetPosition({0, 0, 5});
             b.SetPosition({-4, 0, 5});
         },
         {-4, 0, 0}},
        {"layer", [](Transform&, Transform& b, Transform&) { b.GetGameObject()->SetLayer(8); }, {0, 0, 0}, 1 << 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = Make("Parent");
        GameObject* other = Make("Other");
        other->transform().SetPosition({-10, 0, 0});
        GameObject* box = StaticBox("Box", {0, 0, 5}, {1, 1, 1});
        box->transform().SetParent(parent->GetTransform());
        Frame(Step);
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20));
        c.move(parent->transform(), box->transform(), other->transform());
        Frame(Step);
        EXPECT_TRUE(Physics::Raycast(c.expectHitFrom, {0, 0, 1}, 20, c.mask));
        if (c.mask != ~0) {
            EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, 1));
        } else if (c.expectHitFrom != Vector3{}) {
            EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20));
        }
        DestroyImmediate(parent);
        DestroyImmediate(other);
    }
}

// A body's transform moved by code teleports it, also through a parent, and
// a body left alone keeps its own simulated pose.
TEST_F(PhysicsComponents, BodyTransformsMovedByCodeTeleport) {
    GameObject* holder = Make("Holder");
    GameObject* ball = Ball("Ball", {0, 0, 0}, false);
    ball->transform().SetParent(holder->GetTransform());
    GameObject* still = Ball("Still", {5, 0, 0}, false);
    auto* rb = ball->GetComponent<Rigidbody>();
    Frame(Step);
    holder->transform().SetPosition({0, 7, 0});
    Frame(Step);
    EXPECT_NEAR(rb->Position().y, 7, 1e-4f);
    ball->transform().SetLocalPosition({0, 1, 0});
    Frame(Step);
    EXPECT_NEAR(rb->Position().y, 8, 1e-4f);
    EXPECT_NEAR(still->GetComponent<Rigidbody>()->Position().x, 5, 1e-6f);
}

TEST_F(PhysicsComponents, TemplateCopiesHaveTheirOwnBodies) {
    Json::Value doc = Json::Parse(R"({
        "name": "Crate",
        "components": {"Rigidbody": {"mass": 3, "useGravity": false}, "BoxCollider": {"size": [1, 1, 1]}},
        "children": [{"name": "Sensor", "components": {"SphereCollider": {"isTrigger": true, "radius": 2}, "Listener": {}}}]
    })",
                                  "crate");
    GameObject* tpl = Rt().RegisterTemplate(doc, "Crate");
    ASSERT_NE(tpl, nullptr);
    GameObject* a = Instantiate(tpl, {0, 0, 0}, Quaternion::Identity());
    GameObject* b = Instantiate(tpl, {10, 0, 0}, Quaternion::Identity());
    Frame(Step);
    auto* ra = a->GetComponent<Rigidbody>();
    auto* rbb = b->GetComponent<Rigidbody>();
    ASSERT_NE(ra->Core(), nullptr);
    ASSERT_NE(rbb->Core(), nullptr);
    EXPECT_NE(ra->Core(), rbb->Core());
    EXPECT_FLOAT_EQ(rbb->Mass(), 3);
    EXPECT_EQ(tpl->GetComponent<Rigidbody>()->Core(), nullptr);  // the template itself stays out
    ra->SetVelocity({0, 0, 5});
    Frame(Step);
    EXPECT_GT(a->transform().Position().z, 0.05f);
    EXPECT_EQ(b->transform().Position(), (Vector3{10, 0, 0}));
    EXPECT_EQ(a->transform().Find("Sensor")->GetComponent<Collider>()->AttachedRigidbody(), ra);

    // The copy's trigger works, and again after a pool round trip.
    GameObject* visitor = Ball("Visitor", {10, 0, 1.5f}, false);
    Frame(Step);
    EXPECT_EQ(Calls("Sensor:TE:Visitor").size(), 1u);
    b->SetActive(false);
    Frame(Step);
    EXPECT_EQ(Calls("Sensor:TX").size(), 0u);
    b->SetActive(true);
    Frame(Step);
    EXPECT_EQ(Calls("Sensor:TE:Visitor").size(), 2u);
    (void)visitor;
}

TEST_F(PhysicsComponents, ForcesKinematicsGravityAndSleep) {
    GameObject* go = Ball("Ball", {0, 10, 0});
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetMass(2);
    rb->AddForce({0, 0, 10}, ForceMode::Impulse);
    Frame(Step);
    EXPECT_NEAR(rb->Velocity().z, 5, 1e-4f);
    EXPECT_NEAR(rb->Velocity().y, -9.81f * 0.02f, 1e-4f);
    rb->SetUseGravity(false);
    rb->SetVelocity({});
    rb->AddForce({0, 4, 0}, ForceMode::VelocityChange);
    Frame(Step);
    EXPECT_NEAR(rb->Velocity().y, 4, 1e-4f);
    Physics::SetGravity({0, -20, 0});
    EXPECT_EQ(Physics::Gravity(), (Vector3{0, -20, 0}));
    rb->SetUseGravity(true);
    rb->SetVelocity({});
    Frame(Step);
    EXPECT_NEAR(rb->Velocity().y, -0.4f, 1e-4f);
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());

    GameObject* k = Make("Platform");
    auto* kb = k->AddComponent<Rigidbody>();
    kb->SetIsKinematic(true);
    k->AddComponent<BoxCollider>();
    kb->MovePosition({0, 0, 1});
    Frame(Step);
    EXPECT_NEAR(k->transform().Position().z, 1, 1e-5f);
}

// A hundred cars give hundreds of commands a step: nothing is kept unless
// asked for, and a log that is asked for is reserved once and stays bounded.
TEST_F(PhysicsComponents, WheelCommandsAreKeptOnlyWhenAskedAndStayBounded) {
    GameObject* car = Make("Car");
    car->AddComponent<Rigidbody>();
    auto* wheel = Make("Wheel", car->GetTransform())->AddComponent<WheelCollider>();
    wheel->SetMotorTorque(1);
    EXPECT_FALSE(wheel->RecordsCommands());
    EXPECT_TRUE(wheel->Commands().empty());

    wheel->SetRecordCommands(true);
    const size_t capacity = WheelCommandLog::Capacity;
    for (size_t i = 0; i <= capacity; ++i) wheel->SetMotorTorque(float(i));
    ASSERT_EQ(wheel->Commands().size(), capacity / 2 + 1);  // the oldest half went when it was full
    EXPECT_EQ(wheel->Commands().front().value.x, float(capacity / 2));
    EXPECT_EQ(wheel->Commands().back().value.x, float(capacity));
    EXPECT_EQ(wheel->Commands().capacity(), capacity);  // never grown while recording

    wheel->SetRecordCommands(false);
    wheel->SetMotorTorque(2);
    EXPECT_TRUE(wheel->Commands().empty());
    EXPECT_EQ(wheel->Commands().capacity(), 0u);
}

TEST_F(PhysicsComponents, CarOnAPlaneDrivesAndBrakes) {
    StaticBox("Ground", {0, -0.5f, 0}, {1000, 1, 1000});
    GameObject* car = Make("Car");
    car->transform().SetPosition({0, 1, 0});
    auto* rb = car->AddComponent<Rigidbody>();
    rb->SetMass(1000);
    auto* body = car->AddComponent<BoxCollider>();
    body->SetSize({1.8f, 0.6f, 4});
    body->SetCenter({0, 0.3f, 0});
    std::vector<WheelCollider*> wheels;
    for (Vector3 p :
         {Vector3{-0.8f, 0, 1.4f}, Vector3{0.8f, 0, 1.4f}, Vector3{-0.8f, 0, -1.4f}, Vector3{0.8f, 0, -1.4f}}) {
        GameObject* w = Make("Wheel", car->GetTransform());
        w->transform().SetLocalPosition(p);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->SetRadius(0.35f);
        wc->SetSuspensionDistance(0.3f);
        wheels.push_back(wc);
    }
    for (int i = 0; i < 50; ++i) Frame(Step);
    for (auto* w : wheels) {
        EXPECT_TRUE(w->IsGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider->Name(), "Ground");
    }
    wheels[0]->SetRecordCommands(true);
    for (int i = 0; i < 100; ++i) {
        for (auto* w : wheels) w->SetMotorTorque(500);
        Frame(Step);
    }
    EXPECT_GT(rb->Velocity().z, 3);
    EXPECT_GT(wheels[0]->Rpm(), 50);
    ASSERT_EQ(wheels[0]->Commands().size(), 100u);
    EXPECT_EQ(wheels[0]->Commands().front().kind, WheelCommandKind::MotorTorque);
    EXPECT_EQ(wheels[0]->Commands().front().value.x, 500.0f);
    EXPECT_EQ(wheels[0]->Commands()[1].step, wheels[0]->Commands()[0].step + 1);
    for (int i = 0; i < 100; ++i) {
        for (auto* w : wheels) w->SetBrakeTorque(4000);  // the motor torque stays set
        Frame(Step);
    }
    EXPECT_LT(std::fabs(rb->Velocity().z), 0.1f);
    EXPECT_EQ(wheels[0]->MotorTorque(), 500.0f);
    Vector3 pos;
    Quaternion rot;
    wheels[0]->GetWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, 0.35f, 0.03f);
}

// What a step will apply is readable before it runs, in world axes: forces in
// the Force and Acceleration modes sum, a relative force turns with the body,
// impulses and gravity stay out, and the step uses the sum up.
TEST_F(PhysicsComponents, AccumulatedForcesAreReadableUntilTheStep) {
    GameObject* go = Ball("Ball", {0, 10, 0});
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetMass(2);
    Frame(Step);
    EXPECT_EQ(rb->AccumulatedForce(), Vector3{});
    rb->SetRotation(Quaternion::Euler(0, 90, 0));
    rb->AddForce({1, 0, 0});
    rb->AddForce({0, 1, 0}, ForceMode::Acceleration);  // as the force mass x a
    rb->AddRelativeForce({0, 0, 3});                   // forward turned to +x
    rb->AddForce({0, 0, 100}, ForceMode::Impulse);
    rb->AddRelativeTorque({0, 0, 5});
    Vector3 f = rb->AccumulatedForce();
    EXPECT_NEAR(f.x, 4, 1e-4f);
    EXPECT_NEAR(f.y, 2, 1e-4f);
    EXPECT_NEAR(f.z, 0, 1e-4f);
    Vector3 t = rb->AccumulatedTorque();
    EXPECT_NEAR(t.x, 5, 1e-4f);
    EXPECT_NEAR(t.z, 0, 1e-4f);
    Frame(Step);
    EXPECT_EQ(rb->AccumulatedForce(), Vector3{});
    EXPECT_EQ(rb->AccumulatedTorque(), Vector3{});
    EXPECT_GT(rb->Velocity().z, 40);  // the impulse
    EXPECT_GT(rb->Velocity().x, 0);
}

TEST_F(PhysicsComponents, JointsFromComponents) {
    GameObject* door = Make("Door");
    auto* rb = door->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    door->AddComponent<BoxCollider>()->SetSize({1, 2, 0.1f});
    auto* hinge = door->AddComponent<HingeJoint>();
    hinge->SetAxis({0, 1, 0});
    hinge->SetAnchor({-0.5f, 0, 0});
    hinge->SetUseLimits(true);
    hinge->SetLimits({-160, 160});
    Frame(Step);
    ASSERT_NE(hinge->Core(), nullptr);
    for (int i = 0; i < 50; ++i) {
        rb->AddTorque({0, 20, 0}, ForceMode::Acceleration);
        Frame(Step);
    }
    EXPECT_GT(std::fabs(hinge->Angle()), 10);
    EXPECT_NEAR((door->transform().TransformPoint({-0.5f, 0, 0}) - Vector3{-0.5f, 0, 0}).Magnitude(), 0, 0.02f);

    GameObject* arm = Make("Arm");
    arm->transform().SetPosition({5, 0, 0});
    arm->AddComponent<Rigidbody>();
    arm->AddComponent<CapsuleCollider>();
    auto* cj = arm->AddComponent<CharacterJoint>();
    cj->SetConnectedBody(rb);
    Frame(Step);
    EXPECT_NE(cj->Core(), nullptr);
    DestroyImmediate(door);
    EXPECT_EQ(cj->Core(), nullptr);
    Frame(Step);
}

TEST_F(PhysicsComponents, JointWaitsForItsConnectedBody) {
    GameObject* anchor = Make("Anchor");
    anchor->SetActive(false);
    auto* ab = anchor->AddComponent<Rigidbody>();
    GameObject* limb = Make("Limb");
    limb->AddComponent<Rigidbody>();
    auto* fixed = limb->AddComponent<FixedJoint>();
    fixed->SetConnectedBody(ab);
    Frame(Step);
    EXPECT_EQ(fixed->Core(), nullptr);
    anchor->SetActive(true);
    Frame(Step);
    ASSERT_NE(fixed->Core(), nullptr);
    anchor->SetActive(false);  // the joint goes with its body and comes back with it
    EXPECT_EQ(fixed->Core(), nullptr);
    anchor->SetActive(true);
    Frame(Step);
    EXPECT_NE(fixed->Core(), nullptr);
}

TEST_F(PhysicsComponents, BadInputIsReportedNotFatal) {
    GameObject* go = Ball("Ball", {0, 0, 0}, false);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetVelocity({1, 0, 0});
    ExpectError("must be finite");
    rb->SetVelocity({NAN, 0, 0});
    rb->SetPosition({0, INFINITY, 0});
    rb->AddForce({NAN, 0, 0});
    EXPECT_EQ(Log().Count(LogLevel::Error), 3u);
    Frame(Step);
    EXPECT_NEAR(rb->Velocity().x, 1, 1e-5f);
    EXPECT_TRUE(std::isfinite(go->transform().Position().y));
    GameObject* flat = Make("Flat");
    flat->AddComponent<BoxCollider>()->SetSize({0, -2, 1});
    Frame(Step);
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Warning, "clamped"));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(Physics::SphereCast(Ray({0, 0, 0}, {0, 0, 0}), 1));
}

TEST_F(PhysicsComponents, HookExceptionsAreLoggedAndDeliveryGoesOn) {
    StaticBox("Ground", {0, -0.5f, 0}, {50, 1, 50});
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    ball->AddComponent<Thrower>();
    ball->AddComponent<Listener>();
    ExpectError("boom");
    Frame(Step);
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Error, "boom (in OnCollisionEnter of"));
    EXPECT_EQ(CallLog::Joined(), "Ball:CE:Ground");
}

TEST_F(PhysicsComponents, DebugDrawingIsRecorded) {
    StaticBox("Wall", {0, 0, 5}, {1, 1, 1});
    Physics::Raycast({0, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(Physics::DebugDrawCalls().empty());
    Physics::SetDebugDraw(true);
    Physics::Raycast({0, 0, 0}, {0, 0, 1});
    Physics::DrawColliders();
    ASSERT_EQ(Physics::DebugDrawCalls().size(), 2u);
    EXPECT_EQ(Physics::DebugDrawCalls()[0].kind, PhysicsDrawCall::Kind::Ray);
    EXPECT_TRUE(Physics::DebugDrawCalls()[0].hit);
    EXPECT_NEAR(Physics::DebugDrawCalls()[0].distance, 4.5f, 1e-3f);
    EXPECT_EQ(Physics::DebugDrawCalls()[1].kind, PhysicsDrawCall::Kind::Box);
    Physics::ClearDebugDrawCalls();
    EXPECT_TRUE(Physics::DebugDrawCalls().empty());
}

// ---------------------------------------------------------------------------------------------

std::string SettingsFolder() {
    static std::string folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("overcity-physics-content-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "settings");
        std::ofstream(dir / "settings" / "world.json") << R"({
            "layers": {"Default": 0, "Ignore Raycast": 2, "Ragdoll": 12, "Player": 9},
            "physics": {"gravity": [0, -5, 0], "queriesHitTriggers": false, "ignoreLayerCollisions": [["Ragdoll", "Player"], [0, 12], [4294967296, 9], [1e300, 9]]}
        })";
        return dir.string();
    }();
    return folder;
}

class PhysicsSettings : public TestSupport::EngineTest {
protected:
    RuntimeSettings Settings() const override {
        RuntimeSettings s;
        s.contentFolder = SettingsFolder();
        return s;
    }
    void TearDown() override {
        TestSupport::EngineTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(SettingsFolder(), ec);
    }
};

TEST_F(PhysicsSettings, MatrixGravityAndTriggerDefaultFromContent) {
    EXPECT_EQ(Physics::Gravity(), (Vector3{0, -5, 0}));
    EXPECT_FALSE(Physics::QueriesHitTriggers());
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 12));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(12, 0));
    // A layer number beyond 0 to 31 is refused, never wrapped to layer 0.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 0));
    for (const char* pair : {"[4294967296,9]", "[1e+300,9]"}) {
        ExpectError(std::string("unknown layer in ignoreLayerCollisions ") + pair);
        EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Error, pair)) << pair;
    }
    GameObject* zone = Make("Zone");
    auto* box = zone->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    zone->transform().SetPosition({0, 0, 5});
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, -1, QueryTriggerInteraction::Collide));
}

}  // namespace

TEST_F(PhysicsComponents, CapsuleSettersKeepTheShapeForUnchangedValues) {
    StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* zone = StaticBox("Zone", {0, 1, 0}, {4, 4, 4}, true);
    zone->AddComponent<Listener>();
    GameObject* hero = Make("Hero");
    hero->transform().SetPosition({0, 0.01f, 0});
    auto* rb = hero->AddComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* capsule = hero->AddComponent<CapsuleCollider>();
    capsule->SetHeight(1.8f);
    capsule->SetRadius(0.3f);
    capsule->SetCenter({0, 0.9f, 0});
    hero->AddComponent<Listener>();
    for (int i = 0; i < 10; ++i) Frame(Step);
    PhysicsCore::Collider* core = capsule->Core();
    ASSERT_NE(core, nullptr);
    CallLog::Calls().clear();

    // What a character does every step: the same values again.
    for (int i = 0; i < 5; ++i) {
        capsule->SetHeight(1.8f);
        capsule->SetRadius(0.3f);
        capsule->SetCenter({0, 0.9f, 0});
        capsule->SetDirection(1);
        EXPECT_EQ(capsule->Core(), core);
        Frame(Step);
    }
    EXPECT_EQ(capsule->Core(), core);
    EXPECT_TRUE(Calls("Zone:TE").empty()) << CallLog::Joined();
    EXPECT_TRUE(Calls("Zone:TX").empty()) << CallLog::Joined();
    EXPECT_TRUE(Calls("Hero:CE").empty()) << CallLog::Joined();
    EXPECT_FALSE(Calls("Hero:CS:Ground").empty());

    // A changed value still reshapes the capsule.
    capsule->SetHeight(1.0f);
    capsule->SetCenter({0, 0.5f, 0});
    Frame(Step);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0.8f, -2}, {0, 0, 1}, hit, 4, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider.Get(), capsule);
    EXPECT_FALSE(
        Physics::Raycast({0, 1.4f, -2}, {0, 0, 1}, 4, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
}

TEST_F(PhysicsComponents, GravityChangesReachSleepingBodies) {
    GameObject* go = Ball("Ball", {0, 10, 0});
    auto* rb = go->GetComponent<Rigidbody>();
    Frame(Step);
    rb->Sleep();
    Physics::SetGravity({0, 5, 0});  // up
    Frames(3, Step);
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    rb->SetVelocity({});
    Frame(Step);
    EXPECT_NEAR(rb->Velocity().y, 5 * 0.02f, 1e-4f);
}

TEST_F(PhysicsComponents, NonFinitePosesAndWheelSettingsDoNotStick) {
    ExpectError("must be finite");
    GameObject* go = Ball("Ball", {0, 3, 0}, false);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    Frame(Step);
    go->transform().SetPosition({NAN, 0, 0});
    Frame(Step);
    // The body refused the pose and the transform reads the body's again.
    EXPECT_EQ(go->transform().Position(), (Vector3{0, 3, 0}));
    size_t errors = Log().Count(LogLevel::Error);
    Frames(3, Step);
    EXPECT_EQ(Log().Count(LogLevel::Error), errors);  // reported once, not every step
    go->transform().SetPosition({1, 3, 0});
    Frame(Step);
    EXPECT_EQ(rb->Position(), (Vector3{1, 3, 0}));

    GameObject* car = Make("Car");
    car->AddComponent<Rigidbody>();
    auto* wheel = Make("Wheel", car->GetTransform())->AddComponent<WheelCollider>();
    wheel->SetRadius(-1);
    wheel->SetBrakeTorque(-50);
    wheel->SetSuspensionDistance(-2);
    Frame(Step);
    EXPECT_GT(wheel->Radius(), 0.0f);
    EXPECT_EQ(wheel->BrakeTorque(), 0.0f);
    EXPECT_GE(wheel->SuspensionDistance(), 0.0f);
}

// A yes-or-no sphere test over a body of several colliders: every child in
// reach is a contact, and the second must not read the missing buffer.
TEST(PhysicsCheckSphere, ABodyOfSeveralCollidersAnswersOnce) {
    Runtime runtime;
    GameObject* car = GameObject::Create("Car");
    car->AddComponent<Rigidbody>()->SetIsKinematic(true);
    for (float x : {-1.0f, 1.0f}) {
        GameObject* part = GameObject::Create("Part", car->GetTransform());
        part->transform().SetLocalPosition({x, 0, 0});
        part->AddComponent<BoxCollider>();
    }
    runtime.Step(0.02);
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 2));
    EXPECT_FALSE(Physics::CheckSphere({0, 10, 0}, 2));
}

// A trigger stretched and shrunk every few steps, as a car's box in front
// is: what stays inside hears no enter again and no exit, the collider keeps
// its core, and a shrink that leaves the other outside ends with one exit.
TEST_F(PhysicsComponents, ResizingAStandingColliderKeepsWhatIsInside) {
    GameObject* car = Make("Car");
    car->AddComponent<Rigidbody>()->SetUseGravity(false);
    car->AddComponent<BoxCollider>()->SetSize({2, 1, 4});
    GameObject* front = Make("Front");
    front->transform().SetParent(&car->transform(), false);
    auto* box = front->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({2, 1, 2});
    box->SetCenter({0, 0, 3});
    front->AddComponent<Listener>();
    GameObject* other = StaticBox("Other", {0, 0, 4}, {1, 1, 1});
    (void)other;
    Frame(Step);
    const PhysicsCore::Collider* core = box->Core();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(CallLog::Joined(), "Front:TE:Other");

    CallLog::Calls().clear();
    for (int i = 0; i < 6; ++i) {
        float length = 2.0f + static_cast<float>(i % 3) * 4;
        box->SetSize({2, 1, length});
        box->SetCenter({0, 0, 2 + length * 0.5f});
        Frame(Step);
    }
    EXPECT_EQ(box->Core(), core);
    for (const std::string& seen : CallLog::Calls()) EXPECT_EQ(seen, "Front:TS:Other");
    EXPECT_EQ(CallLog::Calls().size(), 6u);
    EXPECT_NEAR(box->GetBounds().Size().z, 10, 0.01f);

    // Shrunk away from the other box: one exit, then silence.
    CallLog::Calls().clear();
    box->SetSize({2, 1, 0.5f});
    box->SetCenter({0, 0, 2.25f});
    Frame(Step);
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "Front:TX:Other");

    // The bar for sizes stays: a size that is not positive is clamped, with a warning.
    box->SetSize({2, 1, 0});
    EXPECT_EQ(box->Core(), core);
    EXPECT_NEAR(box->GetBounds().Size().z, 0.001f, 1e-4f);
}

// A melee weapon's trigger on a moving body, switched on for each strike.
TEST_F(PhysicsComponents, ATriggerSwitchedOffAndOnKeepsItsCoreAndComesBackWhereItIs) {
    GameObject* fighter = Make("Fighter");
    auto* rb = fighter->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    fighter->AddComponent<SphereCollider>()->SetRadius(0.3f);
    GameObject* blade = Make("Blade");
    blade->transform().SetParent(&fighter->transform(), false);
    auto* edge = blade->AddComponent<BoxCollider>();
    edge->SetIsTrigger(true);
    edge->SetSize({0.5f, 0.5f, 1});
    edge->SetCenter({0, 0, 1});
    GameObject* near = StaticBox("Near", {0, 0, 1}, {0.4f, 0.4f, 0.4f});
    GameObject* far = StaticBox("Far", {10, 0, 1}, {0.4f, 0.4f, 0.4f});
    (void)near;
    (void)far;
    Frame(Step);
    const PhysicsCore::Collider* core = edge->Core();
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(
        Physics::CheckSphere({0, 0, 1.4f}, 0.05f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide));

    // Off: nothing meets it, no query finds it, and a listener added now waits.
    edge->SetEnabled(false);
    blade->AddComponent<Listener>();
    Frame(Step);
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "");
    EXPECT_FALSE(
        Physics::CheckSphere({0, 0, 1.4f}, 0.05f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide));

    // On again: the same core, heard by the new listener, entering again.
    edge->SetEnabled(true);
    Frame(Step);
    EXPECT_EQ(edge->Core(), core);
    EXPECT_EQ(CallLog::Joined(), "Blade:TE:Near");

    // Off, the body moved and the layer changed: it returns at the new place, on the new layer.
    CallLog::Calls().clear();
    edge->SetEnabled(false);
    Frame(Step);
    rb->SetPosition({10, 0, 0});
    blade->SetLayer(3);
    Frame(Step);
    EXPECT_EQ(CallLog::Joined(), "");
    edge->SetEnabled(true);
    Frame(Step);
    EXPECT_EQ(edge->Core(), core);
    EXPECT_EQ(CallLog::Joined(), "Blade:TE:Far");
    EXPECT_TRUE(Physics::CheckSphere({10, 0, 1.4f}, 0.05f, 1 << 3, QueryTriggerInteraction::Collide));
    EXPECT_FALSE(Physics::CheckSphere({10, 0, 1.4f}, 0.05f, 1, QueryTriggerInteraction::Collide));

    // Switched off and on within one frame: no exit, and an entry as after any return.
    CallLog::Calls().clear();
    edge->SetEnabled(false);
    edge->SetEnabled(true);
    Frame(Step);
    EXPECT_EQ(edge->Core(), core);
    EXPECT_EQ(CallLog::Joined(), "Blade:TE:Far");

    // Parked when its body goes, and when it is destroyed itself: nothing is left behind.
    edge->SetEnabled(false);
    Frame(Step);
    Destroy(rb);
    Frame(Step);
    edge->SetEnabled(true);
    Frame(Step);
    EXPECT_EQ(edge->AttachedRigidbody(), nullptr);
    EXPECT_TRUE(Physics::CheckSphere({10, 0, 1.4f}, 0.05f, 1 << 3, QueryTriggerInteraction::Collide));
    edge->SetEnabled(false);
    Frame(Step);
    Destroy(blade);
    Frame(Step);
    EXPECT_FALSE(Physics::CheckSphere({10, 0, 1.4f}, 0.05f, 1 << 3, QueryTriggerInteraction::Collide));
}
