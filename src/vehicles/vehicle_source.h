// Lets others find a vehicle from its collider object.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"

namespace Game::Vehicle {

class DrivableVehicle;

class VehicleSource : public Engine::Component {
public:
    Engine::Ref<Engine::BoxCollider> sourceCollider;
    Engine::Ref<DrivableVehicle> owner;

    // The box collider on this object, looked up when first asked for.
    Engine::BoxCollider* SourceCollider();
    // The vehicle among the parents, looked up when first asked for.
    DrivableVehicle* RootVehicle();
    void SetRootVehicle(DrivableVehicle* vehicle);
};

}  // namespace Game::Vehicle
