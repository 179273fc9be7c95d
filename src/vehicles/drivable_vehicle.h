// The drivable vehicle on the root of every car, bike, helicopter, tank and
// mech: it owns the body, the damage entity, an optional seated NPC driver
// and, while somebody drives, a controller taken from the pool. It takes a
// driver in and lets him out, deals and takes collision damage with its
// impact sounds, notices deep water, and goes back to the pool once its
// sector is no longer active. Vehicles are pooled: never destroyed in play.
#pragma once

#include "core/pool_manager.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "vehicles/vehicle_type.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class HitEntity;
class Player;
class WaterSensor;

namespace Engine {
class NavMeshObstacle;
}

namespace Game::Enemy {
class DriverStatus;
}

namespace Game::Vehicle {

class DummyDriver;
class VehicleController;
class VehicleSound;
class VehicleSource;
class VehicleStatus;

// The model name of a vehicle part; None stands for any model where a quest names one.
enum class VehicleList : int32_t {
    None = 0,
    F80Guard = 1,
    Giragit = 2,
    Alpine = 3,
    SteelSnake = 4,
    ZBird = 5,
    Arancione = 6,
    SkyRay = 7,
    Cervo = 8,
    Bike = 9,
    MamasCar = 10,
    Jeep = 11,
    Van = 12,
    Universal = 13,
    Ambulance = 14,
    Police = 15,
    Helicopter = 16,
    MotoCrosser = 17,
    ShadowFighter = 18,
    RateSpacer = 19,
    Avalanche = 20,
    Longcarr = 21,
    Hammster = 22,
    Taxi = 23,
    Bigfoot = 24,
    Spider = 25,
    Steam = 26,
    Skull = 27,
    NimbusOver9K = 28,
    HoneyBadger = 29,
    Tesla = 30,
    MisterSmall = 31
};

enum class VehicleDoor : int32_t { LeftDoor = 0, RightDoor = 1 };

// The pooled per-model part of a vehicle: seat poses, extent, radio, driving figures.
class VehicleSpecific : public Engine::Component {
public:
    VehicleList Name = VehicleList::None;
    // The seated and the dead pose of a driver.
    Engine::Ref<Engine::Transform> Skeleton;
    Engine::Ref<Engine::Transform> SkeletonDead;
    // Local placement of a dummy driver's status object.
    Engine::Vector3 DriverStatusPosition;
    Engine::Vector3 DriverStatusRotation;
    Engine::Ref<Engine::Transform> PlayerOnlySkeleton;
    Engine::Ref<Engine::Transform> PlayerOnlyDeadSkeleton;
    Engine::Vector3 PlayerDriverStatusPosition;
    Engine::Vector3 PlayerDriverStatusRotation;
    bool ShowDriverStatusesPoint = false;
    Engine::Ref<Engine::Transform> playerSkeletonInHierarchy;
    Engine::Ref<Engine::Transform> skeletonInHierarchy;
    bool skeletonsFound = false;
    // The model's extent in metres.
    float MaxLength = 3;
    float MaxHeight = 2;
    float MaxWidth = 2.5f;
    bool HasRadio = true;
    float forceGetOutAnimationLength = 3;
    int PullForce = 300000;
    int EngineTorque = 10000;
    int RotateForce = 10000;
    float BrakeTorque = 50;
    int SteerMaxAngle = 60;
    Engine::Vector3 ArrowPosOffset;

    void Fields(Engine::FieldVisitor& v) override;

    Engine::Transform* PlayerSkeleton() const { return PlayerOnlySkeleton ? PlayerOnlySkeleton.Get() : Skeleton.Get(); }
    Engine::Transform* PlayerDeadSkeleton() const {
        return PlayerOnlyDeadSkeleton ? PlayerOnlyDeadSkeleton.Get() : SkeletonDead.Get();
    }
};

class DrivableVehicle : public Engine::Component, public GlobalComponent::IInitable {
public:
    struct VehiclePointsContainer {
        Engine::Ref<Engine::Transform> CenterOfMass;
        Engine::Ref<Engine::Transform> DriverPosition;
        Engine::Ref<Engine::Transform> TrafficDriverPosition;
        // 0: the right-hand entry, 1: the left-hand one, 2: where a driver
        // pulled out is put, 4: where a dead driver's body is put.
        std::vector<Engine::Ref<Engine::Transform>> EnterFromPositions;
        Engine::Ref<Engine::Transform> JumpOutPosition;

        void Fields(Engine::FieldVisitor& v);
    };

    // Below this speed, in metres a second, the vehicle can be entered.
    static constexpr float MaxSpeedToEnter = 20;
    // The inertia factor of a box.
    static constexpr float MagicConstant = 0.083f;
    // Holds the wheels when the vehicle is enabled.
    static constexpr float BrakeTorqueOnStart = 10;
    // Impact-sound thresholds in metres a second.
    static constexpr float relativeSpeedForStrongHit = 30;
    static constexpr float relativeSpeedForHitSmallDynamic = 7;
    static constexpr float WaterCheckPeriod = 0.5f;
    static constexpr float VerySlowUpdatePeriod = 10;

    // Shared by all vehicles, looked up from the layer names while still 0.
    static int chatacterLayerNumber;
    static int smallDynamicLayerNumber;
    static int terrainLayerNumber;
    static int complexStaticObjectLayerNumber;
    static int staticObjectLayerNumber;
    static int bigDynamicLayerNumber;
    static int defaultLayerNumber;

    bool DebugLog = false;
    // Active while the vehicle stands without a driver; Wheels while driven.
    Engine::Ref<Engine::GameObject> VehicleSubstrateColider;
    Engine::Ref<Engine::GameObject> Wheels;
    Engine::Ref<VehicleController> VehicleControllerPrefab;
    Engine::Ref<VehicleSpecific> VehicleSpecificPrefab;
    Engine::Ref<VehicleSound> SoundsPrefab;
    // Shown while no controller is bound.
    Engine::Ref<Engine::GameObject> SimpleModel;
    std::vector<Engine::Ref<Engine::Renderer>> BodyRenderers;
    // The paints the vehicle may get, one chosen for its whole life.
    std::vector<Engine::Ref<Engine::MaterialAsset>> BodyMaterials;
    // Paint is applied only when set.
    bool Tuning = false;
    bool OnGround = false;
    float Acceleration = 1;
    // Km/h, as designers write speeds.
    float MaxSpeed = 100;
    float DamagePerSpeed = 10;
    float SpeedForImpact = 7;
    bool DamagingFromCollision = true;
    VehiclePointsContainer VehiclePoints;
    Engine::Ref<::WaterSensor> WaterSensor;
    // Water above the origin, along the vehicle's up axis, from which it is deep in water.
    float MaxAcceptableWaterHigh = 0.8f;
    // Read by the driver's seating.
    float ToSitPositionLerpTic = 0.15f;
    // Whoever drives; null when nobody does.
    Engine::Ref<Enemy::DriverStatus> CurrentDriver;
    bool AnimateGetInOut = true;
    bool DeepInWater = false;
    Engine::Ref<Vehicle::DummyDriver> DummyDriver;
    // Bound while driven; none while the vehicle stands.
    Engine::Ref<VehicleController> controller;
    // The controller being released after GetOut.
    Engine::Ref<VehicleController> oldController;
    float ExitRightMinDistance = 0;
    float ExitLeftMinDistance = 0;
    float ExitUpMinDistance = 3;

    void Fields(Engine::FieldVisitor& v) override;
    // The creation hook.
    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;

    // Taken from the pool.
    void Init() override;
    // Returned to the pool: a driven vehicle, or one still letting its
    // driver out, finishes that release first.
    void DeInit() override;

    virtual VehicleType GetVehicleType() const { return VehicleType::Car; }
    virtual bool HasExitAnimation() const { return true; }
    virtual bool HasEnterAnimation() const { return true; }
    virtual bool IsControlsPlayerAnimations() const { return false; }
    virtual void ApplyStabilization(float force) { (void)force; }
    virtual void OnDriverStatusDamageEvent(float damage, HitEntity* owner) {
        (void)damage;
        (void)owner;
    }
    virtual void CheckLocationOnGround() { OnGround = true; }
    virtual void SetDummyDriver(Vehicle::DummyDriver* driver);
    virtual bool IsAbleToEnter();
    virtual bool PointOnTheLeft(Engine::Vector3 point);
    virtual void ConstraintsSetup(bool isIn) { (void)isIn; }
    // Only with a controller template and no controller bound.
    virtual void Drive(::Player* driver);
    virtual void SteerStabilization(float steer) { (void)steer; }
    virtual void GetOut();
    virtual bool AddObstacle();
    virtual void RemoveObstacle();
    virtual void StopVehicle();
    virtual void OnCollisionSpecific(const Engine::Collision& collision) { (void)collision; }
    virtual void OpenVehicleDoor(VehicleDoor door, bool isGettingIn) {
        (void)door;
        (void)isGettingIn;
    }
    // The position of the exit point (entry point 1 to the left, else 0); a
    // missing point is reported as EnterFromPoint reports it.
    virtual Engine::Vector3 GetExitPosition(bool toLeft);
    // Entry point `index`; an error names the vehicle and the index when it
    // has none, and point 0 stands in (null without it).
    Engine::Transform* EnterFromPoint(int index) const;
    // True when the way out to the left (or above) is blocked; `offset` is
    // where the driver then goes instead.
    virtual bool IsDoorBlockedOffset(int layerMask, Engine::Transform* driver, Engine::Vector3& offset,
                                     bool horizontalCheckOnly);

    // The body on this object, looked up once.
    Engine::Rigidbody* MainRigidbody();
    bool DriverIsVulnerable();
    // The velocity along the body's forward axis in signed km/h.
    float Speed();
    VehicleStatus* GetVehicleStatus();
    VehicleSource* GetVehicleSource() const;
    void SetBodyMaterialIndex(int index) { bodyMaterialIndex = index; }
    int GetBodyMaterialIndex() const { return bodyMaterialIndex; }
    // Picks the paint once, at random, and keeps it through pooling; none without materials.
    std::shared_ptr<Engine::Material> GetBodyMaterial();
    void ChangeBodyColor(const std::vector<Engine::Ref<Engine::Renderer>>& renderers);
    void ApplyCenterOfMass(Engine::Transform* centerOfMass);
    void CalculateInertiaTensor();
    void ChangeSubstrate(bool isSubstrate);
    void ResetDriver();
    void DestroyVehicle();
    void VerySlowUpdate();
    float WaterDepth() const { return waterDepth; }
    bool IsTransformer() const { return isTransformer; }

protected:
    // Runs the water and sector steps; kinds that step more call it first.
    void BaseFixedUpdate();
    // Impact sounds of a contact.
    void Effects(const Engine::Collision& collision);
    void DrowningDummyDriver();

    int bodyMaterialIndex = -1;
    Engine::Ref<Engine::NavMeshObstacle> obstacle;
    Engine::Ref<Engine::BoxCollider> boxSource;
    Engine::Ref<VehicleSource> vehicleSource;
    std::optional<GlobalComponent::SlowUpdateProc> verySlowUpdateProc;
    // The water surface last read from the sensor.
    float waterDepth = -1000;
    // Throttles light-object impact sounds.
    float hitTimer = 1;
    bool isTransformer = false;
    Engine::Ref<VehicleStatus> vehStatus;

private:
    // The end of a controller's release: the substrate, the pool and the
    // get-out events, unless a newer release or a new driver took over.
    void FinishRelease(VehicleController* released);
    Engine::Routine CheckDeepWater();

    Engine::Ref<Engine::Rigidbody> mainRigidbody;
    GlobalComponent::PoolEventProcessor::PoolEvent showSimpleModel;
};

}  // namespace Game::Vehicle

// What reads a vehicle's controller reads it through this header.
#include "vehicles/vehicle_controller.h"
// And the navigation drivers that may sit in it.
#include "vehicles/autopilot.h"
