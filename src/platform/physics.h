// Rigid bodies, colliders, joints, queries and contacts as components of the
// scene model. Backed by Bullet; no Bullet type appears here.
//
// Rules the game relies on (docs/engine-rules.md, "Physics"): forces and impulses
// act in the next physics step; a velocity or pose set on a body acts at once;
// transforms moved by code are picked up at the next step (or SyncTransforms);
// the colliders of one body form one compound; queries skip the "Ignore
// Raycast" layer unless a mask names it and never report a collider they start
// inside; a contact's normals point from the other collider toward the
// receiver and its relative velocity is the other body's relative to the
// receiver's, taken before the step's solver; leaving a trigger by being
// disabled, deactivated or destroyed sends no exit.
#pragma once

#include "platform/engine.h"
#include "platform/math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Engine {

namespace Detail {
template <class>
class PlacedList;
}

namespace PhysicsCore {
class Body;
class Collider;
class Joint;
class Wheel;
struct MeshData;
}  // namespace PhysicsCore

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query hits trigger colliders; UseGlobal reads the world's default.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Freezes act about world axes.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int(a) | int(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int(a) & int(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) { return (int(set) & int(flag)) != 0; }

// What a wheel collider was told, in order, so that driving code can be checked exactly.
enum class WheelCommandKind { MotorTorque, BrakeTorque, SteerAngle, Radius, SuspensionDistance, Center };

struct WheelCommand {
    WheelCommandKind kind;
    Vector3 value;  // x carries the scalar commands
    uint64_t step;  // physics steps taken when it was given
    bool operator==(const WheelCommand&) const = default;
};

// A wheel's commands, kept only while recording is on (a test or the debug
// view asks for it): switching it on reserves the whole log, so recording
// never allocates; when full, the oldest half is dropped. Off, it holds nothing.
class WheelCommandLog {
public:
    static constexpr size_t Capacity = 4096;
    void SetRecording(bool on);
    bool Recording() const { return recording_; }
    void Add(const WheelCommand& c) {
        if (recording_) Push(c);
    }
    const std::vector<WheelCommand>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

private:
    void Push(const WheelCommand& c);
    std::vector<WheelCommand> entries_;
    bool recording_ = false;
};

class Rigidbody;
class Collider;

enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

// Surface values a collider refers to (a data asset in content, or made in code).
class PhysicMaterial : public Asset {
public:
    const char* KindName() const override { return "PhysicMaterial"; }
    float DynamicFriction() const { return dynamicFriction_; }
    void SetDynamicFriction(float v) { dynamicFriction_ = v; }
    float StaticFriction() const { return staticFriction_; }
    void SetStaticFriction(float v) { staticFriction_ = v; }
    float Bounciness() const { return bounciness_; }
    void SetBounciness(float v) { bounciness_ = v; }
    PhysicMaterialCombine FrictionCombine() const { return frictionCombine_; }
    void SetFrictionCombine(PhysicMaterialCombine c) { frictionCombine_ = c; }
    PhysicMaterialCombine BounceCombine() const { return bounceCombine_; }
    void SetBounceCombine(PhysicMaterialCombine c) { bounceCombine_ = c; }
    void Fields(FieldVisitor& v) override;

private:
    float dynamicFriction_ = 0.6f, staticFriction_ = 0.6f, bounciness_ = 0;
    PhysicMaterialCombine frictionCombine_ = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine_ = PhysicMaterialCombine::Average;
};

struct RaycastHit {
    Vector3 point, normal;
    float distance = 0;
    Ref<Collider> collider;
    Transform* GetTransform() const;
    GameObject* GetGameObject() const;
    Rigidbody* GetRigidbody() const;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // from the other collider toward this one
    float separation = 0;
    Ref<Collider> thisCollider, otherCollider;
};

// Handed to OnCollisionEnter/Stay/Exit: the other side of the contact. Its
// object and transform are those of the other body when it has one (a hit on
// a limb names the character), else the other collider's.
struct Collision {
    Ref<Collider> collider;
    Ref<GameObject> gameObject;
    Ref<Transform> transform;
    Ref<Rigidbody> rigidbody;
    // The other body's velocity relative to this one's at impact: positive
    // along the first contact's normal when the two close on each other.
    Vector3 relativeVelocity;
    Vector3 impulse;  // total impulse this side received in the step
    std::vector<ContactPoint> contacts;
    int ContactCount() const { return int(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(size_t(i)); }
};

// ---------------------------------------------------------------- bodies

class Rigidbody : public Component {
public:
    const char* KindName() const override { return "Rigidbody"; }
    ~Rigidbody() override;

    Vector3 Position() const;
    void SetPosition(Vector3 p);  // teleports body and transform
    Quaternion Rotation() const;
    void SetRotation(Quaternion q);
    // Kinematic bodies reach the target in the next step and push what they meet.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 w);
    float Speed() const { return Velocity().Magnitude(); }

    float Mass() const { return mass_; }
    void SetMass(float m);
    float Drag() const { return drag_; }
    void SetDrag(float d);
    float AngularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    float MaxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float w);
    bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    bool IsKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on);
    RigidbodyConstraints Constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);

    Vector3 CenterOfMass() const;
    void SetCenterOfMass(Vector3 local);
    void ResetCenterOfMass();
    Vector3 WorldCenterOfMass() const;
    Vector3 InertiaTensor() const;
    void SetInertiaTensor(Vector3 diagonal);
    Quaternion InertiaTensorRotation() const;
    void SetInertiaTensorRotation(Quaternion q);
    void ResetInertiaTensor();

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
    void AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);
    // The force and torque added in the Force and Acceleration modes since the
    // last physics step, in world axes (gravity and impulses not included), so
    // that driving code can be checked exactly without stepping the world.
    Vector3 AccumulatedForce() const;
    Vector3 AccumulatedTorque() const;

    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;

    PhysicsCore::Body* Core() const { return body_; }

private:
    friend class PhysicsSystem;
    bool Valid(Vector3 v, const char* what) const;
    float mass_ = 1, drag_ = 0, angularDrag_ = 0.05f, maxAngularVelocity_ = 7;
    bool useGravity_ = true, isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    Vector3 velocity_, angularVelocity_;
    bool customCom_ = false, customInertia_ = false;
    Vector3 com_, inertia_{1, 1, 1};
    Quaternion inertiaRotation_;
    PhysicsCore::Body* body_ = nullptr;
    Transform* transform_ = nullptr;  // while registered
    Vector3 syncedPosition_;
    Quaternion syncedRotation_;
    // The registered colliders attached to this body, in registration order,
    // so that unregistering the body need not walk every collider.
    std::vector<Collider*> attachedColliders_;
};

// ---------------------------------------------------------------- colliders

class Collider : public Component {
public:
    const char* KindName() const override { return "Collider"; }
    ~Collider() override;

    bool IsTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on);
    Ref<PhysicMaterial> Material() const { return material_; }
    void SetMaterial(PhysicMaterial* m);
    // The body this collider belongs to (on its object or a parent), if any.
    Rigidbody* AttachedRigidbody() const;
    Bounds GetBounds() const;
    Vector3 ClosestPoint(Vector3 point) const;
    Vector3 ClosestPointOnBounds(Vector3 point) const;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;

    PhysicsCore::Collider* Core() const { return core_; }

protected:
    friend class PhysicsSystem;
    // Re-registers the collider after a designer value changed.
    void Changed();
    // After a size or centre changed: a registered box or sphere that stands
    // alone changes in place (what is inside stays inside, nothing is
    // allocated); anything else is registered anew.
    void Reshaped();
    // The shape's centre in the object's space.
    virtual Vector3 LocalCenter() const { return {}; }
    bool isWheel_ = false;
    bool isTrigger_ = false;
    Ref<PhysicMaterial> material_;
    PhysicsCore::Collider* core_ = nullptr;
    Ref<Rigidbody> attached_;
    Transform* transform_ = nullptr;  // while registered
    bool pending_ = false;
    // In the system's list of registered colliders, and where.
    bool listed_ = false;
    size_t listPlace_ = 0;
    template <class>
    friend class Detail::PlacedList;
    // Registered, but out of the world while disabled.
    bool parked_ = false;
    Vector3 syncedPosition_, syncedScale_;
    Quaternion syncedRotation_;
    int syncedLayer_ = 0;
    // The components of its object and its body's that have contact hooks,
    // in the order they hear, with those hooks' bits: a contact reads these
    // rather than every component of both objects (a sensor's stay walked
    // about eleven). Valid for one component set and one body.
    struct Hearer {
        Component* component;
        uint32_t hooks;
    };
    std::vector<Hearer> hearers_;
    uint64_t hearersVersion_ = UINT64_MAX;
    Ref<Rigidbody> hearersBody_;
};

class BoxCollider : public Collider {
public:
    const char* KindName() const override { return "BoxCollider"; }
    Vector3 Center() const { return center_; }
    void SetCenter(Vector3 c);
    Vector3 Size() const { return size_; }
    void SetSize(Vector3 s);
    void Fields(FieldVisitor& v) override;

private:
    Vector3 LocalCenter() const override { return center_; }
    Vector3 center_, size_{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    const char* KindName() const override { return "SphereCollider"; }
    Vector3 Center() const { return center_; }
    void SetCenter(Vector3 c);
    float Radius() const { return radius_; }
    void SetRadius(float r);
    void Fields(FieldVisitor& v) override;

private:
    Vector3 LocalCenter() const override { return center_; }
    Vector3 center_;
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    const char* KindName() const override { return "CapsuleCollider"; }
    Vector3 Center() const { return center_; }
    void SetCenter(Vector3 c);
    float Radius() const { return radius_; }
    void SetRadius(float r);
    float Height() const { return height_; }  // total, caps included
    void SetHeight(float h);
    int Direction() const { return direction_; }  // 0 X, 1 Y, 2 Z
    void SetDirection(int axis);
    // The centre of the upper cap's sphere and the capsule's top, in world space.
    Vector3 TopSphereCenter() const;
    Vector3 TopPoint() const;
    void Fields(FieldVisitor& v) override;

private:
    Vector3 LocalCenter() const override { return center_; }
    Vector3 center_;
    float radius_ = 0.5f, height_ = 2;
    int direction_ = 1;
};

class MeshCollider : public Collider {
public:
    const char* KindName() const override { return "MeshCollider"; }
    bool Convex() const { return convex_; }
    void SetConvex(bool on);
    // Triangles as three vertex indices each, in the object's space.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    const std::vector<Vector3>& Vertices() const { return vertices_; }
    const std::vector<int>& Triangles() const { return triangles_; }
    void Fields(FieldVisitor& v) override;

private:
    friend class PhysicsSystem;
    bool convex_ = false;
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
};

struct JointSpring {
    float spring = 35000, damper = 4500, targetPosition = 0.5f;
    void Fields(FieldVisitor& v);
};

struct WheelHit {
    Vector3 point, normal, forwardDir, sidewaysDir;
    float force = 0, forwardSlip = 0, sidewaysSlip = 0;
    Ref<Collider> collider;
};

// A wheel of Bullet's ray-cast vehicle on the attached body. While recording
// is on, every command is logged so that driving code can be tested exactly.
class WheelCollider : public Collider {
public:
    const char* KindName() const override { return "WheelCollider"; }
    WheelCollider() { isWheel_ = true; }
    Vector3 Center() const { return center_; }
    void SetCenter(Vector3 c);
    float Radius() const { return radius_; }
    void SetRadius(float r);
    float SuspensionDistance() const { return suspensionDistance_; }
    void SetSuspensionDistance(float d);
    JointSpring SuspensionSpring() const { return spring_; }
    void SetSuspensionSpring(const JointSpring& s);
    float Mass() const { return mass_; }
    void SetMass(float m) { mass_ = m; }

    float MotorTorque() const { return motorTorque_; }
    void SetMotorTorque(float t);
    float BrakeTorque() const { return brakeTorque_; }
    void SetBrakeTorque(float t);
    float SteerAngle() const { return steerAngle_; }
    void SetSteerAngle(float degrees);

    float Rpm() const;
    bool IsGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;

    void SetRecordCommands(bool on) { commands_.SetRecording(on); }
    bool RecordsCommands() const { return commands_.Recording(); }
    const std::vector<WheelCommand>& Commands() const { return commands_.Entries(); }
    void ClearCommands() { commands_.Clear(); }

    void Fields(FieldVisitor& v) override;
    PhysicsCore::Wheel* CoreWheel() const { return wheel_; }

private:
    Vector3 LocalCenter() const override { return center_; }
    friend class PhysicsSystem;
    friend class Collider;
    void Record(WheelCommandKind kind, Vector3 value);
    Vector3 center_;
    float radius_ = 0.5f, suspensionDistance_ = 0.3f, mass_ = 20;
    JointSpring spring_;
    float motorTorque_ = 0, brakeTorque_ = 0, steerAngle_ = 0;
    WheelCommandLog commands_;
    PhysicsCore::Wheel* wheel_ = nullptr;
};

// ---------------------------------------------------------------- joints

struct JointLimits {
    float min = 0, max = 0;
    void Fields(FieldVisitor& v);
};

// A joint between the body on its object and a connected body (or the world).
class Joint : public Component {
public:
    ~Joint() override;
    Ref<Rigidbody> ConnectedBody() const { return connectedBody_; }
    void SetConnectedBody(Rigidbody* b);
    Vector3 Anchor() const { return anchor_; }
    void SetAnchor(Vector3 a);
    Vector3 Axis() const { return axis_; }
    void SetAxis(Vector3 a);
    bool EnableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool on);

    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;
    PhysicsCore::Joint* Core() const { return core_; }

protected:
    friend class PhysicsSystem;
    virtual int CoreType() const = 0;
    void Changed();
    Ref<Rigidbody> connectedBody_;
    Vector3 anchor_, axis_{1, 0, 0};
    bool enableCollision_ = false;
    PhysicsCore::Joint* core_ = nullptr;
    bool pending_ = false;
};

class HingeJoint : public Joint {
public:
    const char* KindName() const override { return "HingeJoint"; }
    bool UseLimits() const { return useLimits_; }
    void SetUseLimits(bool on);
    JointLimits Limits() const { return limits_; }
    void SetLimits(const JointLimits& l);
    float Angle() const;
    void Fields(FieldVisitor& v) override;

private:
    int CoreType() const override;
    bool useLimits_ = false;
    JointLimits limits_;
};

class FixedJoint : public Joint {
public:
    const char* KindName() const override { return "FixedJoint"; }

private:
    int CoreType() const override;
};

// The ragdoll joint: a twist about the axis and a swing cone about the swing axis.
class CharacterJoint : public Joint {
public:
    const char* KindName() const override { return "CharacterJoint"; }
    Vector3 SwingAxis() const { return swingAxis_; }
    void SetSwingAxis(Vector3 a);
    float LowTwistLimit() const { return lowTwist_; }
    float HighTwistLimit() const { return highTwist_; }
    float Swing1Limit() const { return swing1_; }
    float Swing2Limit() const { return swing2_; }
    void SetLimits(float lowTwist, float highTwist, float swing1, float swing2);
    void Fields(FieldVisitor& v) override;

private:
    friend class PhysicsSystem;
    int CoreType() const override;
    Vector3 swingAxis_{0, 1, 0};
    float lowTwist_ = -20, highTwist_ = 70, swing1_ = 40, swing2_ = 40;
};

// ---------------------------------------------------------------- queries

// A debug drawing of a query or a collider; recorded, never shown.
struct PhysicsDrawCall {
    enum class Kind { Ray, SphereCast, BoxCast, Overlap, Box, Sphere, Capsule, Mesh, Wheel } kind;
    Vector3 origin;
    Vector3 direction;  // casts: unit direction; shapes: unused
    float distance = 0;
    Vector3 size;  // box full size; x: radius, y: height for spheres and capsules
    Quaternion rotation;
    bool hit = false;
};

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = -1;

    static Vector3 Gravity();
    static void SetGravity(Vector3 g);
    // The world's default for queries that use QueryTriggerInteraction::UseGlobal.
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Brings moved transforms into the world now instead of at the next step.
    static void SyncTransforms();
    // The same for the bodies and colliders at and below `root` alone, in a
    // time that does not grow with the rest of the world; everything else
    // still moves at the next step or full sync.
    static void SyncTransforms(Transform& root);

    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every hit, one per collider, nearest first.
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every hit, one per collider, nearest first, into the caller's list
    // (cleared first); returns the count. The list keeps its capacity, so a
    // query repeated every frame allocates nothing once the list has grown.
    static int RaycastAll(const Ray& ray, std::vector<RaycastHit>& results, float maxDistance = Mathf::Infinity,
                          int layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // At most results.size() hits, any of them when there are more; allocates nothing.
    static int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = Mathf::Infinity,
                               int layerMask = DefaultRaycastLayers,
                               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static int RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results,
                               float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(Vector3 start, Vector3 end, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(const Ray& ray, float radius, float maxDistance = Mathf::Infinity,
                           int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                           int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                                 float maxDistance = Mathf::Infinity,
                                                 int layerMask = DefaultRaycastLayers,
                                                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius, float maxDistance = Mathf::Infinity,
                                                 int layerMask = DefaultRaycastLayers,
                                                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every hit of the sweep into the caller's list, as RaycastAll above.
    static int SphereCastAll(const Ray& ray, float radius, std::vector<RaycastHit>& results,
                             float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit,
                        Quaternion orientation = Quaternion::Identity(), float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction,
                        Quaternion orientation = Quaternion::Identity(), float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Overlaps list colliders in the order they were registered.
    static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every collider into the caller's list (cleared first), in registration
    // order; returns the count and allocates nothing once the list has grown.
    static int OverlapSphere(Vector3 position, float radius, std::vector<Collider*>& results,
                             int layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                     int layerMask = DefaultRaycastLayers,
                                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                             Quaternion orientation = Quaternion::Identity(),
                                             int layerMask = DefaultRaycastLayers,
                                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapCapsule(Vector3 point0, Vector3 point1, float radius,
                                                 int layerMask = DefaultRaycastLayers,
                                                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // The point of the collider nearest to point (the point itself when inside).
    static Vector3 ClosestPoint(Vector3 point, const Collider& collider);

    // Debug drawing of queries and colliders, recorded while enabled.
    static void SetDebugDraw(bool on);
    static bool DebugDraw();
    static void DrawColliders();
    static const std::vector<PhysicsDrawCall>& DebugDrawCalls();
    static void ClearDebugDrawCalls();
};

// ---------------------------------------------------------------- primitives

enum class PrimitiveType { Sphere, Capsule, Cube, Plane };

// A new object in the active scene at the origin, named after its type, with
// the collider of its shape and a MeshRenderer of its size that shares one
// default material: a sphere of diameter 1 (SphereCollider, radius 0.5), a
// capsule 2 high and 1 across along y (CapsuleCollider), a unit cube
// (BoxCollider) and a flat 10 x 10 plane facing up (MeshCollider of two
// triangles). The collider is an ordinary component: it can be removed.
GameObject* CreatePrimitive(PrimitiveType type);

}  // namespace Engine
