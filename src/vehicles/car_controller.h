// The driving model of cars: pull force and wheel torques under the throttle,
// braking against the direction of travel, steering, six automatic gears,
// stabilisation, engine pitch and clips, brake lights and sparks.
#pragma once

#include "platform/physics.h"
#include "player/stats_list.h"
#include "vehicles/vehicle_controller.h"

#include <vector>

namespace Game::Vehicle {

class CarSpecific;
class VehicleSound;
class VehicleStatus;

class CarController : public VehicleController {
public:
    static constexpr const char* SteerAxeName = "Horizontal";
    static constexpr const char* ThrottleAxeName = "Vertical";
    static constexpr float SteerMaxAngle = 30;
    static constexpr float EngineTorque = 30000;
    static constexpr float PullForce = 800000;
    // The wheels' brake while the throttle pushes against the direction of travel.
    static constexpr float BrakingTorque = 800000;
    static constexpr float RotateForce = 1000;
    static constexpr float StabilizationForce = 3000000;
    static constexpr float IdleEnginePitch = 0.3f;
    static constexpr int GearsCount = 6;
    static constexpr float BrakeTorque = 100;
    static constexpr float normalizedImpactAngle = 0.7f;
    static constexpr float minScratchVelocity = 3;
    static constexpr float lastGearOverallPercentage = 0.3f;
    static constexpr float StartPitch = 0.7f;
    static constexpr float relativeSpeedForStrongHit = 30;
    static constexpr float ScratchLifeTime = 1;

    // Filled at creation from the layer names while still -1.
    static int chatacterLayerNumber;
    static int smallDynamicLayerNumber;
    static int terrainLayerNumber;
    static int complexStaticObjectLayerNumber;
    static int staticObjectLayerNumber;
    static int bigDynamicLayerNumber;
    static int defaultLayerNumber;

    Engine::Ref<Engine::GameObject> ScratchParticles;
    // Signed km/h.
    float speed = 0;
    Engine::Ref<Engine::PhysicMaterial> minFrictionMaterial;
    Engine::Ref<Engine::PhysicMaterial> standartFrictionMaterial;
    Engine::Ref<Vehicle::CarSpecific> carSpecific;
    Engine::Ref<Vehicle::VehicleStatus> vehicleStatus;
    std::vector<Engine::Ref<Engine::WheelCollider>> wheels;
    std::vector<Engine::Ref<Engine::WheelCollider>> steerWheels;
    float hitTimer = 1;
    Action deInitAction;
    Engine::Ref<Vehicle::VehicleSound> vehicleSound;
    // Kept by the pooled instance from one driver to the next.
    int currGear = 0;
    float speedToNextGear = 0;
    float gearEffect = 0;
    float shiftGearTimer = 0;
    float shiftGearTimeOut = 0.9f;
    float averageSpeed = 0;
    bool reducePitch = false;
    bool isBraking = false;
    bool inited = false;
    // CM1 is shown while driving forwards, CM2 while reversing.
    Engine::Ref<Engine::GameObject> CM1;
    Engine::Ref<Engine::GameObject> CM2;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    Vehicle::VehicleType GetVehicleType() const override { return Vehicle::VehicleType::Car; }
    void Init(Vehicle::DrivableVehicle* vehicle) override;
    using VehicleController::DeInit;
    void Animate(Vehicle::DrivableVehicle* vehicle) override;
    void DeInit(Action callbackAfterDeInit) override;
    void CompleteDeInit() override;
    void StopVehicle(bool inMoment) override;
    void Particles(const Engine::Collision& collision) override;
    bool EnabledToExit() override;
    void Drowning() override;

    virtual void ProceedEnginePitchSound(float throttle);
    virtual void ShiftGears(float throttle);
    virtual void BrakeEffect();

    // The vehicle's top speed in km/h, halved in reverse, times the driver's stat.
    float CalcMaxSpeed(bool isReverse);
    float CalcSpeedKmh();
    // Every wheel touches the ground.
    bool OnGround();
    void ProceedEngineSound(int id);
    void OnHit(Engine::Vector3 point);
    void DeferredDeInit();

private:
    // The player's upgraded multiplier of the stat.
    static float PlayerStat(Game::Character::Stats::StatsList stat);
    Engine::Routine DeInitAfter(float seconds);
    Engine::RoutineHandle deferredDeInit;
};

}  // namespace Game::Vehicle
