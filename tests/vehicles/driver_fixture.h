// The bundled cars with the factions, the hero, and seated dummy drivers
// over the bundled pedestrian, as the traffic seats them.
#pragma once

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "vehicle_fixture.h"
#include "vehicles/driver_status.h"
#include "vehicles/dummy_driver.h"

#include <memory>

namespace VehicleTests {

using Game::Enemy::DriverStatus;
using Game::Vehicle::DrivableVehicle;
using Game::Vehicle::DummyDriver;

class DriverTest : public VehicleTest {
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
    DummyDriver* SeatDriver(DrivableVehicle* car) {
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

}  // namespace VehicleTests
