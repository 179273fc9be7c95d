// The bundled "Game" scene's camera rig and course, with a stand-in hero
// walked down the course by the test.
#include "app/camera_report.h"
#include "camera/camera_collision.h"
#include "camera/camera_manager.h"
#include "camera/default_configs.h"
#include "camera/third_person_camera_mode.h"
#include "camera/transparency_manager.h"

#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "support/game_fixture.h"

using namespace Engine;
using namespace Game::Character;

namespace {

class GameRigTest : public TestSupport::BundledGameTest {
protected:
    void SetUp() override {
        BundledGameTest::SetUp();
        LoadBundledGame();
        manager = CameraManager::Existing();
        ASSERT_NE(manager, nullptr);
        hero = Make("Hero");
        hero->SetTag("Player");
        auto* body = hero->AddComponent<CapsuleCollider>();
        body->SetCenter({0, 1, 0});
        manager->SetCameraTarget(&hero->transform());
        manager->ResetCameraMode();
    }
    CameraManager* manager = nullptr;
    GameObject* hero = nullptr;
};

TEST_F(GameRigTest, TheRigFollowsWithItsStoresAndTheTunedDocument) {
    // The game scene gives the camera its hero to follow: no stand-in target.
    EXPECT_FALSE(Log().Contains(LogLevel::Warning, "Empty CameraTarget! Creating dummy one..."));
    auto* third = dynamic_cast<Modes::ThirdPersonCameraMode*>(manager->GetCurrentCameraMode());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(manager->VantorCamera.Get(), Camera::Main());
    EXPECT_EQ(manager->VantorCamera->gameObject().Name(), "Camera");
    EXPECT_FLOAT_EQ(third->minRotationY, -60);
    EXPECT_FLOAT_EQ(third->maxRotationY, 60);
    EXPECT_NO_THROW(manager->GetCameraModeByType(Modes::Type::ThirdPersonBig));
    // Mode stores are disabled (their mode blends them); the collision store is not.
    EXPECT_FALSE(third->Configuration()->Enabled());
    EXPECT_TRUE(CameraCollision::Instance()->config->Enabled());
    // "Config/ThirdPersonConfig" tunes the distance and the offset.
    EXPECT_FLOAT_EQ(third->Configuration()->GetFloat("Default", "Distance"), 3);
    EXPECT_EQ(third->Configuration()->GetVector3("Aim", "TargetOffset"), Vector3(0.9f, 1.6f, 0));
    EXPECT_FLOAT_EQ(third->Configuration()->GetFloat("Aim", "FOV"), 40);  // untouched by the document
    Frames(60);
    EXPECT_NEAR(Vector3::Distance(manager->VantorCamera->transform().Position(), third->cameraTarget), 3, 0.05f);
    EXPECT_EQ(App::CameraReport::Describe(), "mode ThirdPerson, configuration \"Default\", allowed distance 3.0 m");
}

TEST_F(GameRigTest, WalkingTheCourseTheDoorwayPullsInTheGlassFadesAndTheHedgeIsIgnored) {
    auto* third = dynamic_cast<Modes::ThirdPersonCameraMode*>(manager->GetCurrentCameraMode());
    ASSERT_NE(third, nullptr);
    GameObject* glass = GameObject::Find("CameraCourse/GlassBox");
    ASSERT_NE(glass, nullptr);
    Frames(40);
    float nearestAtDoor = 10, nearestAtHedge = 10, lowestGlassAlpha = 1;
    for (int i = 0; i <= 26 * 30 / 3; ++i) {  // 3 m/s down the course
        float z = float(i) * 0.1f;
        hero->transform().SetPosition({0, 0, z});
        Frame();
        if (z > 10 && z < 13) nearestAtDoor = std::min(nearestAtDoor, third->collisionDistance);
        if (z > 22 && z < 25) nearestAtHedge = std::min(nearestAtHedge, third->collisionDistance);
        lowestGlassAlpha = std::min(lowestGlassAlpha, TransparencyManager::GetAlpha(glass));
    }
    EXPECT_LT(nearestAtDoor, 2.5f);
    EXPECT_FLOAT_EQ(nearestAtHedge, 3);
    EXPECT_LT(lowestGlassAlpha, 0.7f);
    Frames(60);
    EXPECT_EQ(TransparencyManager::GetAlpha(glass), 1.0f);  // its own material, back to alpha 1
}

}  // namespace
