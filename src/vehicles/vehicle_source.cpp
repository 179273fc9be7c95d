/*
 * Caches the box collider and the owning vehicle on first request; an empty result is looked up
 * again next time, and SetRootVehicle replaces the parent search while its vehicle exists.
 */
#include "vehicles/vehicle_source.h"

#include "vehicles/drivable_vehicle.h"

namespace Game::Vehicle {

Engine::BoxCollider* VehicleSource::SourceCollider() {
    if (!sourceCollider) sourceCollider = GetComponent<Engine::BoxCollider>();
    return sourceCollider.Get();
}

DrivableVehicle* VehicleSource::RootVehicle() {
    if (!owner) owner = GetComponentInParent<DrivableVehicle>();
    return owner.Get();
}

void VehicleSource::SetRootVehicle(DrivableVehicle* vehicle) { owner = vehicle; }

ENGINE_REGISTER(VehicleSource);

}  // namespace Game::Vehicle
