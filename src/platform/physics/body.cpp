/*
 * Wraps a Bullet rigid body whose transform sits at the centre of mass, while callers read and
 * write the pose of the body's own origin. Setters store their values in desc_ and push them to
 * Bullet, either directly or through Rebuild when shape, centre of mass or kind changes. Forces go
 * straight into Bullet's accumulators, whereas impulses and kinematic move targets are held in the
 * body, which Queue lists with the world. Rebuild takes the body out of the world, works out
 * shape, centre, mass and flags in that order, and puts it back. appliedCom_ is the offset Bullet
 * currently has, and com_ the one wanted next.
 */
#include "platform/internal/physics/bullet_state.h"

#include <algorithm>
#include <bit>

namespace Engine::PhysicsCore {

namespace {

btTransform ComFrame(Vector3 com) { return btTransform(btQuaternion::getIdentity(), ToBt(com)); }

}  // namespace

// Reports a non-finite value and returns false, so that callers can leave before they change any
// state.
bool Body::Check(Vector3 v, const char* what) const {
    if (Finite(v)) return true;
    world_->Report(Severity::Error, std::string("rigid body ") + what + " must be finite; left as it was");
    return false;
}

bool Body::Check(Quaternion q, const char* what) const {
    if (Finite(q)) return true;
    world_->Report(Severity::Error, std::string("rigid body ") + what + " must be finite; left as it was");
    return false;
}

// queued_ keeps the body in the list once, however many impulses or targets arrive. It has to be
// cleared when the list is drained, or later calls would return early.
void Body::Queue() {
    if (queued_) return;
    queued_ = true;
    world_->queued_.push_back(this);
}

// Takes the rotated centre offset back off Bullet's origin. With an offset of (0,1,0), no rotation
// and a Bullet origin of (0,5,0), the result is (0,4,0).
Vector3 Body::Position() const {
    const btTransform& t = rigid_->getWorldTransform();
    return FromBt(t.getOrigin() - t.getBasis() * ToBt(appliedCom_));
}

Quaternion Body::Rotation() const { return FromBt(rigid_->getWorldTransform().getRotation()); }

// Both values are checked before anything is written, so one bad argument leaves the whole pose
// alone.
void Body::SetPose(Vector3 p, Quaternion q) {
    if (!Check(p, "position") || !Check(q, "rotation")) return;
    btTransform t = ToBt(p, q) * ComFrame(appliedCom_);
    rigid_->setWorldTransform(t);
    // Bullet derives kinematic velocity from the gap between the two transforms; setting both
    // makes this a jump rather than a fast sweep.
    rigid_->setInterpolationWorldTransform(t);
    // A jump cancels a move still waiting, which would otherwise pull the body away again.
    if (desc_.kinematic) hasTarget_ = false;
    rigid_->activate();
    if (inWorld_) world_->State().world->updateSingleAabb(rigid_);
    SyncTriggers();
}

void Body::SetPosition(Vector3 p) { SetPose(p, Rotation()); }
void Body::SetRotation(Quaternion q) { SetPose(Position(), q); }

// A kinematic body keeps the target for later, and a dynamic one is placed at once.
void Body::MovePosition(Vector3 p) {
    if (!Check(p, "position")) return;
    if (!desc_.kinematic) {
        SetPose(p, Rotation());
        return;
    }
    // The first move fills in the other half of the target from the current pose. If MoveRotation
    // came earlier, hasTarget_ is set and its rotation is kept.
    if (!hasTarget_) targetRotation_ = Rotation();
    targetPosition_ = p;
    hasTarget_ = true;
    Queue();
}

void Body::MoveRotation(Quaternion q) {
    if (!Check(q, "rotation")) return;
    if (!desc_.kinematic) {
        SetPose(Position(), q);
        return;
    }
    if (!hasTarget_) targetPosition_ = Position();
    targetRotation_ = q.Normalized();
    hasTarget_ = true;
    Queue();
}

Vector3 Body::Velocity() const { return FromBt(rigid_->getLinearVelocity()); }

void Body::SetVelocity(Vector3 v) {
    if (!Check(v, "velocity") || desc_.kinematic) return;
    rigid_->setLinearVelocity(ToBt(v));
    rigid_->activate();
}

Vector3 Body::AngularVelocity() const { return FromBt(rigid_->getAngularVelocity()); }

Vector3 Body::AccumulatedForce() const { return FromBt(rigid_->getTotalForce()); }
Vector3 Body::AccumulatedTorque() const { return FromBt(rigid_->getTotalTorque()); }

void Body::SetAngularVelocity(Vector3 w) {
    if (!Check(w, "angular velocity") || desc_.kinematic) return;
    float m = w.Magnitude();
    // Scales the vector down and keeps its axis: with a limit of 7, a speed of 14 is halved. m is
    // above the limit here, so it can't be zero.
    if (m > desc_.maxAngularVelocity) w = w * (desc_.maxAngularVelocity / m);
    rigid_->setAngularVelocity(ToBt(w));
    rigid_->activate();
}

void Body::SetMass(float m) {
    // Written as a negated test so that NaN fails it too; the second test catches infinity.
    if (!(m > 0) || !Finite(m)) {
        world_->Report(Severity::Warning, "rigid body mass must be positive; clamped");
        m = 1e-7f;
    }
    desc_.mass = m;
    ApplyMassProperties();
}

// A negative drag becomes zero, and a non-finite one keeps the previous value.
void Body::SetDrag(float d) {
    desc_.drag = Finite(d) ? std::max(0.0f, d) : desc_.drag;
    CacheStepLimits();
}
void Body::SetAngularDrag(float d) {
    desc_.angularDrag = Finite(d) ? std::max(0.0f, d) : desc_.angularDrag;
    CacheStepLimits();
}
void Body::SetMaxAngularVelocity(float w) {
    desc_.maxAngularVelocity = Finite(w) ? std::max(0.0f, w) : desc_.maxAngularVelocity;
    CacheStepLimits();
}

// The step's velocity pass looks at every awake body; what it needs to pass
// most of them by rides on the rigid body, so that their own memory stays cold.
void Body::CacheStepLimits() {
    bool work = desc_.drag > 0 || desc_.angularDrag > 0 || int(desc_.constraints) != 0;
    rigid_->setUserIndex2(work ? 1 : 0);
    // The limit is stored squared, as the bits of a float in an int slot, so a reader must cast
    // the bits back and compare against a squared speed. A limit of 7 is stored as the bits of
    // 49.0f.
    rigid_->setUserIndex3(std::bit_cast<int>(desc_.maxAngularVelocity * desc_.maxAngularVelocity));
}

void Body::SetUseGravity(bool on) {
    desc_.useGravity = on;
    ApplyKindFlags();
    // A sleeping body would not start to fall by itself.
    if (on) rigid_->activate();
}

void Body::SetKinematic(bool on) {
    if (on == desc_.kinematic) return;
    desc_.kinematic = on;
    hasTarget_ = false;
    Rebuild();  // the world keeps kinematic and dynamic bodies in different lists
}

void Body::SetConstraints(RigidbodyConstraints c) {
    desc_.constraints = c;
    CacheStepLimits();
    ApplyKindFlags();
}

void Body::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        world_->Report(Severity::Error, "layer numbers run from 0 to 31");
        return;
    }
    desc_.layer = layer;
    Rebuild();
}

Vector3 Body::WorldCenterOfMass() const { return FromBt(rigid_->getCenterOfMassPosition()); }

void Body::SetCenterOfMass(Vector3 local) {
    if (!Check(local, "centre of mass")) return;
    customCom_ = true;
    com_ = local;
    Rebuild();
}

void Body::ResetCenterOfMass() {
    customCom_ = false;
    Rebuild();
}

void Body::SetInertiaTensor(Vector3 diagonal) {
    if (!Check(diagonal, "inertia tensor")) return;
    customInertia_ = true;
    // The floor keeps each axis above zero, because Bullet turns a zero inertia into a zero
    // inverse, which means no rotation about that axis.
    inertia_ = {std::max(diagonal.x, 1e-7f), std::max(diagonal.y, 1e-7f), std::max(diagonal.z, 1e-7f)};
    ApplyMassProperties();
}

void Body::ResetInertiaTensor() {
    customInertia_ = false;
    inertiaRotation_ = {};
    ApplyMassProperties();
}

void Body::Sleep() {
    if (desc_.kinematic) return;
    // Velocities are cleared so that the body does not carry on with its old motion when it wakes.
    rigid_->setLinearVelocity(btVector3(0, 0, 0));
    rigid_->setAngularVelocity(btVector3(0, 0, 0));
    rigid_->forceActivationState(ISLAND_SLEEPING);
}

void Body::WakeUp() {
    // DISABLE_DEACTIVATION already keeps the body awake; replacing it with ACTIVE_TAG would let it
    // fall asleep later.
    if (rigid_->getActivationState() == DISABLE_DEACTIVATION) return;
    rigid_->forceActivationState(ACTIVE_TAG);
    rigid_->setDeactivationTime(0);
}

bool Body::IsSleeping() const { return rigid_->getActivationState() == ISLAND_SLEEPING; }

// Turns a wanted angular acceleration or angular velocity change into the torque or angular
// impulse that produces it.
Vector3 Body::InertiaTimes(Vector3 v) const {
    // World-space inertia applied to a vector: R * I * R^T * v.
    const btMatrix3x3& r = rigid_->getWorldTransform().getBasis();
    btVector3 l = r.transpose() * ToBt(v);
    btVector3 il(l.x() * inertia_.x, l.y() * inertia_.y, l.z() * inertia_.z);
    return FromBt(r * il);
}

Vector3 Body::InverseInertiaTimes(Vector3 v) const { return FromBt(rigid_->getInvInertiaTensorWorld() * ToBt(v)); }

// Force and Acceleration go to Bullet's accumulator. The other two modes are summed in
// pendingImpulse_, so Velocity() does not change within this call.
void Body::AddForce(Vector3 f, ForceMode mode) {
    if (!Check(f, "force") || desc_.kinematic) return;
    rigid_->activate();
    switch (mode) {
    case ForceMode::Force: rigid_->applyCentralForce(ToBt(f)); break;
    case ForceMode::Acceleration: rigid_->applyCentralForce(ToBt(f * desc_.mass)); break;
    case ForceMode::Impulse:
        pendingImpulse_ += f;
        Queue();
        break;
    case ForceMode::VelocityChange:
        // The sum is kept in impulse units, so a velocity change is multiplied by mass: 3 on a
        // mass of 2 adds 6.
        pendingImpulse_ += f * desc_.mass;
        Queue();
        break;
    }
}

void Body::AddRelativeForce(Vector3 f, ForceMode mode) { AddForce(Rotation() * f, mode); }

void Body::AddTorque(Vector3 t, ForceMode mode) {
    if (!Check(t, "torque") || desc_.kinematic) return;
    rigid_->activate();
    switch (mode) {
    case ForceMode::Force: rigid_->applyTorque(ToBt(t)); break;
    case ForceMode::Acceleration: rigid_->applyTorque(ToBt(InertiaTimes(t))); break;
    case ForceMode::Impulse:
        pendingAngularImpulse_ += t;
        Queue();
        break;
    case ForceMode::VelocityChange:
        pendingAngularImpulse_ += InertiaTimes(t);
        Queue();
        break;
    }
}

void Body::AddRelativeTorque(Vector3 t, ForceMode mode) { AddTorque(Rotation() * t, mode); }

void Body::AddForceAtPosition(Vector3 f, Vector3 p, ForceMode mode) {
    if (!Check(f, "force") || !Check(p, "force position") || desc_.kinematic) return;
    rigid_->activate();
    // The lever arm runs from the centre of mass, in world space, which is what applyForce
    // expects. For an impulse its cross product gives the spin: an arm of (2,0,0) and f of (0,3,0)
    // add (0,0,6).
    Vector3 r = p - WorldCenterOfMass();
    switch (mode) {
    case ForceMode::Force: rigid_->applyForce(ToBt(f), ToBt(r)); break;
    case ForceMode::Acceleration: rigid_->applyForce(ToBt(f * desc_.mass), ToBt(r)); break;
    case ForceMode::Impulse:
        pendingImpulse_ += f;
        pendingAngularImpulse_ += Vector3::Cross(r, f);
        Queue();
        break;
    case ForceMode::VelocityChange:
        pendingImpulse_ += f * desc_.mass;
        pendingAngularImpulse_ += Vector3::Cross(r, f * desc_.mass);
        Queue();
        break;
    }
}

void Body::AddExplosionForce(float force, Vector3 centre, float radius, float upwardsModifier, ForceMode mode) {
    if (!Finite(force) || !Finite(radius) || !Finite(upwardsModifier) || !Check(centre, "explosion centre") ||
        desc_.kinematic)
        return;
    // Falloff is measured to the nearest point of the bounds, so a large body is hit by its near
    // side even if its centre lies outside the radius.
    Vector3 nearest = WorldBounds().ClosestPoint(centre);
    float distance = (nearest - centre).Magnitude();
    if (radius > 0 && distance > radius) return;
    // Lowering the origin tilts the push upwards. It affects the direction alone; the distance
    // above uses the real centre.
    Vector3 from = centre - Vector3{0, upwardsModifier, 0};
    Vector3 dir = (WorldCenterOfMass() - from).Normalized();
    // With the origin exactly on the centre of mass there is no direction to normalize, so the
    // push goes straight up.
    if (dir == Vector3{}) dir = Vector3::Up();
    // Linear falloff: at distance 2.5 with radius 10 the scale is 0.75. A radius of zero or less
    // means full force at any distance.
    float scale = radius > 0 ? 1.0f - distance / radius : 1.0f;
    AddForce(dir * (force * scale), mode);
}

Bounds Body::WorldBounds() const {
    // Without colliders the bounds shrink to a point at the centre of mass.
    if (colliders_.empty()) return Bounds(WorldCenterOfMass(), {});
    Bounds out = colliders_.front()->WorldBounds();
    for (const Collider* c : colliders_) out.Encapsulate(c->WorldBounds());
    return out;
}

// Triggers are separate collision objects that Bullet does not move along with the body, so their
// transforms are set from its pose here.
void Body::SyncTriggers() {
    if (colliders_.size() == children_.size()) return;  // no trigger of its own
    auto& w = *world_->State().world;
    // Undoes the centre offset, since collider positions are relative to the body's origin.
    btTransform pose = rigid_->getWorldTransform() * ComFrame(appliedCom_).inverse();
    for (Collider* c : colliders_) {
        if (!c->object_) continue;
        btTransform t = pose * ToBt(c->desc_.position, c->desc_.rotation);
        c->object_->setWorldTransform(t);
        c->object_->setInterpolationWorldTransform(t);
        if (!c->parked_) w.updateSingleAabb(c->object_);
    }
}

// The rigid body takes one material, that of the first child in Id order; allDefault tells whether
// all the children use the default one.
void Body::ApplyMaterials() {
    bool allDefault = true;
    for (const Collider* c : children_) allDefault = allDefault && IsDefaultMaterial(c->desc_.material);
    ApplyMaterial(*rigid_, allDefault, children_.empty() ? Material{} : children_[0]->desc_.material);
}

// Derives Bullet's flags, activation, gravity and axis locks from desc_. It can be repeated
// freely, and must run again after calls that overwrite these, such as setMassProps and
// addRigidBody.
void Body::ApplyKindFlags() {
    int flags =
        rigid_->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (desc_.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rigid_->setCollisionFlags(flags);
    if (desc_.kinematic || !wheels_.empty())
        rigid_->forceActivationState(DISABLE_DEACTIVATION);
    else if (rigid_->getActivationState() == DISABLE_DEACTIVATION)
        rigid_->forceActivationState(ACTIVE_TAG);
    if (desc_.useGravity && !desc_.kinematic) {
        rigid_->setFlags(rigid_->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rigid_->setGravity(ToBt(world_->Gravity()));
    } else {
        // The flag stops Bullet from giving the body the world's gravity when it is added.
        rigid_->setFlags(rigid_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid_->setGravity(btVector3(0, 0, 0));
    }
    int c = int(desc_.constraints);
    // A frozen axis gets factor 0 and a free one 1, so FreezePositionY alone gives a linear factor
    // of (1,0,1).
    auto free = [&](RigidbodyConstraints f) { return (c & int(f)) ? 0.0f : 1.0f; };
    rigid_->setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                      free(RigidbodyConstraints::FreezePositionY),
                                      free(RigidbodyConstraints::FreezePositionZ)));
    rigid_->setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                       free(RigidbodyConstraints::FreezeRotationY),
                                       free(RigidbodyConstraints::FreezeRotationZ)));
    rigid_->setDamping(0, 0);  // drag is ours, applied before integration
}

void Body::ApplyMassProperties() {
    if (!customInertia_) {
        // Children share the mass by volume; their tensors meet at the centre of
        // mass. Off-diagonal terms are left out: the body frame stays aligned with the pose.
        float total = 0;
        for (const Collider* c : children_) total += c->volume_;
        btVector3 sum(0, 0, 0);
        if (children_.empty() || total <= 0) {
            // A sixth of the mass per axis is the inertia of a solid unit cube.
            sum = btVector3(1, 1, 1) * (desc_.mass / 6.0f);
        } else {
            for (const Collider* c : children_) {
                // With mass 6 and volumes 1 and 2, the children get 2 and 4.
                float m = desc_.mass * c->volume_ / total;
                btVector3 li;
                c->shape_->calculateLocalInertia(m, li);
                btMatrix3x3 r(ToBt(c->desc_.rotation));
                btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
                // Turns the child's tensor from its own axes to the body's.
                btMatrix3x3 ib = r * diag * r.transpose();
                btVector3 d = ToBt(c->desc_.position - com_);
                // Parallel axis theorem: a child of mass 2 lying 3 along x adds 18 about y and z
                // and nothing about x.
                sum += btVector3(ib[0][0] + m * (d.y() * d.y() + d.z() * d.z()),
                                 ib[1][1] + m * (d.x() * d.x() + d.z() * d.z()),
                                 ib[2][2] + m * (d.x() * d.x() + d.y() * d.y()));
            }
        }
        inertia_ = {std::max(float(sum.x()), 1e-7f), std::max(float(sum.y()), 1e-7f), std::max(float(sum.z()), 1e-7f)};
    }
    if (desc_.kinematic)
        rigid_->setMassProps(0, btVector3(0, 0, 0));
    else
        rigid_->setMassProps(desc_.mass, ToBt(inertia_));
    // Recomputes the world-space inverse inertia from the current rotation, so the transform must
    // be set before this method is called.
    rigid_->updateInertiaTensor();
    ApplyKindFlags();
}

void Body::Rebuild() {
    auto& w = *world_->State().world;
    // Read first, while appliedCom_ still matches Bullet's transform. SetCenterOfMass has already
    // changed com_, and using that here would shift the body.
    Vector3 pose = Position();
    Quaternion rot = Rotation();
    bool wasSleeping = inWorld_ && IsSleeping();
    if (inWorld_) w.removeRigidBody(rigid_);
    inWorld_ = false;
    // Sorting by Id makes child order, and so the material chosen, independent of the order in
    // which colliders were attached.
    std::sort(colliders_.begin(), colliders_.end(),
              [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
    for (Collider* c : colliders_) c->childIndex_ = -1;
    children_.clear();
    for (Collider* c : colliders_)
        if (!c->IsTrigger()) children_.push_back(c);
    sole_ = children_.size() == 1 ? children_[0] : nullptr;
    if (!customCom_) {
        float total = 0;
        Vector3 acc;
        for (const Collider* c : children_) {
            acc += c->desc_.position * c->volume_;
            total += c->volume_;
        }
        // Volume-weighted average: volume 1 at x=0 and volume 3 at x=4 put the centre at x=3.
        // Without volume it falls back to the origin.
        com_ = total > 0 ? acc / total : Vector3{};
    }
    btCompoundShape* old = compound_;
    compound_ = nullptr;
    // A lone collider centred on the centre of mass and unrotated is the body's
    // shape itself: Bullet's compound algorithm costs a good share of a step.
    bool direct = children_.size() == 1 && children_[0]->desc_.position == com_ &&
                  children_[0]->desc_.rotation == Quaternion::Identity();
    if (direct) {
        children_[0]->childIndex_ = 0;
        rigid_->setCollisionShape(children_[0]->shape_);
    } else if (!children_.empty()) {
        compound_ = new btCompoundShape(true, int(children_.size()));
        for (size_t i = 0; i < children_.size(); ++i) {
            Collider* c = children_[i];
            c->childIndex_ = int(i);
            // Children are placed relative to the centre of mass, because that is the compound's
            // origin.
            compound_->addChildShape(ToBt(c->desc_.position - com_, c->desc_.rotation), c->shape_);
        }
        rigid_->setCollisionShape(compound_);
    } else {
        rigid_->setCollisionShape(empty_);
    }
    // Deleted once the rigid body points at its new shape. The child shapes are not owned by the
    // compound and survive.
    delete old;
    ApplyMaterials();
    // Places the same origin pose around the new centre, so the body stays put when the centre
    // changes.
    btTransform t = ToBt(pose, rot) * ComFrame(com_);
    appliedCom_ = com_;
    rigid_->setWorldTransform(t);
    rigid_->setInterpolationWorldTransform(t);
    ApplyMassProperties();
    // All group and mask bits are set, so Bullet's own mask rejects no pair; the layer plays no
    // part here.
    w.addRigidBody(rigid_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    inWorld_ = true;
    ApplyKindFlags();  // adding resets gravity and activation
    // Restores sleep after the flags, which could otherwise overwrite it. Kinematic bodies and
    // those with wheels must stay awake.
    if (wasSleeping && !desc_.kinematic && wheels_.empty()) rigid_->forceActivationState(ISLAND_SLEEPING);
    // Joints and triggers come last because they depend on the finished pose and centre.
    for (Joint* j : joints_) j->Build();
    SyncTriggers();
}

}  // namespace Engine::PhysicsCore
