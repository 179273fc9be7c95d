// The navigation-mesh driver of police cars, race opponents and transformer
// cars: a pooled component on its own object, parented to the car it drives.
// Chase hunts the player and lets the officer out next to him, WaypointTour
// loops over waypoints, Race drives the checkpoints for a number of laps and
// reports its progress. Five box sensors shape throttle and steering, and a
// stuck detector backs the car out.
#pragma once

#include "core/pool_manager.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class HitEntity;

namespace Engine {
class AudioSource;
class NavMeshAgent;
}  // namespace Engine

namespace Code::Game::Race {
class Racer;
}

namespace Game::Vehicle {

class DrivableVehicle;
class SteeringWheels;

// A sensor box of an autopilot: reports what stays in it to the autopilot
// among its parents.
class CollisionTrigger : public Engine::Component {
public:
    enum class Sensor : int32_t { Front = 0, Right = 1, Left = 2, RightBlocking = 3, LeftBlocking = 4 };

    Sensor SensorType = Sensor::Front;
    Engine::Ref<class Autopilot> autopilot;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnTriggerStay(Engine::Collider& other) override;
};

class Autopilot : public Engine::Component {
public:
    enum class Tactic : int32_t { Chase = 0, WaypointTour = 1, Race = 2 };
    using Sensor = CollisionTrigger::Sensor;

    static constexpr const char* WaterAreaName = "Water";
    static constexpr float SteerMaxAngle = 60;
    static constexpr float RotateForce = 10000;
    static constexpr float PullForce = 300000;
    static constexpr float EngineTorque = 10000;
    static constexpr float BrakeTorque = 10;
    static constexpr float OnBrakeForceMultiplier = 3;
    static constexpr float StabilizationForce = 1000000;
    static constexpr float CheckDistance = 30;
    static constexpr float SpeedLimit = 100;
    static constexpr float SpeedAccuracy = 5;
    static constexpr float CheckChaseDistance = 2;
    static constexpr float NavigatorToUseDistance = 30;
    static constexpr float TargetForwardShift = 5;
    static constexpr float SensorSizeVelocityFactor = 0.6f;
    static constexpr float MaxSensorVelocity = 50;
    static constexpr float MinSensorSize = 0;
    static constexpr float StackVelocity = 3;
    static constexpr float StackTimeToAction = 3;
    static constexpr float OneWayTime = 1;
    static constexpr float MaxTargetVelocityToDrop = 5;
    static constexpr float ExitBlockedCheckFreq = 2;
    static constexpr float SlowUpdatePeriod = 0.5f;
    static constexpr int SensorCount = 5;
    // By sensor: length per m/s of speed and the length it always has.
    static constexpr std::array<float, SensorCount> SensorsExpanders{2, 1, 1, 1, 1};
    static constexpr std::array<float, SensorCount> SensorsShift{0, 0, 0, 3, 3};

    float lastTimeSetDestination = 0;
    // Holds the sensor boxes.
    Engine::Ref<Engine::GameObject> Triggers;
    Engine::Ref<Engine::NavMeshAgent> Agent;
    // Layers that block the door when the officer would get out.
    int DropPassengersBlockingLayer = 0;
    // The officer got out next to the player, or was already dead at the wheel.
    bool DriverExit = false;
    bool DriverWasKilled = false;
    float MaxDistanceToDrop = 20;

    Autopilot();
    ~Autopilot() override;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    void InitChase(Engine::Rigidbody* body);
    void InitWaypointTour(const std::vector<Engine::Ref<Engine::Transform>>& points, Engine::Rigidbody* body);
    void InitRace(const std::vector<Engine::Ref<Engine::Transform>>& points,
                  std::shared_ptr<Code::Game::Race::Racer> racer, int rounds);
    void Init(Tactic tactic, Engine::Rigidbody* body);
    // Run by the callback the traffic registers for the return to the pool.
    void DeInit();

    // Stops and lets the driver out.
    virtual void DropPassangers();
    // The died event of the driver who got out.
    virtual void DropedCopKillEvent();
    // The driver who got out no longer counts as the car's.
    virtual void ChangeDropedCopKillEvent();

    void OnSensorStay(Engine::Collider& other, Sensor sensor);
    // The end of a race: the car becomes ordinary traffic.
    void Finish();

    // Sensor shaping and stuck recovery, each on the current state.
    void ProceedSensors(float targetSpeedKmh, float& throttle, float& steer);
    void ProceedStack(float& throttle, float& steer);
    void ThrottleFixedUpdate(float throttle);
    void SteeringFixedUpdate(float steer);
    void UpdateSensors();

    // Inspection.
    Tactic CurrentTactic() const { return tactic; }
    Engine::Rigidbody* Target() const { return target.Get(); }
    bool IsWorking() const { return isWorking; }
    bool IsStacked() const { return isStacked; }
    float StackTimer() const { return stackTimer; }
    float CruiseVel() const { return cruiseVel; }
    float Speed() const { return speed; }
    int WaypointIndex() const { return waypointIndex; }
    int LapIndex() const { return lapIndex; }
    int WaterMask() const { return waterMask; }
    bool SensorFlag(Sensor sensor) const { return flags[static_cast<size_t>(sensor)]; }
    void SetSensorFlag(Sensor sensor, bool on) { flags[static_cast<size_t>(sensor)] = on; }
    void SetStacked(bool stacked, float timer) {
        isStacked = stacked;
        stackTimer = timer;
    }
    Engine::BoxCollider* SensorBox(Sensor sensor) const { return sensors[static_cast<size_t>(sensor)].Get(); }
    HitEntity* InstanceDriver() const;
    Code::Game::Race::Racer* RacerOf() const { return racer.get(); }

protected:
    // Stop working and hold the wheels: shared by both kinds of drop.
    void StopForDrop();
    void HoldWheels(float brake);
    Engine::Vector3 CarPosition() const;

    Engine::Ref<DrivableVehicle> drivableVehicle;
    std::vector<Engine::Ref<Engine::WheelCollider>> wheels;
    Engine::Ref<SteeringWheels> steeringWheels;
    Engine::Ref<Engine::Rigidbody> rootBody;
    Engine::Ref<Engine::AudioSource> engineAudioSource;
    Engine::Ref<HitEntity> instanceDriver;
    Engine::ListenerId driverDiedListener = 0;
    bool isWorking = false;

private:
    void ChaseStep();
    void WaypointTourStep();
    void RaceStep();
    // Steering towards the agent's desired velocity, the sensors, the stuck
    // recovery and both outputs: the common end of the tour and the race.
    void FollowAgent();
    void SetDestination(Engine::Vector3 point, float timeout);
    void Drowning();
    void InitSensors();
    void PlaceSensor(Sensor sensor, float width, float x, float height);
    void KeepNavigatorPlace();
    bool DriverIsPlayer() const;

    std::shared_ptr<Code::Game::Race::Racer> racer;
    std::vector<Engine::Ref<Engine::Transform>> waypoints;
    int waypointIndex = 0;
    float distanceToPoint = 0;
    int laps = 0;
    int lapIndex = 0;
    Tactic tactic = Tactic::Chase;
    Engine::Ref<Engine::Rigidbody> target;
    int waterMask = 0;
    float speed = 0;
    std::optional<GlobalComponent::SlowUpdateProc> slowUpdateProc;
    float cruiseVel = 20;
    // By sensor: set by this step's reports, cleared at the step's end.
    std::array<bool, SensorCount> flags{};
    float stackTimer = 0;
    bool isStacked = false;
    float exitBlockTime = 0;
    int stackSteerSign = 0;
    std::array<Engine::Ref<Engine::BoxCollider>, SensorCount> sensors;
};

// The chase of transformer cars: next to the player the car unfolds into a
// hostile robot instead of letting a driver out.
class TransformerAutopilot : public Autopilot {
public:
    Engine::Ref<Engine::GameObject> transformer;

    void DropPassangers() override;
    void DropedCopKillEvent() override;
    void ChangeDropedCopKillEvent() override;
};

}  // namespace Game::Vehicle
