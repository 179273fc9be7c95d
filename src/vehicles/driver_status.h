// The damage entity of whoever drives a vehicle: a pooled object on a seated
// NPC driver's model, or the player's own stand-in while he drives.
#pragma once

#include "player/hit_entity.h"

class Player;

namespace Game::Vehicle {
class DummyDriver;
}

namespace Game::Enemy {

class DriverStatus : public HitEntity {
public:
    Engine::Ref<Engine::GameObject> driver;
    Engine::Ref<Vehicle::DummyDriver> dummyDriver;
    Engine::Ref<::Player> playerScript;

    bool IsPlayer() const { return isPlayer; }
    bool InArmoredVehicle() const { return inArmoredVehicle; }

    // Takes health, defence and faction from the player on the driver object,
    // or from the NPC that a dummy driver there would become.
    void Init(Engine::GameObject* driverObject, bool vulnerable);

private:
    bool isPlayer = false;
    bool inArmoredVehicle = false;
};

}  // namespace Game::Enemy
