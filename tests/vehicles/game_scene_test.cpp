// The bundled "Game" scene's parked car: it stands without an error while
// nobody drives it, and driven, the camera and the sector grid follow it.
#include "camera/camera_manager.h"
#include "camera/vehicle_camera_mode.h"
#include "platform/input.h"
#include "platform/navigation.h"
#include "platform/rendering.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "services/helpfull_ads_manager.h"
#include "support/game_fixture.h"
#include "ui/danger_indicator.h"
#include "vehicles/car_controller.h"
#include "vehicles/drivable_car.h"
#include "vehicles/vehicle_status.h"
#include "world/sector_manager.h"

namespace {

using Engine::Vector3;
using Game::Vehicle::DrivableCar;

class GameSceneCar : public TestSupport::BundledGameTest {
protected:
    void SetUp() override {
        BundledGameTest::SetUp();
        LoadBundledGame();
        Engine::GameObject* parked = Engine::GameObject::Find("ParkedCar");
        ASSERT_NE(parked, nullptr);
        car = parked->GetComponent<DrivableCar>();
    }
    DrivableCar* car = nullptr;
};

TEST_F(GameSceneCar, ParkedItStandsDrivenTheCameraAndTheSectorsFollow) {
    Frames(30 * 12);
    EXPECT_EQ(Log().Count(Engine::LogLevel::Error), 0u);
    ASSERT_TRUE(car->gameObject().ActiveInHierarchy());
    // It stands where it was put, on its wheels, its origin raised by the
    // loaded suspension.
    Vector3 at = car->transform().Position();
    EXPECT_LT(Vector3::Distance({at.x, 0, at.z}, {20, 0, 6}), 0.05f);
    EXPECT_NEAR(at.y, 0.08f, 0.02f);
    EXPECT_TRUE(car->Wheels->ActiveSelf());
    EXPECT_TRUE(car->OnGround);
    EXPECT_FALSE(car->controller);

    Player* hero = PlayerManager::Instance()->Player();
    ASSERT_NE(hero, nullptr);
    car->Drive(hero);
    auto* controller = dynamic_cast<Game::Vehicle::CarController*>(car->controller.Get());
    ASSERT_NE(controller, nullptr);
    auto* cameras = Game::Character::CameraManager::Existing();
    auto* mode = dynamic_cast<Game::GlobalComponent::VehicleCameraMode*>(cameras->GetCurrentCameraMode());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Target.Get(), car->GetTransform());
    EXPECT_EQ(mode->Configuration()->GetCurrentMode(), "Default");

    // The car's panel is up; full throttle (on the axis its stick owned).
    Engine::VirtualInput::RegisterAxis("Vertical", this);
    Engine::VirtualInput::SetAxis("Vertical", 1, this);
    Frames(30 * 3);
    EXPECT_GT(car->Speed(), 10);
    // Moved two sectors away from the course: the camera and the grid follow.
    car->MainRigidbody()->SetPosition({20, 0.3f, -225});
    Frames(30 * 4);
    Engine::Transform* camera = Engine::Camera::Main()->GetTransform();
    // Behind the car along its heading, at the "Default" distance from its
    // offset point, pulled back with speed by at most that distance again.
    Vector3 ahead = car->transform().Position() - camera->Position();
    ahead.y = 0;
    Vector3 heading = car->transform().Forward();
    heading.y = 0;
    EXPECT_GT(Vector3::Dot(ahead.Normalized(), heading.Normalized()), 0.99f);
    float distance = Vector3::Distance(camera->Position(), car->transform().Position() + Vector3{0, 1.8f, 0});
    EXPECT_GE(distance, 6 - 0.05f);
    // Measured from 1.8 m above the car's origin, not from the mode's own
    // offset point: a metre is allowed for the difference.
    EXPECT_LE(distance, 12 + 1.0f);
    const SectorManager& sectors = SectorManager::Instance();
    EXPECT_EQ(sectors.ViewerSector(), sectors.GetSector(car->transform().Position()));
    EXPECT_TRUE(sectors.IsInActiveSector(car->transform().Position()));
    Frames(30 * 12);
    EXPECT_TRUE(car->gameObject().ActiveInHierarchy());
    EXPECT_EQ(Log().Count(Engine::LogLevel::Error), 0u);
}

// The lot's pond: driven in, the car drowns its engine and the banner warns.
TEST_F(GameSceneCar, ThePondDrownsTheEngine) {
    Player* hero = PlayerManager::Instance()->Player();
    car->Drive(hero);
    auto* controller = dynamic_cast<Game::Vehicle::CarController*>(car->controller.Get());
    Frames(10);
    Engine::GameObject* pond = Engine::GameObject::Find("Parking/Pond");
    ASSERT_NE(pond, nullptr);
    car->MainRigidbody()->SetPosition(pond->transform().Position() + Vector3{0, -1.4f, 0});
    Frames(30);
    EXPECT_TRUE(car->DeepInWater);
    EXPECT_FALSE(controller->engineEnabled);
    EXPECT_TRUE(Game::UI::DangerIndicator::IsActive());
    EXPECT_EQ(Log().Count(Engine::LogLevel::Error), 0u);
}

// The obstacle that a walk to the parked car switches on carves the car out of
// the block's navigation mesh (a tiled one, built by the scene's surface), and
// removing it gives the ground back.
TEST_F(GameSceneCar, AWalkToTheParkedCarCarvesItOutOfTheBlocksMesh) {
    Frames(30);
    Engine::NavMeshData* mesh = Engine::NavigationSystem::Get().Mesh(0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->Tiled());
    Vector3 under = car->transform().Position();
    Engine::NavMeshHit hit;
    ASSERT_TRUE(Engine::NavMesh::SamplePosition(under, hit, 0.5f, Engine::NavMesh::AllAreas));

    auto* access = PlayerInteractionsManager::InstanceOrNull();
    ASSERT_NE(access, nullptr);
    access->AddObstacle(car);
    ASSERT_EQ(access->vehiclesWithObstacles.size(), 1u);
    Frames(2);
    EXPECT_FALSE(Engine::NavMesh::SamplePosition(under, hit, 0.5f, Engine::NavMesh::AllAreas));
    access->RemoveObstacles();
    Frames(2);
    EXPECT_TRUE(Engine::NavMesh::SamplePosition(under, hit, 0.5f, Engine::NavMesh::AllAreas));
    EXPECT_EQ(Log().Count(Engine::LogLevel::Error), 0u);
}

}  // namespace

namespace {

Engine::Routine CountFrames(int& frames) {
    for (;;) {
        ++frames;
        co_await Engine::NextFrame();
    }
}

// The rewarded repair mends the player's last car by half its maximum health
// and puts out its fire: the engine runs again and the status's routines stop.
TEST_F(GameSceneCar, ARepairHelpMendsTheLastCarAndPutsItOut) {
    Player* hero = PlayerManager::Instance()->Player();
    car->Drive(hero);
    // Getting in names the car the player's last vehicle.
    auto* access = PlayerInteractionsManager::InstanceOrNull();
    ASSERT_NE(access, nullptr);
    access->LastDrivableVehicle = car;
    Frames(2);
    auto* controller = car->controller.Get();
    ASSERT_NE(controller, nullptr);
    Game::Vehicle::VehicleStatus* status = car->GetVehicleStatus();
    ASSERT_NE(status, nullptr);
    status->Health.Setup(10, 100);
    status->burned = true;
    controller->DisableEngine();
    int burning = 0;
    status->StartRoutine(CountFrames(burning));
    Frames(2);
    ASSERT_GT(burning, 0);

    Engine::GameObject* helpObject = Engine::GameObject::Create("Repair");
    auto* repair = helpObject->AddComponent<RepairAds>();
    EXPECT_EQ(repair->HelpType(), HelpfullAdsType::VehicleRepair);
    repair->HelpAccepted();
    EXPECT_FLOAT_EQ(status->Health.Current, 60);
    EXPECT_FALSE(status->burned);
    EXPECT_TRUE(controller->engineEnabled);
    const int stopped = burning;
    Frames(3);
    EXPECT_EQ(burning, stopped);

    // A second repair only adds health, clamped at the maximum.
    repair->HelpAccepted();
    EXPECT_FLOAT_EQ(status->Health.Current, 100);
}

}  // namespace
