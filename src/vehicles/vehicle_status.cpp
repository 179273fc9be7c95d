#include "vehicles/vehicle_status.h"

#include "ai/entity_manager.h"
#include "camera/camera_collision.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"

#include <cmath>

namespace Game::Vehicle {

using GlobalComponent::PoolEventProcessor;
using GlobalComponent::PoolManager;

void VehicleStatus::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("IsArmored", IsArmored);
    v.Field("AdditionalColliders", AdditionalColliders);
}

void VehicleStatus::Start() { Initialization(false); }

void VehicleStatus::OnEnable() {
    if (!rootDrivableVehicle) {
        rootDrivableVehicle = GetComponentInParent<DrivableVehicle>();
        rootObject = rootDrivableVehicle ? rootDrivableVehicle->GetGameObject() : nullptr;
        // A new life whenever the vehicle goes back to the pool.
        Engine::Ref<VehicleStatus> self(this);
        onRootReturn = PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
            VehicleStatus* status = self.Get();
            if (!status) return;
            status->Dead = false;
            status->burned = false;
            status->Health.Setup();
            EntityManager::Instance().Register(status);
        });
        onRootReturnCamera = PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
            if (VehicleStatus* status = self.Get()) status->RemoveCameraIgnoreCollision();
        });
    }
    if (PoolManager* pool = PoolManager::InstanceOrNull(); pool && rootObject)
        pool->AddBeforeReturnEvent(rootObject.Get(), onRootReturn);
}

void VehicleStatus::Initialization(bool setUpHealth) {
    HitEntity::Initialization(setUpHealth);
    Dead = false;
    if (!MainCollider) MainCollider = GetComponent<Engine::Collider>();
}

float VehicleStatus::HealthProcent() const {
    if (!(Health.Max > 0)) return 0;
    return static_cast<float>(Engine::Mathf::Round(static_cast<double>(Health.Current / Health.Max), 1));
}

HitEntity* VehicleStatus::GetVehicleDriver() const {
    const DrivableVehicle* vehicle = rootDrivableVehicle.Get();
    return vehicle ? vehicle->CurrentDriver.Get() : nullptr;
}

void VehicleStatus::SetCameraIgnoreCollision() {
    auto mark = [this](Engine::GameObject& object) {
        ignoreCollisionsInstance.emplace_back(object.AddComponent<Game::Character::IgnoreCollision>());
    };
    mark(gameObject());
    for (const auto& collider : AdditionalColliders)
        if (collider) mark(collider->gameObject());
    if (PoolManager* pool = PoolManager::InstanceOrNull(); pool && rootObject)
        pool->AddBeforeReturnEvent(rootObject.Get(), onRootReturnCamera);
}

void VehicleStatus::RemoveCameraIgnoreCollision() {
    for (const auto& marker : ignoreCollisionsInstance)
        if (Game::Character::IgnoreCollision* present = marker.Get()) Engine::Destroy(present);
    ignoreCollisionsInstance.clear();
}

void VehicleStatus::Repair(float amount) {
    Health.Change(amount);
    if (!burned) return;
    if (Engine::GameObject* root = rootObject.Get())
        if (auto* controller = root->GetComponentInChildren<VehicleController>()) controller->EnableEngine();
    StopAllRoutines();
    burned = false;
}

ENGINE_REGISTER(VehicleStatus);

}  // namespace Game::Vehicle
