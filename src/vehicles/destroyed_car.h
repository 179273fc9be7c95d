// The wreck left where a vehicle exploded: it throws its wheels off to both
// sides and, before it goes back to the pool, puts them back in place.
#pragma once

#include "core/pool_manager.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <vector>

namespace Game::Vehicle {

class DestroyedCar : public Engine::Component {
public:
    struct StartedTranform {
        Engine::Ref<Engine::GameObject> Object;
        Engine::Vector3 LocalPosition;
        Engine::Quaternion LocalRotation;
    };

    std::vector<Engine::Ref<Engine::Rigidbody>> LeftWheels;
    std::vector<Engine::Ref<Engine::Rigidbody>> RightWheels;
    float WheelPushStrength = 10;
    std::vector<StartedTranform> startedTranforms;

    void Fields(Engine::FieldVisitor& v) override;

    // Records where the wheels sit (the first time), then throws them off.
    void Init();
    // Goes back to the pool after the delay, wheels in place.
    void DeInitWithDelay(float delay);

private:
    Engine::Routine ReturnLater(float delay);
    // Every recorded wheel back on the wreck, at rest.
    void RestoreWheels();

    GlobalComponent::PoolEventProcessor::PoolEvent onReturn;
};

}  // namespace Game::Vehicle
