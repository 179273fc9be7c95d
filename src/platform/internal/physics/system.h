// The engine system that owns the physics world: registers the physics
// components, keeps bodies and transforms in step, steps the world in the
// fixed step and delivers contact and trigger hooks after it.
#pragma once

#include "platform/internal/physics/world.h"
#include "platform/physics.h"

#include <memory>
#include <vector>

namespace Engine {

inline PhysicsCore::Material CoreMaterial(const PhysicMaterial* m) {
    PhysicsCore::Material out;
    if (!m) return out;
    out.friction = m->DynamicFriction();
    out.bounciness = m->Bounciness();
    out.frictionCombine = PhysicsCore::Combine(int(m->FrictionCombine()));
    out.bounceCombine = PhysicsCore::Combine(int(m->BounceCombine()));
    return out;
}

class PhysicsSystem : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    // The current runtime's system, added on first use.
    static PhysicsSystem& Get();
    static PhysicsSystem* Find();

    PhysicsCore::PhysicsWorld& World() { return *world_; }
    // Registers what became pending (colliders and joints enabled, bodies changed).
    void Flush();
    void SyncTransforms();
    // The same for the bodies and colliders at and below `root` alone.
    void SyncTransforms(Transform& root);

    void PhysicsStep(float step) override;
    void AfterPhysicsStep() override;

    void RegisterBody(Rigidbody& rb);
    void UnregisterBody(Rigidbody& rb);
    void MarkCollider(Collider& c);
    // A registered box or sphere resized where it stands (see
    // PhysicsCore::Collider::ResizeInPlace); false when it must be registered anew.
    bool ResizeInPlace(Collider& c);
    void UnregisterCollider(Collider& c);
    // A disabled collider that stands alone is parked, not unregistered:
    // enabling it again on the same body returns it as it was.
    void DisableCollider(Collider& c);
    void UnparkCollider(Collider& c);
    void MarkJoint(Joint& j);
    void UnregisterJoint(Joint& j);

    void Draw(const PhysicsDrawCall& call) {
        if (debugDraw_) drawCalls_.push_back(call);
    }
    bool debugDraw_ = false;
    std::vector<PhysicsDrawCall> drawCalls_;

private:
    void RegisterCollider(Collider& c);
    void SyncBody(Rigidbody& rb);
    void SyncCollider(Collider& c);
    void RegisterRescaled();
    void RegisterJoint(Joint& j);
    Rigidbody* BodyFor(const Collider& c) const;
    // Which of a collider's contacts the hooks on its object and its body's
    // object hear, and the layers whose trigger stays all their stay hooks
    // leave out; refreshed when the set of components changes.
    PhysicsCore::Listening Hearing(const Collider& c) const;
    void UpdateListeners();
    void Deliver(const PhysicsCore::ContactEvent& e, bool sideA);
    // The components that may hear c's contacts, kept on c until the
    // component set or c's body changes.
    static void GatherHearers(Collider& c);

    std::unique_ptr<PhysicsCore::PhysicsWorld> world_;
    std::vector<Rigidbody*> bodies_;
    Detail::PlacedList<Collider*> colliders_;
    std::vector<Joint*> joints_;
    std::vector<Ref<Collider>> pendingColliders_;
    std::vector<Ref<Joint>> pendingJoints_;
    std::vector<Ref<Joint>> waitingJoints_;
    std::vector<Ref<Joint>> waitingScratch_;
    std::vector<Component*> receivers_;
    std::vector<Collider*> rescaled_;
    // The transforms below a body being registered, kept for the next one:
    // a pooled ragdoll registers its bodies on every knock-down.
    std::vector<Transform*> bodyTree_;
    std::vector<Joint*> jointsLeft_;
    std::vector<Collider*> collidersLeft_;
    // The transforms below the root of a partial sync, kept for the next one.
    std::vector<Transform*> syncTree_;
    // The transform change counter when bodies and colliders last matched their transforms.
    uint64_t syncedStamp_ = 0;
    uint64_t listenersVersion_ = ~uint64_t{0};
    Collision collision_;
};

}  // namespace Engine
