// The damage entity of whoever drives a vehicle: a pooled object on a seated
// NPC driver's model, or the player's own stand-in while he drives, which
// passes every hit on to him.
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

    // An armoured vehicle keeps all but Instant damage off its driver (not
    // off the player driving as a transformer robot); the player's hits are
    // his own.
    void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos, Engine::Vector3 hitVector,
               float defenceReduction) override;
    // Once per life: the driver dies at the wheel, the status goes back.
    void OnDie() override;

private:
    bool isPlayer = false;
    bool inArmoredVehicle = false;
};

}  // namespace Game::Enemy
