// The camera collision: how colliders count, the three algorithms, the
// head-to-target ratio and the near clip plane.
#include "camera_rig.h"

#include "camera/transparency_manager.h"

using namespace Engine;
using namespace Game::Character;
using CameraTests::RigTest;

namespace {

class CameraCollisionTest : public RigTest {
protected:
    void SetUp() override {
        RigTest::SetUp();
        BuildRig();
    }
    void UseAlgorithm(int index) { ASSERT_TRUE(collisionStore->SetSelection("Default", "CollisionAlgorithm", index)); }
    // The camera looks along +z at the point (0, 1, 0); behind it lies -z.
    float Query(float distance = 2, Vector3 target = {0, 1, 0}) {
        Physics::SyncTransforms();
        float ratio = 0, allowed = 0;
        collision->ProcessCollision(target, target, Vector3::Forward(), distance, ratio, allowed);
        return allowed;
    }
};

TEST_F(CameraCollisionTest, CollidersCountByTriggerIgnoreTransparentThenCollisionInThatOrder) {
    GameObject* triggered = StaticBox("Zone", {}, Vector3::One(), true);
    triggered->AddComponent<TransparentCollision>();
    GameObject* vehicleOnly = StaticBox("Gate", {}, Vector3::One());
    vehicleOnly->AddComponent<IgnoreCollision>()->NeededCameraMods = {Modes::Type::ThirdPersonVehicle};
    GameObject* always = StaticBox("Bush", {}, Vector3::One());
    always->AddComponent<IgnoreCollision>();
    GameObject* ignoredTransparent = StaticBox("Sign", {}, Vector3::One());
    ignoredTransparent->AddComponent<IgnoreCollision>();
    ignoredTransparent->AddComponent<TransparentCollision>();
    GameObject* glass = StaticBox("Glass", {}, Vector3::One());
    glass->AddComponent<TransparentCollision>();
    GameObject* tagged = StaticBox("Pane", {}, Vector3::One());
    tagged->SetTag("CameraTransparent");
    GameObject* hero = StaticBox("Body", {}, Vector3::One());
    hero->SetTag("Player");
    struct Case {
        GameObject* object;
        CollisionClass expected;
    };
    const Case cases[] = {
        {triggered, CollisionClass::Trigger},
        {vehicleOnly, CollisionClass::Collision},
        {always, CollisionClass::Ignore},
        {ignoredTransparent, CollisionClass::Ignore},
        {glass, CollisionClass::IgnoreTransparent},
        {tagged, CollisionClass::IgnoreTransparent},
        {hero, CollisionClass::Ignore},
        {StaticBox("Wall", {}, Vector3::One()), CollisionClass::Collision},
    };
    for (const Case& c : cases)
        EXPECT_EQ(collision->GetCollisionClass(*c.object->GetComponent<Collider>()), c.expected) << c.object->Name();
    // Listing only the vehicle kind: it blocks the walking camera and lets the vehicle camera through.
    struct VehicleMode : CameraMode {
        ModeType Type() const override { return ModeType::ThirdPersonVehicle; }
    };
    manager->SetMode(Make("Drive")->AddComponent<VehicleMode>());
    EXPECT_EQ(collision->GetCollisionClass(*vehicleOnly->GetComponent<Collider>()), CollisionClass::Ignore);
    // The store's tags are the service's: a transformer hero may use others.
    collisionStore->SetString("Default", "TransparentCollisionTag", "Glassy");
    EXPECT_EQ(collision->GetCollisionClass(*tagged->GetComponent<Collider>()), CollisionClass::Collision);
}

TEST_F(CameraCollisionTest, SimpleStopsAToleranceShortOfAWallAndNeverInsideTheMinimum) {
    struct Case {
        float wallBehind;  // metres from the target to the wall's near face
        float expected;
    };
    const Case cases[] = {{1.5f, 1.0f}, {0.2f, 0.5f}, {5, 2}};
    for (const Case& c : cases) {
        GameObject* wall = StaticBox("Wall", {0, 1, -c.wallBehind - 0.5f}, {4, 4, 1});
        EXPECT_NEAR(Query(), c.expected, 1e-4f) << c.wallBehind;
        DestroyImmediate(wall);
    }
    // The ray starts at the followed point when the head sees it.
    EXPECT_EQ(collision->simpleCollision->ray.origin, Vector3(0, 1, 0));
    // A minimum above the wanted distance wins: clamped below first, as Mathf::Clamp does.
    collisionStore->SetFloat("Default", "MinDistance", 3);
    Frames(10);
    EXPECT_FLOAT_EQ(Query(2), 3);
}

TEST_F(CameraCollisionTest, SeeThroughObjectsOnTheRayAreFadedWhileTheWallStopsTheCamera) {
    GameObject* first = SeeThroughBox("GlassA", {0, 1, -0.6f}, {2, 2, 0.2f});
    GameObject* second = StaticBox("GlassB", {0, 1, -1.0f}, {2, 2, 0.2f});
    second->AddComponent<TransparentCollision>();
    GameObject* behind = SeeThroughBox("GlassC", {0, 1, -3.0f}, {2, 2, 0.2f});  // past the wall, still on the ray
    StaticBox("Wall", {0, 1, -2.0f}, {4, 4, 0.2f});
    EXPECT_NEAR(Query(3), 1.9f - 0.5f, 1e-3f);
    TransparencyManager* fader = TransparencyManager::Existing();
    ASSERT_NE(fader, nullptr);
    for (GameObject* o : {first, second, behind}) EXPECT_NE(fader->Find(o), nullptr) << o->Name();
}

TEST_F(CameraCollisionTest, TheHeadToTargetRatioLooksOneMetrePastTheRadius) {
    TargetCollision& target = *collision->targetCollision;
    Vector3 head(0, 2, 0), point(0, 2, 4);
    EXPECT_FLOAT_EQ(target.CalculateTarget(head, point), 1);
    GameObject* wall = StaticBox("Pillar", {0, 2, 1.25f}, {2, 2, 0.5f});  // near face 1 m from the head
    Physics::SyncTransforms();
    EXPECT_NEAR(target.CalculateTarget(head, point), (1.0f - 0.5f) / 4, 1e-4f);
    wall->transform().SetPosition({0, 2, 2.5f});  // beyond radius + 1
    Physics::SyncTransforms();
    EXPECT_FLOAT_EQ(target.CalculateTarget(head, point), 1);
    // Head and point together: no ray of zero length, the view counts as clear.
    EXPECT_FLOAT_EQ(target.CalculateTarget(head, head), 1);
}

TEST_F(CameraCollisionTest, TheNearClipPlaneSwitchesAtTwoMetresOnlyOnAChange) {
    Frame();
    EXPECT_FLOAT_EQ(camera->NearClipPlane(), 0.01f);  // "NearClipPlane" at start
    GameObject* wall = StaticBox("Wall", {0, 1, -2.4f}, {4, 4, 0.2f});
    EXPECT_LT(Query(3), 2);
    EXPECT_FLOAT_EQ(camera->NearClipPlane(), 0.07f);
    camera->SetNearClipPlane(0.3f);  // a change made elsewhere is not undone while nothing switches
    Query(3);
    EXPECT_FLOAT_EQ(camera->NearClipPlane(), 0.3f);
    DestroyImmediate(wall);
    EXPECT_FLOAT_EQ(Query(3), 3);
    EXPECT_FLOAT_EQ(camera->NearClipPlane(), 0.01f);
    // Collision off never casts, but the 2 m rule still holds.
    collision->Enable(false);
    StaticBox("Close", {0, 1, -0.5f}, {4, 4, 0.2f});
    float ratio = 0, allowed = 0;
    collision->ProcessCollision({0, 1, 0}, {0, 2, 0}, Vector3::Forward(), 1.5f, ratio, allowed);
    EXPECT_FLOAT_EQ(ratio, 1);
    EXPECT_FLOAT_EQ(allowed, 1.5f);
    EXPECT_FLOAT_EQ(camera->NearClipPlane(), 0.07f);
}

TEST_F(CameraCollisionTest, AnUnknownAlgorithmNameFallsBackToSimpleAndIsReportedOnce) {
    ASSERT_TRUE(collisionStore->DeserializeText(
        R"({"Default": {"CollisionAlgorithm": ["Selection", 0, "Sideways"]},
            "Transformer": {"CollisionAlgorithm": ["Selection", 0, "Sideways"]}})",
        "doc"));
    EXPECT_EQ(collision->GetCollisionAlgorithm("Sideways"), nullptr);
    EXPECT_EQ(collision->GetCollisionAlgorithm("simple"), nullptr);  // exact text only
    StaticBox("Wall", {0, 1, -2.0f}, {4, 4, 0.2f});
    EXPECT_NEAR(Query(), 1.4f, 1e-3f);
    EXPECT_NEAR(Query(), 1.4f, 1e-3f);
    size_t reports = 0;
    for (const LogEntry& e : Log().Entries()) reports += e.text.find("'Sideways'") != std::string::npos;
    EXPECT_EQ(reports, 1u);
}

TEST_F(CameraCollisionTest, SphericalCastsASphereOrAThinRayFromInsideAWall) {
    UseAlgorithm(1);
    StaticBox("Wall", {0, 1, -2.0f}, {4, 4, 0.2f});  // near face 1.9 behind the target
    // From the start 0.1 past the target the sphere of 0.1 touches at 1.9: 1.9 - 0.5.
    EXPECT_NEAR(Query(3), 1.4f, 1e-3f);
    EXPECT_EQ(collision->sphericalCollision->ray.origin, Vector3(0, 1, 0.1f));
    // A start inside a blocking collider: a thin ray from twice the radius.
    StaticBox("Post", {0, 1, 0.1f}, {0.3f, 0.3f, 0.3f});
    Query(3);
    EXPECT_EQ(collision->sphericalCollision->ray.origin, Vector3(0, 1, 0.2f));
}

TEST_F(CameraCollisionTest, VolumetricBuildsAtMostTenRaysAndClearsThoseNoLongerBuilt) {
    UseAlgorithm(2);
    StaticBox("Wall", {0, 1, -2.0f}, {6, 6, 0.2f});
    struct Case {
        float segments;
        int built;
    };
    // Twelve would run past the buffer of ten; a fifth segment on gets no direction.
    for (const Case& c : {Case{12, 10}, Case{4, 4}, Case{3, 3}, Case{0, 0}}) {
        collisionStore->SetFloat("Default", "ConeSegments", c.segments);
        Frames(10);
        float allowed = Query(3);
        const auto& rays = collision->volumetricCollision->rays;
        for (int i = 0; i < VolumetricCollision::MaxRays; ++i) {
            bool cast = rays[size_t(i)].direction != Vector3();
            EXPECT_EQ(cast, i < std::min(c.built, 4)) << c.segments << " ray " << i;
            if (i >= c.built) {
                EXPECT_EQ(rays[size_t(i)].origin, Vector3()) << c.segments << " ray " << i;
            }
        }
        if (c.built > 0) {
            EXPECT_LT(allowed, 3) << c.segments;
            EXPECT_GE(allowed, 0.5f) << c.segments;
        } else {
            EXPECT_FLOAT_EQ(allowed, 3);  // no ray, no wall
        }
    }
}

}  // namespace
