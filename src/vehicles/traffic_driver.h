// The lane follower that drives a civilian traffic car along the road graph:
// a pooled component on its own object, parented to the car at the car's
// traffic-driver point. Every frame it pushes the body with forces and
// torques scaled by the frame time, sets the wheels, keeps to its lane, slows
// for curves and speed limits, stops for whatever blocks the box in front of
// the car, honks while blocked, and every 0.5 s stretches that box with the
// speed and removes the car once it left the active sectors out of view.
#pragma once

#include "core/pool_manager.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/routine.h"

#include <optional>
#include <vector>

namespace Engine {
class AudioSource;
}

namespace Game::Vehicle {
class DrivableVehicle;
class SteeringWheels;
}  // namespace Game::Vehicle

namespace Game::Traffic {

struct RoadPoint;

class TrafficDriver : public Engine::Component {
public:
    static constexpr float StabilizationForce = 1000000;
    static constexpr float ReturnToLineSpeed = 3;
    static constexpr float LineFollowAccuracy = 0.1f;
    static constexpr float SpeedAccuracy = 0.1f;
    static constexpr float MinSpeedValue = 0.2f;
    static constexpr float StayTimeout = 0.3f;
    static constexpr float CollideTriggerSpeedCoef = 1.2f;
    static constexpr float MinTriggerSize = 2;
    static constexpr float KlaxonTimeoutMax = 15;
    static constexpr float KlaxonTimeoutMin = 3;
    static constexpr float SpeedLimitDistance = 30;
    static constexpr float SpeedLimit = 100;
    static constexpr float OnBrakeForceMultiplier = 3;
    static constexpr float OnBrakeForceRate = 3;
    static constexpr float AccelerationImitationRate = 0.4f;
    static constexpr float MinPitch = 0.35f;
    static constexpr float MaxPitch = 1.1f;
    static constexpr const char* PseudoObstaclesLayerName = "TrafficPseudoObstacles";
    static constexpr float CalculateStartSpeedTime = 1.0f;
    // Closer than this to the lane's end, the route moves on to the next link.
    static constexpr float NextLinkDistance = 3;
    static constexpr float SlowUpdatePeriod = 0.5f;
    // Seconds after the start during which a car outside the active sectors stays.
    static constexpr float DespawnGrace = 2;

    // The layer of the invisible obstacles, looked up once from its name.
    static int PseudoObstacleLayerNumber;

    // Layers whose colliders never block the road.
    int ignore4RoadBlock = -1;
    Engine::Ref<Engine::Rigidbody> RootBody;
    Engine::Ref<Engine::AudioSource> EngineAudioSource;
    bool IsControlled = true;
    int pullForce = 300000;
    int engineTorque = 10000;
    int rotateForce = 10000;
    float brakeTorque = 50;
    int steerMaxAngle = 60;
    const RoadPoint* fromPoint = nullptr;
    const RoadPoint* toPoint = nullptr;
    Engine::Vector3 target;
    Engine::Vector3 startLine;
    int line = 1;
    // Km/h.
    float cruiseVel = 20;
    Engine::Ref<Vehicle::DrivableVehicle> drivableVehicle;
    std::vector<Engine::Ref<Engine::WheelCollider>> wheels;
    Engine::Ref<Vehicle::SteeringWheels> steeringWheels;
    // Metres a second along the body's forward axis.
    float speed = 0;
    float stayTimeout = 0;
    Engine::Ref<Engine::BoxCollider> trigger;
    float klaxonTimeout = KlaxonTimeoutMin;
    float initTime = 0;
    Engine::Vector3 initPoint;
    bool roadBlocked = false;
    float accelerationImitation = 1;
    float steer = 0;
    Engine::Ref<Vehicle::DrivableVehicle> lastVehicle;
    Engine::Ref<Engine::GameObject> pseudoObsacleObject;
    bool calculateStartSpeed = false;
    float onBrakeForceMultiplier = OnBrakeForceMultiplier;

    TrafficDriver();

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnTriggerStay(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;

    // Drives the car's body from the seat along the lane from `from` to `to`.
    void Init(Engine::Rigidbody* rootBody, Engine::Transform* initialPoint, const RoadPoint* from, const RoadPoint* to,
              int lane);
    // Run by the callback the traffic registers for the return to the pool.
    void DeInit();
    // Stops driving and holds the wheels.
    void DisableControll();
    // Hands the car back to the traffic, which returns it to the pool.
    void DestroyVehicle();
    // The start speed: that of a car ahead on the same heading, standing at a
    // red light, else the cruise speed once the budget runs out.
    Engine::Routine CalculateSpeedForwardVehicles(float seconds);
    // Km/h turned to m/s: 0 while blocked, the end point's limit near it.
    float CalcCurrentCruiseVel() const;
    void SlowUpdate();

    const RoadPoint* FromPoint() const { return fromPoint; }
    const RoadPoint* ToPoint() const { return toPoint; }
    int Line() const { return line; }
    Engine::Rigidbody* GetRootBody() const { return RootBody.Get(); }

private:
    bool Blocks(const Engine::Collider& other) const;
    float RoadLineSize() const;

    std::optional<GlobalComponent::SlowUpdateProc> slowUpdateProc;
};

}  // namespace Game::Traffic
