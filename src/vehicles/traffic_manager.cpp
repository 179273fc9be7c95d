#include "vehicles/traffic_manager.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "core/pool_manager.h"
#include "vehicles/drivable_vehicle.h"

namespace Game::Vehicle {

void TrafficManager::CalmDownCops() {
    for (const auto& ref : spawnedNpcs) {
        BaseNPC* npc = ref.Get();
        if (!npc) continue;
        BaseStatusNPC* status = npc->GetComponent<BaseStatusNPC>();
        if (status && status->Faction == Faction::Police) npc->ChangeController(npc->QuietControllerType);
    }
    for (const auto& ref : spawnedVehicles) {
        DrivableVehicle* vehicle = ref.Get();
        if (!vehicle) continue;
        Autopilot* autopilot = vehicle->GetComponentInChildren<Autopilot>(true);
        if (!autopilot) continue;
        Engine::Transform* parent = autopilot->transform().Parent();
        Engine::GameObject* car = parent ? parent->GetGameObject() : autopilot->GetGameObject();
        if (GlobalComponent::PoolManager* pool = GlobalComponent::PoolManager::InstanceOrNull())
            pool->ReturnToPool(car);
    }
}

void TrafficManager::TrafficVehicleOutOfRange(DrivableVehicle* vehicle, Traffic::TrafficDriver*) {
    if (!vehicle) return;
    if (GlobalComponent::PoolManager* pool = GlobalComponent::PoolManager::InstanceOrNull())
        pool->ReturnToPool(vehicle);
}

ENGINE_REGISTER(TrafficManager);

}  // namespace Game::Vehicle
