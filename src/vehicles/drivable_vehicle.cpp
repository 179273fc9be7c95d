#include "vehicles/drivable_vehicle.h"

#include "platform/physics.h"
#include "vehicles/driver_status.h"
#include "vehicles/vehicle_status.h"

namespace Game::Vehicle {

Engine::Rigidbody* DrivableVehicle::MainRigidbody() {
    if (!mainRigidbody) mainRigidbody = GetComponent<Engine::Rigidbody>();
    return mainRigidbody.Get();
}

VehicleStatus* DrivableVehicle::GetVehicleStatus() {
    if (!vehStatus) vehStatus = GetComponentInChildren<VehicleStatus>(true);
    return vehStatus.Get();
}

bool DrivableVehicle::DriverIsVulnerable() {
    VehicleStatus* status = GetVehicleStatus();
    return !(status && status->IsArmored);
}

ENGINE_REGISTER(VehicleSpecific);
ENGINE_REGISTER(VehicleController);
ENGINE_REGISTER(DrivableVehicle);
ENGINE_REGISTER(Autopilot);

}  // namespace Game::Vehicle
