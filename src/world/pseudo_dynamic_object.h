// A static prop that turns into a rigid body when something hits it: the
// first hit adds a body of its designer mass and holds its speed below a
// limit for a few seconds, so a strong push does not fling it across the city.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"

class PseudoDynamicObject : public Engine::Component {
public:
    static constexpr float SpeedLimitTime = 5;

    float BodyMass = 10;
    float MaxVelocity = 20;

    void Fields(Engine::FieldVisitor& v) override;
    void FixedUpdate() override;

    // Force and torque are applied as impulses on every call.
    void ReplaceOnDynamic(Engine::Vector3 force, Engine::Vector3 torque);
    bool IsDynamic() const { return body_.Get() != nullptr; }

private:
    Engine::Ref<Engine::Rigidbody> body_;
    float limitUntil_ = 0;
};
