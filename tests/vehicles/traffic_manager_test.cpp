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
#include "vehicles/prefab_distribution.h"
#include "vehicles/traffic_driver.h"
#include "world/sector_manager.h"

#include <memory>
#include <string>

using Engine::Vector3;
using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficManager;
using Game::Vehicle::DrivableVehicle;

namespace {

// Sets up a camera, sectors, factions and a traffic manager on a six-point road. Tests either let
// the clock reach the deferred start or call AwakeDeferred themselves, and some skip both and
// spawn at a chosen point. Police behaviour is steered through the player's relation to the Police
// faction, which SetUp starts at 0.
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
        // The object is activated only after factionData is assigned, so the manager does not wake
        // without its data.
        factionsObject->SetActive(false);
        factions = factionsObject->AddComponent<FactionsManager>();
        factions->factionData = factionData.get();
        factionsObject->SetActive(true);

        obstacleLayer = Engine::LayerMask::NameToLayer("TrafficPseudoObstacles");
        Engine::GameObject* trafficObject = Make("Traffic");
        // Kept inactive until the mask, prefabs and cap are set, for the same reason as the
        // factions object.
        trafficObject->SetActive(false);
        traffic = trafficObject->AddComponent<TrafficManager>();
        // The mask holds a single layer, the one Block puts its boxes on. Other colliders in the
        // scene therefore do not count as lane obstacles.
        traffic->CollisionDetectionLayes = 1 << obstacleLayer;
        traffic->TrafficDriverPrefab =
            Template("TestTrafficDriver", "TrafficDriver")->GetComponent<Game::Traffic::TrafficDriver>();
        traffic->AutopilotPrefab = Template("TestAutopilot", "Autopilot")->GetComponent<Game::Vehicle::Autopilot>();
        car = Engine::LoadTemplate("Car")->GetComponent<DrivableVehicle>();
        traffic->VehiclesPrefab = {car};
        // Police and civilian cars share one prefab, so the tests tell them apart by the Autopilot
        // component below the car and not by the model.
        traffic->CopVehiclesPrefab = {car};
        traffic->MaxCountVehicles = 6;
        trafficObject->SetActive(true);

        // A two-way road along z = 50, a point every 50 m from x = -100 to 150.
        for (int i = 0; i < 6; ++i) road.push_back(traffic->AddRoadPoint({-100.0f + 50 * i, 0, 50}, 2));
        // Links are one-way, so each neighbouring pair is linked twice. The end points road[0] and
        // road[5] are left with a single link, which Block relies on to close a whole point with
        // one call.
        for (size_t i = 0; i + 1 < road.size(); ++i) {
            TrafficManager::Link(road[i], road[i + 1]);
            TrafficManager::Link(road[i + 1], road[i]);
        }
        Frame(VehicleTests::Step);
    }

    // Registers a template that carries one component with default settings, enough for the
    // manager to have a driver prefab to spawn from.
    Engine::GameObject* Template(const std::string& name, const std::string& component) {
        return Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": ")" + name + R"(", "components": {")" + component + R"(": {}}})"), name);
    }
    // Adding 0.5 before the cast rounds to the nearest frame count; a bare cast would lose a frame
    // whenever the division lands just under a whole number.
    void Seconds(double s) { Frames(static_cast<int>(s / VehicleTests::Step + 0.5), VehicleTests::Step); }
    // Returns a fresh list of the cars still alive, in the manager's order. Callers may return
    // cars to the pool while looping over it, since the manager's own list is not the one being
    // walked.
    std::vector<DrivableVehicle*> Vehicles() const {
        std::vector<DrivableVehicle*> out;
        for (const auto& ref : traffic->SpawnedVehicles())
            if (ref) out.push_back(ref.Get());
        return out;
    }
    // A null result is how the tests recognise a civilian car.
    static Game::Vehicle::Autopilot* AutopilotOf(DrivableVehicle* v) {
        return v->GetComponentInChildren<Game::Vehicle::Autopilot>(true);
    }
    // Obstacles over both lane starts of the point towards `to`.
    void Block(RoadPoint* point, RoadPoint* to) {
        // Lanes are numbered from 1 up to and including LineCount, so a two-lane point gets two
        // boxes. Only the lane start is blocked; the end comes back from the same call and is not
        // used here.
        for (int lane = 1; lane <= point->LineCount; ++lane) {
            Vector3 start, end;
            traffic->CalcTargetPoint(point, to, lane, start, end);
            Engine::GameObject* box = Make("Obstacle");
            box->SetLayer(obstacleLayer);
            box->transform().SetPosition(start);
            box->AddComponent<Engine::BoxCollider>();
        }
    }

    // Every car the traffic spawns gets the police driver.
    Game::Traffic::VehicleDriversWeight* UsePoliceDrivers() {
        Engine::GameObject* weights = Make("Drivers");
        // The default driver is assigned before activation, so the component wakes with it already
        // set.
        weights->SetActive(false);
        auto* drivers = weights->AddComponent<Game::Traffic::VehicleDriversWeight>();
        drivers->DefaultDriver = Engine::LoadTemplate("PoliceDriver")->GetComponent<Game::Vehicle::DummyDriver>();
        weights->SetActive(true);
        traffic->VehicleDriversWeight = drivers;
        return drivers;
    }

    SectorManager* sectors = nullptr;
    // The factions manager is given a raw pointer to this data, so the fixture has to own it for
    // as long as the manager may read it.
    std::unique_ptr<FactionData> factionData;
    FactionsManager* factions = nullptr;
    TrafficManager* traffic = nullptr;
    DrivableVehicle* car = nullptr;
    std::vector<RoadPoint*> road;
    int obstacleLayer = 0;
};

TEST_F(TrafficTest, CarsAppearOnlyAfterTheDeferredStartBeyondTheSpawnDistanceUnderTheCap) {
    // Together with the frame SetUp has run this stays short of 10 s, and the next 0.2 s crosses
    // it. The two checks pin the deferred start between those moments.
    Seconds(9.9);
    EXPECT_FALSE(traffic->Awaked());
    EXPECT_TRUE(Vehicles().empty());
    Seconds(0.2);
    ASSERT_TRUE(traffic->Awaked());
    EXPECT_EQ(Vehicles().size(), 1u) << "the first slow update runs at once";
    Seconds(0.5);
    EXPECT_EQ(Vehicles().size(), 2u) << "one car per half second";
    // Five seconds would be enough for ten more cars at one per half second, so stopping at six
    // shows the cap at work and not a lack of time.
    Seconds(5);
    EXPECT_EQ(Vehicles().size(), 6u);
    EXPECT_EQ(traffic->CurrentVehicleCount(), 6);
    for (DrivableVehicle* v : Vehicles()) {
        auto* driver = v->GetComponentInChildren<Game::Traffic::TrafficDriver>(true);
        ASSERT_TRUE(driver);
        // Measured from the road point the car was spawned at, not from the car, which may have
        // driven closer since.
        EXPECT_GT(Vector3::Distance(driver->FromPoint()->Point, sectors->DynamicWorldCenter()), 100);
        EXPECT_EQ(v->transform().Parent(), &traffic->transform());
    }
}

// The start fills the pools of what a car's death takes in play: its wreck.
TEST_F(TrafficTest, TheStartPreWarmsTheWrecks) {
    Seconds(10.1);
    ASSERT_TRUE(traffic->Awaked());
    ASSERT_NE(pool->Config("DestroyedCar"), nullptr);
    // No car has been destroyed yet, so these five wrecks can only come from the start itself.
    EXPECT_EQ(pool->VacantCount("DestroyedCar"), 5u);
}

TEST_F(TrafficTest, ReturningACarRunsItsCallbacksAndFreesItsSlot) {
    // Starts the traffic directly instead of waiting ten seconds; the short step after it lets the
    // first slow update place one car.
    traffic->AwakeDeferred();
    Seconds(0.02);
    ASSERT_EQ(Vehicles().size(), 1u);
    DrivableVehicle* v = Vehicles()[0];
    auto* driver = v->GetComponentInChildren<Game::Traffic::TrafficDriver>(true);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->transform().Parent(), &v->transform());
    // The car faces along its lane.
    Vector3 along = driver->ToPoint()->Point - driver->FromPoint()->Point;
    // Both vectors have length one, so the dot product is the cosine of the angle between them.
    // Above 0.99 means the car points within about 8 degrees of its lane.
    EXPECT_GT(Vector3::Dot(v->transform().Forward(), along.Normalized()), 0.99f);

    // With the cap at zero the manager has no room to put a new car in the freed slot, so the
    // counts below show the return alone.
    traffic->MaxCountVehicles = 0;
    EXPECT_TRUE(pool->ReturnToPool(v));
    EXPECT_EQ(traffic->CurrentVehicleCount(), 0);
    EXPECT_TRUE(Vehicles().empty());
    EXPECT_FALSE(driver->GetGameObject()->ActiveSelf()) << "the driver went back with the car";
    EXPECT_FALSE(driver->IsControlled) << "and was de-initialised";
}

TEST_F(TrafficTest, PoliceFollowTheWantedLevel) {
    struct Case {
        float relation;
        int stars, maxCops;
        bool spawns;
    };
    // Stars follow the size of the relation, not its sign: -2 gives one, and both -4 and 4 give
    // two. Police spawn only on the negative side, hence the last row with a cap of 2 and no
    // spawn. At -1.5 the first star is not yet reached.
    const Case cases[] = {{-1.5f, 0, 0, false}, {-2, 1, 1, true}, {-4, 2, 2, true}, {4, 2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relation);
        // ChangePlayerRelations adds to the current value, so the test passes the difference to
        // the target. Going from -1.5 to -2 passes -0.5, and the rows do not build on one another.
        factions->ChangePlayerRelations(Faction::Police,
                                        c.relation - factions->GetPlayerRelationsValue(Faction::Police));
        Seconds(1.1);  // past the cooldown
        EXPECT_EQ(traffic->CheckCopsSpawn(), c.spawns);
        EXPECT_EQ(traffic->CurrentStarsCount(), c.stars);
        EXPECT_EQ(traffic->MaxCopsVehicle(), c.maxCops);
    }

    // Two stars: two police cars, and the cooldown starts only at the cap.
    traffic->MaxCountVehicles = 10;
    // The last row left the relation at 4, so this passes -8 to arrive at -4, two stars.
    factions->ChangePlayerRelations(Faction::Police, -4 - factions->GetPlayerRelationsValue(Faction::Police));
    traffic->AwakeDeferred();
    Seconds(0.02);
    EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 1);
    // One police car out of two allowed. Were the cooldown started here, the second car could not
    // follow half a second later.
    EXPECT_EQ(traffic->LastCopsSpawnTime(), 0) << "below the cap the cooldown does not start";
    Seconds(0.5);
    EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 2);
    EXPECT_GT(traffic->LastCopsSpawnTime(), 0);
    // Three more half-second updates. The police are at their cap, so the three cars are civilian:
    // 2 + 3 = 5 in the list.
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
    // Checked without running another frame, so no replacement car can hide the freed slot.
    EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 1);
}

// A police car's slot is given back once, whichever way its life ends: at
// the drop when the officer is already dead; by the officer's own return
// when he got out alive (sent back, killed, or taken along by his car going
// back while he still gets out); by the car's return when no drop happened.
TEST_F(TrafficTest, APoliceSlotIsFreedOnceOnEveryPath) {
    // Puts a driver model in the seat that can die at the wheel or be released as an officer,
    // which the paths below depend on.
    UsePoliceDrivers();
    // With no civilian prefab to fall back on, a successful spawn in the loop has to be a police
    // car.
    traffic->VehiclesPrefab.clear();
    traffic->AllowSpawnTraffic(false);  // only the cars this test spawns
    // A relation of -2 allows exactly one police car, so the next round can spawn only if the
    // previous one gave its slot back.
    factions->ChangePlayerRelations(Faction::Police, -2);
    Seconds(1.1);

    enum class End { KilledAtTheWheel, OfficerReturned, OfficerKilled, CarReturnedFirst, NoDrop };
    // The rounds share one traffic manager and one pool. A slot freed twice or not at all would
    // show up in the count at the start of the following round.
    for (End end :
         {End::KilledAtTheWheel, End::OfficerReturned, End::OfficerKilled, End::CarReturnedFirst, End::NoDrop}) {
        SCOPED_TRACE(static_cast<int>(end));
        ASSERT_EQ(traffic->CurrentCopsVehicleCount(), 0);
        ASSERT_EQ(traffic->SpawnVehicleAtPoint(road[0]), 1);
        ASSERT_EQ(traffic->CurrentCopsVehicleCount(), 1);
        DrivableVehicle* cop = Vehicles().back();
        Game::Vehicle::Autopilot* autopilot = AutopilotOf(cop);
        Game::Vehicle::DummyDriver* dummy = cop->DummyDriver.Get();
        ASSERT_TRUE(autopilot && dummy && dummy->HaveDriver());

        BaseNPC* officer = nullptr;
        if (end == End::KilledAtTheWheel) {
            dummy->DriverDie();  // the death at the wheel drops the passengers
            EXPECT_TRUE(autopilot->DriverWasKilled);
            EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 0) << "freed at the drop";
        } else if (end != End::NoDrop) {
            // Called directly, with the driver alive, this hands the slot from the car to the
            // officer who gets out.
            autopilot->DropPassangers();
            officer = dummy->ReleasedNPC();
            ASSERT_NE(officer, nullptr);
            EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 1) << "the officer holds the slot";
        }
        // No frame has run since the drop, so the officer is still a child of the car and goes
        // back to the pool along with it.
        if (end == End::CarReturnedFirst) {
            ASSERT_TRUE(officer->transform().IsChildOf(&cop->transform())) << "he still gets out";
        } else if (officer) {
            // Time for the officer to finish getting out. Once he is no longer below the car, the
            // car's return cannot take him with it.
            Seconds(5);
            ASSERT_FALSE(officer->transform().IsChildOf(&cop->transform())) << "he is out and on his own";
        }
        if (end == End::OfficerKilled) {
            // The autopilot has to hold this officer's HitEntity, since it is through that object
            // that it learns of his death.
            ASSERT_EQ(autopilot->InstanceDriver(), officer->GetComponent<HitEntity>());
            autopilot->InstanceDriver()->Die();
            EXPECT_TRUE(autopilot->DriverWasKilled);
            EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 0) << "the dead officer went back";
        }
        // Reached on every path. After a death the slot is already free, so the count has to stay
        // at 0 and not drop to -1; with NoDrop this return is what frees it.
        pool->ReturnToPool(cop);
        if (end == End::OfficerReturned) {
            EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 1) << "the car's return leaves the officer's slot";
            pool->ReturnToPool(officer);
        }
        EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 0);
        if (officer) {
            EXPECT_FALSE(officer->GetGameObject()->ActiveSelf());
        }
        EXPECT_FALSE(autopilot->GetGameObject()->ActiveSelf());
        // Pooled autopilots are used again, so a DriverExit left set would carry over to the next
        // car.
        EXPECT_FALSE(autopilot->DriverExit) << "the autopilot went back clean";
        Seconds(1.1);  // past the police cooldown, which the cap started
    }
}

// A spawn takes its car only when the driver can be taken too: a full
// driver pool must not leave a car taken, listed and driverless for good. A
// full pool of seated models only leaves the car without one.
TEST_F(TrafficTest, AFullDriverPoolTakesNoCarAndAFullSeatPoolOnlyTheModel) {
    // The weights component also names the seated model's prefab, whose pool is emptied in the
    // last part of the test.
    Game::Traffic::VehicleDriversWeight* drivers = UsePoliceDrivers();
    auto inUse = [&](const std::string& name) {
        const auto* config = pool->Config(name);
        // A prefab the pool has no entry for counts as having nothing in use.
        return config ? config->ItemsInUse : 0;
    };
    // Drains a prefab's pool until it can give no more. The expected 100 also shows that nothing
    // of this kind was in use beforehand.
    auto takeAll = [&](Engine::GameObject* prefab) {
        std::vector<Engine::GameObject*> taken;
        while (pool->CanTake(prefab)) taken.push_back(pool->GetFromPool(prefab));
        EXPECT_EQ(taken.size(), 100u);
        return taken;
    };
    // Some of the objects may already be back, such as the one returned by hand to let a car
    // spawn, so only those still in use are returned.
    auto giveBack = [&](const std::vector<Engine::GameObject*>& taken) {
        for (Engine::GameObject* o : taken)
            if (pool->IsInUse(o)) pool->ReturnToPool(o);
    };

    struct Case {
        bool police;
        Engine::GameObject* driver;
    };
    const Case cases[] = {{false, traffic->TrafficDriverPrefab->GetGameObject()},
                          {true, traffic->AutopilotPrefab->GetGameObject()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.police ? "police" : "civilian");
        // At -4 a police car is due, at 0 a civilian one, so each row asks for the driver whose
        // pool it is about to empty.
        factions->ChangePlayerRelations(Faction::Police,
                                        (c.police ? -4.0f : 0.0f) - factions->GetPlayerRelationsValue(Faction::Police));
        Seconds(1.1);  // past the police cooldown
        std::vector<Engine::GameObject*> taken = takeAll(c.driver);
        const int cars = inUse("Car");
        // In the police row a civilian prefab and driver are available too, yet the spawn gives 0:
        // a missing autopilot does not turn the car into a civilian one.
        EXPECT_EQ(traffic->SpawnVehicleAtPoint(road[0]), 0);
        EXPECT_TRUE(Vehicles().empty());
        EXPECT_EQ(inUse("Car"), cars) << "the car stays in the pool";
        EXPECT_EQ(traffic->CurrentCopsVehicleCount(), 0);

        // Frees exactly one driver, the only thing that changes between the refused spawn and the
        // one that succeeds.
        pool->ReturnToPool(taken.back());
        ASSERT_EQ(traffic->SpawnVehicleAtPoint(road[0]), 1) << "a free driver: the car comes";
        DrivableVehicle* v = Vehicles().at(0);
        EXPECT_EQ(AutopilotOf(v) != nullptr, c.police);
        pool->ReturnToPool(v);
        EXPECT_TRUE(Vehicles().empty());
        EXPECT_EQ(inUse("Car"), cars);
        giveBack(taken);
    }

    // Back to relation 0, so the car below is civilian and its traffic driver comes from a pool
    // that has been refilled.
    factions->ChangePlayerRelations(Faction::Police, -factions->GetPlayerRelationsValue(Faction::Police));
    std::vector<Engine::GameObject*> seats = takeAll(drivers->DefaultDriver->GetGameObject());
    ASSERT_EQ(traffic->SpawnVehicleAtPoint(road[0]), 1);
    DrivableVehicle* v = Vehicles().at(0);
    EXPECT_TRUE(v->GetComponentInChildren<Game::Traffic::TrafficDriver>(true)) << "driven all the same";
    EXPECT_FALSE(v->GetComponentInChildren<Game::Vehicle::DummyDriver>(true)) << "with no seated model";
    pool->ReturnToPool(v);
    EXPECT_TRUE(Vehicles().empty());
    giveBack(seats);
}

TEST_F(TrafficTest, TheTransformerCapFollowsThePlayersLevel) {
    Engine::GameObject* economyObject = Make("Economy");
    auto* economy = economyObject->AddComponent<Game::Character::PlayerInfoManager>();
    // The value is cut down to a multiple of three at the start, 7 to 6, so it can be split into
    // equal steps by level.
    traffic->TransformersMaxCountOnHighLevel = 7;
    traffic->AwakeDeferred();
    EXPECT_EQ(traffic->TransformersMaxCountOnHighLevel, 6);
    // The levels sit on either side of the two thresholds. Up to 8 a third of the cap applies, 6 /
    // 3 = 2; from 9 to 16 two thirds, 4; from 17 the whole 6.
    for (const auto& [level, cap] : {std::pair{8, 2}, {9, 4}, {16, 4}, {17, 6}}) {
        economy->SetInfoValue(Game::Character::PlayerInfoType::LvL, level);
        EXPECT_EQ(traffic->TransformersMaxCount(), cap) << level;
    }
    // The setter rounds as the start does: 11 becomes 9.
    traffic->SetTransformersMaxCount(11);
    EXPECT_EQ(traffic->TransformersMaxCountOnHighLevel, 9);
}

TEST_F(TrafficTest, APointWithEveryLaneBlockedSpawnsNothingAndTheSearchGoesOn) {
    // The end of the road links only to road[4], so blocking the lanes in that one direction
    // leaves no free lane at this point.
    Block(road[5], road[4]);
    EXPECT_EQ(traffic->SpawnVehicleAtPoint(road[5]), 0);
    EXPECT_TRUE(Vehicles().empty());
    // Only the far points offer themselves: the search finds the free one.
    std::unordered_map<int, std::vector<RoadPoint*>> points{{sectors->GetSector(road[5]->Point), {road[5], road[0]}},
                                                            {sectors->GetSector(road[0]->Point), {road[5], road[0]}}};
    // Both map entries offer both points, so whichever sector is looked at, the search can meet
    // the blocked point and must go on to road[0].
    EXPECT_EQ(traffic->SpawnTraffic(1, points, &TrafficManager::SpawnVehicleAtPoint), 1);
    auto* driver = Vehicles()[0]->GetComponentInChildren<Game::Traffic::TrafficDriver>(true);
    EXPECT_EQ(driver->FromPoint(), road[0]);
    // Asking for no cars places none, although a free point is on offer.
    EXPECT_EQ(traffic->SpawnTraffic(0, points, &TrafficManager::SpawnVehicleAtPoint), 0);
}

TEST_F(TrafficTest, UnavailableKindsFallThroughAndNothingCrashesWithoutTemplates) {
    // Two stars make a police car the first choice, which is what the empty police list then has
    // to fall through from.
    factions->ChangePlayerRelations(Faction::Police, -4);
    Seconds(1.1);
    traffic->CopVehiclesPrefab.clear();
    EXPECT_EQ(traffic->SpawnVehicleAtPoint(road[0]), 1) << "no police car: a civilian one";
    EXPECT_FALSE(AutopilotOf(Vehicles()[0]));
    traffic->VehiclesPrefab.clear();
    EXPECT_EQ(traffic->SpawnVehicleAtPoint(road[5]), 0);
    // A list holding a null entry is not empty, so this exercises a different case from the
    // cleared list above.
    traffic->VehiclesPrefab = {nullptr};
    EXPECT_EQ(traffic->SpawnVehicleAtPoint(road[5]), 0);
    // Pedestrians: no sector mix, no spawn.
    RoadPoint* walk = traffic->AddPedestrianPoint({150, 0, 60}, 1);
    RoadPoint* walk2 = traffic->AddPedestrianPoint({160, 0, 60}, 1);
    // The points are linked both ways, so the refused spawn below is not down to a missing
    // neighbour.
    TrafficManager::Link(walk, walk2);
    TrafficManager::Link(walk2, walk);
    EXPECT_EQ(traffic->SpawnPedestrtianAtPoint(walk), 0);
}

TEST_F(TrafficTest, CalmingThePoliceLeavesTheCarThePlayerDrives) {
    factions->ChangePlayerRelations(Faction::Police, -4);
    Seconds(1.1);
    // Leaves only police cars to spawn, so both cars below are ones that CalmDownCops looks at.
    // Two stars allow the two of them.
    traffic->VehiclesPrefab.clear();
    ASSERT_EQ(traffic->SpawnVehicleAtPoint(road[0]), 1);
    ASSERT_EQ(traffic->SpawnVehicleAtPoint(road[5]), 1);
    // The pointers are kept because a returned car leaves the manager's list but can still be
    // asked whether its object is active.
    std::vector<DrivableVehicle*> cops = Vehicles();
    ASSERT_EQ(cops.size(), 2u);
    // The player took the second one: a controller is bound to it.
    cops[1]->controller = Make("Controller")->AddComponent<Game::Vehicle::CarController>();
    traffic->CalmDownCops();
    EXPECT_FALSE(cops[0]->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(cops[1]->GetGameObject()->ActiveSelf());
    // Clearing the traffic spares a car with a controller as well, not only the calming of the
    // police.
    traffic->ClearTraffic();
    EXPECT_TRUE(cops[1]->GetGameObject()->ActiveSelf());
    // Without its controller the car is ordinary traffic again, and switching spawning off sends
    // it back to the pool.
    cops[1]->controller = nullptr;
    traffic->AllowSpawnTraffic(false);
    EXPECT_FALSE(cops[1]->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(Vehicles().empty());
    EXPECT_EQ(traffic->SpawnTraffic(1, {}, &TrafficManager::SpawnVehicleAtPoint), 0);
}

TEST_F(TrafficTest, ADriverWhoGotOutHoldsAPedestrianSlotUntilHeGoesBack) {
    Engine::GameObject* npcTemplate = Engine::LoadTemplate("Pedestrian");
    ASSERT_TRUE(npcTemplate);
    // Pooled NPCs can be handed out again, so a callback left over from an earlier round would
    // free the slot once too often. Repeating the round brings that out.
    for (int round = 0; round < 3; ++round) {
        auto* npc = pool->GetFromPool<BaseNPC>(npcTemplate, {0, 0, 5});
        traffic->TakePedestrianSlot(npc);
        EXPECT_EQ(traffic->CurrentPedestrianCount(), 1);
        EXPECT_EQ(traffic->SpawnedNpcs().size(), 1u);
        pool->ReturnToPool(npc);
        EXPECT_EQ(traffic->CurrentPedestrianCount(), 0) << "the count does not creep";
        EXPECT_TRUE(traffic->SpawnedNpcs().empty());
    }
    // Without an NPC the slot is only counted. No return will ever free it, so it is given back by
    // hand below.
    traffic->TakePedestrianSlot(nullptr);
    EXPECT_EQ(traffic->CurrentPedestrianCount(), 1);
    traffic->FreePedestrianSlot();
}

// A return unlists its NPC and keeps the others in the order they came; an NPC
// destroyed while listed reads as gone and leaves the list at the next return.
TEST_F(TrafficTest, ReturnsUnlistInPlaceAndDropTheDestroyed) {
    Engine::GameObject* npcTemplate = Engine::LoadTemplate("Pedestrian");
    ASSERT_TRUE(npcTemplate);
    std::vector<BaseNPC*> npcs;
    for (int i = 0; i < 5; ++i) {
        npcs.push_back(pool->GetFromPool<BaseNPC>(npcTemplate, {float(i), 0, 5}));
        traffic->TakePedestrianSlot(npcs.back());
    }
    auto listed = [&] {
        std::vector<BaseNPC*> out;
        // A destroyed NPC comes out as null here, so the comparisons would reveal an entry that
        // was left behind.
        for (const auto& ref : traffic->SpawnedNpcs()) out.push_back(ref.Get());
        return out;
    };
    pool->ReturnToPool(npcs[1]);
    EXPECT_EQ(listed(), (std::vector<BaseNPC*>{npcs[0], npcs[2], npcs[3], npcs[4]}));
    pool->ReturnToPool(npcs[4]);
    EXPECT_EQ(listed(), (std::vector<BaseNPC*>{npcs[0], npcs[2], npcs[3]}));
    // Destruction bypasses the pool, so no return callback runs. The list keeps three entries, the
    // middle one gone.
    Engine::DestroyImmediate(npcs[2]->GetGameObject());
    EXPECT_EQ(traffic->SpawnedNpcs().size(), 3u);
    // One return removes two entries, the NPC itself and the destroyed one, leaving only npcs[3].
    pool->ReturnToPool(npcs[0]);
    EXPECT_EQ(listed(), (std::vector<BaseNPC*>{npcs[3]}));
    // Taken again, it goes to the end.
    BaseNPC* again = pool->GetFromPool<BaseNPC>(npcTemplate, {0, 0, 5});
    traffic->TakePedestrianSlot(again);
    EXPECT_EQ(listed(), (std::vector<BaseNPC*>{npcs[3], again}));
    // Handed in twice, it is listed twice, and its return unlists both.
    traffic->TakePedestrianSlot(npcs[3]);
    EXPECT_EQ(listed(), (std::vector<BaseNPC*>{npcs[3], again, npcs[3]}));
    pool->ReturnToPool(npcs[3]);
    EXPECT_EQ(listed(), (std::vector<BaseNPC*>{again}));
}

TEST_F(TrafficTest, AnUnusableGraphTextLeavesBothGraphsEmptyAndTheStartGoesOn) {
    // A second manager with empty graphs, since the fixture's own already holds the road.
    Engine::GameObject* trafficObject = Make("Traffic2");
    trafficObject->SetActive(false);
    auto* second = trafficObject->AddComponent<TrafficManager>();
    trafficObject->SetActive(true);
    const std::string good = R"([{"$id":"1","Point":{"x":150,"y":0,"z":0},"RoadLinks":[{"Link":{"$ref":"2"}}]},
        {"$id":"2","Point":{"x":160,"y":0,"z":0},"RoadLinks":[{"Link":{"$ref":"1"}}]}])";
    ExpectError("Sidewalks:1: point \"1\": a link names the unknown point \"9\"");
    // The road text is sound, but the sidewalk text links to a point 9 that it does not define.
    // Nothing is kept from either: the two graphs are taken together or not at all.
    EXPECT_FALSE(second->LoadGraphs(good, "Roads",
                                    R"([{"$id":"1","Point":{"x":0,"y":0,"z":0},"RoadLinks":[{"Link":{"$ref":"9"}}]}])",
                                    "Sidewalks"));
    EXPECT_TRUE(second->RoadPoints().empty());
    EXPECT_TRUE(second->SidewalkPoints().empty());
    // The failed attempt leaves nothing in the way, so the same manager can load usable texts
    // afterwards.
    EXPECT_TRUE(second->LoadGraphs(good, "Roads", good, "Sidewalks"));
    EXPECT_EQ(second->RoadPoints().size(), 2u);
    EXPECT_EQ(second->SidewalkPointsOfSector(sectors->GetSector({150, 0, 0}))->size(), 2u);
}

TEST_F(TrafficTest, SceneListsOfPointsStandForTheTextsAndAreCheckedAlike) {
    // Three road points authored in the scene, the last one a dead end; the
    // sidewalk list of two.
    auto point = [&](const std::string& name, Vector3 at, int lanes) {
        Engine::GameObject* go = Make(name);
        go->transform().SetPosition(at);
        auto* p = go->AddComponent<Game::Traffic::RoadPointComponent>();
        p->LineCount = lanes;
        return p;
    };
    // Adds a one-way link, so a road in both directions takes two calls. The gap belongs to that
    // link alone.
    auto link = [](Game::Traffic::RoadPointComponent* a, Game::Traffic::RoadPointComponent* b, float gap = 0) {
        a->RoadLinks.push_back({b, gap});
    };
    auto* a = point("A", {150, 0, 0}, 2);
    auto* b = point("B", {200, 0, 0}, 1);
    auto* c = point("C", {250, 0, 0}, 1);
    link(a, b, 1);
    link(b, a);
    link(b, c);
    link(c, b);
    auto* s1 = point("S1", {150, 0, 10}, 1);
    auto* s2 = point("S2", {160, 0, 10}, 1);
    link(s1, s2);
    link(s2, s1);

    Engine::GameObject* listed = Make("Listed");
    // The lists have to be in place before the manager wakes.
    listed->SetActive(false);
    auto* scene = listed->AddComponent<TrafficManager>();
    scene->useRoadPointsList = true;
    scene->roadPointsList = {a, b, c};
    scene->usePedestrainPointsList = true;
    scene->PedestrainPointsList = {s1, s2};
    scene->SerializedMapForVehicle = "Traffic/NoSuchText";  // not read while the list is used
    listed->SetActive(true);
    // Runs the start at once, which builds both graphs from the lists.
    scene->AwakeDeferred();
    ASSERT_EQ(scene->RoadPoints().size(), 3u);
    const RoadPoint* first = scene->RoadPoints()[0];
    EXPECT_EQ(first->Point, (Vector3{150, 0, 0}));
    EXPECT_EQ(first->LineCount, 2);
    ASSERT_EQ(first->RoadLinks.size(), 1u);
    // The link leads to the manager's own RoadPoint and no longer to the scene component it was
    // authored on.
    EXPECT_EQ(first->RoadLinks[0].Link, scene->RoadPoints()[1]);
    // The gap of 1 given in link(a, b, 1) comes through to the graph.
    EXPECT_FLOAT_EQ(first->GetSpaceLineWidthToNode(scene->RoadPoints()[1]), 1);
    EXPECT_EQ(scene->SidewalkPoints().size(), 2u);
    const auto* filed = scene->RoadPointsOfSector(sectors->GetSector({150, 0, 0}));
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->front(), first) << "filed under its sector";

    struct Case {
        const char* what;
        std::vector<Engine::Ref<Game::Traffic::RoadPointComponent>> list;
        // The message gives the index in the list and the object's name. In the last row a also
        // links to b, which is not listed, yet the empty entry is what gets reported: entries are
        // checked before links.
        const char* error;
    } cases[] = {
        {"outside", {a, b}, "roadPointsList[1]: point \"B\": a link names a point outside the list"},
        {"twice", {a, b, c, a}, "roadPointsList[3]: point \"A\": the point is listed twice"},
        {"empty", {a, nullptr}, "roadPointsList[1]: the entry is empty"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ExpectError(k.error);
        EXPECT_FALSE(scene->LoadGraphs({{}, "roadPointsList", &k.list}, {}));
        // The three points are those of the earlier successful load; a refused list leaves the
        // graph in use untouched.
        EXPECT_EQ(scene->RoadPoints().size(), 3u) << "nothing filed";
    }
    // Added as the last link of a, so the pop_back below removes just this one and restores the
    // point for the next check.
    link(a, a);
    ExpectError("roadPointsList[0]: point \"A\": a link leads back to its own point");
    std::vector<Engine::Ref<Game::Traffic::RoadPointComponent>> self = {a, b, c};
    EXPECT_FALSE(scene->LoadGraphs({{}, "roadPointsList", &self}, {}));
    a->RoadLinks.pop_back();
    // Point b still links to c, so c can be entered but not left. The error names b, which holds
    // the link, and not c.
    c->RoadLinks.clear();
    ExpectError("roadPointsList[1]: point \"B\": a link leads to the point \"C\", which has no links");
    EXPECT_FALSE(scene->LoadGraphs({{}, "roadPointsList", &self}, {}));
}

TEST(TrafficManagerInstance, MissingManagerIsAnError) {
    // A runtime of its own with no traffic manager in it, which is why this test does not use the
    // fixture.
    Engine::Runtime runtime;
    try {
        TrafficManager::Instance();
        // Reached only if Instance returns without throwing. FAIL records the failure, so the test
        // cannot pass in silence.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "TrafficManager is not initialized");
    }
}

}  // namespace
