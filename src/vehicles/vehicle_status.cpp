#include "vehicles/vehicle_status.h"

#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"

namespace Game::Vehicle {

void VehicleStatus::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("IsArmored", IsArmored);
    v.Field("rootDrivableVehicle", rootDrivableVehicle);
}

void VehicleStatus::Awake() {
    HitEntity::Awake();
    if (!rootDrivableVehicle) rootDrivableVehicle = GetComponentInParent<DrivableVehicle>();
}

HitEntity* VehicleStatus::GetVehicleDriver() const {
    const DrivableVehicle* vehicle = rootDrivableVehicle.Get();
    return vehicle ? vehicle->CurrentDriver.Get() : nullptr;
}

ENGINE_REGISTER(VehicleStatus);

}  // namespace Game::Vehicle
