#include "vehicles/traffic_driver.h"

#include "ai/base_npc.h"
#include "core/pool_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/traffic_manager.h"

namespace Game::Traffic {

void TrafficDriver::DestroyVehicle() {
    Vehicle::DrivableVehicle* vehicle = GetComponentInParent<Vehicle::DrivableVehicle>();
    if (!vehicle) return;
    if (Vehicle::TrafficManager* traffic = Vehicle::TrafficManager::Instance()) {
        traffic->TrafficVehicleOutOfRange(vehicle, this);
        return;
    }
    // Without traffic in the scene the car goes straight back.
    if (auto* pool = GlobalComponent::PoolManager::InstanceOrNull()) pool->ReturnToPool(vehicle);
}

ENGINE_REGISTER(TrafficDriver);

}  // namespace Game::Traffic
