// The NPC driver seated in a traffic or parked vehicle: a pooled seated
// model with the driver's damage entity, which turns into a real NPC when
// the driver gets out, is pulled out, is killed or is thrown out.
#pragma once

#include "core/pool_manager.h"
#include "platform/engine.h"
#include "platform/event.h"

#include <vector>

class BaseNPC;
class HitEntity;
class HumanoidStatusNPC;

namespace Engine {
class Collider;
class Rigidbody;
}  // namespace Engine

namespace Game::Enemy {
class DriverStatus;
}

namespace Game::Vehicle {

class DrivableVehicle;

class DummyDriver : public Engine::Component {
public:
    using DummyEvent = Engine::Event<>;

    static constexpr float CorpseFallAnimationLength = 1.7f;
    static constexpr float GetOutAlarmRange = 20;
    static constexpr float DropForce = 20000;
    // Where the NPC is put: a driver pulled out, a dead driver's body, anyone else.
    static constexpr int ForcedExitPoint = 2;
    static constexpr int DeadDriverExitPoint = 4;
    static constexpr int ExitPoint = 0;

    // The seated model, the walking NPC it turns into, the object with the driver's status.
    Engine::Ref<Engine::GameObject> DriverModel;
    Engine::Ref<::BaseNPC> DriverNPC;
    Engine::Ref<Engine::GameObject> DriverVehStatusPrefab;
    float forceGetOutAnimationLength = 3;
    float getOutAnimationLength = 0;
    bool DriverDead = false;
    Engine::Ref<Enemy::DriverStatus> DriverStatus;
    // Invoked once when the driver has got out, then cleared.
    DummyEvent DummyExitEvent;

    void Fields(Engine::FieldVisitor& v) override;

    bool HaveDriver() const { return static_cast<bool>(initedDriverModel); }
    // The status of the NPC that got out (or is getting out), none before.
    HumanoidStatusNPC* InitedStatusNPC() const;
    Engine::GameObject* SeatedModel() const { return initedDriverModel.Get(); }
    Engine::GameObject* StatusObject() const { return driverStatusGO.Get(); }
    DrivableVehicle* Vehicle() const;
    // The NPC the driver last turned into.
    ::BaseNPC* ReleasedNPC() const;
    // True from the start of a get-out until its NPC stands on its own.
    bool GettingOut() const;

    // Seats a driver model in the vehicle; nothing without a model template.
    void InitDriver(DrivableVehicle* vehicle);
    // Starts the get-out: the seated model turns into an NPC that is put
    // at an entry point of the vehicle and walks off (or falls, or is
    // thrown), then the dummy goes back to the pool. Nothing while no model
    // is seated or a get-out already runs. Returns with the NPC taken.
    void InitOutOfVehicle(bool force, HitEntity* disturber, bool isReplaceOnRagdoll);
    // Throws the driver out as an NPC's ragdoll, then goes back to the pool;
    // nothing while no model is seated.
    void DropRagdoll(HitEntity* disturber, Engine::Vector3 direction, bool canWakeUp, bool isOnWater, float waterHight);
    // The driver was killed at the wheel: the dead pose, the car stops.
    void DriverDie();
    void DeInitDriver();
    void DeInitTrafficDriver();
    // The ideal's local pose onto the model, then down the same-named children.
    static void CopyTransformRecurse(Engine::Transform* ideal, Engine::GameObject* model);

private:
    Engine::Routine GetOut(bool force, Engine::Ref<HitEntity> disturber, bool isReplaceOnRagdoll);
    // The NPC's bodies back to what they were before the get-out held them.
    void ReleaseHeldBodies();
    void ForgetNpc(Engine::GameObject* returned);

    Engine::Ref<Engine::Transform> driverIdeal;
    Engine::Ref<Engine::GameObject> initedDriverModel;
    Engine::Ref<Engine::GameObject> driverStatusGO;
    Engine::Ref<DrivableVehicle> localDrivableVehicle;
    Engine::Ref<HumanoidStatusNPC> initedStatusNpc;
    Engine::Ref<::BaseNPC> releasedNpc;
    // The NPC of a get-out in progress, and the colliders and body it holds.
    Engine::Ref<::BaseNPC> gettingOutNpc;
    std::vector<Engine::Ref<Engine::Collider>> heldColliders;
    Engine::Ref<Engine::Rigidbody> heldBody;
    bool heldBodyWasKinematic = false;
    bool driverOnVehicle = false;
    GlobalComponent::PoolEventProcessor::PoolEvent onNpcReturn;
    GlobalComponent::PoolEventProcessor::PoolEvent onReturnMidGetOut;
    GlobalComponent::PoolEventProcessor::PoolEvent onVehicleReturnMidGetOut;
    GlobalComponent::PoolEventProcessor::PoolEvent onReturnStatus;
    GlobalComponent::PoolEventProcessor::PoolEvent onStatusReturn;
};

}  // namespace Game::Vehicle
