// Seated NPC drivers: getting out (on his own, pulled out, dead), thrown out,
// shot at the wheel, and what the car and the pools keep afterwards.
#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "vehicle_fixture.h"
#include "vehicles/driver_status.h"
#include "vehicles/dummy_driver.h"
#include "vehicles/traffic_manager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace VehicleTests;
using Game::Enemy::DriverStatus;
using Game::Vehicle::DrivableVehicle;
using Game::Vehicle::DummyDriver;

class Drivers : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        data = std::make_unique<FactionData>();
        data->PlayerDefaultRelations = {{Faction::Police, 0}, {Faction::Civilian, 0}};
        data->NpcRelationsList = {{Faction::Civilian, Faction::Police, Relations::Friendly}};
        Engine::GameObject* managers = Make("Factions");
        managers->SetActive(false);
        factions = managers->AddComponent<FactionsManager>();
        factions->factionData = data.get();
        managers->SetActive(true);
        Hero();
    }

    // A live, switched-off object that the pool copies as a template.
    Engine::GameObject* Template(const char* name) {
        Engine::GameObject* go = Make(name);
        go->SetActive(false);
        return go;
    }

    // A dummy driver, as the traffic seats one, over the bundled pedestrian.
    DummyDriver* SeatDriver(DrivableCar* car) {
        if (!dummyTemplate) {
            Engine::GameObject* model = Template("DriverModel");
            Engine::GameObject* rig = Make("metarig", model->GetTransform());
            Make("hips", rig->GetTransform());
            Engine::GameObject* status = Template("DriverStatus");
            status->AddComponent<DriverStatus>();
            dummyTemplate = Template("DummyDriver")->AddComponent<DummyDriver>();
            dummyTemplate->DriverModel = model;
            dummyTemplate->DriverNPC = Engine::LoadTemplate("Pedestrian")->GetComponent<BaseNPC>();
            dummyTemplate->DriverVehStatusPrefab = status;
        }
        DummyDriver* dummy = pool->GetFromPool(dummyTemplate);
        dummy->transform().SetParent(car->VehiclePoints.DriverPosition.Get(), false);
        dummy->InitDriver(car);
        return dummy;
    }

    float PoliceRelation() { return factions->GetPlayerRelationsValue(Faction::Police); }
    int InUse(const char* poolName) { return pool->Config(poolName) ? pool->Config(poolName)->ItemsInUse : 0; }

    // Steps until the get-out is over; the game seconds it took.
    double RunGetOut(DummyDriver* dummy) {
        double t = 0;
        while (dummy->GettingOut()) {
            Frame(Step);
            t += Step;
            if (t > 10) break;
        }
        return t;
    }

    std::unique_ptr<FactionData> data;
    FactionsManager* factions = nullptr;
    DummyDriver* dummyTemplate = nullptr;
};

// Which door the NPC leaves by, how long it takes and whether it is a
// crime: element 2 when pulled out, 4 for a dead driver, else 0.
TEST_F(Drivers, GettingOutPicksTheDoorTheWaitAndTheCrime) {
    struct Case {
        const char* name;
        bool force;
        bool dead;
        bool byHero;
        size_t entry;
        double wait;
        float crime;
    };
    const Case cases[] = {
        {"on his own", false, false, false, 0, 0, 0},
        {"asked by the hero", false, false, true, 0, 0, 0},
        {"pulled out by the hero", true, false, true, 2, 3, -1},
        {"pulled out by nobody", true, false, false, 2, 3, 0},
        {"dead", false, true, true, 4, DummyDriver::CorpseFallAnimationLength, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrivableCar* car = TakeCar({static_cast<float>(&c - cases) * 20, 0, 0});
        DummyDriver* dummy = SeatDriver(car);
        int exits = 0;
        dummy->DummyExitEvent.Add([&exits] { ++exits; });
        if (c.dead) dummy->DriverStatus->Die(hero);
        const float relationBefore = PoliceRelation();
        ASSERT_EQ(dummy->DriverDead, c.dead);

        dummy->InitOutOfVehicle(c.force, c.byHero ? hero : nullptr, false);
        // The autopilot reads the NPC at once.
        HumanoidStatusNPC* npc = dummy->InitedStatusNPC();
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(npc->transform().Parent(), &dummy->transform());
        EXPECT_TRUE(npc->GetComponent<Engine::Rigidbody>()->IsKinematic());
        EXPECT_TRUE(npc->GetComponent<Engine::CapsuleCollider>()->IsTrigger());
        EXPECT_FLOAT_EQ(npc->Health.Current, c.dead ? 0 : npc->Health.Max);

        Frame(Step);
        const Engine::Transform* point = car->VehiclePoints.EnterFromPositions[c.entry].Get();
        EXPECT_LT((npc->transform().Position() - point->Position()).Magnitude(), 1e-3f);
        EXPECT_FALSE(dummy->SeatedModel());

        const double took = RunGetOut(dummy) + Step;
        EXPECT_NEAR(took, c.wait + Step, 2 * Step);
        EXPECT_EQ(exits, 1);
        EXPECT_FALSE(pool->IsInUse(dummy->GetGameObject()));
        EXPECT_EQ(npc->transform().Parent(), nullptr);
        EXPECT_FALSE(npc->GetComponent<Engine::Rigidbody>()->IsKinematic());
        EXPECT_FALSE(npc->GetComponent<Engine::CapsuleCollider>()->IsTrigger());
        // A dead driver's body falls out and stays down; the others walk.
        EXPECT_EQ(npc->gameObject().ActiveSelf(), !c.dead);
        EXPECT_FLOAT_EQ(PoliceRelation() - relationBefore, c.crime);
        EXPECT_EQ(InUse("DriverModel"), 0);
        EXPECT_EQ(InUse("DriverStatus"), 0);
    }
}

// A car or a dummy that goes back half-way takes the NPC back with it, its
// bodies as they were, instead of carrying him into its next life.
TEST_F(Drivers, ACarReturnedMidGetOutReturnsTheNpc) {
    for (bool returnCar : {true, false}) {
        SCOPED_TRACE(returnCar ? "car returned" : "dummy returned");
        DrivableCar* car = TakeCar();
        DummyDriver* dummy = SeatDriver(car);
        dummy->InitOutOfVehicle(true, hero, false);
        HumanoidStatusNPC* npc = dummy->InitedStatusNPC();
        ASSERT_NE(npc, nullptr);
        Frames(5, Step);
        ASSERT_TRUE(dummy->GettingOut());
        ASSERT_EQ(InUse("Pedestrian"), 1);
        pool->ReturnToPool(returnCar ? car->GetGameObject() : dummy->GetGameObject());
        EXPECT_FALSE(pool->IsInUse(dummy->GetGameObject()));
        EXPECT_EQ(InUse("Pedestrian"), 0);
        EXPECT_FALSE(npc->GetComponent<Engine::Rigidbody>()->IsKinematic());
        EXPECT_FALSE(npc->GetComponent<Engine::CapsuleCollider>()->IsTrigger());
        EXPECT_NE(npc->transform().Parent(), &dummy->transform());
        Frames(200, Step);
        EXPECT_EQ(InUse("Pedestrian"), 0);
        if (!returnCar) pool->ReturnToPool(car->GetGameObject());
    }
}

// A list of entry points too short for the door asked for: an error naming
// the vehicle, and the first point.
TEST_F(Drivers, AShortEntryListUsesTheFirstPoint) {
    DrivableCar* car = TakeCar();
    auto& points = car->VehiclePoints.EnterFromPositions;
    const auto saved = points;
    points.resize(2);
    ExpectError("no entry point 2 of 2");
    DummyDriver* dummy = SeatDriver(car);
    dummy->InitOutOfVehicle(true, nullptr, false);
    HumanoidStatusNPC* npc = dummy->InitedStatusNPC();
    Frame(Step);
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Error, car->gameObject().Name()));
    EXPECT_LT((npc->transform().Position() - points[0]->Position()).Magnitude(), 1e-3f);
    RunGetOut(dummy);
    points = saved;
}

// Every driver who gets out is a pedestrian of the traffic while he lives,
// and gives his slot back once with him.
TEST_F(Drivers, ExitsGiveTheirPedestrianSlotsBack) {
    auto* traffic = Make("Traffic")->AddComponent<Game::Traffic::TrafficManager>();
    for (int i = 0; i < 50; ++i) {
        DrivableCar* car = TakeCar();
        DummyDriver* dummy = SeatDriver(car);
        dummy->InitOutOfVehicle(false, nullptr, false);
        ::BaseNPC* npc = dummy->ReleasedNPC();
        RunGetOut(dummy);
        ASSERT_EQ(traffic->CurrentPedestrianCount(), 1);
        pool->ReturnToPool(npc);
        pool->ReturnToPool(npc);
        pool->ReturnToPool(car->GetGameObject());
    }
    EXPECT_EQ(traffic->CurrentPedestrianCount(), 0);
    EXPECT_TRUE(traffic->SpawnedNpcs().empty());
}

}  // namespace
