/*
 * Drives pooled cars by pushing their rigidbody and turning their wheels towards a point that a
 * navigation agent or a chased body supplies. One of the Init variants binds the autopilot to a
 * car and picks the tactic; from then on FixedUpdate measures the speed, runs that tactic's step
 * and clears the sensor flags. A driving step works out a steer, lets ProceedSensors and then
 * ProceedStack reshape it with the throttle, and hands both to the output methods. The trigger
 * boxes feed the flags through OnSensorStay between steps. isWorking gates the steps, and DeInit
 * drops the references to the car before the next life.
 */
#include "vehicles/autopilot.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "core/pool_manager.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/time.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/surface_sensor.h"
#include "vehicles/car_transformer.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"
#include "vehicles/dummy_driver.h"
#include "vehicles/racer.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/transformer.h"
#include "vehicles/ui_race_manager.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_status.h"

#include <cmath>
#include <stdexcept>

namespace Game::Vehicle {

using Engine::Vector3;
using Engine::Mathf::Clamp;
using Engine::Mathf::Sign;
using GlobalComponent::PoolEventProcessor;
using GlobalComponent::PoolManager;

namespace {

// Drops the height, so distances between cars ignore slopes: a car 10 units above its target but
// at the same x and z counts as 0 away.
Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

}  // namespace

// ---------------------------------------------------------------- sensors

void CollisionTrigger::Fields(Engine::FieldVisitor& v) { v.Field("SensorType", SensorType); }

void CollisionTrigger::Awake() { autopilot = GetComponentInParent<Autopilot>(); }

// The lookup in Awake finds nothing if the sensor is not yet under an autopilot, so it is repeated
// until it succeeds; until then reports are dropped.
void CollisionTrigger::Update() {
    if (!autopilot) autopilot = GetComponentInParent<Autopilot>();
}

void CollisionTrigger::OnTriggerStay(Engine::Collider& other) {
    if (Autopilot* owner = autopilot.Get()) owner->OnSensorStay(other, SensorType);
}

// ---------------------------------------------------------------- life in the pool

Autopilot::Autopilot() = default;
Autopilot::~Autopilot() = default;

void Autopilot::Fields(Engine::FieldVisitor& v) {
    v.Field("Triggers", Triggers);
    v.Field("Agent", Agent);
    v.Field("DropPassengersBlockingLayer", DropPassengersBlockingLayer);
    v.Field("MaxDistanceToDrop", MaxDistanceToDrop);
}

void Autopilot::Awake() {
    // A mesh without the area has no water: no bit at all, not 1 << -1.
    int area = Engine::NavMesh::GetAreaFromName(WaterAreaName);
    // The mask has one bit per area: area 4 gives 16. With a mask of 0 the water test in ChaseStep
    // never objects.
    waterMask = area >= 0 && area < 32 ? 1 << area : 0;
    engineAudioSource = GetComponent<Engine::AudioSource>();
    // Box lengths depend on the speed, so they are refreshed on this slower beat, which
    // FixedUpdate drives; it therefore rests whenever the autopilot does not work.
    slowUpdateProc.emplace([this] { UpdateSensors(); }, SlowUpdatePeriod);
    if (!Agent) Agent = GetComponentInChildren<Engine::NavMeshAgent>(true);
    if (Engine::GameObject* holder = Triggers.Get())
        for (CollisionTrigger* trigger : holder->GetComponentsInChildren<CollisionTrigger>(true)) {
            // The sensor type is also the index into sensors, flags and the two size tables. A
            // negative value turns into a huge size_t and fails the same range check as one that
            // is too large.
            size_t index = static_cast<size_t>(trigger->SensorType);
            if (index < sensors.size()) sensors[index] = trigger->GetComponent<Engine::BoxCollider>();
        }
}

// Binds the autopilot to a car and starts it; the three tactic variants call this first and then
// set their own speed and route. The car is taken from the body, else from the parents. With a
// null body the autopilot counts as working, but FixedUpdate returns before driving.
void Autopilot::Init(Tactic newTactic, Engine::Rigidbody* body) {
    tactic = newTactic;
    rootBody = body;
    DrivableVehicle* car = body ? body->GetComponent<DrivableVehicle>() : nullptr;
    if (!car) car = GetComponentInParent<DrivableVehicle>();
    drivableVehicle = car;
    wheels.clear();
    steeringWheels = nullptr;
    if (car) {
        // A car the player once drove comes back parked, its wheels inactive:
        // they must be out before they can be found and driven.
        car->ChangeSubstrate(false);
        steeringWheels = car->GetComponentInChildren<SteeringWheels>();
        for (Engine::WheelCollider* wheel : car->GetComponentsInChildren<Engine::WheelCollider>())
            wheels.emplace_back(wheel);
    }
    Engine::AudioSource* engine = engineAudioSource.Get();
    auto* part = car ? dynamic_cast<CarSpecific*>(car->VehicleSpecificPrefab.Get()) : nullptr;
    if (engine && part && !part->EngineSounds.empty() && part->EngineSounds.front()) {
        engine->SetClip(part->EngineSounds.front());
        engine->Play();
    }
    // HoldWheels may have left the brakes on when this car was last stopped, and the motor would
    // then work against them.
    for (const auto& wheel : wheels)
        if (wheel) wheel->SetBrakeTorque(0);
    // Needs drivableVehicle, whose prefab gives the width and height of the boxes.
    InitSensors();
    if (Engine::NavMeshAgent* agent = Agent.Get()) {
        // DeInit switched the agent's object off. It is activated first, put back on the car, and
        // only then warped, so that its path starts where the car stands; Resume lifts an earlier
        // Stop.
        agent->GetGameObject()->SetActive(true);
        agent->transform().SetLocalPosition(Vector3::Zero());
        agent->Warp(agent->transform().Position());
        agent->Resume();
    }
    // Set last, so that no step runs on a half-bound car.
    isWorking = true;
}

void Autopilot::InitChase(Engine::Rigidbody* body) {
    Init(Tactic::Chase, body);
    DrivableVehicle* car = drivableVehicle.Get();
    cruiseVel = car ? car->MaxSpeed : cruiseVel;
    // cruiseVel is in km/h and the body's velocity in m/s: a car with MaxSpeed 120 starts at
    // min(120, 100) / 3.6, about 27.8 m/s. The cap applies to this first push only, not to
    // cruiseVel.
    if (body) body->SetVelocity(body->transform().Forward() * (std::min(cruiseVel, SpeedLimit) / 3.6f));
}

void Autopilot::InitWaypointTour(const std::vector<Engine::Ref<Engine::Transform>>& points, Engine::Rigidbody* body) {
    Init(Tactic::WaypointTour, body);
    waypoints = points;
    // Another life's index must not survive into this one.
    waypointIndex = 0;
    // The tour starts at the nearest waypoint rather than the first. Null points are passed over,
    // and if all are null the index stays 0. The first destination goes straight to the agent,
    // past the time limit in SetDestination.
    if (waypoints.size() >= 2) {
        Vector3 at = CarPosition();
        float best = Engine::Mathf::Infinity;
        for (size_t i = 0; i < waypoints.size(); ++i) {
            if (!waypoints[i]) continue;
            float d = Vector3::Distance(waypoints[i]->Position(), at);
            if (d < best) {
                best = d;
                waypointIndex = static_cast<int>(i);
            }
        }
        if (Engine::Transform* point = waypoints[static_cast<size_t>(waypointIndex)].Get())
            if (Engine::NavMeshAgent* agent = Agent.Get()) agent->SetDestination(point->Position());
    }
    DrivableVehicle* car = drivableVehicle.Get();
    float maxSpeed = car ? car->MaxSpeed : 0;
    // Each tour draws its own cruising speed from 20 to 70 percent of the car's top speed: with
    // MaxSpeed 120 and a draw of 50 it is 60 km/h, and nothing exceeds SpeedLimit.
    cruiseVel = std::min(maxSpeed * static_cast<float>(Engine::Random::Range(20, 70)) * 0.01f, SpeedLimit);
}

void Autopilot::InitRace(const std::vector<Engine::Ref<Engine::Transform>>& points,
                         std::shared_ptr<Code::Game::Race::Racer> newRacer, int rounds) {
    // Must be read before racer is moved into the member further down, after which newRacer is
    // empty.
    DrivableVehicle* vehicle = newRacer ? newRacer->GetDrivableVehicle() : nullptr;
    Init(Tactic::Race, vehicle ? vehicle->MainRigidbody() : nullptr);
    waypoints = points;
    laps = rounds;
    lapIndex = 0;
    waypointIndex = 0;
    if (waypoints.size() >= 2)
        if (Engine::Transform* first = waypoints.front().Get())
            if (Engine::NavMeshAgent* agent = Agent.Get()) agent->SetDestination(first->Position());
    racer = std::move(newRacer);
    DrivableVehicle* car = drivableVehicle.Get();
    cruiseVel = car ? car->MaxSpeed : cruiseVel;
    if (auto* table = Code::Game::Race::RacePositionController::Instance()) table->AddItem(racer, false);
}

// Undoes Init. The order matters at the end: ChangeDropedCopKillEvent still needs instanceDriver
// to remove its listener, and the wheels must be reset before their list is cleared.
void Autopilot::DeInit() {
    isWorking = false;
    if (Engine::NavMeshAgent* agent = Agent.Get()) {
        agent->ResetPath();
        agent->transform().SetLocalPosition(Vector3::Zero());
        agent->GetGameObject()->SetActive(false);
    }
    speed = 0;
    stackTimer = 0;
    exitBlockTime = 0;
    stackSteerSign = 0;
    if (Engine::AudioSource* engine = engineAudioSource.Get()) {
        engine->Stop();
        engine->SetClip(nullptr);
    }
    // The wheels belong to the car, which may live on without this autopilot, so no brake, torque
    // or angle of ours may stay on them.
    for (const auto& ref : wheels)
        if (Engine::WheelCollider* wheel = ref.Get()) {
            wheel->SetBrakeTorque(0);
            wheel->SetMotorTorque(0);
            wheel->SetSteerAngle(0);
        }
    target = nullptr;
    waypoints.clear();
    ChangeDropedCopKillEvent();
    instanceDriver = nullptr;
    DriverExit = false;
    DriverWasKilled = false;
    drivableVehicle = nullptr;
    wheels.clear();
    steeringWheels = nullptr;
    rootBody = nullptr;
    racer.reset();
    flags.fill(false);
}

// ---------------------------------------------------------------- sensors

void Autopilot::InitSensors() {
    // The boxes stand side by side across the car. For the default width 2.5 the front box covers
    // -0.625 to 0.625, the right one 0.625 to 1.25 and the right blocking one 1.25 to 1.875, just
    // outside the body; the left side mirrors this.
    DrivableVehicle* car = drivableVehicle.Get();
    const VehicleSpecific* part = car ? car->VehicleSpecificPrefab.Get() : nullptr;
    const float w = part ? part->MaxWidth : 2.5f;
    const float h = part ? part->MaxHeight : 2;
    const float front = w * 0.5f;
    const float side = w * 0.25f;
    const float sideOffset = (front + side) * 0.5f;
    const float blockingOffset = (w + side) * 0.5f;
    PlaceSensor(Sensor::Front, front, 0, h);
    PlaceSensor(Sensor::Right, side, sideOffset, h);
    PlaceSensor(Sensor::Left, side, -sideOffset, h);
    PlaceSensor(Sensor::RightBlocking, side, blockingOffset, h);
    PlaceSensor(Sensor::LeftBlocking, side, -blockingOffset, h);
    UpdateSensors();
}

void Autopilot::PlaceSensor(Sensor sensor, float width, float x, float height) {
    Engine::BoxCollider* box = SensorBox(sensor);
    if (!box) return;
    Vector3 size = box->Size();
    box->SetSize({width, height, size.z});
    Vector3 local = box->transform().LocalPosition();
    // Lifted by half its height, so the box stands on the car's origin instead of being centred on
    // it. The z values are kept, as UpdateSensors owns the length.
    box->transform().SetLocalPosition({x, height * 0.5f, local.z});
}

void Autopilot::UpdateSensors() {
    // The absolute speed keeps the lengths positive in reverse. At 20 m/s the front box is 20 *
    // 0.6 * 2 = 24 long and a blocking box 20 * 0.6 + 3 = 15; at rest only the blocking boxes have
    // any length, 3.
    const float v = std::min(std::fabs(speed), MaxSensorVelocity);
    for (size_t i = 0; i < sensors.size(); ++i) {
        Engine::BoxCollider* box = sensors[i].Get();
        if (!box) continue;
        const float length = v * SensorSizeVelocityFactor * SensorsExpanders[i] + SensorsShift[i];
        // A sensor without length reports nothing: it is switched off rather
        // than given a size the physics layer would have to clamp.
        if (!(length > MinSensorSize)) {
            if (box->Enabled()) box->SetEnabled(false);
            continue;
        }
        Vector3 size = box->Size();
        Vector3 centre = box->Center();
        box->SetSize({size.x, size.y, length});
        // Moving the centre by half the length keeps the near end at the box's origin, so the box
        // grows forward only.
        box->SetCenter({centre.x, centre.y, length * 0.5f});
        if (!box->Enabled()) box->SetEnabled(true);
    }
}

// Decides whether something in a sensor box is worth a reaction. Anything without a rigidbody,
// such as a wall, always is; the car's own body never is.
void Autopilot::OnSensorStay(Engine::Collider& other, Sensor sensor) {
    Engine::Rigidbody* own = rootBody.Get();
    if (Engine::Rigidbody* body = other.AttachedRigidbody(); body && own) {
        if (body == own) return;
        Vector3 relative = body->Velocity() - own->Velocity();
        float closing = Vector3::Dot(relative, own->transform().Forward());
        float d = Vector3::Distance(CarPosition(), body->Position());
        // A moving body counts only if it closes in fast enough for its distance: at 15 m it must
        // approach at 10 m/s or more. Nearer than 5 m the limit turns positive, so at 3 m even a
        // body drawing away at up to 2 m/s sets the flag.
        if (closing > -(d - 5)) return;
    }
    SetSensorFlag(sensor, true);
}

// Turns the wanted speed into a throttle and bends steer around what the sensors saw. While the
// car is stuck it leaves steer alone and returns throttle 0, because ProceedStack then decides
// both.
void Autopilot::ProceedSensors(float targetSpeedKmh, float& throttle, float& steer) {
    throttle = 0;
    if (isStacked) return;
    // Something ahead replaces the wanted speed with 95 percent of the current one, so braking
    // grows with speed: at 20 m/s that is 68.4 instead of 72 km/h, and the throttle becomes -3.6 /
    // 5 = -0.72.
    if (SensorFlag(Sensor::Front)) targetSpeedKmh = speed * 3.6f * 0.95f;
    const bool rightBlock = SensorFlag(Sensor::RightBlocking);
    const bool leftBlock = SensorFlag(Sensor::LeftBlocking);
    // A blocked side forbids steering towards it. With both sides blocked the two clamps leave 0,
    // and neither nudge below applies.
    if (rightBlock) steer = Clamp(steer, -1.0f, 0.0f);
    if (leftBlock) steer = Clamp(steer, 0.0f, 1.0f);
    if (SensorFlag(Sensor::Left) && !rightBlock)
        steer += 0.5f;
    else if (SensorFlag(Sensor::Right) && !leftBlock)
        steer -= 0.5f;
    // Proportional within 5 km/h of the wanted speed and full beyond: 2 km/h too slow gives 0.4.
    throttle = Clamp((targetSpeedKmh - speed * 3.6f) / SpeedAccuracy, -1.0f, 1.0f);
    steer = Clamp(steer, -1.0f, 1.0f);
}

// Takes over throttle and steer while the car is stuck. stackTimer, which FixedUpdate counted up
// to get here, now runs down and measures the manoeuvre; once it has run out, isStacked is
// cleared.
void Autopilot::ProceedStack(float& throttle, float& steer) {
    if (!isStacked) return;
    float t = stackTimer;
    if (stackTimer > 0) {
        stackTimer -= Engine::Time::DeltaTime();
        t = stackTimer;
    } else {
        stackSteerSign = 0;
        isStacked = false;
    }
    throttle = -1;
    steer = Sign(steer);
    // Once chosen, the side is kept, so that a steering wish that changes while the car backs out
    // cannot swap the lock midway.
    if (stackSteerSign == 0) stackSteerSign = -static_cast<int>(Sign(steer));
    steer = static_cast<float>(stackSteerSign);
    // Backwards first, then forwards on the opposite lock: at t = 2.5 and at t = 1.5 the left side
    // is 1.5 and the car backs, at t = 0.8 it is 0.8 and the car pulls ahead.
    if (t - std::trunc(t / 2) <= OneWayTime) {
        throttle = 1;
        steer = static_cast<float>(-stackSteerSign);
    }
}

// ---------------------------------------------------------------- outputs

void Autopilot::ThrottleFixedUpdate(float throttle) {
    Engine::Rigidbody* body = rootBody.Get();
    if (!body) return;
    const float dt = Engine::Time::DeltaTime();
    float force = throttle * PullForce * dt;
    // Throttle against the direction of travel is braking and pushes three times as hard. In a
    // step of 0.02 s full throttle gives 300000 * 0.02 = 6000, full braking 18000.
    if (Sign(throttle) * Sign(speed) < 0) force *= OnBrakeForceMultiplier;
    body->AddRelativeForce(Vector3::Forward() * force);
    if (wheels.empty()) return;
    // The torque is shared out, so the number of wheels does not change the total; the early
    // return above also keeps this from dividing by zero.
    const float torque = dt * throttle * EngineTorque / static_cast<float>(wheels.size());
    for (const auto& wheel : wheels)
        if (wheel) wheel->SetMotorTorque(torque);
}

void Autopilot::SteeringFixedUpdate(float steer) {
    Engine::Rigidbody* body = rootBody.Get();
    if (!body) return;
    // The sign of the speed flips the turning push in reverse, as a real car swings the other way
    // when it backs with the same lock.
    body->AddRelativeTorque(Vector3::Up() * (Sign(speed) * steer * RotateForce * Engine::Time::DeltaTime()));
    SteeringWheels* steered = steeringWheels.Get();
    DrivableVehicle* car = drivableVehicle.Get();
    if (!steered || !car) return;
    // Above 1.2 x the top speed the formula turns negative: the wheels then
    // stay straight instead of turning the other way.
    const float top = 1.2f * car->MaxSpeed / 3.6f;
    // The lock shrinks as the speed grows: with MaxSpeed 100 at 50 km/h the factor is 1 - 50 /
    // 120, about 0.58, so full steer turns the wheels 35 degrees rather than 60.
    const float factor = top > 0 ? Engine::Mathf::Clamp01(1 - std::fabs(speed) / top) : 0;
    for (const auto& wheel : steered->Wheels)
        if (wheel) wheel->SetSteerAngle(steer * SteerMaxAngle * factor);
}

void Autopilot::HoldWheels(float brake) {
    for (const auto& wheel : wheels)
        if (wheel) wheel->SetBrakeTorque(brake);
}

// ---------------------------------------------------------------- every step

Vector3 Autopilot::CarPosition() const {
    if (const DrivableVehicle* car = drivableVehicle.Get()) return car->transform().Position();
    return transform().Position();
}

bool Autopilot::DriverIsPlayer() const {
    const DrivableVehicle* car = drivableVehicle.Get();
    if (!car) return false;
    if (car->controller) return true;
    const Enemy::DriverStatus* driver = car->CurrentDriver.Get();
    return driver && driver->IsPlayer();
}

void Autopilot::Update() {
    if (isWorking) KeepNavigatorPlace();
}

void Autopilot::KeepNavigatorPlace() {
    // The agent would walk along its own path; pinned to its parent, it keeps planning from where
    // the car really is.
    if (Engine::NavMeshAgent* agent = Agent.Get())
        if (agent->transform().LocalPosition() != Vector3::Zero()) agent->transform().SetLocalPosition(Vector3::Zero());
}

// One physics step. The checks that can end the work come first, then the speed and the stuck
// detection, which the tactic steps read, and last the clearing of the flags, so each sensor
// report counts for one step only.
void Autopilot::FixedUpdate() {
    if (!isWorking) return;
    DrivableVehicle* car = drivableVehicle.Get();
    Engine::Rigidbody* body = rootBody.Get();
    if (!car || !body) return;
    if (car->DeepInWater) {
        Drowning();
        return;
    }
    // The player took the wheel: a chase or a tour ends at once, before any
    // of its forces reach his car.
    if (tactic != Tactic::Race && DriverIsPlayer()) {
        isWorking = false;
        return;
    }
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
    // Speed along the car's own forward axis in m/s, negative in reverse; sideways sliding does
    // not count.
    speed = body->transform().InverseTransformDirection(body->Velocity()).z;
    // Time spent below 3 km/h adds up, and past 3 s the car counts as stuck. Counting pauses while
    // isStacked is set, because ProceedStack is then running the same timer down.
    if (body->Velocity().Magnitude() * 3.6f < StackVelocity && !isStacked) {
        stackTimer += Engine::Time::DeltaTime();
        if (stackTimer > StackTimeToAction) isStacked = true;
    }
    switch (tactic) {
    case Tactic::Race: RaceStep(); break;
    case Tactic::WaypointTour: WaypointTourStep(); break;
    case Tactic::Chase: ChaseStep(); break;
    default: throw std::out_of_range("Autopilot: unknown tactic " + std::to_string(static_cast<int>(tactic)));
    }
    // A drop may have sent this autopilot back to the pool inside the step.
    if (DrivableVehicle* still = drivableVehicle.Get())
        still->ApplyStabilization(Engine::Time::DeltaTime() * StabilizationForce);
    flags.fill(false);
}

// Runs once, since clearing isWorking keeps FixedUpdate from coming back here until the next Init.
void Autopilot::Drowning() {
    isWorking = false;
    if (Engine::Rigidbody* body = rootBody.Get()) body->SetVelocity(Vector3::Zero());
    HoldWheels(BrakeTorque);
    if (Engine::NavMeshAgent* agent = Agent.Get()) agent->Stop();
}

void Autopilot::SetDestination(Vector3 point, float timeout) {
    const float now = Engine::Time::TimeSinceLevelLoad();
    // Limits how often a path is requested: with a timeout of 1, a caller that asks on every step
    // gets through about once a second, and requests in between are dropped.
    if (now - lastTimeSetDestination < timeout) return;
    if (Engine::NavMeshAgent* agent = Agent.Get()) agent->SetDestination(point);
    lastTimeSetDestination = now;
}

// Works in two modes: close to a slow target the car brakes and tries to let the driver out,
// otherwise it pursues. The target is looked up anew each step, because the player may get in or
// out of a car at any time.
void Autopilot::ChaseStep() {
    const float dt = Engine::Time::DeltaTime();
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    ::Player* player = access ? access->Player() : nullptr;
    Engine::Rigidbody* chased = nullptr;
    if (access && access->IsDrivingAVehicle())
        if (DrivableVehicle* driven = access->LastDrivableVehicle.Get()) chased = driven->MainRigidbody();
    if (!chased && player) chased = player->GetComponent<Engine::Rigidbody>();
    target = chased;
    float throttle = 0, steer = 0;
    if (!chased) {
        ThrottleFixedUpdate(0);
        SteeringFixedUpdate(0);
        return;
    }
    const Engine::Transform& car = drivableVehicle->transform();
    const Vector3 carPosition = car.Position();
    const Vector3 targetPosition = chased->transform().Position();
    const Vector3 targetForward = chased->transform().Forward();
    const float flat = Vector3::Distance(Flat(carPosition), Flat(targetPosition));
    if (flat < MaxDistanceToDrop && chased->Velocity().Magnitude() < MaxTargetVelocityToDrop / 3.6f) {
        // Near the target the car lines up with the target's heading instead of aiming at it, and
        // a wanted speed of 0 makes ProceedSensors brake.
        steer = car.InverseTransformDirection(targetForward).x;
        ProceedSensors(0, throttle, steer);
        if (speed < MaxTargetVelocityToDrop && exitBlockTime <= 0) {
            // Set before the checks, so a failed attempt also waits 2 s before the door and the
            // ground are probed again.
            exitBlockTime = ExitBlockedCheckFreq;
            Vector3 offset;
            Engine::NavMeshHit hit;
            Engine::NavMeshAgent* agent = Agent.Get();
            bool doorFree = !drivableVehicle->IsDoorBlockedOffset(DropPassengersBlockingLayer, &rootBody->transform(),
                                                                  offset, true);
            // The driver gets out only with a free door, out of deep water, and where the sampled
            // point of the agent's path shares no bit with the water mask.
            if (doorFree && !drivableVehicle->DeepInWater && agent &&
                !agent->SamplePathPosition(Engine::NavMesh::AllAreas, 50, hit) && (hit.mask & waterMask) == 0) {
                isWorking = false;
                DropPassangers();
            }
        }
    } else {
        const Vector3 aim = targetPosition + targetForward * TargetForwardShift;
        Vector3 dir = aim - carPosition;
        // Far away the agent's route around obstacles gives the direction; within 30 units the car
        // heads straight for the aim point.
        if (flat > NavigatorToUseDistance) {
            SetDestination(aim, 1);
            if (Engine::NavMeshAgent* agent = Agent.Get()) dir = agent->DesiredVelocity();
        }
        const Vector3 dirN = dir.Normalized();
        // The sideways part of a unit direction is the sine of the angle to it: an aim 30 degrees
        // to the right gives a steer of 0.5.
        steer = car.InverseTransformDirection(dirN).Normalized().x;
        float targetSpeed = cruiseVel;
        // Beyond 90 degrees that sine shrinks again, so an aim behind the car gets full lock
        // instead, at a tenth of the cruising speed.
        if (Vector3::Dot(dirN, car.Forward()) < 0) {
            steer = Sign(steer);
            targetSpeed = cruiseVel * 0.1f;
        }
        if (Vector3::Distance(Flat(carPosition), aim) < CheckChaseDistance) targetSpeed = 0;
        ProceedSensors(targetSpeed, throttle, steer);
        ProceedStack(throttle, steer);
    }
    // The drop of a transformer car sends this autopilot back to the pool:
    // nothing of it is left to drive.
    if (!drivableVehicle) return;
    ThrottleFixedUpdate(throttle);
    SteeringFixedUpdate(steer);
    if (exitBlockTime > 0) exitBlockTime -= dt;
}

// The caller must make sure drivableVehicle is set, as it is used here unchecked. Without an agent
// the car simply keeps its cruising speed and goes straight.
void Autopilot::FollowAgent() {
    float throttle = 0, steer = 0;
    if (Engine::NavMeshAgent* agent = Agent.Get()) {
        const Engine::Transform& car = drivableVehicle->transform();
        const Vector3 desired = agent->DesiredVelocity().Normalized();
        steer = car.InverseTransformDirection(desired).Normalized().x;
        if (Vector3::Dot(desired, car.Forward()) < 0) steer = Sign(steer);
    }
    ProceedSensors(cruiseVel, throttle, steer);
    ProceedStack(throttle, steer);
    ThrottleFixedUpdate(throttle);
    SteeringFixedUpdate(steer);
}

void Autopilot::WaypointTourStep() {
    // A tour without waypoints has nowhere to go: the step is skipped.
    if (waypoints.empty()) return;
    const int count = static_cast<int>(waypoints.size());
    if (waypointIndex < 0 || waypointIndex >= count) waypointIndex = 0;
    Engine::Transform* point = waypoints[static_cast<size_t>(waypointIndex)].Get();
    if (point && Vector3::Distance(CarPosition(), point->Position()) < CheckDistance) {
        // The remainder closes the loop: with 5 points, 4 is followed by 0.
        waypointIndex = (waypointIndex + 1) % count;
        if (Engine::Transform* next = waypoints[static_cast<size_t>(waypointIndex)].Get())
            SetDestination(next->Position(), 1);
    }
    FollowAgent();
}

void Autopilot::RaceStep() {
    // The current step is still completed, progress report included; the cleared flag stops the
    // next one.
    if (DriverIsPlayer()) isWorking = false;
    if (waypoints.empty()) return;
    const int count = static_cast<int>(waypoints.size());
    if (waypointIndex < 0 || waypointIndex >= count) waypointIndex = 0;
    Engine::Transform* point = waypoints[static_cast<size_t>(waypointIndex)].Get();
    // A missing point gets distance 0, which is below CheckDistance, so the race passes over it as
    // if it had been reached.
    distanceToPoint = point ? Vector3::Distance(CarPosition(), point->Position()) : 0;
    if (Code::Game::Race::Racer* progress = racer.get()) {
        progress->SetLap(lapIndex);
        progress->SetWaypointIndex(waypointIndex);
        progress->SetDistanceToPoint(distanceToPoint);
    }
    if (distanceToPoint < CheckDistance) {
        waypointIndex = (waypointIndex + 1) % count;
        // A lap ends when the index wraps to 0. With 3 points and 2 laps, Finish runs on reaching
        // the sixth point.
        if (waypointIndex == 0) {
            ++lapIndex;
            if (lapIndex == laps) Finish();
        }
    }
    if (!drivableVehicle) return;
    if (Engine::Transform* next = waypoints[static_cast<size_t>(waypointIndex)].Get())
        SetDestination(next->Position(), 1);
    FollowAgent();
}

void Autopilot::Finish() {
    DrivableVehicle* car = drivableVehicle.Get();
    // The tag is tested before it is taken away below; without it the car has no entry in the
    // result table, and DropPassangers would let its driver out.
    if (car && car->CompareTag("Racer"))
        if (auto* ui = Code::Game::Race::UI::UiRaceManager::InstanceOrNull())
            ui->AddItemToResultTable(racer.get(), false);
    isWorking = false;
    if (car) {
        if (Traffic::TrafficManager* traffic = Traffic::TrafficManager::InstanceOrNull())
            traffic->AddTrafficDriverForVehicle(car);
        car->gameObject().SetTag("Untagged");
    }
}

// ---------------------------------------------------------------- drops

void Autopilot::StopForDrop() {
    // DeInit clears this flag again; the brakes are left to the caller, which follows up with
    // HoldWheels.
    DriverExit = true;
    isWorking = false;
    if (Engine::Rigidbody* body = rootBody.Get()) body->SetVelocity(Vector3::Zero());
}

void Autopilot::DropPassangers() {
    StopForDrop();
    DrivableVehicle* car = drivableVehicle.Get();
    DummyDriver* dummy = car ? car->DummyDriver.Get() : nullptr;
    // Only a chasing car holds a police slot: a race car that finished and
    // lost its driver must not give one back.
    Traffic::TrafficManager* traffic = tactic == Tactic::Chase ? Traffic::TrafficManager::InstanceOrNull() : nullptr;
    if (dummy && !car->CompareTag("Racer")) {
        // Read before the driver is taken out. A dead one gives the police slot back at once, a
        // living one only when his character returns to the pool, so the slot is freed by one path
        // or the other.
        DriverWasKilled = dummy->DriverDead;
        if (DriverWasKilled && traffic) traffic->FreeCopVehicleSlot();
        PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
        dummy->InitOutOfVehicle(false, access ? access->Player() : nullptr, false);
        car->OpenVehicleDoor(VehicleDoor::LeftDoor, false);
        ::BaseNPC* npc = dummy->ReleasedNPC();
        BaseStatusNPC* status =
            npc ? (npc->StatusNpc ? npc->StatusNpc.Get() : npc->GetComponentInChildren<BaseStatusNPC>()) : nullptr;
        instanceDriver = status;
        // The id is kept so that ChangeDropedCopKillEvent can remove the listener; otherwise a
        // death after this autopilot's reuse would mark the wrong driver as killed.
        if (status) driverDiedListener = status->DiedEvent.AddFor(this, [this] { DropedCopKillEvent(); });
        PoolManager* pool = PoolManager::InstanceOrNull();
        if (npc && pool) {
            if (!DriverWasKilled && traffic) {
                Engine::Ref<Traffic::TrafficManager> manager(traffic);
                pool->AddBeforeReturnEvent(npc, PoolEventProcessor::PoolEvent([manager](Engine::GameObject*) {
                                               if (Traffic::TrafficManager* m = manager.Get()) m->FreeCopVehicleSlot();
                                           }));
            }
            Engine::Ref<Engine::GameObject> officer(npc->GetGameObject());
            // A driver still attached to the car when it goes back, such as one who died at the
            // wheel, is returned to the pool separately; one who has walked away is left alone.
            pool->AddBeforeReturnEvent(car, PoolEventProcessor::PoolEvent([officer](Engine::GameObject* returned) {
                                           Engine::GameObject* o = officer.Get();
                                           if (!o || !o->transform().IsChildOf(&returned->transform())) return;
                                           if (PoolManager* p = PoolManager::InstanceOrNull()) p->ReturnToPool(o);
                                       }));
        }
    }
    HoldWheels(BrakeTorque);
    if (Engine::NavMeshAgent* agent = Agent.Get()) agent->Stop();
}

HitEntity* Autopilot::InstanceDriver() const { return instanceDriver.Get(); }

void Autopilot::DropedCopKillEvent() { DriverWasKilled = true; }

void Autopilot::ChangeDropedCopKillEvent() {
    if (HitEntity* driver = instanceDriver.Get(); driver && driverDiedListener)
        driver->DiedEvent.Remove(driverDiedListener);
    // Zeroed even if the driver is already gone, so a repeated call removes nothing.
    driverDiedListener = 0;
}

void TransformerAutopilot::DropPassangers() {
    StopForDrop();
    HoldWheels(BrakeTorque);
    if (Engine::NavMeshAgent* agent = Agent.Get()) agent->Stop();
    DrivableVehicle* car = drivableVehicle.Get();
    PoolManager* pool = PoolManager::InstanceOrNull();
    const CarTransformer* kind = car ? car->GetComponent<CarTransformer>() : nullptr;
    // Without a car, a pool or a robot prefab the car just stays braked, and this autopilot is not
    // returned.
    if (!car || !pool || !kind || !kind->NPCRobotPrefab) return;
    Traffic::TrafficManager* traffic = Traffic::TrafficManager::InstanceOrNull();
    Engine::GameObject* robot =
        pool->GetFromPool(kind->NPCRobotPrefab.Get(), car->transform().Position(), car->transform().Rotation());
    transformer = robot;
    Engine::Ref<Traffic::TrafficManager> manager(traffic);
    // Pairs with TakeTransformerVehicleSlot below: the slot taken for this robot is given back
    // when the robot itself returns to the pool.
    pool->AddBeforeReturnEvent(robot, PoolEventProcessor::PoolEvent([manager](Engine::GameObject* o) {
                                   if (Traffic::TrafficManager* m = manager.Get()) m->FreeTransformerVehicleSlot();
                                   if (auto* form = o->GetComponent<::Transformer>()) form->DeInit();
                               }));
    robot->transform().SetPosition(car->transform().Position());
    if (HitEntity* entity = robot->GetComponentInChildren<HitEntity>()) {
        instanceDriver = entity;
        driverDiedListener = entity->DiedEvent.AddFor(this, [this] { DropedCopKillEvent(); });
    }
    if (auto* npc = robot->GetComponent<::BaseNPC>())
        if (::WaterSensor* sensor = npc->WaterSensor.Get()) sensor->Reset();
    if (auto* form = robot->GetComponent<::Transformer>()) {
        // Set before Transform is called, so that the change starts from the car shape whatever
        // form the pooled robot had last.
        form->currentForm = TransformerForm::Car;
        PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
        form->Transform(car->GetGameObject(), access ? access->Player() : nullptr);
    }
    if (traffic) traffic->TakeTransformerVehicleSlot();
    // The car's slot goes with this autopilot's return; the robot holds the
    // transformer slot from here on.
    pool->ReturnToPool(this);
}

void TransformerAutopilot::DropedCopKillEvent() { DriverWasKilled = true; }

void TransformerAutopilot::ChangeDropedCopKillEvent() { Autopilot::ChangeDropedCopKillEvent(); }

ENGINE_REGISTER(CollisionTrigger);
ENGINE_REGISTER(Autopilot);
ENGINE_REGISTER(TransformerAutopilot);

}  // namespace Game::Vehicle
