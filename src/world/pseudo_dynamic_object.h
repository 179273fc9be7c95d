// A static prop that becomes physical when pushed: its first push gives it a
// rigid body and caps its speed for a few seconds; every push is an impulse.
#pragma once

#include "platform/engine.h"

namespace Engine {
class Rigidbody;
}

class PseudoDynamicObject : public Engine::Component {
public:
    static constexpr float SpeedLimitTime = 5;

    float BodyMass = 10;
    float MaxVelocity = 10;

    void Fields(Engine::FieldVisitor& v) override;
    void FixedUpdate() override;
    void ReplaceOnDynamic(Engine::Vector3 force, Engine::Vector3 torque);
    bool IsDynamic() const { return body_.Get() != nullptr; }

private:
    Engine::Ref<Engine::Rigidbody> body_;
    double limitUntil_ = 0;
};
