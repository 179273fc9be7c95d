/*
 * A hit disables the object's animator, makes sure a rigid body exists and pushes it with
 * impulses. FixedUpdate then caps that body's speed until the time stored at the first hit has
 * passed.
 */
#include "world/pseudo_dynamic_object.h"

#include "platform/animation.h"

void PseudoDynamicObject::Fields(Engine::FieldVisitor& v) {
    v.Field("BodyMass", BodyMass);
    v.Field("MaxVelocity", MaxVelocity);
}

void PseudoDynamicObject::ReplaceOnDynamic(Engine::Vector3 force, Engine::Vector3 torque) {
    if (auto* animation = GetComponent<Engine::Animator>(); animation && animation->Enabled())
        animation->SetEnabled(false);
    // Mass and deadline are set only when body_ is first filled, so later hits add impulses
    // without extending the five seconds.
    if (!body_) {
        body_ = GetComponent<Engine::Rigidbody>();
        if (!body_) body_ = gameObject().AddComponent<Engine::Rigidbody>();
        body_->SetMass(BodyMass);
        limitUntil_ = Engine::Time::FixedTime() + SpeedLimitTime;
    }
    body_->AddForce(force, Engine::ForceMode::Impulse);
    body_->AddTorque(torque, Engine::ForceMode::Impulse);
}

void PseudoDynamicObject::FixedUpdate() {
    Engine::Rigidbody* body = body_.Get();
    if (!body || Engine::Time::FixedTime() > limitUntil_) return;
    Engine::Vector3 v = body->Velocity();
    if (v.Magnitude() > MaxVelocity) body->SetVelocity(v.Normalized() * MaxVelocity);
}

ENGINE_REGISTER(PseudoDynamicObject, {});
