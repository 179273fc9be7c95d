#include "vehicles/dummy_driver.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "ai/smart_humanoid_controller.h"
#include "core/pool_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/vehicle_status.h"

namespace Game::Vehicle {

using GlobalComponent::PoolEventProcessor;
using GlobalComponent::PoolManager;

void DummyDriver::Fields(Engine::FieldVisitor& v) {
    v.Field("DriverModel", DriverModel);
    v.Field("DriverNPC", DriverNPC);
    v.Field("DriverVehStatusPrefab", DriverVehStatusPrefab);
    v.Field("forceGetOutAnimationLength", forceGetOutAnimationLength);
    v.Field("getOutAnimationLength", getOutAnimationLength);
}

::BaseNPC* DummyDriver::ReleasedNPC() const { return releasedNpc.Get(); }

void DummyDriver::CopyTransformRecurse(Engine::Transform* ideal, Engine::GameObject* model) {
    if (!ideal || !model) return;
    Engine::Transform& target = model->transform();
    target.SetLocalPosition(ideal->LocalPosition());
    target.SetLocalRotation(ideal->LocalRotation());
    target.SetLocalScale(ideal->LocalScale());
    for (Engine::Transform* child : target.Children())
        for (Engine::Transform* namesake : ideal->Children())
            if (namesake->Name() == child->Name()) {
                CopyTransformRecurse(namesake, child->GetGameObject());
                break;
            }
}

void DummyDriver::InitDriver(DrivableVehicle* vehicle) {
    if (!DriverModel || !vehicle) return;
    PoolManager& pool = PoolManager::Instance();
    driverOnVehicle = true;
    Engine::GameObject* model = pool.GetFromPool(DriverModel.Get(), transform().Position(), transform().Rotation());
    model->transform().SetParent(GetTransform(), true);
    initedDriverModel = model;
    localDrivableVehicle = vehicle;
    const VehicleSpecific* part = vehicle->VehicleSpecificPrefab.Get();

    if (!driverStatusGO && DriverVehStatusPrefab) {
        Engine::GameObject* status = pool.GetFromPool(DriverVehStatusPrefab.Get());
        Engine::Transform* hips = model->transform().Find("metarig/hips");
        status->transform().SetParent(hips ? hips : model->GetTransform(), false);
        if (part) {
            status->transform().SetLocalPosition(part->DriverStatusPosition);
            status->transform().SetLocalEulerAngles(part->DriverStatusRotation);
        }
        driverStatusGO = status;
        Engine::Ref<DummyDriver> self(this);
        pool.AddBeforeReturnEvent(status, PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
                                      if (DummyDriver* dummy = self.Get()) dummy->driverStatusGO = nullptr;
                                  }));
    }
    DriverStatus = driverStatusGO ? driverStatusGO->GetComponent<Enemy::DriverStatus>() : nullptr;
    if (Enemy::DriverStatus* status = DriverStatus.Get()) {
        const VehicleStatus* vehicleStatus = vehicle->GetVehicleStatus();
        status->Init(GetGameObject(), !(vehicleStatus && vehicleStatus->IsArmored));
    }
    vehicle->SetDummyDriver(this);
    Engine::Ref<DummyDriver> self(this);
    pool.AddBeforeReturnEvent(this, PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
                                  DummyDriver* dummy = self.Get();
                                  if (!dummy) return;
                                  if (Engine::GameObject* status = dummy->driverStatusGO.Get())
                                      if (PoolManager* p = PoolManager::InstanceOrNull()) p->ReturnToPool(status);
                              }));
    DriverDead = false;
    driverIdeal = part ? part->Skeleton.Get() : nullptr;
    CopyTransformRecurse(driverIdeal.Get(), model);
}

void DummyDriver::DropRagdoll(HitEntity* disturber, Engine::Vector3 direction, bool canWakeUp, bool isOnWater,
                              float waterHight) {
    // The push and the depth belong to the NPC's ragdoll, which lies with the NPC's own status.
    (void)direction;
    (void)waterHight;
    if (!HaveDriver()) return;
    PoolManager& pool = PoolManager::Instance();
    Engine::GameObject* seated = initedDriverModel.Get();
    BaseStatusNPC* npcStatus = nullptr;
    if (::BaseNPC* prefab = DriverNPC.Get()) {
        ::BaseNPC* npc = pool.GetFromPool(prefab, seated->transform().Position(), seated->transform().Rotation());
        releasedNpc = npc;
        npcStatus = npc->GetComponent<BaseStatusNPC>();
        if (npcStatus && driverStatusGO && DriverStatus) npcStatus->Health.Current = DriverStatus->Health.Current;
        npc->QuietControllerType = ::BaseNPC::NPCControllerType::Pedestrian;
        // Only a humanoid fights back; any other status just stays with its NPC.
        if (dynamic_cast<HumanoidStatusNPC*>(npcStatus)) {
            ::BaseControllerNPC* controller = nullptr;
            npc->ChangeController(::BaseNPC::NPCControllerType::Smart, controller);
            npcStatus->OnStatusAlarm(disturber);
            if (auto* smart = dynamic_cast<::SmartHumanoidController*>(controller)) {
                smart->AddPersonalTarget(disturber);
                smart->InitBackToDummyLogic();
            }
            if (disturber && disturber->Faction == Faction::Player && FactionsManager::HasInstance()) {
                if (canWakeUp)
                    FactionsManager::Instance()->PlayerAttackHuman(DriverStatus.Get());
                else
                    FactionsManager::Instance()->CommitedACrime();
            }
        }
        if (npcStatus) npcStatus->IsInWater = isOnWater;
    }
    if (DrivableVehicle* vehicle = localDrivableVehicle.Get()) vehicle->StopVehicle();
    DeInitTrafficDriver();
    DeInitDriver();
    pool.ReturnToPool(GetGameObject());
}

void DummyDriver::InitOutOfVehicle(bool force, HitEntity* disturber, bool isReplaceOnRagdoll) {
    (void)disturber;
    (void)isReplaceOnRagdoll;
    if (!HaveDriver()) return;
    driverOnVehicle = false;
    DrivableVehicle* vehicle = localDrivableVehicle.Get();
    if (vehicle && !vehicle->CurrentDriver)
        if (VehicleStatus* status = vehicle->GetVehicleStatus()) status->Faction = Faction::NoneFaction;
    PoolManager& pool = PoolManager::Instance();
    if (::BaseNPC* prefab = DriverNPC.Get()) {
        size_t index = force ? 2 : (DriverDead ? 4 : 0);
        const Engine::Transform* point = nullptr;
        if (vehicle && index < vehicle->VehiclePoints.EnterFromPositions.size())
            point = vehicle->VehiclePoints.EnterFromPositions[index].Get();
        const Engine::Transform& at = point ? *point : transform();
        ::BaseNPC* npc = pool.GetFromPool(prefab, at.Position(), at.Rotation());
        releasedNpc = npc;
        if (auto* npcStatus = npc->GetComponent<BaseStatusNPC>(); npcStatus && DriverStatus)
            npcStatus->Health.Current = DriverStatus->Health.Current;
    }
    DummyExitEvent.Raise();
    DummyExitEvent.Clear();
    if (vehicle) vehicle->StopVehicle();
    DeInitTrafficDriver();
    DeInitDriver();
    pool.ReturnToPool(GetGameObject());
}

void DummyDriver::DeInitTrafficDriver() {
    DrivableVehicle* vehicle = localDrivableVehicle.Get();
    if (!vehicle) return;
    if (Traffic::TrafficDriver* driver = vehicle->GetComponentInChildren<Traffic::TrafficDriver>())
        if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(driver);
}

void DummyDriver::DeInitDriver() {
    PoolManager* pool = PoolManager::InstanceOrNull();
    if (Engine::GameObject* model = initedDriverModel.Get())
        if (pool) pool->ReturnToPool(model);
    driverIdeal = nullptr;
    initedDriverModel = nullptr;
    if (Engine::GameObject* status = driverStatusGO.Get())
        if (pool) pool->ReturnToPool(status);
}

ENGINE_REGISTER(DummyDriver);

}  // namespace Game::Vehicle
