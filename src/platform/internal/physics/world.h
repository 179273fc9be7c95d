// The Bullet world behind the physics components: bodies, colliders, joints,
// wheels, queries and per-step contact and trigger events. Knows nothing of
// the scene model; the component layer owns the handles it creates and feeds
// it poses. Bullet's types are only forward-declared here.
#pragma once

#include "platform/internal/engine/placed_list.h"
#include "platform/math.h"
#include "platform/physics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct btBroadphaseProxy;
class btCollisionShape;
class btCollisionObject;
class btRigidBody;
class btTypedConstraint;
class btRaycastVehicle;
class btCompoundShape;

namespace Engine::PhysicsCore {

class PhysicsWorld;
class Body;
class Collider;

// A hint that the cache line of `p` is read soon. Each step walks tens of
// thousands of pairs, manifolds and objects that lie apart in memory, most
// of them out of the caches at a crowd's size: a pass names the ones a few
// iterations ahead so that their misses overlap. It changes nothing a pass
// reads or does.
inline void Prefetch(const void* p) { __builtin_prefetch(p, 0, 3); }

struct BulletState;
class ProxyPairCache;
class EngineDynamicsWorld;
struct VehicleRig;

enum class Severity { Warning, Error };
using DiagnosticSink = std::function<void(Severity, const std::string&)>;

// Capsule heights are total heights, caps included (as designers give them).
enum class ShapeType { Box, Sphere, Capsule, Mesh };

struct MeshData {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three indices per triangle
};

// Sizes are world-scaled already (the component layer applies the transform's scale).
struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    Vector3 size{1, 1, 1};  // box: full size
    float radius = 0.5f;    // sphere, capsule
    float height = 2;       // capsule
    int direction = 1;      // capsule axis: 0 X, 1 Y, 2 Z
    bool convex = false;    // mesh; a mesh on a body is always used as its convex hull
    std::shared_ptr<const MeshData> mesh;
};

enum class Combine { Average, Minimum, Multiply, Maximum };

struct Material {
    float friction = 0.6f;
    float bounciness = 0;
    Combine frictionCombine = Combine::Average;
    Combine bounceCombine = Combine::Average;
};

// What is heard of a collider's contacts: its collisions (entry and exit),
// their stays, its trigger contacts (those of a trigger, or of a solid
// collider meeting one: entry and exit) and their stays.
enum Hearing : uint8_t {
    HearsCollisions = 1,
    HearsCollisionStays = 2,
    HearsTriggers = 4,
    HearsTriggerStays = 8,
    HearsAll = 15,
};

// Who hears a collider's contacts: its `Hearing` bits, and the layers
// whose trigger stays none of its stay listeners hears (none when it hears
// no trigger stays).
struct Listening {
    uint8_t hearing = HearsAll;
    uint32_t stayDeafLayers = 0;
};

// The fields each step's contacts read come first: with the collider's id
// they share its first cache line (a crowd's step reads tens of thousands of
// colliders, most of them out of the caches).
struct ColliderDesc {
    void* user = nullptr;
    // Who hears the collider's contacts: `Hearing` bits.
    uint8_t hearing = HearsAll;
    bool isTrigger = false;
    int layer = 0;
    uint32_t stayDeafLayers = 0;  // see `Listening`
    ShapeDesc shape;
    // Relative to the body's pose for a collider on a body; the world pose otherwise.
    Vector3 position;
    Quaternion rotation;
    Material material;
};

struct BodyDesc {
    Vector3 position;
    Quaternion rotation;
    float mass = 1;
    bool kinematic = false;
    bool useGravity = true;
    float drag = 0;
    float angularDrag = 0.05f;
    float maxAngularVelocity = 7;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    int layer = 0;
    void* user = nullptr;
};

class Collider {
public:
    uint64_t Id() const { return id_; }
    // Whether anyone hears this collider's contacts of one kind: a pair that
    // neither side hears is left out of the step's events, and a pair with a
    // trigger that neither side hears is never formed (it has no response).
    bool Hears(bool trigger) const {
        return desc_.hearing & (trigger ? HearsTriggers | HearsTriggerStays : HearsCollisions | HearsCollisionStays);
    }
    // Entries and exits, or stays.
    bool Hears(bool trigger, bool stays) const { return desc_.hearing & HearingOf(trigger, stays); }
    // The `Hearing` bit of one kind of contact.
    static uint8_t HearingOf(bool trigger, bool stays) {
        return trigger ? (stays ? HearsTriggerStays : HearsTriggers) : (stays ? HearsCollisionStays : HearsCollisions);
    }
    uint8_t Hearing() const { return desc_.hearing; }
    // Its `Hearing` bits for its contacts with another collider.
    uint8_t HearingWith(const Collider& other) const {
        return DeafToStaysOf(other.desc_.layer) ? desc_.hearing & ~HearsTriggerStays : desc_.hearing;
    }
    // Whether it hears anything of a trigger contact with a collider of a
    // layer, or (-1) with a body's solid colliders, whose layers may differ.
    bool HearsTriggersWith(int layer) const {
        return unsigned(layer) < 32 ? TriggerPairLayers() >> layer & 1 : Hears(true);
    }
    // A change of the trigger side lets the pair cache decide this
    // collider's pairs again, as a layer change does.
    void SetHearing(Listening listening);
    Body* AttachedBody() const { return body_; }
    bool IsTrigger() const { return desc_.isTrigger; }
    int Layer() const { return desc_.layer; }
    const ShapeDesc& Shape() const { return desc_.shape; }
    const Material& GetMaterial() const { return desc_.material; }
    void* User() const { return desc_.user; }
    void SetUser(void* u) { desc_.user = u; }

    void SetTrigger(bool trigger);
    // Out of the world and back, keeping everything it is made of: a
    // parked collider meets nothing, is found by no query and hears nothing,
    // and returning it allocates nothing (a melee weapon's trigger switched
    // on for every strike). Only for a collider that stands alone (a trigger,
    // or a static collider); false, and nothing changed, for any other.
    bool SetParked(bool parked);
    bool Parked() const { return parked_; }
    void SetLayer(int layer);
    void SetMaterial(const Material& m);
    void SetShape(const ShapeDesc& shape);
    // A box's size or a sphere's radius and the pose, changed on the shape
    // itself: the collider keeps its identity, so what is inside it stays
    // inside (no enter again, no exit) and nothing is allocated. Only for a
    // collider that stands alone (a trigger, or a static collider); false,
    // and nothing changed, for any other (a solid part of a body's compound
    // or another kind of shape), which then takes SetShape.
    bool ResizeInPlace(const ShapeDesc& shape, Vector3 position, Quaternion rotation);
    // Local to the body for a collider on a body, the world pose otherwise.
    void SetPose(Vector3 position, Quaternion rotation);
    Vector3 LocalPosition() const { return desc_.position; }
    Quaternion LocalRotation() const { return desc_.rotation; }
    Vector3 WorldPosition() const;
    Quaternion WorldRotation() const;
    Bounds WorldBounds() const;
    // The point itself when it lies inside; meshes answer with their bounds.
    Vector3 ClosestPoint(Vector3 point) const;

private:
    bool DeafToStaysOf(int layer) const { return unsigned(layer) < 32 && desc_.stayDeafLayers >> layer & 1; }
    // The layers of the trigger contacts it hears, for its pairs.
    uint32_t TriggerPairLayers() const {
        if (desc_.hearing & HearsTriggers) return ~0u;
        return desc_.hearing & HearsTriggerStays ? ~desc_.stayDeafLayers : 0u;
    }

    friend class PhysicsWorld;
    friend class Body;
    friend struct BulletState;
    friend class ProxyPairCache;
    friend class Wheel;
    uint64_t id_ = 0;
    Body* body_ = nullptr;
    ColliderDesc desc_;
    PhysicsWorld* world_ = nullptr;
    btCollisionShape* shape_ = nullptr;    // owned, built from desc_.shape
    void* meshStorage_ = nullptr;          // owned triangle storage of a static mesh
    btCollisionObject* object_ = nullptr;  // owned when the collider stands alone (static or trigger)
    int childIndex_ = -1;                  // index in the body's compound when solid on a body
    float volume_ = 0;
    bool parked_ = false;                       // object_ kept out of the world
    std::vector<btBroadphaseProxy*> partners_;  // of object_'s proxy, kept by the pair cache
    int groundOf_ = 0;                          // wheels standing on it
    size_t listPlace_ = 0;                      // in the world's list
    template <class>
    friend class Detail::PlacedList;
};

class Joint;
class Wheel;

class Body {
public:
    uint64_t Id() const { return id_; }
    void* User() const { return desc_.user; }
    void SetUser(void* u) { desc_.user = u; }

    Vector3 Position() const;
    Quaternion Rotation() const;
    // Teleports: at once, and no velocity results.
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetPose(Vector3 p, Quaternion q);
    // A kinematic body reaches the target during the next step and pushes what
    // it meets; a dynamic one is placed there.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 w);

    float Mass() const { return desc_.mass; }
    void SetMass(float m);
    float Drag() const { return desc_.drag; }
    void SetDrag(float d);
    float AngularDrag() const { return desc_.angularDrag; }
    void SetAngularDrag(float d);
    float MaxAngularVelocity() const { return desc_.maxAngularVelocity; }
    void SetMaxAngularVelocity(float w);
    bool UseGravity() const { return desc_.useGravity; }
    void SetUseGravity(bool on);
    bool IsKinematic() const { return desc_.kinematic; }
    void SetKinematic(bool on);
    RigidbodyConstraints Constraints() const { return desc_.constraints; }
    void SetConstraints(RigidbodyConstraints c);
    int Layer() const { return desc_.layer; }
    void SetLayer(int layer);

    Vector3 CenterOfMass() const { return com_; }  // local to the pose
    Vector3 WorldCenterOfMass() const;
    void SetCenterOfMass(Vector3 local);
    void ResetCenterOfMass();
    Vector3 InertiaTensor() const { return inertia_; }
    void SetInertiaTensor(Vector3 diagonal);
    Quaternion InertiaTensorRotation() const { return inertiaRotation_; }
    void SetInertiaTensorRotation(Quaternion q) { inertiaRotation_ = q; }
    void ResetInertiaTensor();

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void AddForce(Vector3 f, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 f, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 t, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 t, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 f, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
    // Falls off linearly to zero at the radius (a radius of 0 reaches everywhere),
    // measured from the centre to the nearest point of the body's bounds.
    void AddExplosionForce(float force, Vector3 centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);
    // Force and torque waiting for the next step (Force and Acceleration modes).
    Vector3 AccumulatedForce() const;
    Vector3 AccumulatedTorque() const;

    const std::vector<Collider*>& Colliders() const { return colliders_; }
    Bounds WorldBounds() const;
    btRigidBody* Native() const { return rigid_; }

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend class Joint;
    friend class Wheel;
    friend struct BulletState;
    friend struct VehicleRig;
    friend class ProxyPairCache;
    bool Check(Vector3 v, const char* what) const;
    bool Check(Quaternion q, const char* what) const;
    void Rebuild();
    void ApplyMassProperties();
    void ApplyKindFlags();
    void ApplyMaterials();
    void SyncTriggers();
    void CacheStepLimits();
    Vector3 InverseInertiaTimes(Vector3 v) const;
    Vector3 InertiaTimes(Vector3 v) const;

    // What each step reads of every body first, in one cache line or two.
    uint64_t id_ = 0;
    btRigidBody* rigid_ = nullptr;      // owned
    Collider* sole_ = nullptr;          // the only solid collider, when there is exactly one
    std::vector<Collider*> children_;   // compound child index -> collider
    std::vector<Collider*> colliders_;  // creation order
    Vector3 preStepVelocity_;
    Vector3 appliedCom_;  // the centre of mass Bullet's transform was built with
    PhysicsWorld* world_ = nullptr;
    BodyDesc desc_;
    btCompoundShape* compound_ = nullptr;  // owned
    btCollisionShape* empty_ = nullptr;    // owned, stands in while no solid collider exists
    std::vector<Joint*> joints_;
    std::vector<Wheel*> wheels_;
    Vector3 com_;
    bool customCom_ = false;
    Vector3 inertia_{1, 1, 1};
    bool customInertia_ = false;
    Quaternion inertiaRotation_;
    bool hasTarget_ = false;
    Vector3 targetPosition_;
    Quaternion targetRotation_;
    Vector3 pendingImpulse_;
    Vector3 pendingAngularImpulse_;
    bool inWorld_ = false;
    bool queued_ = false;  // has a target or impulses for the next step
    void Queue();
    struct VehicleRig* vehicle_ = nullptr;      // owned, while the body has wheels
    std::vector<btBroadphaseProxy*> partners_;  // of rigid_'s proxy, kept by the pair cache
    size_t listPlace_ = 0;                      // in the world's list
    int nonStaticPlace_ = -1;                   // in Bullet's list of non-static bodies, -1 when not in it
    template <class>
    friend class Detail::PlacedList;
    friend class EngineDynamicsWorld;
};

enum class JointType { Hinge, Fixed, Character };

struct JointDesc {
    JointType type = JointType::Hinge;
    Body* body = nullptr;
    Body* connected = nullptr;  // null: anchored to the world
    Vector3 anchor;             // local to body's pose
    Vector3 axis{1, 0, 0};      // local to body's pose (the hinge or twist axis)
    Vector3 swingAxis{0, 1, 0};
    bool useLimits = false;
    float minAngle = 0, maxAngle = 0;                                                    // hinge, degrees
    float lowTwistLimit = -20, highTwistLimit = 70, swing1Limit = 40, swing2Limit = 40;  // degrees
    bool enableCollision = false;
};

class Joint {
public:
    const JointDesc& Desc() const { return desc_; }
    // False once either body is gone.
    bool Valid() const { return constraint_ != nullptr; }
    void SetLimits(bool useLimits, float minDegrees, float maxDegrees);
    // The hinge's current angle in degrees (0 for other joints).
    float Angle() const;

private:
    friend class PhysicsWorld;
    friend class Body;
    void Build();
    void Release();
    PhysicsWorld* world_ = nullptr;
    JointDesc desc_;
    // The connected frame as first built, local to the connected body's pose (or the world).
    Vector3 connectedAnchor_;
    Quaternion connectedFrame_;
    Quaternion bodyFrame_;
    bool framed_ = false;
    btTypedConstraint* constraint_ = nullptr;
};

struct WheelDesc {
    Vector3 center;  // local to the body's pose: the wheel's centre at full compression
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    float spring = 35000, damper = 4500;  // N/m, N·s/m
    float friction = 1.5f;                // tyre grip against the suspension load
};

struct WheelHitData {
    Vector3 point, normal, forwardDir, sidewaysDir;
    float force = 0;
    Collider* collider = nullptr;
};

// A wheel collider: one wheel of Bullet's ray-cast vehicle on its body.
class Wheel {
public:
    Body* AttachedBody() const { return body_; }
    float MotorTorque() const { return motorTorque_; }
    void SetMotorTorque(float t);
    float BrakeTorque() const { return brakeTorque_; }
    void SetBrakeTorque(float t);
    float SteerAngle() const { return steerAngle_; }
    void SetSteerAngle(float degrees);
    float Radius() const { return desc_.radius; }
    void SetRadius(float r);
    float SuspensionDistance() const { return desc_.suspensionDistance; }
    void SetSuspensionDistance(float d);
    Vector3 Center() const { return desc_.center; }
    void SetCenter(Vector3 c);
    const WheelDesc& Desc() const { return desc_; }

    float Rpm() const { return rpm_; }
    bool IsGrounded() const;
    bool GetGroundHit(WheelHitData& hit) const;
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;

    // While recording: every command given, in order, bounded to the most recent.
    void SetRecordCommands(bool on) { commands_.SetRecording(on); }
    const std::vector<WheelCommand>& Commands() const { return commands_.Entries(); }
    void ClearCommands() { commands_.Clear(); }

private:
    friend class PhysicsWorld;
    friend struct BulletState;
    friend struct VehicleRig;
    void Record(WheelCommandKind kind, Vector3 v);
    PhysicsWorld* world_ = nullptr;
    Body* body_ = nullptr;
    WheelDesc desc_;
    float motorTorque_ = 0, brakeTorque_ = 0, steerAngle_ = 0;
    float rpm_ = 0;
    float lastRotation_ = 0;
    int index_ = -1;  // in the body's vehicle
    Collider* ground_ = nullptr;
    size_t listPlace_ = 0;  // in the world's list
    template <class>
    friend class Detail::PlacedList;
    void SetGround(Collider* c) {
        if (c == ground_) return;
        if (ground_) --ground_->groundOf_;
        if (c) ++c->groundOf_;
        ground_ = c;
    }
    WheelCommandLog commands_;
};

struct QueryHit {
    Vector3 point, normal;
    float distance = 0;
    Collider* collider = nullptr;
};

struct QueryFilter {
    int layerMask = -1;
    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal;
};

enum class ContactPhase { Enter, Stay, Exit };

// Normals point from b toward a.
struct ContactPointData {
    Vector3 point, normal;
    float separation = 0;
};

// One pair's event of a step; a has the lower id. The colliders read null once
// destroyed while the events are being delivered. A trigger's event carries
// no points, velocity or impulse: nobody hears them. A stay that neither
// side hears is no event.
struct ContactEvent {
    ContactPhase phase;
    bool trigger;
    // The sides that heard the event's kind as the step ended, a 1 and b 2:
    // delivery passes the others by without a look at their colliders.
    uint8_t heard;
    Collider* a;
    Collider* b;
    Vector3 relativeVelocity;  // b's body relative to a's, before the step's solver
    Vector3 impulse;           // total impulse the step applied to a
    uint32_t firstPoint, pointCount;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(DiagnosticSink sink = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetDiagnostics(DiagnosticSink sink) { sink_ = std::move(sink); }
    void Report(Severity s, const std::string& message) const;

    Vector3 Gravity() const { return gravity_; }
    void SetGravity(Vector3 g);
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    bool LayersCollide(int a, int b) const;
    bool QueriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }

    Body* CreateBody(const BodyDesc& desc);
    void DestroyBody(Body* body);  // its colliders become static where they are; its joints and wheels go
    Collider* CreateCollider(Body* body, const ColliderDesc& desc);
    void DestroyCollider(Collider* collider);
    Joint* CreateJoint(const JointDesc& desc);
    void DestroyJoint(Joint* joint);
    Wheel* CreateWheel(Body* body, const WheelDesc& desc);
    void DestroyWheel(Wheel* wheel);

    // One fixed step; then Events() holds its contact and trigger events.
    void Step(float dt);
    uint64_t StepCount() const { return steps_; }
    std::span<const ContactEvent> Events() const {
        if (!forgotten_.empty()) ForgetInEvents();
        return events_;
    }
    std::span<const ContactPointData> EventPoints() const { return eventPoints_; }

    // Queries. A zero or non-finite direction finds nothing; an infinite
    // distance is clamped to MaxQueryDistance.
    static constexpr float MaxQueryDistance = 1e4f;
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, QueryFilter f, QueryHit* hit = nullptr) const;
    void RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, QueryFilter f,
                    std::vector<QueryHit>& out) const;
    // Fills at most buffer.size() hits (any of them when there are more) and allocates nothing.
    int RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<QueryHit> buffer, float maxDistance,
                        QueryFilter f) const;
    bool Linecast(Vector3 start, Vector3 end, QueryFilter f, QueryHit* hit = nullptr) const;
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, QueryFilter f,
                    QueryHit* hit = nullptr) const;
    void SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance, QueryFilter f,
                       std::vector<QueryHit>& out) const;
    bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, Quaternion orientation, float maxDistance,
                 QueryFilter f, QueryHit* hit = nullptr) const;
    // Overlaps come in creation order of the colliders.
    void OverlapSphere(Vector3 center, float radius, QueryFilter f, std::vector<Collider*>& out) const;
    int OverlapSphereNonAlloc(Vector3 center, float radius, std::span<Collider*> buffer, QueryFilter f) const;
    void OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, QueryFilter f,
                    std::vector<Collider*>& out) const;
    void OverlapCapsule(Vector3 point0, Vector3 point1, float radius, QueryFilter f, std::vector<Collider*>& out) const;
    bool CheckSphere(Vector3 center, float radius, QueryFilter f) const;

    BulletState& State() const { return *state_; }

private:
    friend class Body;
    friend class Collider;
    friend class Joint;
    friend class Wheel;
    friend struct BulletState;
    // Takes a collider out of the step's bookkeeping: its last step's pairs
    // end without an exit and its pending events name it as null. Both are
    // done later, in one pass for every collider taken out meanwhile (the
    // pairs at the next gather, the events when they are next read), so a
    // removal costs the same however many pairs the world holds.
    void RemoveFromEvents(Collider* c);
    void ForgetInEvents() const;
    bool Forgotten(uint64_t id) const;
    void RefreshPairs(int a, int b);
    // Each busy body's triggers follow its pose.
    void SyncBusyTriggers();
    void GatherEvents(float dt);
    void ReserveEventRoom(size_t manifolds, size_t touches);

    DiagnosticSink sink_;
    std::unique_ptr<BulletState> state_;
    Vector3 gravity_{0, -9.81f, 0};
    uint32_t layerMasks_[32];
    bool queriesHitTriggers_ = true;
    uint64_t nextId_ = 1;
    uint64_t steps_ = 0;
    Detail::PlacedList<std::unique_ptr<Body>> bodies_;
    Detail::PlacedList<std::unique_ptr<Collider>> colliders_;
    std::vector<std::unique_ptr<Joint>> joints_;
    Detail::PlacedList<std::unique_ptr<Wheel>> wheels_;
    mutable std::vector<ContactEvent> events_;
    // Taken out since the events were gathered: the colliders, which the
    // events forget when read, and their ids (never reused), whose pairs the
    // next gather passes over.
    mutable std::vector<Collider*> forgotten_;
    std::vector<uint64_t> forgottenIds_;
    std::vector<ContactPointData> eventPoints_;
    std::vector<Body*> queued_;  // bodies with work before the next step
    std::vector<Body*> busy_;    // bodies with triggers to carry or wheels to run
    bool busyDirty_ = true;
};

}  // namespace Engine::PhysicsCore
