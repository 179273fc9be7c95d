// Seated NPC drivers: getting out (on his own, pulled out, dead), thrown out,
// shot at the wheel, and what the car and the pools keep afterwards.
#include "driver_fixture.h"
#include "player/player_interactions_manager.h"
#include "vehicles/drivable_motorbike.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/vehicle_controller.h"

#include <gtest/gtest.h>

namespace {

using namespace VehicleTests;

using Drivers = DriverTest;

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

// The hero boarding a car with a live driver drags him out through element 2
// and slides onto the driver's seat point (element 3); the car keeps the
// hero's faction and status when the dummy goes back to its pool.
TEST_F(Drivers, TheHeroBoardingDragsTheDriverOutAndKeepsTheCar) {
    DrivableCar* car = TakeCar({0, 0, 0});
    DummyDriver* dummy = SeatDriver(car);
    hero->DriverStatusPrefab = Engine::LoadTemplate("PlayerDriverStatus");
    hero->transform().SetPosition(car->VehiclePoints.EnterFromPositions[0]->Position());
    auto* access = PlayerInteractionsManager::Instance();
    access->LastDrivableVehicle = car;
    const float relationBefore = PoliceRelation();
    access->InteractionWithVehicle();
    ASSERT_TRUE(access->inVehicle);
    EXPECT_TRUE(access->forceEnter);
    HumanoidStatusNPC* npc = dummy->InitedStatusNPC();
    ASSERT_NE(npc, nullptr);
    Frame(Step);
    EXPECT_LT((npc->transform().Position() - car->VehiclePoints.EnterFromPositions[2]->Position()).Magnitude(), 1e-3f);
    RunGetOut(dummy);
    EXPECT_FALSE(pool->IsInUse(dummy->GetGameObject()));
    EXPECT_FALSE(access->MovePlayerToVehicle);
    EXPECT_LT((hero->transform().Position() - car->VehiclePoints.EnterFromPositions[3]->Position()).Magnitude(), 1e-3f);
    ASSERT_TRUE(hero->InitiatedDriverStatus);
    EXPECT_EQ(car->CurrentDriver.Get(), hero->InitiatedDriverStatus.Get());
    EXPECT_EQ(car->GetVehicleStatus()->Faction, Faction::Player);
    // Pulling a driver out of his car is a crime.
    EXPECT_FLOAT_EQ(PoliceRelation() - relationBefore, -1);
}

// A rider is thrown off his motorcycle as a ragdoll when the hero boards it;
// the hero's status wakes once the throw is over (2 s), and he sits down by
// the entry point on his side, not by the car's dragging point.
TEST_F(Drivers, TheHeroBoardingARiddenMotorcycleThrowsTheRiderOff) {
    Engine::GameObject* controllerTemplate = Template("MotoController");
    controllerTemplate->AddComponent<Game::Vehicle::VehicleController>()->VehicleType =
        Game::Vehicle::VehicleType::Motorbike;
    Engine::GameObject* go = Make("Moto");
    go->SetActive(false);
    go->AddComponent<Engine::Rigidbody>()->SetUseGravity(false);
    auto* box = go->AddComponent<Engine::BoxCollider>();
    box->SetSize({0.8f, 1, 2});
    box->SetCenter({0, 0.9f, 0});
    auto* moto = go->AddComponent<Game::Vehicle::DrivableMotorbike>();
    moto->VehicleControllerPrefab = controllerTemplate->GetComponent<Game::Vehicle::VehicleController>();
    const Vector3 where[5] = {{1, 0, 0}, {-1, 0, 0}, {-1.2f, 0, 0}, {0, 0.8f, 0}, {-1, 0, 0.3f}};
    for (const Vector3& at : where) {
        Engine::GameObject* point = Make("Point", &go->transform());
        point->transform().SetLocalPosition(at);
        moto->VehiclePoints.EnterFromPositions.emplace_back(&point->transform());
    }
    Engine::GameObject* seat = Make("Driver", &go->transform());
    seat->transform().SetLocalPosition({0, 0.8f, 0});
    moto->VehiclePoints.DriverPosition = &seat->transform();
    go->SetActive(true);
    DummyDriver* dummy = SeatDriver(moto);
    hero->DriverStatusPrefab = Engine::LoadTemplate("PlayerDriverStatus");
    hero->transform().SetPosition({1.5f, 0, 0});
    auto* access = PlayerInteractionsManager::Instance();
    access->LastDrivableVehicle = moto;
    access->InteractionWithVehicle();
    ASSERT_TRUE(access->inVehicle);
    EXPECT_TRUE(access->forceEnter);
    ASSERT_TRUE(hero->initiatedDriverStatusGO);
    EXPECT_FALSE(hero->initiatedDriverStatusGO->ActiveSelf());
    HumanoidStatusNPC* npc = dummy->InitedStatusNPC();
    ASSERT_NE(npc, nullptr);
    RunGetOut(dummy);
    EXPECT_NE(npc->GetRagdollHips(), nullptr);
    EXPECT_LT((hero->transform().Position() - moto->VehiclePoints.EnterFromPositions[0]->Position()).Magnitude(),
              1e-3f);
    for (double t = 0; t < 2.1; t += Step) Frame(Step);
    ASSERT_TRUE(hero->initiatedDriverStatusGO);
    EXPECT_TRUE(hero->initiatedDriverStatusGO->ActiveSelf());
    EXPECT_EQ(moto->CurrentDriver.Get(), hero->InitiatedDriverStatus.Get());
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

// A list of entry points too short for the door asked for: the vehicle's
// own error naming it and the index, and the first point.
TEST_F(Drivers, AShortEntryListUsesTheFirstPoint) {
    DrivableCar* car = TakeCar();
    auto& points = car->VehiclePoints.EnterFromPositions;
    const auto saved = points;
    points.resize(2);
    ExpectError("has no entry point 2; entry point 0 stands in");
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

namespace {

// Thrown out as a ragdoll: the hero throwing a civilian out attacks him (a
// crime towards the police) or, when he cannot get up, commits one; the
// water height and the push reach the ragdoll.
TEST_F(Drivers, DroppingTheDriverAsARagdoll) {
    struct Case {
        const char* name;
        bool byHero;
        bool canWakeUp;
        float relationChange;
    };
    const Case cases[] = {
        {"drowning, nobody", false, false, 0},
        {"knocked out by the hero", true, true, -1},
        {"killed by the hero", true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrivableCar* car = TakeCar({static_cast<float>(&c - cases) * 20, 0, 0});
        DummyDriver* dummy = SeatDriver(car);
        const float before = PoliceRelation();
        dummy->DropRagdoll(c.byHero ? hero : nullptr, {0, 0, 1}, c.canWakeUp, true, 3);
        auto* npc = dummy->ReleasedNPC()->GetComponent<HumanoidStatusNPC>();
        EXPECT_FLOAT_EQ(npc->LastWaterHeight, 3 - 1.6f);
        ASSERT_NE(npc->GetRagdollHips(), nullptr);
        auto* hips = npc->GetRagdollHips()->GetGameObject()->GetComponent<Engine::Rigidbody>();
        ASSERT_NE(hips, nullptr);
        EXPECT_FLOAT_EQ(hips->AccumulatedForce().z, DummyDriver::DropForce);
        EXPECT_FLOAT_EQ(PoliceRelation() - before, c.relationChange);
        EXPECT_FALSE(pool->IsInUse(dummy->GetGameObject()));
        EXPECT_FALSE(car->CurrentDriver);
        Frame(Step);
    }
}

// An armoured vehicle keeps all but Instant damage off its driver.
TEST_F(Drivers, ArmourKeepsAllButInstantDamageOff) {
    struct Case {
        bool armoured;
        DamageType type;
        bool hurt;
    };
    const Case cases[] = {{false, DamageType::Bullet, true},
                          {true, DamageType::Bullet, false},
                          {true, DamageType::Explosion, false},
                          {true, DamageType::Instant, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.armoured);
        DrivableCar* car = TakeCar();
        car->GetVehicleStatus()->IsArmored = c.armoured;
        DummyDriver* dummy = SeatDriver(car);
        DriverStatus* status = dummy->DriverStatus.Get();
        ASSERT_EQ(status->InArmoredVehicle(), c.armoured);
        const float full = status->Health.Current;
        status->OnHit(c.type, hero, 10, {}, {}, 0);
        EXPECT_EQ(status->Health.Current < full, c.hurt);
        pool->ReturnToPool(car->GetGameObject());
    }
}

// Killed at the wheel once: the dead pose, the status goes back and the car
// no longer names it, so later shots at the car reach nobody.
TEST_F(Drivers, ADriverDiesAtTheWheelOnce) {
    DrivableCar* car = TakeCar();
    DummyDriver* dummy = SeatDriver(car);
    car->GetVehicleStatus()->Faction = Faction::Civilian;
    DriverStatus* status = dummy->DriverStatus.Get();
    EXPECT_EQ(status->Faction, Faction::Civilian);
    int deaths = 0;
    status->DiedEvent.Add([&deaths] { ++deaths; });
    status->Die(hero);
    EXPECT_TRUE(dummy->DriverDead);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(car->CurrentDriver);
    EXPECT_FALSE(dummy->DriverStatus);
    EXPECT_EQ(InUse("DriverStatus"), 0);
    EXPECT_EQ(car->GetVehicleStatus()->GetVehicleDriver(), nullptr);
    // The dead pose of the bundled car part.
    Engine::Transform* rig = dummy->SeatedModel()->transform().Find("metarig");
    EXPECT_FLOAT_EQ(rig->LocalPosition().y, 0.4f);
    status->OnHit(DamageType::Bullet, hero, 10, {}, {}, 0);
    EXPECT_EQ(deaths, 1);
    // The seat still holds the body until it falls out.
    EXPECT_TRUE(dummy->HaveDriver());
}

}  // namespace

namespace {

// The bundled drivers: the status hangs on the seated model's hips and
// takes the side of the NPC the driver turns into, which the car takes.
TEST_F(Drivers, TheBundledDriversTakeTheirNpcsSide) {
    struct Case {
        const char* driver;
        const char* npc;
        Faction faction;
    };
    for (const Case& c : {Case{"DefaultDriver", "Pedestrian", Faction::Civilian},
                          Case{"PoliceDriver", "PoliceOfficer", Faction::Police}}) {
        SCOPED_TRACE(c.driver);
        DrivableCar* car = TakeCar();
        auto* dummy = pool->GetFromPool(Engine::LoadTemplate(c.driver)->GetComponent<DummyDriver>());
        dummy->transform().SetParent(car->VehiclePoints.DriverPosition.Get(), false);
        dummy->InitDriver(car);
        ASSERT_TRUE(dummy->HaveDriver());
        ASSERT_TRUE(dummy->DriverStatus);
        EXPECT_EQ(dummy->StatusObject()->transform().Parent()->Name(), "hips");
        EXPECT_EQ(dummy->DriverStatus->Faction, c.faction);
        EXPECT_GT(dummy->DriverStatus->Health.Current, 0);
        dummy->InitOutOfVehicle(false, nullptr, false);
        RunGetOut(dummy);
        ASSERT_NE(dummy->ReleasedNPC(), nullptr);
        EXPECT_EQ(pool->PrefabOf(dummy->ReleasedNPC()->GetGameObject())->Name(), c.npc);
        pool->ReturnToPool(car->GetGameObject());
    }
}

}  // namespace
