/*
 * Binds a pooled controller to one vehicle in Init and undoes that in DeInit. Between the two,
 * FixedUpdate works from the references Init stored: the driver for the stats and the danger
 * message, and the vehicle for the water test. Both are tested for empty on each step, so an
 * unbound controller can tick as well. A kind of vehicle that overrides Init or DeInit still needs
 * these versions for the shared binding and release.
 */
#include "vehicles/vehicle_controller.h"

#include "camera/camera_manager.h"
#include "core/pool_manager.h"
#include "player/controls.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/surface_sensor.h"
#include "ui/danger_indicator.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/radio_manager.h"
#include "vehicles/vehicle_parts.h"

namespace Game::Vehicle {

using GlobalComponent::PoolManager;

void VehicleController::Fields(Engine::FieldVisitor& v) {
    v.Field("CameraModeType", CameraModeType);
    v.Field("ConfigName", ConfigName);
    v.Field("VehicleType", VehicleType);
    v.Field("EngineAudioSource", EngineAudioSource);
    v.Field("BrakeAudioSource", BrakeAudioSource);
}

void VehicleController::Init(Vehicle::DrivableVehicle* vehicle) {
    if (!vehicle) return;
    // The part is optional, and a vehicle without a prefab for it goes on to bind the rest.
    if (Vehicle::VehicleSpecific* prefab = vehicle->VehicleSpecificPrefab.Get()) {
        Vehicle::VehicleSpecific* part = PoolManager::Instance().GetFromPool(prefab);
        // A pooled part can still carry the pose of its last use, so it is parented without
        // keeping its world pose and then zeroed onto the controller.
        part->transform().SetParent(GetTransform(), false);
        part->transform().SetLocalPosition(Engine::Vector3::Zero());
        part->transform().SetLocalRotation(Engine::Quaternion::Identity());
        VehicleSpecific = part;
    }
    Engine::Rigidbody* body = vehicle->MainRigidbody();
    MainRigidbody = body;
    // Read before ApplyCenterOfMass below, so that it holds the body's value from before this
    // binding; zero without a body.
    primordialCenterOfMass = body ? body->CenterOfMass() : Engine::Vector3::Zero();
    DrivableVehicle = vehicle;
    Controls::SetControlsByVehicle(GetVehicleType());
    SetCameraFollowTarget(vehicle);
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    player = access ? access->Player() : nullptr;
    vehicle->ApplyCenterOfMass(vehicle->VehiclePoints.CenterOfMass.Get());

    Engine::AudioSource* engine = EngineAudioSource.Get();
    const VehicleSound* sounds = vehicle->SoundsPrefab.Get();
    // The cast gives null for a part that is not a CarSpecific, and then no engine sound starts
    // here.
    const auto* carPart = dynamic_cast<const CarSpecific*>(VehicleSpecific.Get());
    if (engine && sounds && !sounds->EngineSounds.empty() && sounds->EngineSounds.front() && carPart &&
        !carPart->EngineSounds.empty()) {
        engine->SetClip(carPart->EngineSounds.front());
        engine->Play();
    }
    IsInitialized = true;
}

// Goes through the virtual overload, so a kind that overrides the release is also reached from
// here.
void VehicleController::DeInit() { DeInit(Action()); }

void VehicleController::DeInit(Action callbackAfterDeInit) {
    IsInitialized = false;
    if (Engine::AudioSource* engine = EngineAudioSource.Get()) {
        engine->Stop();
        engine->SetClip(nullptr);
    }
    MainRigidbody = nullptr;
    DrivableVehicle = nullptr;
    if (Vehicle::VehicleSpecific* part = VehicleSpecific.Get())
        if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(part);
    VehicleSpecific = nullptr;
    // Runs last, so the callback finds the references already cleared. The test is needed because
    // calling an empty std::function throws, and the overload without arguments passes one.
    if (callbackAfterDeInit) callbackAfterDeInit();
}

void VehicleController::SetCameraFollowTarget(Vehicle::DrivableVehicle* vehicle) {
    Game::Character::CameraManager* cameras = Game::Character::CameraManager::Instance();
    if (!cameras || !vehicle) return;
    cameras->SetCameraTarget(vehicle->GetTransform());
    cameras->SetMode(CameraModeType, false);
    // The configuration goes to whichever mode is current, so SetMode has to come first.
    if (CameraMode* mode = cameras->GetCurrentCameraMode()) mode->SetCameraConfigMode(ConfigName);
}

bool VehicleController::VehicleDrowning() {
    Vehicle::DrivableVehicle* vehicle = DrivableVehicle.Get();
    const ::WaterSensor* sensor = vehicle ? vehicle->WaterSensor.Get() : nullptr;
    return sensor && sensor->InWater() && vehicle->DeepInWater;
}

void VehicleController::FixedUpdate() {
    // Driving regenerates like standing.
    if (::Player* driver = player.Get()) {
        driver->stats.stamina.DoFixedUpdate();
        driver->Health.DoFixedUpdate();
    }
    // Drowning is repeated on every step spent in deep water. The early return keeps EnableEngine
    // below from undoing the engine stop in the same step; the first step out of the water starts
    // the engine again and takes the message down.
    if (VehicleDrowning()) {
        Drowning();
        if (player) {
            Game::UI::DangerIndicator::Activate(DrowningMessage);
            if (GlobalComponent::RadioManager* radio = GlobalComponent::RadioManager::Instance()) radio->DisableRadio();
        }
        return;
    }
    EnableEngine();
    if (player) Game::UI::DangerIndicator::Deactivate();
}

ENGINE_REGISTER(VehicleController);

}  // namespace Game::Vehicle
