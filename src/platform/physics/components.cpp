// The physics components: designer values and their forwarding to the world.
#include "platform/internal/physics/system.h"

#include <cmath>

namespace Engine {

namespace {

// The smallest wheel the world builds (its smallest shape size).
constexpr float kMinWheelRadius = 1e-3f;

// One NaN or infinite component rejects the whole vector, so a caller need not test x, y and z
// apart.
bool Finite3(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite4(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Tests only for NaN and infinity, and logs which field of which component was refused. Zero and
// negative values pass, so a setter with a narrower range clamps after this call. Callers return
// on false before they store anything, which is what makes "left as it was" true.
bool CheckFinite(float v, const Component& c, const char* what) {
    if (std::isfinite(v)) return true;
    Debug::LogError(std::string(c.KindName()) + " of " + c.Name() + ": " + what + " must be finite; left as it was");
    return false;
}
bool CheckFinite(Vector3 v, const Component& c, const char* what) {
    if (Finite3(v)) return true;
    Debug::LogError(std::string(c.KindName()) + " of " + c.Name() + ": " + what + " must be finite; left as it was");
    return false;
}

// Can give null, so callers test the result, while the result of PhysicsSystem::Get() is used
// directly. The destructors and OnDisable methods go through here because a component can outlive
// the system.
PhysicsSystem* SystemIfAny() { return PhysicsSystem::Find(); }

}  // namespace

// ---------------------------------------------------------------- material

void PhysicMaterial::Fields(FieldVisitor& v) {
    v.Field("dynamicFriction", dynamicFriction_);
    v.Field("staticFriction", staticFriction_);
    v.Field("bounciness", bounciness_);
    v.Field("frictionCombine", frictionCombine_);
    v.Field("bounceCombine", bounceCombine_);
}

void JointSpring::Fields(FieldVisitor& v) {
    v.Field("spring", spring);
    v.Field("damper", damper);
    v.Field("targetPosition", targetPosition);
}

void JointLimits::Fields(FieldVisitor& v) {
    v.Field("min", min);
    v.Field("max", max);
}

// ---------------------------------------------------------------- hits

Transform* RaycastHit::GetTransform() const {
    // The handle gives null when there is no collider behind it, and the three getters here then
    // return null too.
    Collider* c = collider.Get();
    if (!c) return nullptr;
    // A hit on a part of a body reports the body's transform: hitting a door collider below a car
    // gives the car. GetGameObject() differs on purpose and gives the door, the object that holds
    // the collider.
    if (Rigidbody* rb = c->AttachedRigidbody()) return rb->GetTransform();
    return c->GetTransform();
}
GameObject* RaycastHit::GetGameObject() const {
    Collider* c = collider.Get();
    return c ? c->GetGameObject() : nullptr;
}
Rigidbody* RaycastHit::GetRigidbody() const {
    Collider* c = collider.Get();
    return c ? c->AttachedRigidbody() : nullptr;
}

// ---------------------------------------------------------------- rigidbody

Rigidbody::~Rigidbody() {
    // A body that was never registered has nothing to take out of the system. The second test
    // covers a system that is already gone.
    if (body_)
        if (PhysicsSystem* s = SystemIfAny()) s->UnregisterBody(*this);
}

void Rigidbody::OnEnable() {
    // Templates get no body, so body_ stays null and the setters below only store their values.
    if (GetGameObject()->IsTemplate()) return;
    PhysicsSystem::Get().RegisterBody(*this);
}

void Rigidbody::OnDisable() {
    if (body_)
        if (PhysicsSystem* s = SystemIfAny()) s->UnregisterBody(*this);
}

// Hands over the members themselves, so the checks and clamps of the setters do not run here.
// Velocities and the custom centre of mass and inertia are not visited.
void Rigidbody::Fields(FieldVisitor& v) {
    v.Field("mass", mass_);
    v.Field("drag", drag_);
    v.Field("angularDrag", angularDrag_);
    v.Field("maxAngularVelocity", maxAngularVelocity_);
    v.Field("useGravity", useGravity_);
    v.Field("isKinematic", isKinematic_);
    v.Field("constraints", constraints_);
}

bool Rigidbody::Valid(Vector3 v, const char* what) const { return CheckFinite(v, *this, what); }

// While a body exists its pose is the answer, since the transform may lag behind it. Without one
// the transform is the only pose there is.
Vector3 Rigidbody::Position() const { return body_ ? body_->Position() : GetTransform()->Position(); }
Quaternion Rigidbody::Rotation() const { return body_ ? body_->Rotation() : GetTransform()->Rotation(); }

// Moves the object at once, transform first and then the body. With no body the transform alone
// moves.
void Rigidbody::SetPosition(Vector3 p) {
    if (!Valid(p, "position")) return;
    GetTransform()->SetPosition(p);
    if (body_) {
        body_->SetPosition(p);
        // Read back from the transform instead of copied from p, so the synced value is what the
        // transform itself reports after the write.
        syncedPosition_ = GetTransform()->Position();
    }
}

void Rigidbody::SetRotation(Quaternion q) {
    if (!Finite4(q)) {
        Debug::LogError("Rigidbody of " + Name() + ": rotation must be finite; left as it was");
        return;
    }
    GetTransform()->SetRotation(q);
    if (body_) {
        body_->SetRotation(q);
        syncedRotation_ = GetTransform()->Rotation();
    }
}

// With a body only the body gets the target, and the transform is not written here, unlike in
// SetPosition(). Without a body there is nothing to carry out the move, so the transform jumps
// there directly.
void Rigidbody::MovePosition(Vector3 p) {
    if (!Valid(p, "position")) return;
    if (body_)
        body_->MovePosition(p);
    else
        GetTransform()->SetPosition(p);
}

// Works as MovePosition() does. A quaternion needs its own test and message because CheckFinite()
// takes only floats and vectors.
void Rigidbody::MoveRotation(Quaternion q) {
    if (!Finite4(q)) {
        Debug::LogError("Rigidbody of " + Name() + ": rotation must be finite; left as it was");
        return;
    }
    if (body_)
        body_->MoveRotation(q);
    else
        GetTransform()->SetRotation(q);
}

Vector3 Rigidbody::Velocity() const { return body_ ? body_->Velocity() : velocity_; }
void Rigidbody::SetVelocity(Vector3 v) {
    if (!Valid(v, "velocity")) return;
    // Stored even without a body, so the getter can answer from velocity_. Once a body exists the
    // getter reads the body, whose velocity changes with the simulation.
    velocity_ = v;
    if (body_) body_->SetVelocity(v);
}
Vector3 Rigidbody::AngularVelocity() const { return body_ ? body_->AngularVelocity() : angularVelocity_; }
void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!Valid(w, "angular velocity")) return;
    angularVelocity_ = w;
    if (body_) body_->SetAngularVelocity(w);
}

void Rigidbody::SetMass(float m) {
    if (!CheckFinite(m, *this, "mass")) return;
    // Zero and negative masses are raised to a tiny positive value with a warning, because mass is
    // used as a divisor. SetMass(-5) stores 1e-7, while SetMass(NaN) was refused above and keeps
    // the old mass.
    if (m <= 0) {
        Debug::LogWarning("Rigidbody of " + Name() + ": mass must be positive; clamped");
        m = 1e-7f;
    }
    mass_ = m;
    if (body_) body_->SetMass(m);
}
void Rigidbody::SetDrag(float d) {
    if (!CheckFinite(d, *this, "drag")) return;
    // Negative drag becomes 0 without a message. The body receives the clamped member and not d,
    // so both hold the same value.
    drag_ = std::max(0.0f, d);
    if (body_) body_->SetDrag(drag_);
}
void Rigidbody::SetAngularDrag(float d) {
    if (!CheckFinite(d, *this, "angular drag")) return;
    angularDrag_ = std::max(0.0f, d);
    if (body_) body_->SetAngularDrag(angularDrag_);
}
void Rigidbody::SetMaxAngularVelocity(float w) {
    if (!CheckFinite(w, *this, "max angular velocity")) return;
    maxAngularVelocity_ = std::max(0.0f, w);
    if (body_) body_->SetMaxAngularVelocity(maxAngularVelocity_);
}
void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    if (body_) body_->SetUseGravity(on);
}
void Rigidbody::SetIsKinematic(bool on) {
    isKinematic_ = on;
    if (body_) body_->SetKinematic(on);
}
void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    if (body_) body_->SetConstraints(c);
}

// The flush comes first so that collider changes still waiting in the system count in the body's
// answer. Without a body the stored value is returned, which is zero after a reset.
Vector3 Rigidbody::CenterOfMass() const {
    if (body_) {
        PhysicsSystem::Get().Flush();
        return body_->CenterOfMass();
    }
    return com_;
}
void Rigidbody::SetCenterOfMass(Vector3 local) {
    if (!Valid(local, "centre of mass")) return;
    // The flag tells a centre set by hand from one worked out by the body; a zero com_ alone could
    // mean either. ResetCenterOfMass() clears both.
    customCom_ = true;
    com_ = local;
    if (body_) body_->SetCenterOfMass(local);
}
void Rigidbody::ResetCenterOfMass() {
    customCom_ = false;
    com_ = {};
    if (body_) body_->ResetCenterOfMass();
}
Vector3 Rigidbody::WorldCenterOfMass() const {
    if (body_) {
        PhysicsSystem::Get().Flush();
        return body_->WorldCenterOfMass();
    }
    // com_ is in the object's local space, so the transform has to carry it into the world.
    return GetTransform()->TransformPoint(com_);
}
// Follows the same pattern as CenterOfMass(): flush, then ask the body, or fall back to the stored
// value.
Vector3 Rigidbody::InertiaTensor() const {
    if (body_) {
        PhysicsSystem::Get().Flush();
        return body_->InertiaTensor();
    }
    return inertia_;
}
void Rigidbody::SetInertiaTensor(Vector3 d) {
    if (!Valid(d, "inertia tensor")) return;
    customInertia_ = true;
    inertia_ = d;
    if (body_) body_->SetInertiaTensor(d);
}
Quaternion Rigidbody::InertiaTensorRotation() const { return inertiaRotation_; }
void Rigidbody::SetInertiaTensorRotation(Quaternion q) {
    inertiaRotation_ = q;
    if (body_) body_->SetInertiaTensorRotation(q);
}
void Rigidbody::ResetInertiaTensor() {
    customInertia_ = false;
    inertiaRotation_ = {};
    if (body_) body_->ResetInertiaTensor();
}

void Rigidbody::Sleep() {
    if (body_) body_->Sleep();
}
void Rigidbody::WakeUp() {
    if (body_) body_->WakeUp();
}
// Without a body nothing moves, which counts as asleep.
bool Rigidbody::IsSleeping() const { return body_ ? body_->IsSleeping() : true; }

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    // Valid() runs before the body test, so a bad force is logged even when no body exists. A good
    // force without a body is dropped and not kept for later, unlike a velocity. The other force
    // and torque methods work the same way.
    if (Valid(f, "force") && body_) body_->AddForce(f, mode);
}
void Rigidbody::AddRelativeForce(Vector3 f, ForceMode mode) {
    if (Valid(f, "force") && body_) body_->AddRelativeForce(f, mode);
}
void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
    if (Valid(t, "torque") && body_) body_->AddTorque(t, mode);
}
void Rigidbody::AddRelativeTorque(Vector3 t, ForceMode mode) {
    if (Valid(t, "torque") && body_) body_->AddRelativeTorque(t, mode);
}
Vector3 Rigidbody::AccumulatedForce() const { return body_ ? body_->AccumulatedForce() : Vector3{}; }
Vector3 Rigidbody::AccumulatedTorque() const { return body_ ? body_->AccumulatedTorque() : Vector3{}; }
void Rigidbody::AddForceAtPosition(Vector3 f, Vector3 p, ForceMode mode) {
    if (Valid(f, "force") && Valid(p, "force position") && body_) body_->AddForceAtPosition(f, p, mode);
}
void Rigidbody::AddExplosionForce(float force, Vector3 position, float radius, float upwards, ForceMode mode) {
    if (!CheckFinite(force, *this, "explosion force") || !Valid(position, "explosion position") ||
        !CheckFinite(radius, *this, "explosion radius"))
        return;
    if (body_) {
        // The plain force methods skip this step. Here waiting collider changes are applied first,
        // so that the blast meets the body in its current form.
        PhysicsSystem::Get().Flush();
        body_->AddExplosionForce(force, position, radius, upwards, mode);
    }
}

// ---------------------------------------------------------------- colliders

Collider::~Collider() {
    // A collider can be queued before its core object exists, so pending_ has to count as well.
    // Left in the queue, a destroyed collider would be built later from freed memory.
    if (core_ || pending_)
        if (PhysicsSystem* s = SystemIfAny()) s->UnregisterCollider(*this);
}

void Collider::OnEnable() {
    if (GetGameObject()->IsTemplate()) return;
    // Only marks the collider. The core object appears when the system flushes, which is why the
    // queries below flush before they look at core_.
    PhysicsSystem::Get().MarkCollider(*this);
}

void Collider::OnDisable() {
    if (PhysicsSystem* s = SystemIfAny()) s->DisableCollider(*this);
}

void Collider::Fields(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger_);
    v.Field("material", material_);
}

// Rebuilds the collider from its current fields by taking it out and queueing it again. The order
// matters, since unregistering last would undo the new mark. A collider that is neither built nor
// queued is left alone.
void Collider::Changed() {
    PhysicsSystem* s = SystemIfAny();
    // A wheel collider keeps its simulated part in wheel_ and not in core_, so without this cast a
    // built wheel would look unbuilt and miss its rebuild.
    auto* wheel = dynamic_cast<WheelCollider*>(this);
    if (!s || (!core_ && !pending_ && !(wheel && wheel->wheel_))) return;
    s->UnregisterCollider(*this);
    s->MarkCollider(*this);
}

// Tries the cheap way first and resizes the existing shape. Only when the system declines is the
// collider rebuilt through Changed().
void Collider::Reshaped() {
    PhysicsSystem* s = SystemIfAny();
    if (s && s->ResizeInPlace(*this)) return;
    Changed();
}

void Collider::SetIsTrigger(bool on) {
    // An unchanged flag is not forwarded. A changed one goes straight to the core object, without
    // a rebuild.
    if (on == isTrigger_) return;
    isTrigger_ = on;
    if (core_) core_->SetTrigger(on);
}

void Collider::SetMaterial(PhysicMaterial* m) {
    material_ = m;
    if (core_) core_->SetMaterial(CoreMaterial(m));
}

Rigidbody* Collider::AttachedRigidbody() const {
    // Which body a collider belongs to is settled when the queue is worked off, so attached_ could
    // be out of date before the flush.
    if (PhysicsSystem* s = SystemIfAny()) s->Flush();
    return attached_.Get();
}

Bounds Collider::GetBounds() const {
    if (PhysicsSystem* s = SystemIfAny()) s->Flush();
    if (core_) return core_->WorldBounds();
    // Without a core object the bounds shrink to a point at the transform's position, so
    // ClosestPointOnBounds() then returns that point.
    return Bounds(GetTransform()->Position(), {});
}

Vector3 Collider::ClosestPoint(Vector3 point) const {
    if (PhysicsSystem* s = SystemIfAny()) s->Flush();
    return core_ ? core_->ClosestPoint(point) : GetTransform()->Position();
}

Vector3 Collider::ClosestPointOnBounds(Vector3 point) const { return GetBounds().ClosestPoint(point); }

// Casts through the whole world and picks out the hit on this collider, so another collider in
// front does not hide it. Triggers are included, which lets a trigger collider be tested too. On
// false, hit is left untouched.
bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    PhysicsSystem& s = PhysicsSystem::Get();
    s.Flush();
    if (!core_) return false;
    std::vector<PhysicsCore::QueryHit> hits;
    s.World().RaycastAll(ray.origin, ray.direction, maxDistance, {-1, QueryTriggerInteraction::Collide}, hits);
    for (const auto& h : hits) {
        if (h.collider != core_) continue;
        hit.point = h.point;
        hit.normal = h.normal;
        hit.distance = h.distance;
        // The hit stores a non-const collider, while this method is const. The cast only bridges
        // the two and changes nothing in the collider.
        hit.collider = const_cast<Collider*>(this);
        return true;
    }
    return false;
}

void BoxCollider::SetCenter(Vector3 c) {
    if (!CheckFinite(c, *this, "center")) return;
    center_ = c;
    // A box goes through Reshaped(), so a change of centre or size may keep the existing core
    // object.
    Reshaped();
}
void BoxCollider::SetSize(Vector3 s) {
    if (!CheckFinite(s, *this, "size")) return;
    size_ = s;
    Reshaped();
}
void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("center", center_);
    v.Field("size", size_);
}

void SphereCollider::SetCenter(Vector3 c) {
    if (!CheckFinite(c, *this, "center")) return;
    center_ = c;
    Reshaped();
}
void SphereCollider::SetRadius(float r) {
    if (!CheckFinite(r, *this, "radius")) return;
    radius_ = r;
    Reshaped();
}
void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("center", center_);
    v.Field("radius", radius_);
}

// Characters set their capsule every step; an unchanged value must not rebuild
// the shape, which would drop its contacts and trigger overlaps and allocate.
void CapsuleCollider::SetCenter(Vector3 c) {
    // The finite test must come first. NaN is not equal to anything, itself included, so the
    // comparison alone would let it through to the rebuild.
    if (!CheckFinite(c, *this, "center") || c == center_) return;
    center_ = c;
    Changed();
}
void CapsuleCollider::SetRadius(float r) {
    if (!CheckFinite(r, *this, "radius") || r == radius_) return;
    radius_ = r;
    Changed();
}
void CapsuleCollider::SetHeight(float h) {
    if (!CheckFinite(h, *this, "height") || h == height_) return;
    height_ = h;
    Changed();
}
void CapsuleCollider::SetDirection(int axis) {
    // Any other integer is stored as given. The two methods below read values outside 0 to 2 as 1,
    // the Y axis.
    if (axis == direction_) return;
    direction_ = axis;
    Changed();
}
Vector3 CapsuleCollider::TopSphereCenter() const {
    Vector3 axis;
    int d = direction_ >= 0 && direction_ <= 2 ? direction_ : 1;
    // The sphere's centre lies one radius below the tip. Height 2 and radius 0.5 give 1 - 0.5 =
    // 0.5 above the centre. With radius 1.5 the result would be -0.5, so it is held at 0 and the
    // capsule is a plain ball.
    float half = std::max(0.0f, height_ * 0.5f - radius_);
    (d == 0 ? axis.x : d == 1 ? axis.y : axis.z) = half;
    return GetTransform()->TransformPoint(center_ + axis);
}
// Gives the tip itself, in world space. Height 2 and radius 0.5 put it 1 above the centre; with
// radius 1.5 the ball's own radius wins and it lies 1.5 above.
Vector3 CapsuleCollider::TopPoint() const {
    Vector3 axis;
    int d = direction_ >= 0 && direction_ <= 2 ? direction_ : 1;
    (d == 0 ? axis.x : d == 1 ? axis.y : axis.z) = std::max(height_ * 0.5f, radius_);
    return GetTransform()->TransformPoint(center_ + axis);
}
void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("center", center_);
    v.Field("radius", radius_);
    v.Field("height", height_);
    v.Field("direction", direction_);
}

void MeshCollider::SetConvex(bool on) {
    // There is no test for an unchanged value, so each call rebuilds the mesh shape if one is
    // built or queued.
    convex_ = on;
    Changed();
}
// Takes both lists by value and moves them in, so a caller that passes temporaries pays for no
// copy. Replacing them together means one rebuild and no moment with new vertices under old
// triangles.
void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    Changed();
}
void MeshCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("convex", convex_);
    v.Field("vertices", vertices_);
    v.Field("triangles", triangles_);
}

// ---------------------------------------------------------------- wheels

void WheelCommandLog::SetRecording(bool on) {
    // Room for the full log is reserved up front, so pushes during play do not allocate. Turning
    // recording off swaps in an empty vector, because clear() would drop the entries but keep the
    // memory.
    recording_ = on;
    if (on)
        entries_.reserve(Capacity);
    else
        std::vector<WheelCommand>().swap(entries_);
}

void WheelCommandLog::Push(const WheelCommand& c) {
    // A full log drops its older half at once, so the cost of shifting entries comes only every
    // Capacity / 2 pushes. With a Capacity of 8, the ninth push removes the oldest 4 and leaves 5
    // entries.
    if (entries_.size() >= Capacity) entries_.erase(entries_.begin(), entries_.begin() + Capacity / 2);
    entries_.push_back(c);
}

void WheelCollider::Record(WheelCommandKind kind, Vector3 value) {
    // Leaves early so that an unrecorded command costs no system lookup. Commands given while no
    // system exists are stamped with step 0.
    if (!commands_.Recording()) return;
    PhysicsSystem* s = SystemIfAny();
    commands_.Add({kind, value, s ? s->World().StepCount() : 0});
}

void WheelCollider::SetCenter(Vector3 c) {
    if (!CheckFinite(c, *this, "center")) return;
    // Recorded after the finite test but before the value is used, so refused commands do not
    // appear in the log.
    Record(WheelCommandKind::Center, c);
    center_ = c;
    Changed();
}
void WheelCollider::SetRadius(float r) {
    if (!CheckFinite(r, *this, "radius")) return;
    // The log keeps the value as it was asked for: SetRadius(-1) records -1 but stores 0.001.
    Record(WheelCommandKind::Radius, {r, 0, 0});
    // Clamped as the wheel itself clamps, so that the getter tells the truth.
    if (!(r > 0)) {
        Debug::LogWarning("wheel radius must be positive; clamped");
        r = kMinWheelRadius;
    }
    radius_ = r;
    if (wheel_) wheel_->SetRadius(r);
}
// Follows SetRadius(): log the raw value, clamp, store, then pass the clamped value to a live
// wheel without a rebuild.
void WheelCollider::SetSuspensionDistance(float d) {
    if (!CheckFinite(d, *this, "suspension distance")) return;
    Record(WheelCommandKind::SuspensionDistance, {d, 0, 0});
    if (d < 0) {
        Debug::LogWarning("suspension distance must not be negative; clamped");
        d = 0;
    }
    suspensionDistance_ = d;
    if (wheel_) wheel_->SetSuspensionDistance(d);
}
void WheelCollider::SetSuspensionSpring(const JointSpring& s) {
    spring_ = s;
    // The spring has no live setter on the wheel here, so a change takes the longer way through a
    // rebuild.
    Changed();
}
void WheelCollider::SetMotorTorque(float t) {
    if (!CheckFinite(t, *this, "motor torque")) return;
    Record(WheelCommandKind::MotorTorque, {t, 0, 0});
    // Negative torque is kept, since it drives the wheel backwards.
    motorTorque_ = t;
    if (wheel_) wheel_->SetMotorTorque(t);
}
void WheelCollider::SetBrakeTorque(float t) {
    if (!CheckFinite(t, *this, "brake torque")) return;
    Record(WheelCommandKind::BrakeTorque, {t, 0, 0});
    brakeTorque_ = std::max(0.0f, t);  // a brake only holds back
    // The raw t may be passed on because the core wheel clamps negative brake torque to 0 itself,
    // so both sides end up equal.
    if (wheel_) wheel_->SetBrakeTorque(t);
}
void WheelCollider::SetSteerAngle(float degrees) {
    if (!CheckFinite(degrees, *this, "steer angle")) return;
    Record(WheelCommandKind::SteerAngle, {degrees, 0, 0});
    steerAngle_ = degrees;
    if (wheel_) wheel_->SetSteerAngle(degrees);
}
float WheelCollider::Rpm() const { return wheel_ ? wheel_->Rpm() : 0; }
bool WheelCollider::IsGrounded() const { return wheel_ && wheel_->IsGrounded(); }
bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    PhysicsCore::WheelHitData d;
    // On false the caller's hit keeps its old contents, so the return value must be checked before
    // reading it.
    if (!wheel_ || !wheel_->GetGroundHit(d)) return false;
    hit.point = d.point;
    hit.normal = d.normal;
    hit.forwardDir = d.forwardDir;
    hit.sidewaysDir = d.sidewaysDir;
    hit.force = d.force;
    // Relies on each core collider's user pointer being the component that owns it. The collider
    // can be null even when the wheel reports a hit.
    hit.collider = d.collider ? static_cast<Collider*>(d.collider->User()) : nullptr;
    return true;
}
void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    if (wheel_) {
        wheel_->GetWorldPose(position, rotation);
        return;
    }
    // Without a simulated wheel there is no suspension travel, steering or spin to show, so the
    // pose is just the wheel's centre on its object.
    position = GetTransform()->TransformPoint(center_);
    rotation = GetTransform()->Rotation();
}
// Torques and steer angle are left out: they are driving commands given at run time and not part
// of the wheel's setup.
void WheelCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("center", center_);
    v.Field("radius", radius_);
    v.Field("suspensionDistance", suspensionDistance_);
    v.Field("mass", mass_);
    v.Field("suspensionSpring", spring_);
}

// ---------------------------------------------------------------- joints

Joint::~Joint() {
    // As with colliders, a joint that is only queued must also be taken out, or the queue would
    // keep a pointer to it.
    if (core_ || pending_)
        if (PhysicsSystem* s = SystemIfAny()) s->UnregisterJoint(*this);
}

void Joint::OnEnable() {
    if (GetGameObject()->IsTemplate()) return;
    PhysicsSystem::Get().MarkJoint(*this);
}

void Joint::OnDisable() {
    if (PhysicsSystem* s = SystemIfAny()) s->UnregisterJoint(*this);
}

void Joint::Changed() {
    PhysicsSystem* s = SystemIfAny();
    // A joint that is neither built nor queued only keeps its new values; enabling it later marks
    // it for building.
    if (!s || (!core_ && !pending_)) return;
    s->UnregisterJoint(*this);
    s->MarkJoint(*this);
}

void Joint::SetConnectedBody(Rigidbody* b) {
    // Null is allowed and ties the joint to the world instead of to a second body.
    connectedBody_ = b;
    Changed();
}
void Joint::SetAnchor(Vector3 a) {
    if (!CheckFinite(a, *this, "anchor")) return;
    anchor_ = a;
    Changed();
}
void Joint::SetAxis(Vector3 a) {
    if (!CheckFinite(a, *this, "axis")) return;
    // A zero axis passes the finite test and is stored. The core world swaps it for X when it
    // creates a joint.
    axis_ = a;
    Changed();
}
void Joint::SetEnableCollision(bool on) {
    enableCollision_ = on;
    Changed();
}
void Joint::Fields(FieldVisitor& v) {
    v.Field("connectedBody", connectedBody_);
    v.Field("anchor", anchor_);
    v.Field("axis", axis_);
    v.Field("enableCollision", enableCollision_);
}

int HingeJoint::CoreType() const { return int(PhysicsCore::JointType::Hinge); }
void HingeJoint::SetUseLimits(bool on) {
    useLimits_ = on;
    // Limits can change on a live hinge, so no rebuild is needed. The flag and both angles travel
    // together because the core call takes them as one set.
    if (core_) core_->SetLimits(useLimits_, limits_.min, limits_.max);
}
void HingeJoint::SetLimits(const JointLimits& l) {
    // Both ends are tested before either is stored, so a bad maximum cannot leave a new minimum
    // beside the old maximum.
    if (!std::isfinite(l.min) || !std::isfinite(l.max)) {
        Debug::LogError("HingeJoint of " + Name() + ": limits must be finite; left as they were");
        return;
    }
    limits_ = l;
    if (core_) core_->SetLimits(useLimits_, limits_.min, limits_.max);
}
// The angle exists only in the simulation, so an unbuilt hinge reports 0.
float HingeJoint::Angle() const { return core_ ? core_->Angle() : 0; }
void HingeJoint::Fields(FieldVisitor& v) {
    Joint::Fields(v);
    v.Field("useLimits", useLimits_);
    v.Field("limits", limits_);
}

int FixedJoint::CoreType() const { return int(PhysicsCore::JointType::Fixed); }

int CharacterJoint::CoreType() const { return int(PhysicsCore::JointType::Character); }
void CharacterJoint::SetSwingAxis(Vector3 a) {
    if (!CheckFinite(a, *this, "swing axis")) return;
    swingAxis_ = a;
    Changed();
}
// Needs a rebuild, unlike the hinge, because the core's SetLimits() adjusts only a hinge
// constraint. Taking the four angles in one call keeps that to a single rebuild.
void CharacterJoint::SetLimits(float lowTwist, float highTwist, float swing1, float swing2) {
    lowTwist_ = lowTwist;
    highTwist_ = highTwist;
    swing1_ = swing1;
    swing2_ = swing2;
    Changed();
}
void CharacterJoint::Fields(FieldVisitor& v) {
    Joint::Fields(v);
    v.Field("swingAxis", swingAxis_);
    v.Field("lowTwistLimit", lowTwist_);
    v.Field("highTwistLimit", highTwist_);
    v.Field("swing1Limit", swing1_);
    v.Field("swing2Limit", swing2_);
}

}  // namespace Engine
