#include "vehicles/traffic_driver.h"

#include "core/pool_manager.h"
#include "platform/physics.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/traffic_manager.h"

namespace Game::Traffic {

void TrafficDriver::Init(Engine::Rigidbody* rootBody, Engine::Transform*, const RoadPoint* from, const RoadPoint* to,
                         int lane) {
    rootBodyRef = rootBody;
    fromPoint = from;
    toPoint = to;
    line = lane;
}

void TrafficDriver::DeInit() {
    rootBodyRef = nullptr;
    fromPoint = nullptr;
    toPoint = nullptr;
    line = 1;
}

void TrafficDriver::DestroyVehicle() {
    Vehicle::DrivableVehicle* vehicle = GetComponentInParent<Vehicle::DrivableVehicle>();
    if (!vehicle) return;
    if (TrafficManager* traffic = TrafficManager::InstanceOrNull()) {
        traffic->TrafficVehicleOutOfRange(vehicle, this);
        return;
    }
    // Without traffic in the scene the car goes straight back.
    if (auto* pool = GlobalComponent::PoolManager::InstanceOrNull()) pool->ReturnToPool(vehicle);
}

ENGINE_REGISTER(TrafficDriver);

}  // namespace Game::Traffic
