#include "vehicles/drivable_vehicle.h"

#include "platform/physics.h"

namespace Game::Vehicle {

Engine::Rigidbody* DrivableVehicle::MainRigidbody() {
    if (!mainRigidbody) mainRigidbody = GetComponent<Engine::Rigidbody>();
    return mainRigidbody.Get();
}

ENGINE_REGISTER(VehicleSpecific);
ENGINE_REGISTER(VehicleController);
ENGINE_REGISTER(DrivableVehicle);
ENGINE_REGISTER(Autopilot);

}  // namespace Game::Vehicle
