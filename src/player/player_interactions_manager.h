// The most used way to the hero: the player, whether it sits in a vehicle,
// and moving it somewhere else.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class Player;

namespace Game::Vehicle {
class DrivableVehicle;
}

class PlayerInteractionsManager : public Engine::Component,
                                  public Game::GlobalComponent::Singleton<PlayerInteractionsManager> {
public:
    // The vehicle chosen or driven last.
    Engine::Ref<Game::Vehicle::DrivableVehicle> LastDrivableVehicle;
    // The hero is inside a vehicle.
    bool inVehicle = false;
    bool sitInVehicle = false;

    // The recorded manager, or the first found in the open scenes.
    static PlayerInteractionsManager* Instance() { return InstanceOrFind(); }

    ::Player* Player() const;

    // The last vehicle exists and a controller drives it.
    bool IsDrivingAVehicle() const;
    // False while a quest's massacre runs.
    bool InteractionsAllowed() const;
    // False without a player; otherwise a running teleport is replaced by a new
    // one, which waits while the hero sits in a vehicle, then moves it there.
    bool TeleportPlayerToPosition(Engine::Vector3 position, Engine::Quaternion rotation);

    void Awake() override;

private:
    Engine::Routine Teleport(Engine::Vector3 position, Engine::Quaternion rotation);
    Engine::RoutineHandle teleport;
};
