/*
 * Turns joint and wheel descriptions into Bullet constraints and ray-cast vehicles, and keeps them
 * in step with their bodies. The world cleans up each description, owns the resulting object and
 * links it into its bodies' lists; destroying it undoes those links before the object is freed.
 * Anchors and wheel centres are stored relative to the body's origin and shifted by the centre of
 * mass when handed to Bullet. All wheels of a body share one rig, so adding or removing a wheel
 * rebuilds the vehicle and renumbers them. Wheel setters only store values, which the rig copies
 * into Bullet at its next update.
 */
#include "platform/internal/physics/ray.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>

namespace Engine::PhysicsCore {

namespace {

// Descriptions and getters speak degrees and Bullet speaks radians, so angles are converted where
// they cross over.
constexpr float Deg2Rad = 3.14159265358979f / 180.0f;
constexpr float Rad2Deg = 180.0f / 3.14159265358979f;

// Expects a unit vector. Y is the helper unless v lies close to it, because the cross product of
// parallel vectors is zero and cannot be normalized. For v = (0, 1, 0) the helper becomes X and
// the result is (0, 0, 1).
btVector3 Perpendicular(const btVector3& v) {
    btVector3 helper = std::fabs(v.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(1, 0, 0);
    return helper.cross(v).normalized();
}

Quaternion FrameFromColumns(const btVector3& x, const btVector3& y, const btVector3& z) {
    // Bullet's constructor takes the matrix row by row, so the three columns are passed
    // interleaved. They must be perpendicular unit vectors, or the matrix is no rotation.
    btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    btQuaternion q;
    m.getRotation(q);
    return FromBt(q);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Joints

Joint* PhysicsWorld::CreateJoint(const JointDesc& d) {
    auto known = [&](Body* b) { return bodies_.Holds(b); };
    // A joint may lack its second body, but not its first, and it cannot tie a body to itself.
    // Bodies this world does not hold are refused as well.
    if (!known(d.body) || (d.connected && !known(d.connected)) || d.body == d.connected) {
        Report(Severity::Error, "joint needs a body and a different connected body (or none)");
        return nullptr;
    }
    auto owned = std::make_unique<Joint>();
    Joint* j = owned.get();
    j->world_ = this;
    j->desc_ = d;
    // A bad anchor or axis falls back to a usable default instead of failing the joint: the body's
    // origin, X for the axis and Y for the swing axis.
    if (!Finite(d.anchor)) j->desc_.anchor = {};
    if (!Finite(d.axis) || d.axis.Normalized() == Vector3{}) {
        Report(Severity::Warning, "joint axis must be a non-zero vector; using X");
        j->desc_.axis = {1, 0, 0};
    }
    if (!Finite(d.swingAxis) || d.swingAxis.Normalized() == Vector3{}) j->desc_.swingAxis = {0, 1, 0};
    // The world's list owns the joint, while the bodies below keep plain pointers to it.
    joints_.push_back(std::move(owned));
    d.body->joints_.push_back(j);
    if (d.connected) d.connected->joints_.push_back(j);
    j->Build();
    return j;
}

void PhysicsWorld::DestroyJoint(Joint* j) {
    auto it = std::find_if(joints_.begin(), joints_.end(), [&](auto& p) { return p.get() == j; });
    // A null or already destroyed joint is not in the list, so the call does nothing.
    if (it == joints_.end()) return;
    // The constraint goes first, while the joint and its bodies still exist. Then the bodies
    // forget the joint, and only the last line frees it.
    j->Release();
    for (Body* b : {j->desc_.body, j->desc_.connected})
        if (b) b->joints_.erase(std::remove(b->joints_.begin(), b->joints_.end(), j), b->joints_.end());
    joints_.erase(it);
}

void Joint::Release() {
    if (!constraint_) return;
    // Bullet's world keeps a plain pointer to the constraint, so it must be removed there before
    // the delete.
    world_->State().world->removeConstraint(constraint_);
    delete constraint_;
    constraint_ = nullptr;
}

void Joint::Build() {
    // Makes Build() repeatable: a second call replaces the old constraint instead of adding
    // another beside it.
    Release();
    Body* a = desc_.body;
    Body* b = desc_.connected;
    if (!a) return;
    if (!framed_) {
        // The frames are fixed once, from the poses at creation, so that later
        // rebuilds (a collider added, a centre of mass moved) keep the joint where it was.
        btVector3 axis = ToBt(desc_.axis).normalized();
        // Bullet's hinge turns about the Z axis of its frame, so the joint axis becomes the third
        // column. The cone twist turns about X, so for the other types the axis comes first.
        if (desc_.type == JointType::Hinge) {
            btVector3 x = Perpendicular(axis);
            bodyFrame_ = FrameFromColumns(x, axis.cross(x), axis);
        } else {
            btVector3 s = ToBt(desc_.swingAxis);
            // Removes the part of the swing axis that runs along the joint axis. With axis (1, 0,
            // 0) and swing (1, 1, 0), y becomes (0, 1, 0). If both point the same way nothing is
            // left, and any perpendicular direction has to do.
            btVector3 y = s - axis * s.dot(axis);
            y = y.length2() < 1e-8f ? Perpendicular(axis) : y.normalized();
            bodyFrame_ = FrameFromColumns(axis, y, axis.cross(y));
        }
        Vector3 worldAnchor = a->Position() + a->Rotation() * desc_.anchor;
        Quaternion worldFrame = a->Rotation() * bodyFrame_;
        if (b) {
            Quaternion inv = Quaternion::Inverse(b->Rotation());
            // The same world point and frame are written in the connected body's space, so both
            // halves of the joint coincide at creation. Without a connected body they stay in
            // world space.
            connectedAnchor_ = inv * (worldAnchor - b->Position());
            connectedFrame_ = inv * worldFrame;
        } else {
            connectedAnchor_ = worldAnchor;
            connectedFrame_ = worldFrame;
        }
        framed_ = true;
    }
    // Bullet places a body's origin at its centre of mass. An anchor at (0, 1, 0) with the centre
    // at (0, 0.25, 0) becomes (0, 0.75, 0). This is worked out on each build, so the joint stays
    // put when the centre moves.
    btTransform fa(ToBt(bodyFrame_), ToBt(desc_.anchor - a->CenterOfMass()));
    // A joint to the world uses Bullet's shared fixed body, which sits at the world origin, so
    // world coordinates serve as its local ones.
    btRigidBody& rbB = b ? *b->Native() : btTypedConstraint::getFixedBody();
    btTransform fb = b ? btTransform(ToBt(connectedFrame_), ToBt(connectedAnchor_ - b->CenterOfMass()))
                       : ToBt(connectedAnchor_, connectedFrame_);
    switch (desc_.type) {
    case JointType::Hinge: {
        auto* h = new btHingeConstraint(*a->Native(), rbB, fa, fb, false);
        if (desc_.useLimits)
            h->setLimit(desc_.minAngle * Deg2Rad, desc_.maxAngle * Deg2Rad);
        else
            h->setLimit(1, -1);  // a low limit above the high one frees the hinge
        constraint_ = h;
        break;
    }
    case JointType::Fixed: constraint_ = new btFixedConstraint(*a->Native(), rbB, fa, fb); break;
    case JointType::Character: {
        auto* c = new btConeTwistConstraint(*a->Native(), rbB, fa, fb);
        // The cone twist has one symmetric twist limit, so the wider side counts: -20 and 70
        // degrees give 70 both ways.
        float twist = std::max(std::fabs(desc_.lowTwistLimit), std::fabs(desc_.highTwistLimit));
        // Bullet's first span is the swing about the frame's Z and its second the swing about Y,
        // where the swing axis lies, so swing2Limit goes first. At least 1 degree keeps a zero
        // limit from closing the cone.
        c->setLimit(std::max(desc_.swing2Limit, 1.0f) * Deg2Rad, std::max(desc_.swing1Limit, 1.0f) * Deg2Rad,
                    std::max(twist, 1.0f) * Deg2Rad);
        constraint_ = c;
        break;
    }
    }
    // Bullet's flag means that collisions between the linked bodies are off, hence the negation.
    world_->State().world->addConstraint(constraint_, !desc_.enableCollision);
}

void Joint::SetLimits(bool useLimits, float minDegrees, float maxDegrees) {
    if (!Finite(minDegrees) || !Finite(maxDegrees)) {
        world_->Report(Severity::Error, "joint limits must be finite; left as they were");
        return;
    }
    // The description is updated even without a constraint, so that the next Build() uses the new
    // limits.
    desc_.useLimits = useLimits;
    desc_.minAngle = minDegrees;
    desc_.maxAngle = maxDegrees;
    if (constraint_ && desc_.type == JointType::Hinge) {
        auto* h = static_cast<btHingeConstraint*>(constraint_);
        if (useLimits)
            h->setLimit(minDegrees * Deg2Rad, maxDegrees * Deg2Rad);
        else
            h->setLimit(1, -1);
    }
}

float Joint::Angle() const {
    if (!constraint_ || desc_.type != JointType::Hinge) return 0;
    return static_cast<btHingeConstraint*>(constraint_)->getHingeAngle() * Rad2Deg;
}

// ---------------------------------------------------------------------------------------------
// Wheels

namespace {}  // namespace

// Bullet calls this during updateVehicle(), once per wheel and in wheel order. It finds the ground
// with the world's own ray cast and also notes the collider, which Bullet's result has no place
// for.
void* VehicleRig::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    btVector3 dir = to - from;
    float length = dir.length();
    Collider* hit = nullptr;
    const btCollisionObject* object = nullptr;
    RayShapeHit nearest{0, btVector3(0, 1, 0)};
    // A ray without length has no direction, and dividing by it would give NaN. It simply hits
    // nothing.
    if (length > 0) {
        dir /= length;
        // A wheel meets solid colliders of layers its body collides with.
        auto admit = [&](int layer, bool trigger) { return !trigger && world->LayersCollide(body->Layer(), layer); };
        // The layer and trigger test is used on the broadphase and again on each collider. The
        // second test also skips the wheel's own body, which the ray could otherwise take for
        // ground.
        CastRay(
            *world->State().broadphase, from, dir, length, admit,
            [&](const Collider& c) { return c.AttachedBody() != body && admit(c.Layer(), c.IsTrigger()); },
            [&](Collider& c, const RayShapeHit& h) {
                if (!hit || h.distance < nearest.distance) {
                    hit = &c;
                    nearest = h;
                }
                return nearest.distance;
            });
    }
    if (hit) {
        // Bullet needs the object that simulates the collider: the body if it has one, otherwise
        // the collider's own object.
        object = hit->AttachedBody() ? static_cast<const btCollisionObject*>(hit->AttachedBody()->Native())
                                     : BulletState::ObjectOf(*hit);
        result.m_hitPointInWorld = from + dir * nearest.distance;
        result.m_hitNormalInWorld = nearest.normal;
        // Bullet wants the hit as a fraction of the ray: 0.3 along a ray of 0.5 gives 0.6. A hit
        // implies a length above zero.
        result.m_distFraction = nearest.distance / length;
    }
    // The cursor moves on even for a miss, because the position in hits is what ties a collider to
    // its wheel.
    if (cursor < hits.size()) hits[cursor] = hit;
    ++cursor;
    return const_cast<btCollisionObject*>(object);
}

void VehicleRig::updateAction(btCollisionWorld*, btScalar dt) {
    btRigidBody* chassis = body->Native();
    // The floor keeps the divisions below within reason for a nearly massless body.
    float mass = std::max(body->Mass(), 1e-3f);
    for (size_t i = 0; i < wheels.size(); ++i) {
        Wheel* w = wheels[i];
        btWheelInfo& wi = vehicle->getWheelInfo(int(i));
        const WheelDesc& d = w->desc_;
        wi.m_chassisConnectionPointCS = ToBt(d.center - body->CenterOfMass());
        wi.m_wheelsRadius = d.radius;
        wi.m_suspensionRestLength1 = d.suspensionDistance;
        // Bullet takes the travel in centimetres: 0.3 becomes 30, so a wheel may use its whole
        // rest length.
        wi.m_maxSuspensionTravelCm = d.suspensionDistance * 100;
        // Bullet's suspension constants are per unit of chassis mass.
        wi.m_suspensionStiffness = d.spring / mass;
        wi.m_wheelsDampingCompression = d.damper / mass;
        wi.m_wheelsDampingRelaxation = d.damper / mass;
        wi.m_frictionSlip = d.friction;
        wi.m_maxSuspensionForce = 1e9f;
        // Torque over radius is the force at the ground: 300 on a radius of 0.3 gives 1000.
        // SanitizeWheel() keeps the radius above zero.
        wi.m_engineForce = w->motorTorque_ / d.radius;
        wi.m_brake = 0;  // the brake is applied below, so that it acts under a motor torque too
        wi.m_steering = w->steerAngle_ * Deg2Rad;
        // Taken before the update, so that the difference afterwards is this step's turn.
        w->lastRotation_ = wi.m_rotation;
    }
    // Both must be reset before updateVehicle(), which fills hits through castRay().
    hits.assign(wheels.size(), nullptr);
    cursor = 0;
    vehicle->updateVehicle(dt);
    for (size_t i = 0; i < wheels.size(); ++i) {
        Wheel* w = wheels[i];
        btWheelInfo& wi = vehicle->getWheelInfo(int(i));
        const auto& ri = wi.m_raycastInfo;
        w->SetGround(ri.m_isInContact ? hits[i] : nullptr);
        if (ri.m_isInContact && w->brakeTorque_ > 0 && !body->IsKinematic()) {
            btVector3 axle = ri.m_wheelAxleWS;
            // The rolling direction lies in the ground plane, at right angles to the axle. If the
            // axle points along the contact normal the product vanishes and no brake is applied.
            btVector3 forward = ri.m_contactNormalWS.cross(axle);
            if (forward.length2() > 1e-8f) {
                forward.normalize();
                btVector3 rel = ri.m_contactPointWS - chassis->getCenterOfMassPosition();
                float speed = chassis->getVelocityInLocalPoint(rel).dot(forward);
                float denom = chassis->computeImpulseDenominator(ri.m_contactPointWS, forward);
                // The impulse that would bring the contact point to rest along the rolling
                // direction in one go.
                float stop = denom > 0 ? -speed / denom : 0;
                // The brake is limited by its own torque and by the tyre's grip. With torque 600,
                // radius 0.3, load 3000, friction 1 and a step of 0.02, the two are 40 and 60, so
                // 40 counts.
                float limit = std::min(w->brakeTorque_ / w->desc_.radius * dt,
                                       wi.m_wheelsSuspensionForce * dt * w->desc_.friction);
                // Within the limit the brake stops the wheel exactly and cannot push it backwards.
                // A stopping impulse of -2000 against a limit of 40 becomes -40.
                float j = std::clamp(stop, -limit, limit);
                // Changes the body's velocity at once, so the next wheel brakes against what speed
                // is left.
                chassis->applyImpulse(forward * j, rel);
            }
        }
        // Radians per step to turns per minute: 0.5 in 0.02 seconds is 25 per second, or about 239
        // rpm.
        w->rpm_ = (wi.m_rotation - w->lastRotation_) / dt * 60.0f / (2 * SIMD_PI);
    }
}

void VehicleRig::RebuildWheels() {
    // Bullet's vehicle can add wheels but not remove them, so it is built anew. The rig passes
    // itself as the ray caster.
    vehicle = std::make_unique<btRaycastVehicle>(tuning, body->Native(), this);
    // Right is X, up is Y and forward is Z.
    vehicle->setCoordinateSystem(0, 1, 2);
    for (size_t i = 0; i < wheels.size(); ++i) {
        Wheel* w = wheels[i];
        const WheelDesc& d = w->desc_;
        btWheelInfo& wi = vehicle->addWheel(ToBt(d.center - body->CenterOfMass()), btVector3(0, -1, 0),
                                            btVector3(-1, 0, 0), d.suspensionDistance, d.radius, tuning, false);
        // Carries the wheel's turn over into the new vehicle, so a rebuild does not snap it back
        // to zero.
        wi.m_rotation = w->lastRotation_;
        w->index_ = int(i);
    }
    vehicle->resetSuspension();
}

namespace {

void SanitizeWheel(PhysicsWorld& world, WheelDesc& d) {
    // Written as a negation because NaN fails every comparison: !(NaN > 0) is true, where NaN <= 0
    // would let it pass. Infinity needs the second test.
    if (!(d.radius > 0) || !Finite(d.radius)) {
        world.Report(Severity::Warning, "wheel radius must be positive; clamped");
        d.radius = MinSize;
    }
    if (!(d.suspensionDistance >= 0) || !Finite(d.suspensionDistance)) {
        world.Report(Severity::Warning, "suspension distance must not be negative; clamped");
        d.suspensionDistance = 0;
    }
    if (!Finite(d.center)) {
        world.Report(Severity::Error, "wheel centre must be finite; using the body's origin");
        d.center = {};
    }
    if (!(d.spring >= 0) || !Finite(d.spring)) d.spring = 0;
    if (!(d.damper >= 0) || !Finite(d.damper)) d.damper = 0;
    if (!(d.friction >= 0) || !Finite(d.friction)) d.friction = 0;
}

}  // namespace

Wheel* PhysicsWorld::CreateWheel(Body* body, const WheelDesc& desc) {
    if (!bodies_.Holds(body)) {
        Report(Severity::Error, "wheel collider needs a rigid body");
        return nullptr;
    }
    auto owned = std::make_unique<Wheel>();
    Wheel* w = owned.get();
    w->world_ = this;
    w->body_ = body;
    w->desc_ = desc;
    SanitizeWheel(*this, w->desc_);
    wheels_.Add(std::move(owned));
    body->wheels_.push_back(w);
    // The first wheel creates the rig that later wheels join. DestroyWheel() deletes it again with
    // the last one.
    if (!body->vehicle_) {
        body->vehicle_ = new VehicleRig();
        body->vehicle_->world = this;
        body->vehicle_->body = body;
    }
    body->vehicle_->wheels.push_back(w);
    busyDirty_ = true;
    // Must follow the push above, since the rebuild gives an index only to wheels in the rig's
    // list.
    body->vehicle_->RebuildWheels();
    body->ApplyKindFlags();
    return w;
}

void PhysicsWorld::DestroyWheel(Wheel* w) {
    if (!wheels_.Holds(w)) return;
    busyDirty_ = true;
    if (Body* b = w->body_) {
        b->wheels_.erase(std::remove(b->wheels_.begin(), b->wheels_.end(), w), b->wheels_.end());
        VehicleRig* rig = b->vehicle_;
        rig->wheels.erase(std::remove(rig->wheels.begin(), rig->wheels.end(), w), rig->wheels.end());
        if (rig->wheels.empty()) {
            delete rig;
            b->vehicle_ = nullptr;
        } else {
            // The wheels behind the removed one move up, and the rebuild gives them their new
            // indices.
            rig->RebuildWheels();
        }
        b->ApplyKindFlags();
    }
    // Lets go of the ground collider before the wheel itself is removed.
    w->SetGround(nullptr);
    wheels_.Remove(w);
}

void Wheel::Record(WheelCommandKind kind, Vector3 v) { commands_.Add({kind, v, world_->StepCount()}); }

void Wheel::SetMotorTorque(float t) {
    if (!Finite(t)) {
        world_->Report(Severity::Error, "motor torque must be finite; left as it was");
        return;
    }
    motorTorque_ = t;
    Record(WheelCommandKind::MotorTorque, {t, 0, 0});
}

void Wheel::SetBrakeTorque(float t) {
    if (!Finite(t)) {
        world_->Report(Severity::Error, "brake torque must be finite; left as it was");
        return;
    }
    // Negative torque is stored as 0, while the log below keeps the value as given.
    brakeTorque_ = std::max(0.0f, t);
    Record(WheelCommandKind::BrakeTorque, {t, 0, 0});
}

void Wheel::SetSteerAngle(float degrees) {
    if (!Finite(degrees)) {
        world_->Report(Severity::Error, "steer angle must be finite; left as it was");
        return;
    }
    steerAngle_ = degrees;
    Record(WheelCommandKind::SteerAngle, {degrees, 0, 0});
}

void Wheel::SetRadius(float r) {
    Record(WheelCommandKind::Radius, {r, 0, 0});
    // Stored first and cleaned up after, so a bad radius becomes the smallest size, while a bad
    // torque keeps the old value.
    desc_.radius = r;
    SanitizeWheel(*world_, desc_);
}

void Wheel::SetSuspensionDistance(float d) {
    Record(WheelCommandKind::SuspensionDistance, {d, 0, 0});
    desc_.suspensionDistance = d;
    SanitizeWheel(*world_, desc_);
}

void Wheel::SetCenter(Vector3 c) {
    // Checked here because SanitizeWheel() would move a bad centre to the body's origin instead of
    // keeping the old one.
    if (!Finite(c)) {
        world_->Report(Severity::Error, "wheel centre must be finite; left as it was");
        return;
    }
    Record(WheelCommandKind::Center, c);
    desc_.center = c;
}

bool Wheel::IsGrounded() const {
    // A wheel has no index until a rig has added it to a vehicle. The answer itself comes from the
    // last ray cast and not from a new one.
    if (!body_ || !body_->vehicle_ || index_ < 0) return false;
    return body_->vehicle_->vehicle->getWheelInfo(index_).m_raycastInfo.m_isInContact;
}

bool Wheel::GetGroundHit(WheelHitData& hit) const {
    if (!IsGrounded()) return false;
    const btWheelInfo& wi = body_->vehicle_->vehicle->getWheelInfo(index_);
    const auto& ri = wi.m_raycastInfo;
    hit.point = FromBt(ri.m_contactPointWS);
    hit.normal = FromBt(ri.m_contactNormalWS);
    btVector3 forward = ri.m_contactNormalWS.cross(ri.m_wheelAxleWS);
    hit.forwardDir = FromBt(forward.safeNormalize());
    // The axle was given to Bullet as -X, so the sign is turned to make sideways point right.
    hit.sidewaysDir = FromBt(-ri.m_wheelAxleWS);
    hit.force = wi.m_wheelsSuspensionForce;
    // Bullet's own result names only the whole object, so the exact collider comes from the one
    // castRay() noted.
    hit.collider = ground_;
    return true;
}

void Wheel::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    if (!body_) {
        position = desc_.center;
        rotation = {};
        return;
    }
    Quaternion chassis = body_->Rotation();
    float spin = 0;
    if (body_->vehicle_ && index_ >= 0) {
        btRaycastVehicle& v = *body_->vehicle_->vehicle;
        btWheelInfo& wi = v.getWheelInfo(index_);
        // Bullet's pose update begins a new ray cast: it clears the contact
        // the last step found. Read between steps, the pose must leave the
        // wheel grounded until the next step casts again.
        const btWheelInfo::RaycastInfo cast = wi.m_raycastInfo;
        // The false asks for the body's actual transform instead of Bullet's interpolated one.
        v.updateWheelTransform(index_, false);
        wi.m_raycastInfo = cast;
        position = FromBt(wi.m_worldTransform.getOrigin());
        spin = wi.m_rotation * Rad2Deg;
    } else {
        // Without a vehicle the wheel sits at its described centre, with no suspension travel and
        // no spin.
        position = body_->Position() + chassis * desc_.center;
    }
    // Read from right to left: the wheel spins about its axle, then steers about up, then follows
    // the chassis. With spin and steering swapped, the axle would not turn with the steering.
    rotation =
        chassis * Quaternion::AngleAxis(steerAngle_, Vector3::Up()) * Quaternion::AngleAxis(spin, Vector3::Right());
}

}  // namespace Engine::PhysicsCore
