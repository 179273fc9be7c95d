/*
 * Runs the shared life of a drivable vehicle: set up and cleared around its stay in the pool,
 * boarded, left, drowned, damaged and removed. Drive borrows a controller from the pool and binds
 * it; GetOut unbinds it at once, but the release may end later in FinishRelease, which parks the
 * vehicle and returns the controller. The pair controller and oldController tells which of two
 * overlapping drivers owns the wheels, the simple model and the events. Each fixed step brings the
 * water height up to date, and a slower routine turns it into the DeepInWater flag used by the
 * drowning code.
 */
#include "vehicles/drivable_vehicle.h"

#include "core/game_manager.h"
#include "core/point_sound_manager.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/text.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/surface_sensor.h"
#include "quests/game_event_manager.h"
#include "vehicles/driver_status.h"
#include "vehicles/dummy_driver.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/transformer.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_source.h"
#include "vehicles/vehicle_status.h"
#include "world/sector_manager.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Game::Vehicle {

using GlobalComponent::PointSoundManager;
using GlobalComponent::PoolManager;
using GlobalComponent::TypeOfSound;
using GlobalComponent::Qwest::GameEventManager;

// Shared by all vehicles and filled by the first Awake; 0 means not looked up yet.
int DrivableVehicle::chatacterLayerNumber = 0;
int DrivableVehicle::smallDynamicLayerNumber = 0;
int DrivableVehicle::terrainLayerNumber = 0;
int DrivableVehicle::complexStaticObjectLayerNumber = 0;
int DrivableVehicle::staticObjectLayerNumber = 0;
int DrivableVehicle::bigDynamicLayerNumber = 0;
int DrivableVehicle::defaultLayerNumber = 0;

namespace {
// Returns the shared layer numbers to 0 on a runtime reset, so the next Awake looks them up again
// instead of keeping numbers from the previous run.
const bool resetRegistered = (Engine::Runtime::AddResetHook([] {
                                  DrivableVehicle::chatacterLayerNumber = 0;
                                  DrivableVehicle::smallDynamicLayerNumber = 0;
                                  DrivableVehicle::terrainLayerNumber = 0;
                                  DrivableVehicle::complexStaticObjectLayerNumber = 0;
                                  DrivableVehicle::staticObjectLayerNumber = 0;
                                  DrivableVehicle::bigDynamicLayerNumber = 0;
                                  DrivableVehicle::defaultLayerNumber = 0;
                              }),
                              true);

// Looks a layer up while its number is still 0. A layer whose real number is 0 is simply looked up
// again on each Awake, with the same result.
void FillLayer(int& layer, std::string_view name) {
    if (layer == 0) layer = Engine::LayerMask::NameToLayer(name);
}

// Compares the first four characters, case included: "Body_red" matches, "CarBody" does not, and a
// name shorter than four characters fails without an error.
bool StartsWithBody(const std::string& name) { return name.compare(0, 4, "Body") == 0; }
}  // namespace

// A subclass with fields of its own calls this first and then adds them, as MotorcycleSpecific
// does.
void VehicleSpecific::Fields(Engine::FieldVisitor& v) {
    v.Field("Name", Name);
    v.Field("Skeleton", Skeleton);
    v.Field("SkeletonDead", SkeletonDead);
    v.Field("DriverStatusPosition", DriverStatusPosition);
    v.Field("DriverStatusRotation", DriverStatusRotation);
    v.Field("PlayerOnlySkeleton", PlayerOnlySkeleton);
    v.Field("PlayerOnlyDeadSkeleton", PlayerOnlyDeadSkeleton);
    v.Field("PlayerDriverStatusPosition", PlayerDriverStatusPosition);
    v.Field("PlayerDriverStatusRotation", PlayerDriverStatusRotation);
    v.Field("ShowDriverStatusesPoint", ShowDriverStatusesPoint);
    v.Field("MaxLength", MaxLength);
    v.Field("MaxHeight", MaxHeight);
    v.Field("MaxWidth", MaxWidth);
    v.Field("HasRadio", HasRadio);
    v.Field("forceGetOutAnimationLength", forceGetOutAnimationLength);
    v.Field("PullForce", PullForce);
    v.Field("EngineTorque", EngineTorque);
    v.Field("RotateForce", RotateForce);
    v.Field("BrakeTorque", BrakeTorque);
    v.Field("SteerMaxAngle", SteerMaxAngle);
    v.Field("ArrowPosOffset", ArrowPosOffset);
}

void DrivableVehicle::VehiclePointsContainer::Fields(Engine::FieldVisitor& v) {
    v.Field("CenterOfMass", CenterOfMass);
    v.Field("DriverPosition", DriverPosition);
    v.Field("TrafficDriverPosition", TrafficDriverPosition);
    v.Field("EnterFromPositions", EnterFromPositions);
    v.Field("JumpOutPosition", JumpOutPosition);
}

void DrivableVehicle::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("VehicleSubstrateColider", VehicleSubstrateColider);
    v.Field("Wheels", Wheels);
    v.Field("VehicleControllerPrefab", VehicleControllerPrefab);
    v.Field("VehicleSpecificPrefab", VehicleSpecificPrefab);
    v.Field("SoundsPrefab", SoundsPrefab);
    v.Field("SimpleModel", SimpleModel);
    v.Field("BodyRenderers", BodyRenderers);
    v.Field("BodyMaterials", BodyMaterials);
    v.Field("Tuning", Tuning);
    v.Field("Acceleration", Acceleration);
    v.Field("MaxSpeed", MaxSpeed);
    v.Field("DamagePerSpeed", DamagePerSpeed);
    v.Field("SpeedForImpact", SpeedForImpact);
    v.Field("DamagingFromCollision", DamagingFromCollision);
    v.Field("VehiclePoints", VehiclePoints);
    v.Field("WaterSensor", WaterSensor);
    v.Field("MaxAcceptableWaterHigh", MaxAcceptableWaterHigh);
    v.Field("ToSitPositionLerpTic", ToSitPositionLerpTic);
    v.Field("ExitRightMinDistance", ExitRightMinDistance);
    v.Field("ExitLeftMinDistance", ExitLeftMinDistance);
    v.Field("ExitUpMinDistance", ExitUpMinDistance);
}

// ---------------------------------------------------------------- life in the pool

void DrivableVehicle::Awake() {
    FillLayer(chatacterLayerNumber, "Character");
    FillLayer(smallDynamicLayerNumber, "SmallDynamic");
    FillLayer(terrainLayerNumber, "Terrain");
    FillLayer(complexStaticObjectLayerNumber, "ComplexStaticObject");
    FillLayer(staticObjectLayerNumber, "SimpleStaticObject");
    FillLayer(bigDynamicLayerNumber, "BigDynamic");
    FillLayer(defaultLayerNumber, "Default");
    // Getting in and out is animated by default; DeInit switches this off for the length of a
    // forced exit.
    AnimateGetInOut = true;
    vehicleSource = GetComponentInChildren<VehicleSource>(true);
    if (VehicleSource* source = vehicleSource.Get()) {
        // The source's box is kept because AddObstacle later takes its size and centre from it.
        boxSource = source->SourceCollider();
        source->SetRootVehicle(this);
    }
    // Only prepared here; BaseFixedUpdate drives it, so the sector check runs in step with
    // physics.
    verySlowUpdateProc.emplace([this] { VerySlowUpdate(); }, VerySlowUpdatePeriod);
    isTransformer = GetComponent<Transformer>() != nullptr;
    // The simple model comes back with the controller's return, unless
    // another driver has taken the vehicle meanwhile or a later controller
    // is still on its way out.
    Engine::Ref<DrivableVehicle> self(this);
    showSimpleModel = GlobalComponent::PoolEventProcessor::PoolEvent([self](Engine::GameObject* returned) {
        DrivableVehicle* vehicle = self.Get();
        // Example: controller A is still leaving when a new driver boards with B and gets out
        // again. The return of A finds B in oldController and leaves the model hidden; the return
        // of B shows it.
        if (!vehicle || vehicle->controller) return;
        const VehicleController* releasing = vehicle->oldController.Get();
        if (releasing && releasing->GetGameObject() != returned) return;
        if (Engine::GameObject* model = vehicle->SimpleModel.Get()) model->SetActive(true);
    });
}

void DrivableVehicle::Init() {
    // Checked before anything else is touched, since Drive could never bind a controller without
    // this prefab.
    if (!VehicleControllerPrefab)
        throw std::runtime_error(
            Engine::TextFormat::Format("{0} DrivableVehicle is missing VehicleControllerPrefab", gameObject().Name()));
    // The lookup is cached, but Initialization runs on every Init.
    if (!vehStatus) vehStatus = GetVehicleStatus();
    if (VehicleStatus* status = vehStatus.Get()) status->Initialization(true);
    // Also recomputes the inertia tensor, which needs the status found above for its collider;
    // without a centre point the tensor is still set.
    ApplyCenterOfMass(VehiclePoints.CenterOfMass.Get());
    ChangeBodyColor(BodyRenderers);
    if (!WaterSensor) WaterSensor = GetComponentInChildren<::WaterSensor>(true);
    if (::WaterSensor* sensor = WaterSensor.Get()) sensor->Init();
}

void DrivableVehicle::DeInit() {
    // A driver still inside, or one getting out, leaves now: the controller
    // goes back to the pool with its release done, not half-way through it.
    if (controller) {
        AnimateGetInOut = false;
        GetOut();
    }
    // Covers the controller just released by GetOut as well as one from an earlier exit. If the
    // release already ended inside GetOut, FinishRelease has cleared oldController and nothing is
    // left to complete.
    if (VehicleController* releasing = oldController.Get()) releasing->CompleteDeInit();
    AnimateGetInOut = true;
    // The obstacle was added for this use of the vehicle, so it must not go along into the next
    // one.
    RemoveObstacle();
    if (::WaterSensor* sensor = WaterSensor.Get()) sensor->Reset();
}

void DrivableVehicle::OnEnable() {
    // Brakes go on at every enabling, so a vehicle placed without a driver does not roll away.
    StopVehicle();
    StartRoutine(CheckDeepWater());
}

// Compares world heights, so waterDepth is the height of the water surface here. With the vehicle
// at height 10 and a limit of 1.5, it is deep above 11.5 when upright, but already above 8.5 when
// upside down, where Up().y is -1. The result can lag behind the water by one WaterCheckPeriod.
Engine::Routine DrivableVehicle::CheckDeepWater() {
    while (true) {
        Engine::Vector3 position = transform().Position();
        DeepInWater = waterDepth > position.y + transform().Up().y * MaxAcceptableWaterHigh;
        co_await Engine::WaitForSeconds(WaterCheckPeriod);
    }
}

// ---------------------------------------------------------------- every step

void DrivableVehicle::FixedUpdate() { BaseFixedUpdate(); }

void DrivableVehicle::BaseFixedUpdate() {
    if (verySlowUpdateProc) verySlowUpdateProc->ProceedOnFixedUpdate();
    // The sector check may have put the vehicle away.
    if (!gameObject().ActiveInHierarchy()) return;
    // Falls by 2 a second, so the 1 set by a hit reaches 0 after half a second; the countdown
    // stops once it is at or below -1.
    if (hitTimer > -1) hitTimer -= 2 * Engine::Time::DeltaTime();
    if (::WaterSensor* sensor = WaterSensor.Get()) {
        waterDepth = sensor->waterHeight;
        // InWater is asked on every step because DeepInWater is refreshed less often and may still
        // be set just after leaving the water.
        if (sensor->InWater() && DeepInWater && CurrentDriver) {
            CurrentDriver->Drowning(waterDepth, 1);
            if (GameEventManager* hub = GameEventManager::InstanceOrNull()) {
                // Raised on each step while the driver is drowning, not once per dive, so
                // listeners must cope with repeats.
                hub->Event().VehicleDrawingEvent(this);
                if (hub->VehicleDrawingEvent.HasListeners()) hub->VehicleDrawingEvent.Raise(this);
            }
        }
        // Comes after the driver's own drowning because it clears CurrentDriver, which the block
        // above still needs.
        DrowningDummyDriver();
    }
    CheckLocationOnGround();
}

// Throws the dummy out as a ragdoll and leaves the vehicle without driver and faction. DummyDriver
// itself is cleared by the callback that SetDummyDriver hangs on the dummy's return to the pool.
void DrivableVehicle::DrowningDummyDriver() {
    if (!DeepInWater || !DummyDriver) return;
    DummyDriver->DropRagdoll(nullptr, Engine::Vector3::Zero(), false, true, waterDepth);
    CurrentDriver = nullptr;
    if (VehicleStatus* status = GetVehicleStatus()) status->Faction = Faction::NoneFaction;
}

// Puts away a vehicle that has left the active sectors. Racing vehicles, told by their tags, stay
// wherever they are.
void DrivableVehicle::VerySlowUpdate() {
    // A scene without a sector grid (a preview room) keeps its vehicles.
    SectorManager* sectors = SectorManager::InstanceOrNull();
    if (!sectors) return;
    if (sectors->IsInActiveSector(transform().Position())) return;
    if (CompareTag("Racer") || CompareTag("PlayerRacer")) return;
    DestroyVehicle();
}

// Tries three ways in order: a traffic driver aboard takes over the whole removal, otherwise the
// pool takes the vehicle back, and only a vehicle the pool does not accept is destroyed. The
// object may be inactive when this returns, so callers must check before going on, as
// BaseFixedUpdate does.
void DrivableVehicle::DestroyVehicle() {
    if (Traffic::TrafficDriver* driver = GetComponentInChildren<Traffic::TrafficDriver>()) {
        driver->DestroyVehicle();
        return;
    }
    PoolManager* pool = PoolManager::InstanceOrNull();
    if (pool && pool->ReturnToPool(GetGameObject())) return;
    if (GlobalComponent::GameManager::ShowDebugs)
        Engine::Debug::Log("Shouldn't happen: Vehicle Destroy on DrivableVehicle");
    Engine::Destroy(GetGameObject());
}

// ---------------------------------------------------------------- body

Engine::Rigidbody* DrivableVehicle::MainRigidbody() {
    // Looked up on first use, so it works before Init too; callers must handle null when the
    // vehicle has no body.
    if (!mainRigidbody) mainRigidbody = GetComponent<Engine::Rigidbody>();
    return mainRigidbody.Get();
}

VehicleStatus* DrivableVehicle::GetVehicleStatus() {
    // Finding the status here does not initialise it; Init and Drive do that themselves.
    if (!vehStatus) vehStatus = GetComponentInChildren<VehicleStatus>(true);
    return vehStatus.Get();
}

VehicleSource* DrivableVehicle::GetVehicleSource() const { return vehicleSource.Get(); }

// A vehicle without a status counts as unarmoured, so its driver can be hit.
bool DrivableVehicle::DriverIsVulnerable() {
    VehicleStatus* status = GetVehicleStatus();
    return !(status && status->IsArmored);
}

// Signed speed along the vehicle's nose: 10 m/s forward gives 36 km/h, the same in reverse gives
// -36, and a purely sideways slide gives 0.
float DrivableVehicle::Speed() {
    Engine::Rigidbody* body = MainRigidbody();
    if (!body) return 0;
    return Engine::Vector3::Dot(body->Velocity(), transform().Forward()) * 3.6f;
}

// The point's local position is multiplied by the vehicle's scale, as the body does not take that
// scale from the point: (0, -0.5, 0) on a vehicle scaled by 2 becomes (0, -1, 0).
void DrivableVehicle::ApplyCenterOfMass(Engine::Transform* centerOfMass) {
    Engine::Rigidbody* body = MainRigidbody();
    if (body && centerOfMass)
        body->SetCenterOfMass(Engine::Vector3::Scale(centerOfMass->LocalPosition(), transform().LocalScale()));
    CalculateInertiaTensor();
}

void DrivableVehicle::CalculateInertiaTensor() {
    Engine::Rigidbody* body = MainRigidbody();
    VehicleStatus* status = GetVehicleStatus();
    Engine::Collider* box = status ? status->GetComponent<Engine::Collider>() : nullptr;
    // Leaves before the pose is touched, so a vehicle without body or status collider keeps its
    // rotation and its present tensor.
    if (!body || !box) return;
    Engine::Quaternion rotation = transform().Rotation();
    // Bounds are aligned to the world axes, so a turned vehicle would measure too large. It is
    // turned straight for the measurement and back again below.
    transform().SetRotation(Engine::Quaternion::Identity());
    // The bounds come from the physics pose: bring the new rotation in first.
    Engine::Physics::SyncTransforms();
    Engine::Vector3 size = box->GetBounds().Size();
    float mass = body->Mass();
    body->SetInertiaTensorRotation(Engine::Quaternion::Identity());
    // Each axis gets the squares of the two sizes across it. A box of size (2, 1, 4) gives (17,
    // 20, 5) before the factor, so it rolls about its length most easily.
    body->SetInertiaTensor(Engine::Vector3{size.y * size.y + size.z * size.z, size.x * size.x + size.z * size.z,
                                           size.x * size.x + size.y * size.y} *
                           (mass * MagicConstant));
    // Spin gathered under the old tensor is dropped.
    body->SetAngularVelocity(Engine::Vector3::Zero());
    transform().SetRotation(rotation);
    // Brings the restored rotation into physics, which would otherwise still hold the straightened
    // pose.
    Engine::Physics::SyncTransforms();
}

// Picks one paint at random on first use and keeps its index, so repeated calls give the vehicle
// the same colour. -1 means not chosen yet.
std::shared_ptr<Engine::Material> DrivableVehicle::GetBodyMaterial() {
    if (BodyMaterials.empty()) return nullptr;
    if (bodyMaterialIndex == -1) bodyMaterialIndex = Engine::Random::Range(0, static_cast<int>(BodyMaterials.size()));
    // The index may not fit the list, for example 5 with three materials; that yields no paint
    // rather than a read past the end.
    if (bodyMaterialIndex < 0 || bodyMaterialIndex >= static_cast<int>(BodyMaterials.size())) return nullptr;
    Engine::MaterialAsset* asset = BodyMaterials[static_cast<size_t>(bodyMaterialIndex)].Get();
    return asset ? asset->Get() : nullptr;
}

void DrivableVehicle::ChangeBodyColor(const std::vector<Engine::Ref<Engine::Renderer>>& renderers) {
    if (!Tuning) return;
    // Without materials there is no paint to choose.
    std::shared_ptr<Engine::Material> paint = GetBodyMaterial();
    if (!paint) return;
    for (const auto& ref : renderers) {
        Engine::Renderer* renderer = ref.Get();
        if (!renderer) continue;
        std::vector<std::shared_ptr<Engine::Material>> materials = renderer->SharedMaterials();
        // A renderer with a single material is all body, so its name is not checked.
        if (materials.size() == 1) {
            renderer->SetSharedMaterial(paint);
            continue;
        }
        // Finds the slot to repaint by name. For "Glass", "Body_red", "Chrome" it is slot 1; if
        // several names match, the last one wins, and if none does the renderer stays as it is.
        int body = -1;
        for (size_t i = 0; i < materials.size(); ++i)
            if (materials[i] && StartsWithBody(materials[i]->name)) body = static_cast<int>(i);
        if (body < 0) continue;
        materials[static_cast<size_t>(body)] = paint;
        renderer->SetSharedMaterials(std::move(materials));
    }
}

// Swaps the two undercarriages: the wheels while driven, the substrate collider while parked. If
// either object is missing nothing changes, so the vehicle is never left with both switched off by
// this call.
void DrivableVehicle::ChangeSubstrate(bool isSubstrate) {
    Engine::GameObject* substrate = VehicleSubstrateColider.Get();
    Engine::GameObject* wheels = Wheels.Get();
    if (!substrate || !wheels) return;
    wheels->SetActive(!isSubstrate);
    substrate->SetActive(isSubstrate);
}

void DrivableVehicle::StopVehicle() {
    // Passing true takes in inactive wheels as well, since ChangeSubstrate switches the wheels of
    // a parked vehicle off.
    for (Engine::WheelCollider* wheel : GetComponentsInChildren<Engine::WheelCollider>(true))
        wheel->SetBrakeTorque(BrakeTorqueOnStart);
}

// ---------------------------------------------------------------- drivers

bool DrivableVehicle::IsAbleToEnter() {
    Engine::Rigidbody* body = MainRigidbody();
    // A vehicle without a body counts as standing still.
    float speed = body ? body->Speed() : 0;
    return speed < MaxSpeedToEnter && !isTransformer && !CompareTag("Racer");
}

void DrivableVehicle::Drive(::Player* driver) {
    // One controller at a time: a second call while driven does nothing. A controller still on its
    // way out sits in oldController and does not prevent boarding.
    if (!VehicleControllerPrefab || controller) return;
    // The wheels must be active before the controller is set up on them below.
    ChangeSubstrate(false);
    if (!vehStatus) {
        if (VehicleStatus* status = GetVehicleStatus()) status->Initialization(true);
    }
    if (VehicleStatus* status = vehStatus.Get()) {
        status->SetCameraIgnoreCollision();
        // The vehicle takes the side of whoever drives it; GetOut and ResetDriver take it away
        // again.
        status->Faction = driver ? driver->Faction : Faction::NoneFaction;
    }
    if (Engine::Rigidbody* body = MainRigidbody()) body->SetVelocity(Engine::Vector3::Zero());

    PoolManager& pool = PoolManager::Instance();
    VehicleController* bound = pool.GetFromPool(VehicleControllerPrefab.Get());
    controller = bound;
    // Hooked on at each boarding, so the return of this very controller can bring the simple model
    // back.
    pool.AddBeforeReturnEvent(bound, showSimpleModel);
    // Parented without keeping the world pose and then zeroed, so a controller from the pool sits
    // exactly on the vehicle whatever its last place was.
    bound->transform().SetParent(GetTransform(), false);
    bound->transform().SetLocalPosition(Engine::Vector3::Zero());
    bound->transform().SetLocalRotation(Engine::Quaternion::Identity());
    bound->Init(this);
    // Hidden once the controller is set up, as the two would otherwise be shown together.
    if (Engine::GameObject* model = SimpleModel.Get()) model->SetActive(false);
    // The hero replaces the traffic driver, who goes back to the pool and no longer steers.
    if (Traffic::TrafficDriver* trafficDriver = GetComponentInChildren<Traffic::TrafficDriver>())
        pool.ReturnToPool(trafficDriver);
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) {
        hub->Event().GetIntoVehicleEvent(this);
        if (hub->GetIntoVehicle.HasListeners()) hub->GetIntoVehicle.Raise(this);
    }
    // Undoes a skipped animation, so it holds for one boarding only.
    AnimateGetInOut = true;
}

// Safe to call without a controller: then it just clears the driver, the camera exception and the
// faction.
void DrivableVehicle::GetOut() {
    CurrentDriver = nullptr;
    if (VehicleController* releasing = controller.Get()) {
        // The release may outlive this call (an exit animation): its end
        // names the controller it was started for.
        oldController = releasing;
        // Cleared before DeInit, because the release may end inside that call, and FinishRelease
        // takes a set controller for a new driver and would not park the vehicle.
        controller = nullptr;
        Engine::Ref<DrivableVehicle> self(this);
        Engine::Ref<VehicleController> released(releasing);
        releasing->DeInit([self, released] {
            if (DrivableVehicle* vehicle = self.Get()) vehicle->FinishRelease(released.Get());
        });
    }
    // Does not wait for the exit animation: the faction is gone as soon as the driver starts to
    // leave.
    if (VehicleStatus* status = GetVehicleStatus()) {
        status->RemoveCameraIgnoreCollision();
        status->Faction = Faction::NoneFaction;
    }
}

// Ends one release. Only the latest one, with nobody driving, puts the vehicle on its substrate
// and announces the exit; an outdated one merely sends its controller back to the pool.
void DrivableVehicle::FinishRelease(VehicleController* released) {
    // A newer release or a new driver owns the wheels and the events now.
    bool latest = released && oldController.Get() == released;
    // Example: the driver leaves A and another boards with B before A is done. A is still the
    // latest release, but controller is B, so the wheels stay on.
    bool parked = latest && !controller;
    if (latest) oldController = nullptr;
    if (parked) ChangeSubstrate(true);
    // Comes after oldController is cleared and before the exit event, so listeners find the
    // release finished.
    if (PoolManager* pool = PoolManager::InstanceOrNull(); pool && released) pool->ReturnToPool(released);
    if (!parked) return;
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) {
        hub->Event().GetOutVehicleEvent(this);
        if (hub->GetOutVehicleEvent.HasListeners()) hub->GetOutVehicleEvent.Raise(this);
    }
}

void DrivableVehicle::ResetDriver() {
    CurrentDriver = nullptr;
    if (VehicleStatus* status = GetVehicleStatus()) status->Faction = Faction::NoneFaction;
}

// Seats a dummy and makes its status the current driver, so hits and drowning reach it like any
// driver. The callback undoes this when the dummy returns to the pool.
void DrivableVehicle::SetDummyDriver(Vehicle::DummyDriver* driver) {
    if (!driver) return;
    DummyDriver = driver;
    CurrentDriver = driver->DriverStatus;
    PoolManager* pool = PoolManager::InstanceOrNull();
    if (!pool) return;
    Engine::Ref<DrivableVehicle> self(this);
    pool->AddBeforeReturnEvent(driver, GlobalComponent::PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
                                   DrivableVehicle* vehicle = self.Get();
                                   if (!vehicle) return;
                                   vehicle->DummyDriver = nullptr;
                                   PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
                                   // If this is the hero's last vehicle, the driver and faction
                                   // may already be the hero's, so the dummy's return must not
                                   // wipe them.
                                   if (access && access->LastDrivableVehicle.Get() == vehicle) return;
                                   vehicle->ResetDriver();
                               }));
}

// ---------------------------------------------------------------- exits

bool DrivableVehicle::PointOnTheLeft(Engine::Vector3 point) {
    Engine::Rigidbody* body = MainRigidbody();
    Engine::Vector3 position = body ? body->Position() : transform().Position();
    Engine::Vector3 right = transform().Right();
    return (point - (position + right)).SqrMagnitude() < (point - (position - right)).SqrMagnitude();
}

// Gives the entry point asked for, or point 0 in its place: with a single point, index 1 returns
// point 0 and logs an error. Null comes back when point 0 is missing too, and callers must handle
// it.
Engine::Transform* DrivableVehicle::EnterFromPoint(int index) const {
    const auto& points = VehiclePoints.EnterFromPositions;
    if (index >= 0 && static_cast<size_t>(index) < points.size() && points[static_cast<size_t>(index)])
        return points[static_cast<size_t>(index)].Get();
    Engine::Debug::LogError("Vehicle '" + gameObject().Name() + "' has no entry point " + std::to_string(index) +
                            (index == 0 ? "" : "; entry point 0 stands in"));
    if (index != 0 && !points.empty() && points.front()) return points.front().Get();
    return nullptr;
}

Engine::Vector3 DrivableVehicle::GetExitPosition(bool toLeft) {
    // Without any point the hero leaves at the vehicle's origin, as through a blocked door.
    Engine::Transform* point = EnterFromPoint(toLeft ? 1 : 0);
    return point ? point->Position() : transform().Position();
}

// Looks for room beside the vehicle and always fills in offset. False means the left side is free;
// true means it is not, and offset then leads to the right or, failing that, straight up.
bool DrivableVehicle::IsDoorBlockedOffset(int layerMask, Engine::Transform* driver, Engine::Vector3& offset,
                                          bool horizontalCheckOnly) {
    (void)driver;
    const Engine::Transform& t = transform();
    float height = VehicleSpecificPrefab ? VehicleSpecificPrefab->MaxHeight : 0;
    // Rays start at half the model's height rather than at the origin, so low ground beside the
    // vehicle does not count as a wall. Without a model part the height is 0.
    Engine::Vector3 origin = t.Position() + t.Up() * (height * 0.5f);
    bool leftBlocked = Engine::Physics::Raycast(origin, -t.Right(), ExitLeftMinDistance, layerMask);
    bool clearAbove = true;
    if (!horizontalCheckOnly) {
        PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
        ::Player* hero = access ? access->Player() : nullptr;
        Engine::CapsuleCollider* capsule = hero ? hero->GetComponent<Engine::CapsuleCollider>() : nullptr;
        // Without a hero or a capsule there is nothing to measure, and the space counts as clear.
        if (capsule) {
            const Engine::Transform& body = hero->transform();
            Engine::Vector3 top = body.Position() + capsule->Center() + body.Up() * (capsule->Height() * 0.5f);
            // Runs from the top of the capsule down its full height, so anything on the mask
            // within the hero's standing room blocks the door.
            clearAbove = !Engine::Physics::Raycast(top, -body.Up(), capsule->Height(), layerMask);
        }
    }
    if (clearAbove && !leftBlocked) {
        offset = -t.Right() * ExitLeftMinDistance;
        return false;
    }
    // With the right side blocked too, the way out is up along the world axis, which holds for a
    // tilted vehicle as well.
    if (Engine::Physics::Raycast(origin, t.Right(), ExitRightMinDistance, layerMask))
        offset = Engine::Vector3::Up() * ExitUpMinDistance;
    else
        offset = t.Right() * ExitRightMinDistance;
    return true;
}

// ---------------------------------------------------------------- navigation

bool DrivableVehicle::AddObstacle() {
    // True goes only to the caller who really added the obstacle; a second call leaves the first
    // one in place.
    if (obstacle) return false;
    Engine::NavMeshObstacle* added = gameObject().AddComponent<Engine::NavMeshObstacle>();
    // Without a source box the obstacle keeps the size it was created with.
    if (Engine::BoxCollider* box = boxSource.Get()) {
        added->SetSize(box->Size());
        added->SetCenter(box->Center());
    }
    added->SetCarving(true);
    // Carves the mesh while moving as well, not just after coming to rest.
    added->SetCarveOnlyStationary(false);
    obstacle = added;
    return true;
}

void DrivableVehicle::RemoveObstacle() {
    if (Engine::NavMeshObstacle* present = obstacle.Get()) Engine::Destroy(present);
    // Cleared at once, so AddObstacle can add a new one without waiting for the old one to be
    // gone.
    obstacle = nullptr;
}

// ---------------------------------------------------------------- collisions

void DrivableVehicle::OnCollisionEnter(const Engine::Collision& collision) {
    Effects(collision);
    // Without a contact there is no normal to measure against; damage is skipped but the subclass
    // hook still runs.
    if (collision.contacts.empty() || !collision.collider) {
        OnCollisionSpecific(collision);
        return;
    }
    const Engine::ContactPoint& contact = collision.contacts.front();
    // Only the speed along the normal counts: 10 straight into a wall gives 10, while 10 sliding
    // along it gives 0.
    float v = Engine::Vector3::Dot(collision.relativeVelocity, contact.normal);
    // Bodies parting as the contact starts never heal: the strength counts.
    float strength = std::fabs(v);
    if (strength >= SpeedForImpact) {
        int layer = collision.collider->gameObject().Layer();
        HitEntity* owner = CurrentDriver.Get();
        if (layer == bigDynamicLayerNumber) {
            Engine::GameObject& other = collision.collider->gameObject();
            // The status may sit below or above the collider that was struck, so both directions
            // are searched.
            VehicleStatus* hit = other.GetComponentInChildren<VehicleStatus>();
            if (!hit) hit = other.GetComponentInParent<VehicleStatus>();
            if (hit)
                hit->OnHit(DamageType::Collision, owner, strength * DamagePerSpeed, contact.point,
                           (contact.point - transform().Position()).Normalized(), 0);
        }
        // Solid scenery hurts this vehicle itself, if allowed. With DamagePerSpeed 2, a strength
        // of 12 at or above SpeedForImpact costs 24.
        if (DamagingFromCollision && (layer == complexStaticObjectLayerNumber || layer == staticObjectLayerNumber ||
                                      layer == terrainLayerNumber))
            if (VehicleStatus* status = GetVehicleStatus())
                status->OnHit(DamageType::Collision, owner, strength * DamagePerSpeed, contact.point,
                              contact.normal.Normalized(), 0);
    }
    OnCollisionSpecific(collision);
}

// Picks sound and sparks by the layer struck and the speed along the contact normal. It changes no
// health, and terrain stays silent.
void DrivableVehicle::Effects(const Engine::Collision& collision) {
    if (collision.contacts.empty() || !collision.gameObject) return;
    const Engine::GameObject& other = *collision.gameObject;
    int layer = other.Layer();
    if (layer == terrainLayerNumber) return;
    const Engine::ContactPoint& contact = collision.contacts.front();
    float s = std::fabs(Engine::Vector3::Dot(collision.relativeVelocity, contact.normal));
    PointSoundManager* sounds = PointSoundManager::Instance();
    auto play = [&](TypeOfSound type) {
        if (sounds) sounds->PlaySoundAtPoint(contact.point, type);
    };
    auto sparks = [&] {
        // Sparks belong to the controller, so a vehicle nobody drives makes the sound without
        // them.
        if (VehicleController* bound = controller.Get()) bound->Particles(collision);
    };
    TypeOfSound byStrength = s < relativeSpeedForStrongHit ? TypeOfSound::CarHit : TypeOfSound::StrongCarHit;
    // Differs from the line above for weak hits only; strong ones sound alike.
    TypeOfSound carByStrength = s < relativeSpeedForStrongHit ? TypeOfSound::CarHitCar : TypeOfSound::StrongCarHit;
    if (layer == chatacterLayerNumber) {
        if (s <= relativeSpeedForHitSmallDynamic) return;
        bool robot = false;
        if (other.CompareTag("Player")) {
            PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
            ::Player* hero = access ? access->Player() : nullptr;
            // A hero in the form of a transformer sounds like metal, not like a person.
            robot = hero && hero->IsTransformer;
        }
        play(robot ? TypeOfSound::CarHitCar : TypeOfSound::CarHitHuman);
    } else if (layer == staticObjectLayerNumber || layer == complexStaticObjectLayerNumber) {
        play(byStrength);
        sparks();
    } else if ((layer == bigDynamicLayerNumber && s > relativeSpeedForHitSmallDynamic) || layer == defaultLayerNumber) {
        // The default layer sounds at any speed, big dynamic objects only above the threshold.
        play(carByStrength);
        sparks();
    } else if (layer == smallDynamicLayerNumber && s > relativeSpeedForHitSmallDynamic) {
        if (const Engine::Rigidbody* body = collision.rigidbody.Get()) {
            // Light bodies alone make a sound, and hitTimer holds repeats back for half a second,
            // so a pile of small things does not rattle on every contact.
            if (body->Mass() < 5 && hitTimer <= 0) {
                hitTimer = 1;
                play(TypeOfSound::CarHitHuman);
            }
        } else if (hitTimer <= 0) {
            // Small objects without a body share the same timer, but are heard by strength and
            // throw sparks.
            hitTimer = 1;
            play(byStrength);
            sparks();
        }
    }
}

ENGINE_REGISTER(VehicleSpecific);
ENGINE_REGISTER(DrivableVehicle);

}  // namespace Game::Vehicle
