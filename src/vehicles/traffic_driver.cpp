/*
 * Drives one pooled car along the lanes of the road graph by pushing its rigidbody. Init binds a
 * body, a link and a lane and starts a routine that picks the opening speed from what the trigger
 * box meets in the first second. Update then steers along the segment from startLine to target and
 * asks the traffic manager for the next link near its end. The trigger callbacks share roadBlocked
 * and stayTimeout with Update: a stay sets the block, an exit or a lapse lifts it. SlowUpdate runs
 * inside Update and may send the car back to the pool.
 */
#include "vehicles/traffic_driver.h"

#include "camera/camera_manager.h"
#include "core/point_sound_manager.h"
#include "core/pool_manager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/vehicle_parts.h"
#include "world/sector_manager.h"

#include <cmath>
#include <stdexcept>

namespace Game::Traffic {

using Engine::Vector3;
using Engine::Mathf::Sign;

// -1 means the layer has not been looked up yet; the first driver to wake fills it in for the
// others.
int TrafficDriver::PseudoObstacleLayerNumber = -1;

namespace {
// The bool exists so that its initialiser registers the hook at program start. After a reset the
// next Awake looks the layer up again.
const bool resetRegistered =
    (Engine::Runtime::AddResetHook([] { TrafficDriver::PseudoObstacleLayerNumber = -1; }), true);
}  // namespace

TrafficDriver::TrafficDriver() {
    // The callback keeps a plain pointer to this driver, so the driver has to stay at its address
    // while the member lives.
    slowUpdateProc.emplace([this] { SlowUpdate(); }, SlowUpdatePeriod);
}

void TrafficDriver::Fields(Engine::FieldVisitor& v) {
    v.Field("ignore4RoadBlock", ignore4RoadBlock);
    v.Field("EngineAudioSource", EngineAudioSource);
}

void TrafficDriver::Awake() {
    if (PseudoObstacleLayerNumber == -1)
        PseudoObstacleLayerNumber = Engine::LayerMask::NameToLayer(PseudoObstaclesLayerName);
}

float TrafficDriver::RoadLineSize() const {
    const TrafficManager* traffic = TrafficManager::InstanceOrNull();
    return traffic ? traffic->RoadLineSize : 3;
}

// ---------------------------------------------------------------- life in the pool

void TrafficDriver::Init(Engine::Rigidbody* rootBody, Engine::Transform* initialPoint, const RoadPoint* from,
                         const RoadPoint* to, int lane) {
    // Either end may be null: the lane is then not worked out here, and Update never moves the
    // route on.
    fromPoint = from;
    toPoint = to;
    line = lane;
    IsControlled = true;
    // SlowUpdate looks at this point during the first two seconds: while it lies in an active
    // sector the car stays.
    initPoint = from ? from->Point : Vector3{};
    stayTimeout = 0;
    initTime = Engine::Time::TimeSinceLevelLoad();
    RootBody = rootBody;
    // The last life's sightings belong to triggers that went back to the pool
    // without an exit: left set, the car would start standing or at a
    // stranger's speed, and honk at once.
    lastVehicle = nullptr;
    pseudoObsacleObject = nullptr;
    klaxonTimeout = KlaxonTimeoutMin;

    // The manager takes the driver from the pool with the same 0.5 lift over the seat, so the two
    // places must change together.
    if (initialPoint)
        transform().SetPositionAndRotation(initialPoint->Position() + Vector3::Up() * 0.5f, initialPoint->Rotation());
    trigger = GetComponent<Engine::BoxCollider>();
    if (Engine::BoxCollider* box = trigger.Get()) {
        Vector3 size = box->Size();
        // Puts the near and lower faces just past the driver's origin: a box 2 long gets its
        // centre at 1.02 and reaches from 0.02 to 2.02. SlowUpdate later replaces the forward part
        // with exactly half the length.
        box->SetCenter(Vector3::Forward() * (size.z * 0.51f) + Vector3::Up() * (size.y * 0.51f));
    }
    if (const TrafficManager* traffic = TrafficManager::InstanceOrNull(); traffic && from && to)
        traffic->CalcTargetPoint(from, to, line, startLine, target);

    // The search up the parents serves a call without a body, or with a body whose object carries
    // no car.
    Vehicle::DrivableVehicle* car = rootBody ? rootBody->GetComponent<Vehicle::DrivableVehicle>() : nullptr;
    if (!car) car = GetComponentInParent<Vehicle::DrivableVehicle>();
    drivableVehicle = car;
    wheels.clear();
    steeringWheels = nullptr;
    if (car) {
        // A car the player once drove comes back parked, its wheels inactive:
        // they must be out before they can be found and driven.
        car->ChangeSubstrate(false);
        steeringWheels = car->GetComponentInChildren<Vehicle::SteeringWheels>();
        for (Engine::WheelCollider* wheel : car->GetComponentsInChildren<Engine::WheelCollider>())
            wheels.emplace_back(wheel);
        car->ConstraintsSetup(true);
        if (const Vehicle::VehicleSpecific* part = car->VehicleSpecificPrefab.Get()) {
            pullForce = part->PullForce;
            engineTorque = part->EngineTorque;
            rotateForce = part->RotateForce;
            brakeTorque = part->BrakeTorque;
            steerMaxAngle = part->SteerMaxAngle;
        }
        // The upper bound is exclusive for whole numbers, so a car cruises at 20 to 39 percent of
        // its top speed: 180 km/h with a draw of 30 gives 54. A very fast car is cut to 100.
        cruiseVel = std::min(car->MaxSpeed * static_cast<float>(Engine::Random::Range(20, 40)) * 0.01f, SpeedLimit);
    }
    roadBlocked = false;
    // A routine left from an earlier life would write the velocity and calculateStartSpeed
    // alongside the new one. The new one needs target, startLine and cruiseVel, hence its place
    // after them.
    StopAllRoutines();
    StartRoutine(CalculateSpeedForwardVehicles(CalculateStartSpeedTime));
    for (const auto& wheel : wheels)
        if (wheel) {
            // DisableControll leaves the brakes applied, so a reused car could otherwise start
            // with its wheels held.
            wheel->SetMotorTorque(0);
            wheel->SetBrakeTorque(0);
        }
    Engine::AudioSource* engine = EngineAudioSource.Get();
    if (engine && car && car->VehicleSpecificPrefab) {
        // A driver with an engine sound accepts no other kind of part: the throw comes after the
        // driving state is set and the routine is started.
        auto* part = dynamic_cast<Vehicle::CarSpecific*>(car->VehicleSpecificPrefab.Get());
        if (!part)
            throw std::runtime_error(car->gameObject().Name() +
                                     ": a traffic driver with an engine sound needs a car part (CarSpecific)");
        if (!part->EngineSounds.empty() && part->EngineSounds.front()) {
            engine->SetClip(part->EngineSounds.front());
            engine->Play();
        }
    }
}

// Clearing RootBody also ends a start-speed routine that is still waiting, because its loop leaves
// on a null body.
void TrafficDriver::DeInit() {
    if (Engine::AudioSource* engine = EngineAudioSource.Get()) {
        engine->Stop();
        engine->SetClip(nullptr);
    }
    IsControlled = false;
    RootBody = nullptr;
}

// Unlike DeInit this keeps the body and the route. Update no longer reaches the wheels, so the
// brake torque stays, and SlowUpdate no longer removes the car.
void TrafficDriver::DisableControll() {
    IsControlled = false;
    for (const auto& wheel : wheels)
        if (wheel) {
            wheel->SetMotorTorque(0);
            wheel->SetBrakeTorque(brakeTorque);
        }
}

// Returns the car and not just the driver. The callbacks registered on the car then release this
// driver too, so callers must not go on driving after the call.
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

// Looks once a frame at what OnTriggerStay has noted, which it does only while calculateStartSpeed
// is set. A car ahead on the same heading comes before an obstacle; with neither, a cruiseVel of
// 36 km/h starts the car at 10 m/s along the lane.
Engine::Routine TrafficDriver::CalculateSpeedForwardVehicles(float seconds) {
    calculateStartSpeed = true;
    float budget = seconds;
    bool decided = false;
    while (budget > 0) {
        Engine::Rigidbody* body = RootBody.Get();
        if (!body) break;
        if (Vehicle::DrivableVehicle* ahead = lastVehicle.Get()) {
            const Vector3 difference = ahead->transform().Forward() - body->transform().Forward();
            // Both vectors have length 1, so a difference this small means practically the same
            // heading. A car that crosses or turns does not decide the speed, and the wait goes
            // on.
            if (difference.Magnitude() < 0.00001f) {
                Engine::Rigidbody* aheadBody = ahead->MainRigidbody();
                body->SetVelocity(aheadBody ? aheadBody->Velocity() : Vector3::Zero());
                decided = true;
                break;
            }
        }
        if (pseudoObsacleObject) {
            body->SetVelocity(Vector3::Zero());
            decided = true;
            break;
        }
        budget -= Engine::Time::DeltaTime();
        co_await Engine::WaitForEndOfFrame();
    }
    if (!decided)
        if (Engine::Rigidbody* body = RootBody.Get())
            body->SetVelocity((target - startLine).Normalized() * (cruiseVel / 3.6f));
    calculateStartSpeed = false;
}

// ---------------------------------------------------------------- every frame

float TrafficDriver::CalcCurrentCruiseVel() const {
    if (roadBlocked) return 0;
    float kmh = cruiseVel;
    const Engine::Rigidbody* body = RootBody.Get();
    // With a cruise of 54 km/h and a limit of 36 at the end point, the car aims for 15 m/s until
    // it is within 30 of the point and for 10 m/s from there. A point without a limit holds the
    // largest float, which the minimum leaves without effect.
    if (toPoint && body && Vector3::Distance(body->Position(), toPoint->Point) < SpeedLimitDistance)
        kmh = std::min(kmh, toPoint->SpeedLimit);
    return kmh / 3.6f;
}

void TrafficDriver::Update() {
    const float dt = Engine::Time::DeltaTime();
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
    // A car off the ground skips the rest as well, so its klaxon and block timers stand still in
    // the air.
    Vehicle::DrivableVehicle* car = drivableVehicle.Get();
    // Its own slow update may have sent the car back: nothing is left to drive.
    if (!IsControlled || !car || !car->OnGround) return;

    if (roadBlocked) {
        // Runs down only during a block and is wound back to 3 s outside one, so short stops stay
        // silent. After the first honk the pauses are 3 to 15 s.
        klaxonTimeout -= dt;
        if (klaxonTimeout < 0) {
            if (auto* sounds = GlobalComponent::PointSoundManager::Instance())
                sounds->PlaySoundAtPoint(transform().Position(), GlobalComponent::TypeOfSound::Klaxon);
            klaxonTimeout = Engine::Random::Range(KlaxonTimeoutMin, KlaxonTimeoutMax);
        }
    } else {
        klaxonTimeout = KlaxonTimeoutMin;
    }

    // A block that no stay refreshed for 0.3 s expires, even when the count
    // lands on 0 exactly.
    if (stayTimeout > 0) {
        stayTimeout -= dt;
        if (stayTimeout <= 0) stayTimeout = -1;
    }
    // Below 0 means just lapsed and 0 means no timer is running, so the block is lifted once per
    // lapse.
    if (stayTimeout < 0) {
        stayTimeout = 0;
        roadBlocked = false;
    }

    Engine::Rigidbody* body = RootBody.Get();
    if (!body) return;
    const Engine::Transform& bodyTransform = body->transform();
    Vector3 position = body->Position();
    // The route step and the new segment belong together: with the old target kept, the car would
    // still be within 3 of it and the route would step again next frame.
    if (Vector3::Distance(position, target) < NextLinkDistance && fromPoint && toPoint) {
        TrafficManager::GetNextRoute(fromPoint, toPoint, line);
        if (const TrafficManager* traffic = TrafficManager::InstanceOrNull())
            traffic->CalcTargetPoint(fromPoint, toPoint, line, startLine, target);
    }

    const Vector3 up = Vector3::Up();
    const Vector3 lane = target - startLine;
    const float laneLength = lane.Magnitude();
    const Vector3 laneDir = lane.Normalized();
    // Points to the side of the lane: for a lane along +z it is (-1, 0, 0).
    const Vector3 n = Vector3::Cross(laneDir, up);
    const Vector3 toTarget = (target - position).Normalized();
    // A lane of no length has no line to be off.
    const float off = laneLength > 1e-5f ? Vector3::Cross(target - position, lane).Magnitude() / laneLength : 0;
    float facing = Vector3::Dot(toTarget, bodyTransform.Forward());
    Vector3 steering = toTarget;
    if (off > RoadLineSize() * LineFollowAccuracy) {
        // Makes the sideways part of the direction four times as large, which brings the car back
        // to its line sooner. On a level lane 0.1 sideways and 0.995 ahead become 0.4 and 0.995,
        // about 22 degrees instead of 6. Halving the facing value slows the car meanwhile.
        steering = (toTarget + n * (ReturnToLineSpeed * Vector3::Dot(n, toTarget))).Normalized();
        facing *= 0.5f;
    }

    speed = bodyTransform.InverseTransformDirection(body->Velocity()).z;
    const float cruise = CalcCurrentCruiseVel();
    // The more the car points away from its target, the slower it goes: at 60 degrees a cruise of
    // 10 becomes 5. The floor of 0.2 keeps it rolling at right angles, where it could not turn
    // otherwise.
    const float desired = cruise * std::max(std::fabs(facing), MinSpeedValue);
    // Full push forward, full push back or none: inside 0.1 m/s of the wanted speed nothing
    // pushes, which stops the car from jittering around it.
    const float t = std::fabs(desired - speed) <= SpeedAccuracy ? 0.0f : Sign(desired - speed);
    const bool braking = Sign(t) * Sign(speed) < 0;

    // Falls to 0 when the car has to stand and then creeps up to 1, so it pulls away gently: at
    // 0.02 s a frame about a third is back after one second.
    accelerationImitation =
        cruise == 0 ? 0 : Engine::Mathf::Lerp(accelerationImitation, 1, dt * AccelerationImitationRate);
    // Braking also builds up, from 0 towards 3: the first frame of 0.02 s gives 0.18.
    onBrakeForceMultiplier =
        braking ? Engine::Mathf::Lerp(onBrakeForceMultiplier, OnBrakeForceMultiplier, dt * OnBrakeForceRate) : 0;

    if (Engine::AudioSource* engine = EngineAudioSource.Get())
        engine->SetPitch(Engine::Mathf::Lerp(
            engine->Pitch(), Engine::Mathf::Clamp(accelerationImitation + MinPitch, MinPitch, MaxPitch), dt));

    // For a blocked car accelerationImitation is 0, so the wheels get no torque and this force
    // alone brings it to a stop.
    body->AddRelativeForce(Vector3::Forward() * (t * static_cast<float>(pullForce) * dt *
                                                 (braking ? onBrakeForceMultiplier : accelerationImitation)));
    if (!wheels.empty()) {
        // Shared evenly: a torque of 10000 at full acceleration, 0.02 s and four wheels gives 50
        // each.
        const float torque =
            accelerationImitation * dt * t * static_cast<float>(engineTorque) / static_cast<float>(wheels.size());
        for (const auto& wheel : wheels)
            if (wheel) wheel->SetMotorTorque(torque);
    }

    // The sideways part of the direction as the body sees it, from -1 to 1. The torque changes
    // sign with the speed because a car rolling backwards turns the other way.
    steer = bodyTransform.InverseTransformDirection(steering).Normalized().x;
    body->AddRelativeTorque(up * (Sign(speed) * steer * static_cast<float>(rotateForce) * dt));

    if (Vehicle::SteeringWheels* steered = steeringWheels.Get()) {
        // Above 1.2 x the top speed the formula turns negative: the wheels
        // then stay straight instead of turning the other way.
        const float top = 1.2f * car->MaxSpeed / 3.6f;
        // The faster the car, the smaller the angle: a top speed of 180 km/h gives top = 60 m/s,
        // so at 15 m/s the factor is 0.75, and a steer of 0.5 with a maximum of 60 turns the
        // wheels by 22.5 degrees.
        const float factor = top > 0 ? Engine::Mathf::Clamp01(1 - std::fabs(speed) / top) : 0;
        const float angle = steer * static_cast<float>(steerMaxAngle) * factor;
        car->SteerStabilization(angle);
        for (const auto& wheel : steered->Wheels)
            if (wheel) wheel->SetSteerAngle(angle);
    }
    car->ApplyStabilization(dt * StabilizationForce);
}

void TrafficDriver::SlowUpdate() {
    if (Engine::BoxCollider* box = trigger.Get()) {
        // The box reaches 1.2 s ahead of the car: 18 long at 15 m/s, and never under 2, so a
        // standing car still notices what is before it.
        const float length = std::max(std::fabs(speed) * CollideTriggerSpeedCoef, MinTriggerSize);
        Vector3 size = box->Size();
        Vector3 centre = box->Center();
        if (size.z != length) box->SetSize({size.x, size.y, length});
        if (centre.z != length * 0.5f) box->SetCenter({centre.x, centre.y, length * 0.5f});
    }
    if (!IsControlled || !RootBody) return;
    const SectorManager* sectors = SectorManager::InstanceOrNull();
    if (!sectors) return;
    const Vector3 position = RootBody->Position();
    // The car goes only if it is outside the active sectors, its grace is over or its start point
    // is outside too, and no camera sees it. Without a sector manager it is never removed here.
    if (sectors->IsInActiveSector(position)) return;
    const bool started = Engine::Time::TimeSinceLevelLoad() - initTime > DespawnGrace;
    if (!started && sectors->IsInActiveSector(initPoint)) return;
    const Character::CameraManager* camera = Character::CameraManager::Existing();
    if (camera && camera->IsInCameraFrustrum(position)) return;
    DestroyVehicle();
}

// ---------------------------------------------------------------- the box in front

bool TrafficDriver::Blocks(const Engine::Collider& other) const {
    // The mask has one bit per layer: with 256 set, layer 8 is ignored and layer 9 blocks. The
    // default of -1 has all bits set, so a driver left unconfigured stops for nothing.
    const int layer = other.gameObject().Layer();
    return (ignore4RoadBlock & (1 << layer)) == 0;
}

void TrafficDriver::OnTriggerStay(Engine::Collider& other) {
    const bool onPseudoLayer = other.gameObject().Layer() == PseudoObstacleLayerNumber;
    if (!IsControlled) {
        lastVehicle = other.GetComponentInParent<Vehicle::DrivableVehicle>();
        pseudoObsacleObject = nullptr;
        return;
    }
    // Only what blocks holds the car: a stay of an ignored layer (the road
    // under the box) neither lifts a block nor keeps it from timing out.
    if (Blocks(other)) {
        stayTimeout = StayTimeout;
        roadBlocked = true;
    }
    if (calculateStartSpeed) {
        lastVehicle = other.GetComponentInParent<Vehicle::DrivableVehicle>();
        pseudoObsacleObject = onPseudoLayer ? other.GetGameObject() : nullptr;
    }
}

void TrafficDriver::OnTriggerExit(Engine::Collider& other) {
    lastVehicle = nullptr;
    if (other.gameObject().Layer() == PseudoObstacleLayerNumber) pseudoObsacleObject = nullptr;
    // Lifts the block at once instead of after 0.3 s. If another blocking collider is still in the
    // box, its next stay sets it again.
    if (Blocks(other)) roadBlocked = false;
}

ENGINE_REGISTER(TrafficDriver);

}  // namespace Game::Traffic
