// Small self-contained components: timed self-disables, a constant spin, a
// rigid body tethered to its parent, and a probe that hides the banner.
#pragma once

#include "platform/engine.h"

namespace Engine {
class Rigidbody;
}

namespace Game::GlobalComponent {

// Deactivates its object timeDelay seconds after each enable (5 s, whatever the name says).
class TurnOffIn10sec : public Engine::Component {
public:
    float timeDelay = 5;
    float timer = 0;
    bool isTimerOn = false;

    void OnEnable() override;
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override { v.Field("timeDelay", timeDelay); }
};

class DelayedDisableObject : public Engine::Component {
public:
    float Delay = 0;
    float delayTimer = 0;

    void OnEnable() override { delayTimer = Delay; }
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override { v.Field("Delay", Delay); }
};

// Spins its object about y at 100 degrees per second of scaled time.
class Rotate : public Engine::Component {
public:
    float angle_x = 0, angle_y = 0, angle_z = 0;

    void Start() override;
    void Update() override;
};

// Keeps a loose child body near its parent and near the main body's velocity.
class RigidBodySlowDown : public Engine::Component {
public:
    Engine::Ref<Engine::Rigidbody> MainRigidbody;
    float MaxSpeed = 3;
    float StartDistanceToParant = 0;
    float distanceToParrant = 0;
    Engine::Ref<Engine::Rigidbody> rigidbody;
    Engine::Ref<Engine::Transform> parrantTransform;

    void Start() override;
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;
};

// Hides the banner when its object goes out of use.
class OnEnaleObject : public Engine::Component {
public:
    void OnDisable() override;
};

}  // namespace Game::GlobalComponent
