/*
 * Throws a wreck's wheels off and makes the object reusable by putting them back. Init records the
 * wheels' local poses, hooks the restore to the pool's return event and then pushes the wheels
 * away. The delayed return restores them itself before handing the object over, and the hook
 * covers returns made by other code.
 */
#include "vehicles/destroyed_car.h"

namespace Game::Vehicle {

using GlobalComponent::PoolEventProcessor;
using GlobalComponent::PoolManager;

void DestroyedCar::Fields(Engine::FieldVisitor& v) {
    v.Field("LeftWheels", LeftWheels);
    v.Field("RightWheels", RightWheels);
    v.Field("WheelPushStrength", WheelPushStrength);
}

void DestroyedCar::Init() {
    // Must happen before the push detaches the wheels. Later uses keep the first record, because
    // the wheels are back in these poses by then.
    if (startedTranforms.empty()) {
        for (const auto* side : {&LeftWheels, &RightWheels})
            for (const auto& wheel : *side)
                if (Engine::Rigidbody* body = wheel.Get()) {
                    const Engine::Transform& t = body->transform();
                    startedTranforms.push_back({body->GetGameObject(), t.LocalPosition(), t.LocalRotation()});
                }
    }
    // However the wreck goes back, it goes back whole.
    if (PoolManager* pool = PoolManager::InstanceOrNull()) {
        if (!onReturn) {
            // The reference is resolved when the event fires, so an event that outlives the wreck
            // does nothing.
            Engine::Ref<DestroyedCar> self(this);
            onReturn = PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
                if (DestroyedCar* wreck = self.Get()) wreck->RestoreWheels();
            });
        }
        pool->AddBeforeReturnEvent(this, onReturn);
    }
    const Engine::Vector3 right = transform().Right();
    auto push = [this](const std::vector<Engine::Ref<Engine::Rigidbody>>& wheels, Engine::Vector3 direction) {
        for (const auto& wheel : wheels)
            if (Engine::Rigidbody* body = wheel.Get()) {
                // Detached with the world pose kept, so each wheel flies from where it sits and no
                // longer follows the wreck.
                body->transform().SetParent(nullptr, true);
                body->AddForce(direction * WheelPushStrength);
            }
    };
    push(LeftWheels, -right);
    push(RightWheels, right);
}

void DestroyedCar::DeInitWithDelay(float delay) { StartRoutine(ReturnLater(delay)); }

Engine::Routine DestroyedCar::ReturnLater(float delay) {
    co_await Engine::WaitForSeconds(delay);
    // Runs before the return so that the detached wheels go back with the wreck.
    RestoreWheels();
    if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(GetGameObject());
}

void DestroyedCar::RestoreWheels() {
    for (const StartedTranform& record : startedTranforms) {
        Engine::GameObject* wheel = record.Object.Get();
        if (!wheel) continue;
        // The parent comes first, because the recorded pose is relative to it.
        wheel->transform().SetParent(GetTransform(), false);
        wheel->transform().SetLocalPosition(record.LocalPosition);
        wheel->transform().SetLocalRotation(record.LocalRotation);
        if (auto* body = wheel->GetComponent<Engine::Rigidbody>()) {
            // Without this a reused wheel would carry on with the motion of its last flight.
            body->SetVelocity(Engine::Vector3::Zero());
            body->SetAngularVelocity(Engine::Vector3::Zero());
        }
    }
}

ENGINE_REGISTER(DestroyedCar);

}  // namespace Game::Vehicle
