/*
 * Sweeps a ray along the path a guarded point took since the last physics step, to catch colliders
 * the body jumped over. Start caches the components and the first point; FixedUpdate then casts
 * from previousPosition to the current point, hands crossed triggers to EnterTrigger and halts the
 * body at a solid. previousPosition and previousTime carry the state from one step to the next.
 */
#include "player/dont_go_through_things.h"

#include "platform/time.h"
#include "player/animation_controller.h"

#include <algorithm>

void DontGoThroughThings::Fields(Engine::FieldVisitor& v) {
    v.Field("sendTriggerMessage", sendTriggerMessage);
    v.Field("layerMask", layerMask);
    v.Field("skinWidth", skinWidth);
    v.Field("offset", offset);
}

void DontGoThroughThings::Start() {
    myRigidbody = GetComponent<Engine::Rigidbody>();
    myCollider = GetComponent<Engine::Collider>();
    if (Engine::Rigidbody* body = myRigidbody.Get()) previousPosition = body->Position() + offset;
    if (Engine::Collider* collider = myCollider.Get()) {
        Engine::Vector3 e = collider->GetBounds().extents;
        minimumExtent = std::min({e.x, e.y, e.z});
        // With a smallest extent of 0.4 and a skinWidth of 0.1 this gives 0.36, the distance kept
        // back from the hit point.
        partialExtent = minimumExtent * (1 - skinWidth);
    }
    controller = GetComponent<AnimationController>();
    previousTime = Engine::Time::FixedTime();
    hits_.reserve(8);
    listeners_.reserve(8);
}

void DontGoThroughThings::SetPrevPostion() { previousPosition = transform().Position(); }

bool DontGoThroughThings::IsOwn(const Engine::Collider* collider) const {
    return collider && collider->transform().IsChildOf(&transform());
}

void DontGoThroughThings::EnterTrigger(Engine::Collider& trigger, Engine::Vector3 movement) {
    Engine::Collider* own = myCollider.Get();
    if (!own) return;
    // The engine tests overlaps at the ends of a step: a body inside the
    // volume at either end of the cast movement has had the engine's own
    // entry for this crossing.
    Engine::Bounds now = own->GetBounds();
    // The collider's box moved back by the cast movement stands for where it was at the start of
    // the step.
    Engine::Bounds before = now;
    before.center = before.center - movement;
    Engine::Bounds volume = trigger.GetBounds();
    if (now.Intersects(volume) || before.Intersects(volume)) return;
    Engine::Ref<Engine::GameObject> target(&trigger.gameObject());
    // Copied first: a listener may add or remove components.
    listeners_.clear();
    for (const auto& c : target->Components())
        if (c->IsActiveAndEnabled()) listeners_.emplace_back(c.get());
    // Checked again one by one, because an earlier listener may have destroyed a later one.
    for (const auto& listener : listeners_)
        if (Engine::Component* c = listener.Get()) c->OnTriggerEnter(*own);
}

void DontGoThroughThings::FixedUpdate() {
    Engine::Rigidbody* body = myRigidbody.Get();
    if (!body) return;
    float now = Engine::Time::FixedTime();
    Engine::Vector3 movement = body->Position() + offset - previousPosition;
    AnimationController* locomotion = controller.Get();
    bool onGround = locomotion && locomotion->AnimOnGround();
    float length = movement.Magnitude();
    // The cast is skipped on the ground, after a gap of 0.3 or more since the last step, and for a
    // body that has not moved, which also keeps the division below from dividing by zero. Without
    // an AnimationController the body counts as airborne.
    if (!onGround && now - previousTime < minDeltaTime && length > 0) {
        Engine::Vector3 direction = movement / length;
        Engine::Physics::RaycastAll(Engine::Ray(previousPosition, direction), hits_, length, layerMask,
                                    Engine::QueryTriggerInteraction::Collide);
        // Ends at the first solid that is not the body's own, so the order of hits_ decides which
        // obstacle stops it.
        for (size_t i = 0; i < hits_.size(); ++i) {
            // Triggers lie on the way to a solid behind them: a volume just
            // above a thin floor must not let the body through the floor.
            Engine::Collider* hit = hits_[i].collider.Get();
            if (!hit) return;
            if (IsOwn(hit)) continue;
            if (hit->IsTrigger()) {
                EnterTrigger(*hit, movement);
                if (!hits_[i].collider) return;
                continue;
            }
            body->SetPosition(hits_[i].point - direction * partialExtent);
            // Keeps the direction and caps the speed: 20 becomes 5, while 3 stays 3.
            body->SetVelocity(Engine::Vector3::ClampMagnitude(body->Velocity(), 5));
            previousTime = now;
            break;
        }
    }
    previousTime = now;
    // Read again from the body, since the loop may have moved it; the next cast must start where
    // it was put, not where it had flown to.
    previousPosition = body->Position() + offset;
}

ENGINE_REGISTER(DontGoThroughThings, {});
