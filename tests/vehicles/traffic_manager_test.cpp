// The traffic manager on a straight two-way road with the bundled car: the
// deferred start, spawning beyond the spawn distance under the caps, police
// by the wanted level, the transformer cap, blocked lanes, the vehicle's
// before-return callbacks through the real pool, and the mended faults.
#include "vehicles/traffic_manager.h"

#include "ai/base_npc.h"
#include "ai/factions_manager.h"
#include "platform/rendering.h"
#include "ui/player_info_manager.h"
#include "vehicle_fixture.h"
#include "vehicles/autopilot.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/dummy_driver.h"
#include "vehicles/traffic_driver.h"
#include "world/sector_manager.h"

#include <memory>
#include <string>

using Engine::Vector3;
using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficManager;
using Game::Vehicle::DrivableVehicle;

namespace {

class TrafficTest : public VehicleTests::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        Engine::GameObject* camera = Make("Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<Engine::Camera>();
        sectors = Make("Sectors")->AddComponent<SectorManager>();
        factionData = std::make_unique<FactionData>();
        factionData->PlayerDefaultRelations = {{Faction::Police, 0}, {Faction::Civilian, 0}};
        Engine::GameObject* factionsObject = Make("Factions");
        factionsObject->SetActive(false);
        factions = factionsObject->AddComponent<FactionsManager>();
        factions->factionData = factionData.get();
        factionsObject->SetActive(true);

        obstacleLayer = Engine::LayerMask::NameToLayer("TrafficPseudoObstacles");
        Engine::GameObject* trafficObject = Make("Traffic");
        trafficObject->SetActive(false);
        traffic = trafficObject->AddComponent<TrafficManager>();
        traffic->CollisionDetectionLayes = 1 << obstacleLayer;
        traffic->TrafficDriverPrefab =
            Template("TestTrafficDriver", "TrafficDriver")->GetComponent<Game::Traffic::TrafficDriver>();
        traffic->AutopilotPrefab = Template("TestAutopilot", "Autopilot")->GetComponent<Game::Vehicle::Autopilot>();
        car = Engine::LoadTemplate("Car")->GetComponent<DrivableVehicle>();
        traffic->VehiclesPrefab = {car};
        traffic->CopVehiclesPrefab = {car};
        traffic->MaxCountVehicles = 6;
        trafficObject->SetActive(true);

        // A two-way road along z = 50, a point every 50 m from x = -100 to 150.
        for (int i = 0; i < 6; ++i) road.push_back(traffic->AddRoadPoint({-100.0f + 50 * i, 0, 50}, 2));
        for (size_t i = 0; i + 1 < road.size(); ++i) {
            TrafficManager::Link(road[i], road[i + 1]);
            TrafficManager::Link(road[i + 1], road[i]);
        }
        Frame(VehicleTests::Step);
    }

    Engine::GameObject* Template(const std::string& name, const std::string& component) {
        return Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": ")" + name + R"(", "components": {")" + component + R"(": {}}})"), name);
    }
    void Seconds(double s) { Frames(static_cast<int>(s / VehicleTests::Step + 0.5), VehicleTests::Step); }
    std::vector<DrivableVehicle*> Vehicles() const {
        std::vector<DrivableVehicle*> out;
        for (const auto& ref : traffic->SpawnedVehicles())
            if (ref) out.push_back(ref.Get());
        return out;
    }
    static Game::Vehicle::Autopilot* AutopilotOf(DrivableVehicle* v) {
        return v->GetComponentInChildren<Game::Vehicle::Autopilot>(true);
    }
    // Obstacles over both lane starts of the point towards `to`.
    void Block(RoadPoint* point, RoadPoint* to) {
        for (int lane = 1; lane <= point->LineCount; ++lane) {
            Vector3 start, end;
            traffic->CalcTargetPoint(point, to, lane, start, end);
            Engine::GameObject* box = Make("Obstacle");
            box->SetLayer(obstacleLayer);
            box->transform().SetPosition(start);
            box->AddComponent<Engine::BoxCollider>();
        }
    }

    SectorManager* sectors = nullptr;
    std::unique_ptr<FactionData> factionData;
    FactionsManager* factions = nullptr;
    TrafficManager* traffic = nullptr;
    DrivableVehicle* car = nullptr;
    std::vector<RoadPoint*> road;
    int obstacleLayer = 0;
};

TEST_F(TrafficTest, CarsAppearOnlyAfterTheDeferredStartBeyondTheSpawnDistanceUnderTheCap) {
    Seconds(9.9);
    EXPECT_FALSE(traffic->Awaked());
    EXPECT_TRUE(Vehicles().empty());
    Seconds(0.2);
    ASSERT_TRUE(traffic->Awaked());
    EXPECT_EQ(Vehicles().size(), 1u) << "the first slow update runs at once";
    Seconds(0.5);
    EXPECT_EQ(Vehicles().size(), 2u) << "one car per half second";
    Seconds(5);
    EXPECT_EQ(Vehicles().size(), 6u);
    EXPECT_EQ(traffic->CurrentVehicleCount(), 6);
    for (DrivableVehicle* v : Vehicles()) {
        auto* driver = v->GetComponentInChildren<Game::Traffic::TrafficDriver>(true);
        ASSERT_TRUE(driver);
        EXPECT_GT(Vector3::Distance(driver->FromPoint()->Point, sectors->DynamicWorldCenter()), 100);
        EXPECT_EQ(v->transform().Parent(), &traffic->transform());
    }
}

// The start fills the pools of what a car's death takes in play: its wreck.
TEST_F(TrafficTest, TheStartPreWarmsTheWrecks) {
    Seconds(10.1);
    ASSERT_TRUE(traffic->Awaked());
    ASSERT_NE(pool->Config("DestroyedCar"), nullptr);
    EXPECT_EQ(pool->VacantCount("DestroyedCar"), 5u);
}

TEST_F(TrafficTest, ReturningACarRunsItsCallbacksAndFreesItsSlot) {
    traffic->AwakeDeferred();
    Seconds(0.02);
    ASSERT_EQ(Vehicles().size(), 1u);
    DrivableVehicle* v = Vehicles()[0];
    auto* driver = v->GetComponentInChildren<Game::Traffic::TrafficDriver>(true);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->transform().Parent(), &v->transform());
    // The car faces along its lane.
    Vector3 along = driver->ToPoint()->Point - driver->FromPoint()->Point;
    EXPECT_GT(Vector3::Dot(v->transform().Forward(), along.Normalized()), 0.99f);

    traffic->MaxCountVehicles = 0;
    EXPECT_TRUE(pool->ReturnToPool(v));
    EXPECT_EQ(traffic->CurrentVehicleCount(), 0);
    EXPECT_TRUE(Vehicles().empty());
    EXPECT_FALSE(driver->GetGameObject()->ActiveSelf()) << "the driver went back with the car";
    EXPECT_FALSE(driver->ToPoint()) << "and was de-initialised";
}

TEST_F(TrafficTest, PoliceFollowTheWantedLevel) {
    struct Case {
        float relation;
        int stars, maxCops;
        bool spawns;
    };
    const Case cases[] = {{-1.5f, 0, 0, false}, {-2, 1, 1, true}, {-4, 2, 2, true}, {4, 2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relation);
        factions->ChangePlayerRelations(Faction::Police,
                                        c.relation - factions->GetPlayerRelationsValue(Faction::Police));
        Seconds(1.1);  // past the cooldown
        EXPECT_EQ(traffic->CheckCopsSpawn(), c.spawns);
        EXPECT_EQ(traffic->CurrentStarsCount(), c.stars);
        EXPECT_EQ(traffic->MaxCopsVehicle(), c.maxCops);
    }

    // Two stars: two police cars, and the cooldown starts only at the cap.
    traffic->MaxCountVehicles = 10;
    factions->ChangePlayerRelations(Faction::Police, -4 - factions->GetPlayerRelationsValue(Faction::Police));
    traffic->AwakeDeferred();
    Seconds(0.02);
    EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 1);
    EXPECT_EQ(traffic->LastCopsSpawnTime(), 0) << "below the cap the cooldown does not start";
    Seconds(0.5);
    EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 2);
    EXPECT_GT(traffic->LastCopsSpawnTime(), 0);
    Seconds(1.5);
    EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 2);
    int cops = 0;
    for (DrivableVehicle* v : Vehicles()) cops += AutopilotOf(v) != nullptr;
    EXPECT_EQ(cops, 2);
    EXPECT_EQ(Vehicles().size(), 5u) << "civilian cars beside them";

    // A police car returned while its driver sits in it frees its slot.
    for (DrivableVehicle* v : Vehicles())
        if (AutopilotOf(v)) {
            pool->ReturnToPool(v);
            break;
        }
    EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 1);
}

TEST_F(TrafficTest, TheTransformerCapFollowsThePlayersLevel) {
    Engine::GameObject* economyObject = Make("Economy");
    auto* economy = economyObject->AddComponent<Game::Character::PlayerInfoManager>();
    traffic->TransformersMaxCountOnHighLevel = 7;
    traffic->AwakeDeferred();
    EXPECT_EQ(traffic->TransformersMaxCountOnHighLevel, 6);
    for (const auto& [level, cap] : {std::pair{8, 2}, {9, 4}, {16, 4}, {17, 6}}) {
        economy->SetInfoValue(Game::Character::PlayerInfoType::LvL, level);
        EXPECT_EQ(traffic->TransformersMaxCount(), cap) << level;
    }
    traffic->SetTransformersMaxCount(11);
    EXPECT_EQ(traffic->TransformersMaxCountOnHighLevel, 9);
}

TEST_F(TrafficTest, APointWithEveryLaneBlockedSpawnsNothingAndTheSearchGoesOn) {
    Block(road[5], road[4]);
    EXPECT_EQ(traffic->SpawnVehicleAtPoint(road[5]), 0);
    EXPECT_TRUE(Vehicles().empty());
    // Only the far points offer themselves: the search finds the free one.
    std::unordered_map<int, std::vector<RoadPoint*>> points{{sectors->GetSector(road[5]->Point), {road[5], road[0]}},
                                                            {sectors->GetSector(road[0]->Point), {road[5], road[0]}}};
    EXPECT_EQ(traffic->SpawnTraffic(1, points, &TrafficManager::SpawnVehicleAtPoint), 1);
    auto* driver = Vehicles()[0]->GetComponentInChildren<Game::Traffic::TrafficDriver>(true);
    EXPECT_EQ(driver->FromPoint(), road[0]);
    EXPECT_EQ(traffic->SpawnTraffic(0, points, &TrafficManager::SpawnVehicleAtPoint), 0);
}

TEST_F(TrafficTest, UnavailableKindsFallThroughAndNothingCrashesWithoutTemplates) {
    factions->ChangePlayerRelations(Faction::Police, -4);
    Seconds(1.1);
    traffic->CopVehiclesPrefab.clear();
    EXPECT_EQ(traffic->SpawnVehicleAtPoint(road[0]), 1) << "no police car: a civilian one";
    EXPECT_FALSE(AutopilotOf(Vehicles()[0]));
    traffic->VehiclesPrefab.clear();
    EXPECT_EQ(traffic->SpawnVehicleAtPoint(road[5]), 0);
    traffic->VehiclesPrefab = {nullptr};
    EXPECT_EQ(traffic->SpawnVehicleAtPoint(road[5]), 0);
    // Pedestrians: no sector mix, no spawn.
    RoadPoint* walk = traffic->AddPedestrianPoint({150, 0, 60}, 1);
    RoadPoint* walk2 = traffic->AddPedestrianPoint({160, 0, 60}, 1);
    TrafficManager::Link(walk, walk2);
    TrafficManager::Link(walk2, walk);
    EXPECT_EQ(traffic->SpawnPedestrtianAtPoint(walk), 0);
}

TEST_F(TrafficTest, CalmingThePoliceLeavesTheCarThePlayerDrives) {
    factions->ChangePlayerRelations(Faction::Police, -4);
    Seconds(1.1);
    traffic->VehiclesPrefab.clear();
    ASSERT_EQ(traffic->SpawnVehicleAtPoint(road[0]), 1);
    ASSERT_EQ(traffic->SpawnVehicleAtPoint(road[5]), 1);
    std::vector<DrivableVehicle*> cops = Vehicles();
    ASSERT_EQ(cops.size(), 2u);
    // The player took the second one: a controller is bound to it.
    cops[1]->controller = Make("Controller")->AddComponent<Game::Vehicle::CarController>();
    traffic->CalmDownCops();
    EXPECT_FALSE(cops[0]->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(cops[1]->GetGameObject()->ActiveSelf());
    traffic->ClearTraffic();
    EXPECT_TRUE(cops[1]->GetGameObject()->ActiveSelf());
    cops[1]->controller = nullptr;
    traffic->AllowSpawnTraffic(false);
    EXPECT_FALSE(cops[1]->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(Vehicles().empty());
    EXPECT_EQ(traffic->SpawnTraffic(1, {}, &TrafficManager::SpawnVehicleAtPoint), 0);
}

TEST_F(TrafficTest, ADriverWhoGotOutHoldsAPedestrianSlotUntilHeGoesBack) {
    Engine::GameObject* npcTemplate = Engine::LoadTemplate("Pedestrian");
    ASSERT_TRUE(npcTemplate);
    for (int round = 0; round < 3; ++round) {
        auto* npc = pool->GetFromPool<BaseNPC>(npcTemplate, {0, 0, 5});
        traffic->TakePedestrianSlot(npc);
        EXPECT_EQ(traffic->CurrentPedestrianCount(), 1);
        EXPECT_EQ(traffic->SpawnedNpcs().size(), 1u);
        pool->ReturnToPool(npc);
        EXPECT_EQ(traffic->CurrentPedestrianCount(), 0) << "the count does not creep";
        EXPECT_TRUE(traffic->SpawnedNpcs().empty());
    }
    traffic->TakePedestrianSlot(nullptr);
    EXPECT_EQ(traffic->CurrentPedestrianCount(), 1);
    traffic->FreePedestrianSlot();
}

TEST_F(TrafficTest, AnUnusableGraphTextLeavesBothGraphsEmptyAndTheStartGoesOn) {
    Engine::GameObject* trafficObject = Make("Traffic2");
    trafficObject->SetActive(false);
    auto* second = trafficObject->AddComponent<TrafficManager>();
    trafficObject->SetActive(true);
    const std::string good = R"([{"$id":"1","Point":{"x":150,"y":0,"z":0},"RoadLinks":[{"Link":{"$ref":"2"}}]},
        {"$id":"2","Point":{"x":160,"y":0,"z":0},"RoadLinks":[{"Link":{"$ref":"1"}}]}])";
    ExpectError("Sidewalks:1: point \"1\": a link names the unknown point \"9\"");
    EXPECT_FALSE(second->LoadGraphs(good, "Roads",
                                    R"([{"$id":"1","Point":{"x":0,"y":0,"z":0},"RoadLinks":[{"Link":{"$ref":"9"}}]}])",
                                    "Sidewalks"));
    EXPECT_TRUE(second->RoadPoints().empty());
    EXPECT_TRUE(second->SidewalkPoints().empty());
    EXPECT_TRUE(second->LoadGraphs(good, "Roads", good, "Sidewalks"));
    EXPECT_EQ(second->RoadPoints().size(), 2u);
    EXPECT_EQ(second->SidewalkPointsOfSector(sectors->GetSector({150, 0, 0}))->size(), 2u);
}

TEST(TrafficManagerInstance, MissingManagerIsAnError) {
    Engine::Runtime runtime;
    try {
        TrafficManager::Instance();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "TrafficManager is not initialized");
    }
}

}  // namespace
