#include "vehicles/driver_status.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "player/player.h"
#include "vehicles/dummy_driver.h"

namespace Game::Enemy {

void DriverStatus::Init(Engine::GameObject* driverObject, bool vulnerable) {
    Initialization(true);
    inArmoredVehicle = !vulnerable;
    Dead = false;
    driver = driverObject;
    dummyDriver = driverObject ? driverObject->GetComponent<Vehicle::DummyDriver>() : nullptr;
    const HitEntity* model = nullptr;
    if (Vehicle::DummyDriver* dummy = dummyDriver.Get()) {
        const ::BaseNPC* npc = dummy->DriverNPC.Get();
        model = npc ? npc->GetComponent<BaseStatusNPC>() : nullptr;
        isPlayer = false;
    } else if (::Player* hero = driverObject ? driverObject->GetComponent<::Player>() : nullptr) {
        playerScript = hero;
        model = hero;
        isPlayer = true;
        Faction = hero->Faction;
    }
    if (model) {
        Health.Max = model->Health.Max;
        Health.Current = model->Health.Current;
        Defence = model->Defence;
    }
}

}  // namespace Game::Enemy

ENGINE_REGISTER_NAMED(Game::Enemy::DriverStatus, DriverStatus);
