#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "core/persistant_data.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "quests/game_event_manager.h"
#include "ui/danger_indicator.h"
#include "vehicle_fixture.h"
#include "vehicles/driver_status.h"
#include "vehicles/dummy_driver.h"
#include "world/sector_manager.h"

namespace VehicleTests {
namespace {

using Game::GlobalComponent::Qwest::GameEventManager;
using Game::UI::DangerIndicator;
using Game::Vehicle::DrivableVehicle;
using Game::Vehicle::DummyDriver;

class WaterAndSectors : public VehicleTest {
protected:
    // A live, switched-off object that the pool copies as a template.
    Engine::GameObject* Template(const char* name) {
        Engine::GameObject* go = Make(name);
        go->SetActive(false);
        return go;
    }

    // An NPC template: its root, its status and the quiet controller every
    // NPC takes when it comes out of the pool.
    BaseNPC* NpcTemplate(const char* name) {
        if (!quietController) quietController = Template("QuietController")->AddComponent<BaseControllerNPC>();
        Engine::GameObject* go = Template(name);
        BaseNPC* npc = go->AddComponent<BaseNPC>();
        npc->Controllers.push_back({BaseNPC::NPCControllerType::Simple, quietController});
        go->AddComponent<BaseStatusNPC>()->Health = CharacterStat("Health", 80, 0);
        go->AddComponent<Engine::CapsuleCollider>();
        return npc;
    }

    // A dummy driver seated in the car, as the traffic seats one.
    DummyDriver* SeatDriver(DrivableCar* car) {
        Engine::GameObject* model = Template("DriverModel");
        Engine::GameObject* rig = Make("metarig", model->GetTransform());
        Make("hips", rig->GetTransform());
        Engine::GameObject* status = Template("DriverStatus");
        status->AddComponent<Game::Enemy::DriverStatus>();
        Engine::GameObject* dummyTemplate = Template("DummyDriver");
        auto* prototype = dummyTemplate->AddComponent<DummyDriver>();
        prototype->DriverModel = model;
        prototype->DriverNPC = NpcTemplate("DriverNPC");
        prototype->DriverVehStatusPrefab = status;
        DummyDriver* dummy = pool->GetFromPool(prototype);
        dummy->transform().SetParent(car->VehiclePoints.DriverPosition.Get(), false);
        dummy->InitDriver(car);
        return dummy;
    }

    void Sectors() {
        Engine::GameObject* camera = Make("Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<Engine::Camera>();
        viewer = camera->GetTransform();
        Make("Sectors")->AddComponent<SectorManager>();
    }

    Engine::Transform* viewer = nullptr;
    BaseControllerNPC* quietController = nullptr;
};

// Deep in water with a driver, every physics step tells the quests the car
// is sinking; the player's engine is off and the warning shows until he is
// out of the water again.
TEST_F(WaterAndSectors, SinkingWithADriverIsAnnouncedEveryStep) {
    GameEventManager* hub = Make("Hub")->AddComponent<GameEventManager>();
    int sinking = 0;
    hub->VehicleDrawingEvent.Add([&sinking](DrivableVehicle*) { ++sinking; });
    Engine::GameObject* hud = Make("Danger");
    hud->SetActive(false);
    auto* danger = hud->AddComponent<DangerIndicator>();
    Engine::GameObject* panel = Make("Panel", hud->GetTransform());
    danger->Panel = panel;
    danger->MessageText = panel->AddComponent<Engine::Text>();
    hud->SetActive(true);

    Water({0, 0, 0}, 3);
    DrivableCar* car = TakeCar();
    CarController* controller = Drive(car);
    auto* status = Make("PlayerDriver")->AddComponent<Game::Enemy::DriverStatus>();
    status->Init(hero->GetGameObject(), true);
    car->CurrentDriver = status;
    Frames(30, Step);
    ASSERT_TRUE(car->DeepInWater);
    ASSERT_FLOAT_EQ(car->WaterDepth(), 3);
    int before = sinking;
    Frames(25, Step);
    EXPECT_EQ(sinking - before, 25);
    EXPECT_FALSE(controller->engineEnabled);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(danger->MessageText->GetText(), "You are drowning.");
    EXPECT_FALSE(car->IsAbleToEnter());

    car->CurrentDriver = nullptr;
    Frames(5, Step);
    EXPECT_EQ(sinking - before, 25);

    car->MainRigidbody()->SetPosition({40, 0.2f, 0});
    Frames(5, Step);
    EXPECT_FALSE(car->WaterSensor->InWater());
    EXPECT_TRUE(controller->engineEnabled);
    EXPECT_FALSE(panel->ActiveSelf());
}

// A seated NPC driver is thrown out once, as an NPC of his own, and the car
// no longer names a driver or a side.
TEST_F(WaterAndSectors, ASinkingCarDropsItsSeatedDriverOnce) {
    DrivableCar* car = TakeCar();
    DummyDriver* dummy = SeatDriver(car);
    ASSERT_TRUE(dummy->HaveDriver());
    ASSERT_EQ(car->DummyDriver.Get(), dummy);
    ASSERT_EQ(car->CurrentDriver.Get(), dummy->DriverStatus.Get());
    car->GetVehicleStatus()->Faction = Faction::Civilian;
    Engine::Transform* hips = dummy->SeatedModel()->transform().Find("metarig/hips");
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(dummy->StatusObject()->transform().Parent(), hips);

    Water({0, 0, 0}, 3);
    Frames(60, Step);
    EXPECT_FALSE(dummy->gameObject().ActiveSelf());
    EXPECT_FALSE(car->DummyDriver);
    EXPECT_FALSE(car->CurrentDriver);
    EXPECT_EQ(car->GetVehicleStatus()->Faction, Faction::NoneFaction);
    BaseNPC* npc = dummy->ReleasedNPC();
    ASSERT_NE(npc, nullptr);
    EXPECT_TRUE(npc->gameObject().ActiveInHierarchy());
    EXPECT_EQ(npc->QuietControllerType, BaseNPC::NPCControllerType::Pedestrian);
    EXPECT_TRUE(npc->GetComponent<BaseStatusNPC>()->IsInWater);
    Frames(60, Step);
    EXPECT_EQ(pool->Config("DriverNPC")->ItemsInUse, 1);
    EXPECT_EQ(pool->Config("DriverModel")->ItemsInUse, 0);
    EXPECT_EQ(pool->Config("DriverStatus")->ItemsInUse, 0);
}

// Outside the active sectors a racer stays; any other pooled car goes back
// to the pool, within 10 s of its sector turning inactive; one that the pool
// never gave out is destroyed.
TEST_F(WaterAndSectors, VehiclesOutsideTheActiveSectorsGo) {
    Sectors();
    DrivableCar* racer = TakeCar({400, 0, 400});
    racer->gameObject().SetTag("Racer");
    DrivableCar* playerRacer = TakeCar({420, 0, 400});
    playerRacer->gameObject().SetTag("PlayerRacer");
    DrivableCar* stray = TakeCar({440, 0, 400});
    DrivableCar* near = TakeCar({20, 0, 20});
    Engine::Ref<Engine::GameObject> placed(
        Engine::Instantiate(Engine::LoadTemplate("Car"), Vector3{-400, 0, 400}, Quaternion::Identity()));
    Frame(Step);
    EXPECT_FALSE(pool->IsInUse(stray->GetGameObject()));
    EXPECT_FALSE(placed);
    Frames(600, Step);
    EXPECT_TRUE(pool->IsInUse(racer->GetGameObject()));
    EXPECT_TRUE(pool->IsInUse(playerRacer->GetGameObject()));
    EXPECT_TRUE(pool->IsInUse(near->GetGameObject()));

    viewer->SetPosition({-450, 0, -450});
    int steps = 0;
    while (SectorManager::Instance().IsInActiveSector(near->transform().Position())) {
        Frame(Step);
        ASSERT_LT(++steps, 500);
    }
    steps = 0;
    while (pool->IsInUse(near->GetGameObject())) {
        Frame(Step);
        ASSERT_LE(++steps, 500);  // 10 s
    }
    EXPECT_TRUE(pool->IsInUse(racer->GetGameObject()));
}

// Clearing an area takes the cars in it (a driven one lets its driver out)
// and the NPCs back to the pool and leaves everything outside it.
TEST_F(WaterAndSectors, AnAreaClearingTakesCarsAndNpcsBack) {
    DrivableCar* parked = TakeCar({5, 0, 0});
    DrivableCar* driven = TakeCar({-10, 0, 5});
    DrivableCar* farCar = TakeCar({100, 0, 0});
    BaseNPC* npcTemplate = NpcTemplate("Walker");
    BaseNPC* npc = pool->GetFromPool(npcTemplate, Vector3{0, 0, 10});
    BaseNPC* farNpc = pool->GetFromPool(npcTemplate, Vector3{60, 0, 0});
    for (BaseNPC* n : {npc, farNpc}) n->GetComponent<BaseStatusNPC>()->Init();
    Drive(driven);
    Frames(10, Step);

    EntityManager::Instance().ReturnToPoolAllEnemiesAroundPoint({0, 0, 0}, 30);
    EXPECT_FALSE(pool->IsInUse(parked->GetGameObject()));
    EXPECT_FALSE(pool->IsInUse(driven->GetGameObject()));
    EXPECT_FALSE(pool->IsInUse(npc->GetGameObject()));
    EXPECT_TRUE(pool->IsInUse(farCar->GetGameObject()));
    EXPECT_TRUE(pool->IsInUse(farNpc->GetGameObject()));
    EXPECT_EQ(pool->Config("CarController")->ItemsInUse, 0);
    Frames(10, Step);
    EXPECT_TRUE(pool->IsInUse(farCar->GetGameObject()));
}

}  // namespace
}  // namespace VehicleTests
