/*
 * Turns trigger events into input for a fighter controller. NPCSensor offers the entities and
 * vehicle occupants that enter its trigger as targets and withdraws entities that leave, while
 * SmartHumanoidCollisionTrigger reports its own SensorType for as long as something overlaps it.
 * Both look up the ambient sound layer once in Awake, so that entering or staying colliders on
 * that layer are ignored.
 */
#include "ai/npc_sensor.h"

#include "core/game_manager.h"
#include "platform/log.h"
#include "player/hit_entity.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"
#include "vehicles/vehicle_status.h"

using Game::Vehicle::DrivableVehicle;

// ---------------------------------------------------------------- NPCSensor

void NPCSensor::Awake() { ambiantSoundLayer = Engine::LayerMask::NameToLayer("AmbiantSound"); }

void NPCSensor::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("SmartNpcController", SmartNpcController);
}

// Entity and vehicle are looked up independently, so one collider can produce several AddTarget
// calls. A vehicle without a driver is passed over here unless VehiclesAsTargets is set.
void NPCSensor::OnTriggerEnter(Engine::Collider& other) {
    SmartHumanoidController* controller = SmartNpcController.Get();
    if (other.GetGameObject()->Layer() == ambiantSoundLayer || !controller || !controller->IsInited()) return;
    HitEntity* entity = other.GetComponentInParent<HitEntity>();
    DrivableVehicle* vehicle = other.GetComponentInParent<DrivableVehicle>();
    if (entity) controller->AddTarget(entity, false);
    if (vehicle && vehicle->CurrentDriver) {
        // A driver who can be hit is targeted in person; otherwise the vehicle's status stands in
        // for him.
        if (vehicle->DriverIsVulnerable())
            controller->AddTarget(vehicle->CurrentDriver.Get(), true);
        else
            controller->AddTarget(vehicle->GetVehicleStatus(), false);
    }
    if (controller->VehiclesAsTargets && vehicle) {
        Game::Vehicle::VehicleStatus* status = vehicle->GetVehicleStatus();
        if (status)
            controller->AddTarget(status, true);
        else if (Game::GlobalComponent::GameManager::ShowDebugs)
            Engine::Debug::Log("Some kind of dick");
    }
}

// There is no layer test on exit: a collider with no HitEntity above it simply ends here.
void NPCSensor::OnTriggerExit(Engine::Collider& other) {
    SmartHumanoidController* controller = SmartNpcController.Get();
    if (!controller || !controller->IsInited()) return;
    HitEntity* entity = other.GetComponentInParent<HitEntity>();
    if (!entity) return;
    controller->RemoveTarget(entity, true);
    if (DebugLog && Game::GlobalComponent::GameManager::ShowDebugs) Engine::Debug::Log(entity->gameObject().Name());
}

// ---------------------------------------------------------------- SmartHumanoidCollisionTrigger

void SmartHumanoidCollisionTrigger::Awake() { ambiantSoundLayer = Engine::LayerMask::NameToLayer("AmbiantSound"); }

void SmartHumanoidCollisionTrigger::Fields(Engine::FieldVisitor& v) {
    v.Field("SensorType", SensorType);
    v.Field("HumanoidController", HumanoidController);
}

// Runs again for as long as the overlap lasts, so the controller keeps receiving fresh reports of
// this side. Unlike the sight trigger, it does not ask whether the controller is inited.
void SmartHumanoidCollisionTrigger::OnTriggerStay(Engine::Collider& other) {
    SmartHumanoidController* controller = HumanoidController.Get();
    if (other.GetGameObject()->Layer() == ambiantSoundLayer || !controller) return;
    controller->UpdateSensorInfo(SensorType);
}

ENGINE_REGISTER(NPCSensor, {});
ENGINE_REGISTER(SmartHumanoidCollisionTrigger, {});
