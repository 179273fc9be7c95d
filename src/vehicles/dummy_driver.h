// The NPC driver seated in a traffic or parked vehicle: a pooled seated
// model with the driver's damage entity, which turns into a real NPC when
// the driver is thrown out.
#pragma once

#include "platform/engine.h"
#include "platform/event.h"

class BaseNPC;
class HitEntity;

namespace Game::Enemy {
class DriverStatus;
}

namespace Game::Vehicle {

class DrivableVehicle;

class DummyDriver : public Engine::Component {
public:
    static constexpr float CorpseFallAnimationLength = 1.7f;
    static constexpr float GetOutAlarmRange = 20;
    static constexpr float DropForce = 20000;

    // The seated model, the walking NPC it turns into, the object with the driver's status.
    Engine::Ref<Engine::GameObject> DriverModel;
    Engine::Ref<::BaseNPC> DriverNPC;
    Engine::Ref<Engine::GameObject> DriverVehStatusPrefab;
    float forceGetOutAnimationLength = 3;
    float getOutAnimationLength = 0;
    bool DriverDead = false;
    Engine::Ref<Enemy::DriverStatus> DriverStatus;
    // Invoked once when the driver has got out, then cleared.
    Engine::Event<> DummyExitEvent;

    void Fields(Engine::FieldVisitor& v) override;

    bool HaveDriver() const { return static_cast<bool>(initedDriverModel); }
    Engine::GameObject* SeatedModel() const { return initedDriverModel.Get(); }
    Engine::GameObject* StatusObject() const { return driverStatusGO.Get(); }
    // The NPC the driver last turned into.
    ::BaseNPC* ReleasedNPC() const;

    // Seats a driver model in the vehicle; nothing without a model template.
    void InitDriver(DrivableVehicle* vehicle);
    // Throws the driver out as an NPC, then goes back to the pool; nothing
    // while no model is seated.
    void DropRagdoll(HitEntity* disturber, Engine::Vector3 direction, bool canWakeUp, bool isOnWater, float waterHight);
    // Takes the seated driver out as an NPC at an entry point (2 when
    // dragged out, 4 when dead, else 0), then goes back to the pool;
    // nothing while no model is seated.
    void InitOutOfVehicle(bool force, HitEntity* disturber, bool isReplaceOnRagdoll);
    void DeInitDriver();
    void DeInitTrafficDriver();
    // The ideal's local pose onto the model, then down the same-named children.
    static void CopyTransformRecurse(Engine::Transform* ideal, Engine::GameObject* model);

private:
    Engine::Ref<Engine::Transform> driverIdeal;
    Engine::Ref<Engine::GameObject> initedDriverModel;
    Engine::Ref<Engine::GameObject> driverStatusGO;
    Engine::Ref<DrivableVehicle> localDrivableVehicle;
    Engine::Ref<::BaseNPC> releasedNpc;
    bool driverOnVehicle = false;
};

}  // namespace Game::Vehicle
