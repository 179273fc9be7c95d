/*
 * Makes primitives through the engine's scene calls and checks them from outside, by their
 * components, their renderer's bounds and raycasts against their colliders. A table drives the
 * shape test, with one half size per primitive predicting both the bounds and the ray distances.
 * The other tests take the collider off a sphere and drop a cube with a Rigidbody onto a plane.
 */
#include "platform/physics.h"
#include "platform/rendering.h"

#include "support/engine_fixture.h"

using namespace Engine;

namespace {

class Primitives : public TestSupport::EngineTest {};

}  // namespace

// Each primitive's collider has the shape of its renderer: rays from outside
// along each axis meet its surface where the shape says.
TEST_F(Primitives, CollidersAndRenderersMatchTheirShapes) {
    struct Case {
        PrimitiveType type;
        const char* name;
        Vector3 extent;  // half size along x, y, z (0: flat)
    };
    const Case cases[] = {
        {PrimitiveType::Sphere, "Sphere", {0.5f, 0.5f, 0.5f}},
        {PrimitiveType::Capsule, "Capsule", {0.5f, 1, 0.5f}},
        {PrimitiveType::Cube, "Cube", {0.5f, 0.5f, 0.5f}},
        {PrimitiveType::Plane, "Plane", {5, 0, 5}},
    };
    // Empty on the first pass, so the sphere only records its material; each later primitive must
    // then have that same one.
    std::shared_ptr<Material> shared;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = CreatePrimitive(c.type);
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->Name(), c.name);
        EXPECT_EQ(go->GetScene(), SceneManager::GetActiveScene());
        EXPECT_EQ(go->transform().Position(), Vector3{});
        EXPECT_EQ(go->GetComponents<Collider>().size(), 1u);
        auto* renderer = go->GetComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->SharedMaterial(), nullptr);
        if (shared) {
            EXPECT_EQ(renderer->SharedMaterial(), shared);
        }
        shared = renderer->SharedMaterial();
        EXPECT_EQ(renderer->WorldBounds().Size(), c.extent * 2);

        go->transform().SetPosition({0, 0, 100});
        Frame(0.02);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 20, 100}, {0, -1, 0}, hit, 40));
        // The ray starts 20 above the centre, so the capsule (half height 1) is met at 19 and the
        // flat plane at 20.
        EXPECT_NEAR(hit.distance, 20 - c.extent.y, 1e-3f);
        EXPECT_EQ(hit.collider->GetGameObject(), go);
        // A flat shape has no side to meet: a level ray at its height would run within its
        // surface.
        if (c.extent.y > 0) {
            ASSERT_TRUE(Physics::Raycast({-20, 0, 100}, {1, 0, 0}, hit, 40));
            EXPECT_NEAR(hit.distance, 20 - c.extent.x, 1e-3f);
            ASSERT_TRUE(Physics::Raycast({0, 0, 80}, {0, 0, 1}, hit, 40));
            EXPECT_NEAR(hit.distance, 20 - c.extent.z, 1e-3f);
        } else {
            // The plane's edge: inside at 4.9 m from its centre, outside at 5.1 m.
            EXPECT_TRUE(Physics::Raycast({4.9f, 1, 104.9f}, {0, -1, 0}, 2));
            // The hit before this was 4.9 out on both x and z, about 6.9 from the centre, so a
            // disc of radius 5 would fail it.
            EXPECT_FALSE(Physics::Raycast({5.1f, 1, 100}, {0, -1, 0}, 2));
        }
        // Left in place, it would stand where the next case's rays pass.
        DestroyImmediate(go);
        Frame(0.02);
    }
}

TEST_F(Primitives, SphereColliderIsRemovableAndTheRendererStays) {
    GameObject* ball = CreatePrimitive(PrimitiveType::Sphere);
    auto* sphere = ball->GetComponent<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_FLOAT_EQ(sphere->Radius(), 0.5f);
    EXPECT_EQ(sphere->Center(), Vector3{});
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10));
    DestroyImmediate(sphere);
    EXPECT_EQ(ball->GetComponent<Collider>(), nullptr);
    // No frame runs after the removal, so the ray must already miss.
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10));
    EXPECT_NE(ball->GetComponent<MeshRenderer>(), nullptr);
}

TEST_F(Primitives, ABodyComesToRestOnAPlane) {
    CreatePrimitive(PrimitiveType::Plane);
    GameObject* cube = CreatePrimitive(PrimitiveType::Cube);
    cube->transform().SetPosition({0, 2, 0});
    cube->AddComponent<Rigidbody>();
    Frames(150);
    // Half the cube's height above the plane, after a drop of 1.5.
    EXPECT_NEAR(cube->transform().Position().y, 0.5f, 0.02f);
}
