#include "vehicles/driver_status.h"

#include "player/player.h"

namespace Game::Enemy {

void DriverStatus::Init(Engine::GameObject* driverObject, bool vulnerable) {
    Initialization(true);
    inArmoredVehicle = !vulnerable;
    Dead = false;
    driver = driverObject;
    ::Player* hero = driverObject ? driverObject->GetComponent<::Player>() : nullptr;
    isPlayer = hero != nullptr;
    if (!hero) return;
    playerScript = hero;
    Faction = hero->Faction;
    Health.Max = hero->Health.Max;
    Health.Current = hero->Health.Current;
    Defence = hero->Defence;
}

}  // namespace Game::Enemy

ENGINE_REGISTER_NAMED(Game::Enemy::DriverStatus, DriverStatus);
