// The traffic manager: the cars and pedestrians it spawned, and calming the
// police down once a quest's massacre is over.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <vector>

class BaseNPC;

namespace Game::Traffic {
class TrafficDriver;
}

namespace Game::Vehicle {

class DrivableVehicle;

class TrafficManager : public Engine::Component, public Game::GlobalComponent::Singleton<TrafficManager> {
public:
    // Null when the scene has no traffic.
    static TrafficManager* Instance() { return InstanceOrNull(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

    // Books what the traffic put into the city.
    void AddSpawnedNpc(BaseNPC* npc) { spawnedNpcs.emplace_back(npc); }
    void AddSpawnedVehicle(DrivableVehicle* vehicle) { spawnedVehicles.emplace_back(vehicle); }

    // Every spawned police NPC goes back to its calm controller; every spawned
    // vehicle driven by an autopilot goes back to the pool.
    void CalmDownCops();
    // A traffic car that left the active sectors goes back to the pool.
    void TrafficVehicleOutOfRange(DrivableVehicle* vehicle, Traffic::TrafficDriver* driver);

private:
    std::vector<Engine::Ref<BaseNPC>> spawnedNpcs;
    std::vector<Engine::Ref<DrivableVehicle>> spawnedVehicles;
};

}  // namespace Game::Vehicle
