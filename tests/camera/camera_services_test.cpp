/*
 * Checks how a collider is classed for the camera from its trigger flag and tag, and that a camera
 * service is created once under the scene's GameCamera object and found again on a later call.
 */
#include "camera/camera_collision.h"
#include "camera/camera_instance.h"

#include "platform/physics.h"
#include "support/engine_fixture.h"

using namespace Engine;
using namespace Game::Character;

namespace {
class CameraServicesTest : public TestSupport::EngineTest {};
}  // namespace

TEST_F(CameraServicesTest, AColliderCountsForTheCameraByTriggerAndTag) {
    struct Case {
        const char* tag;
        bool trigger;
        CollisionClass expected;
    } cases[] = {
        {"Untagged", false, CollisionClass::Collision},
        {"Player", true, CollisionClass::Trigger},  // a trigger first, whatever its tag
        {"Player", false, CollisionClass::Ignore},
        {"CameraTransparent", false, CollisionClass::IgnoreTransparent},
    };
    for (const Case& c : cases) {
        GameObject* go = Make(c.tag);
        go->SetTag(c.tag);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetIsTrigger(c.trigger);
        // The class comes from a static call on the collider, so no collision service is built
        // here.
        EXPECT_EQ(CameraCollision::ClassOf(*box), c.expected) << c.tag << " " << c.trigger;
    }
}

TEST_F(CameraServicesTest, ServicesShareTheScenesCameraRoot) {
    GameObject* root = Make("GameCamera");
    struct Service : Component {};
    Service* made = Utils::CameraInstance::CreateInstance<Service>("Service");
    EXPECT_EQ(made->transform().Parent(), &root->transform());
    made->gameObject().SetActive(false);  // an inactive service is still the one
    EXPECT_EQ(Utils::CameraInstance::CreateInstance<Service>("Service"), made);
    // A count of two would mean the second call had passed over the inactive service and made
    // another.
    EXPECT_EQ(root->transform().ChildCount(), 1);
}
