// Keeps the player's fast body from passing through thin colliders between
// two physics steps: the path of each step is cast, a solid met on it stops
// the body just before it, and triggers crossed on it still learn of the body.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"

#include <vector>

class AnimationController;

class DontGoThroughThings : public Engine::Component {
public:
    static constexpr float minDeltaTime = 0.3f;

    bool sendTriggerMessage = false;
    int layerMask = -1;
    // Share of the body's smallest extent kept clear of the obstacle.
    float skinWidth = 0.1f;
    float minimumExtent = 0;
    float partialExtent = 0;
    float previousTime = 0;
    // The guarded point at the last step.
    Engine::Vector3 previousPosition;
    Engine::Ref<Engine::Rigidbody> myRigidbody;
    Engine::Ref<Engine::Collider> myCollider;
    Engine::Ref<AnimationController> controller;
    // The guarded point relative to the body's position.
    Engine::Vector3 offset{0, 1, 0};

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void FixedUpdate() override;

    void SetPrevPostion(Engine::Vector3 position) { previousPosition = position; }
    void SetPrevPostion();

private:
    // The ray met the body's own capsule or one of his child triggers.
    bool IsOwn(const Engine::Collider* collider) const;
    // The trigger's components hear the body's entry unless the engine has
    // already told them.
    void EnterTrigger(Engine::Collider& trigger, Engine::Vector3 movement);
    std::vector<Engine::RaycastHit> hits_;
    std::vector<Engine::Ref<Engine::Component>> listeners_;
};
