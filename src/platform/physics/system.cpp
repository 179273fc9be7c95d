/*
 * Mirrors the engine's rigidbodies, colliders and joints into a PhysicsCore world and carries its
 * contacts and query results back to the components. Colliders and joints are marked first and
 * enter or leave the world in Flush, which every sync and every query that goes through Ready runs
 * beforehand. A step pushes moved transforms into the world, refreshes who listens for contacts,
 * steps, and writes body poses back; AfterPhysicsStep hands the events to the hooks. Synced poses,
 * scales and layers kept on the components, with syncedStamp_, limit a sync to what changed. Core
 * bodies and colliders point back to their component through their user pointer.
 */
#include "platform/internal/physics/system.h"

#include "platform/internal/engine/scratch.h"

#include <algorithm>
#include <cmath>

namespace Engine {

ENGINE_REGISTER(PhysicMaterial);
ENGINE_REGISTER(Rigidbody);
ENGINE_REGISTER(BoxCollider);
ENGINE_REGISTER(SphereCollider);
ENGINE_REGISTER(CapsuleCollider);
ENGINE_REGISTER(MeshCollider);
ENGINE_REGISTER(WheelCollider);
ENGINE_REGISTER(HingeJoint);
ENGINE_REGISTER(FixedJoint);
ENGINE_REGISTER(CharacterJoint);

namespace {

// Exists for the sake of its initializer, which hands the Runtime a factory for the system during
// static initialization. The local of the same name in Flush is a different thing and hides this
// one.
const bool registered = [] {
    Runtime::RegisterDefaultSystem([] { return std::make_unique<PhysicsSystem>(); });
    return true;
}();

// Scales pass through here before they size a shape or are compared, so a mirrored object keeps
// positive sizes: (-2, 1, 1) becomes (2, 1, 1). It also means that flipping the sign of an axis
// does not count as a rescale.
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Counts the parents above t, so a root has depth 0. RegisterBody sorts bodies by it; t must not
// be null.
int Depth(const Transform* t) {
    int d = 0;
    for (; t->Parent(); t = t->Parent()) ++d;
    return d;
}

// The pose of a point of t relative to ancestor, from local values only, so
// that it stays bit-for-bit the same while the ancestor moves.
void RelativePose(const Transform& t, const Transform& ancestor, Vector3 point, Vector3& pos, Quaternion& rot) {
    pos = point;
    rot = Quaternion::Identity();
    // Climbs from t up to, but not including, the ancestor, and at each level scales, then
    // rotates, then offsets. When t is the ancestor itself the loop does not run and the rotation
    // stays identity.
    for (const Transform* x = &t; x && x != &ancestor; x = x->Parent()) {
        pos = x->LocalRotation() * Vector3::Scale(x->LocalScale(), pos) + x->LocalPosition();
        rot = x->LocalRotation() * rot;
    }
    // A body's pose has position and rotation but no scale, so the ancestor's scale has to go into
    // the offset here. Without rotation, a point 0.5 along x on a child with scale 2 at local x =
    // 1 gives 0.5 * 2 + 1 = 2, and an ancestor scale of 3 makes that 6.
    pos = Vector3::Scale(ancestor.LossyScale(), pos);
}

// Where a collider's shape sits: relative to its body when it has one (the
// body's pose carries it), else in the world.
void ColliderPose(const Transform& t, const Transform* body, Vector3 center, Vector3& pos, Quaternion& rot) {
    if (body) {
        RelativePose(t, *body, center, pos, rot);
    } else {
        pos = t.TransformPoint(center);
        rot = t.Rotation();
    }
}

// Builds the core shape with the scale already multiplied in, since the core gets no scale of its
// own. The callers pass absolute scales. A wheel never comes here: RegisterCollider returns before
// it asks for a shape, and ResizeInPlace accepts boxes and spheres only.
PhysicsCore::ShapeDesc ShapeOf(const Collider& c, Vector3 scale) {
    PhysicsCore::ShapeDesc s;
    if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
        s.type = PhysicsCore::ShapeType::Box;
        s.size = Vector3::Scale(b->Size(), scale);
    } else if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
        s.type = PhysicsCore::ShapeType::Sphere;
        // A sphere cannot be stretched along one axis, so the largest scale wins: radius 0.5 under
        // (1, 3, 2) becomes 1.5.
        s.radius = sp->Radius() * std::max({scale.x, scale.y, scale.z});
    } else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
        s.type = PhysicsCore::ShapeType::Capsule;
        s.direction = k->Direction();
        // A direction outside 0 to 2 is measured along y. The height follows the scale of the
        // capsule's own axis and the radius the larger of the other two: direction 1, radius 0.5
        // and height 2 under (2, 3, 1) give radius 0.5 * 2 = 1 and height 2 * 3 = 6.
        int d = s.direction >= 0 && s.direction <= 2 ? s.direction : 1;
        float along = d == 0 ? scale.x : d == 1 ? scale.y : scale.z;
        float across = d == 0   ? std::max(scale.y, scale.z)
                       : d == 1 ? std::max(scale.x, scale.z)
                                : std::max(scale.x, scale.y);
        s.radius = k->Radius() * across;
        s.height = k->Height() * along;
    } else if (auto* m = dynamic_cast<const MeshCollider*>(&c)) {
        s.type = PhysicsCore::ShapeType::Mesh;
        s.convex = m->Convex();
        // The scaled vertices are a fresh copy made for this collider. Since the scale is baked
        // into them, a later change of scale needs a new shape, which is why a sync re-registers
        // rescaled colliders.
        auto data = std::make_shared<PhysicsCore::MeshData>();
        data->vertices.reserve(m->Vertices().size());
        for (Vector3 v : m->Vertices()) data->vertices.push_back(Vector3::Scale(v, scale));
        data->triangles = m->Triangles();
        s.mesh = std::move(data);
    }
    return s;
}

// Compares type pointers, so it matches exactly the listed types and not a type registered
// separately for a class derived from one of them. A null type matches nothing. The table is built
// on the first call.
bool IsPhysicsType(const ComponentType* t) {
    static const ComponentType* types[] = {
        &ComponentRegistry::TypeOf<Transform>(),       &ComponentRegistry::TypeOf<Rigidbody>(),
        &ComponentRegistry::TypeOf<BoxCollider>(),     &ComponentRegistry::TypeOf<SphereCollider>(),
        &ComponentRegistry::TypeOf<CapsuleCollider>(), &ComponentRegistry::TypeOf<MeshCollider>(),
        &ComponentRegistry::TypeOf<WheelCollider>(),   &ComponentRegistry::TypeOf<HingeJoint>(),
        &ComponentRegistry::TypeOf<FixedJoint>(),      &ComponentRegistry::TypeOf<CharacterJoint>()};
    for (const ComponentType* p : types)
        if (p == t) return true;
    return false;
}

// Keeps one throwing hook from stopping the receivers after it: the error is logged with the
// hook's name and the component, and delivery goes on. Only exceptions derived from std::exception
// are caught here.
void CallGuarded(const char* hook, Component& c, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(std::string(e.what()) + " (in " + hook + " of " + c.ToString() + ")");
    }
}

}  // namespace

// ---------------------------------------------------------------- system

PhysicsSystem::PhysicsSystem() {
    // The core knows nothing of the engine's log, so it reports through this callback. Whatever is
    // not a warning is logged as an error.
    world_ = std::make_unique<PhysicsCore::PhysicsWorld>([](PhysicsCore::Severity s, const std::string& m) {
        if (s == PhysicsCore::Severity::Warning)
            Debug::LogWarning(m);
        else
            Debug::LogError(m);
    });
    // Without a Runtime there are no settings to read, and the world keeps its own defaults. The
    // same holds below when the settings have no "physics" entry.
    if (!Runtime::Exists()) return;
    // Content settings: settings/world.json, "physics": {"gravity": [x, y, z],
    // "queriesHitTriggers": bool, "ignoreLayerCollisions": [[layer, layer], ...]}
    // with layers by name or number.
    const Json::Value& w = Runtime::Current().WorldSettings();
    if (!w.is_object() || !w.contains("physics")) return;
    const Json::Value& p = w["physics"];
    // One guard covers the whole block, so a malformed value ends the reading: settings applied
    // before it stand and those after it are skipped. A gravity with two numbers throws at the
    // third, before SetGravity is called, and the two later settings are not read either.
    try {
        if (p.contains("gravity")) {
            const auto& g = p["gravity"];
            world_->SetGravity({g.at(0).get<float>(), g.at(1).get<float>(), g.at(2).get<float>()});
        }
        if (p.contains("queriesHitTriggers")) world_->SetQueriesHitTriggers(p["queriesHitTriggers"].get<bool>());
        if (p.contains("ignoreLayerCollisions")) {
            auto layerOf = [](const Json::Value& v) {
                if (v.is_string()) return LayerMask::NameToLayer(v.get<std::string>());
                // A value that IntegerIn gives no result for turns into -1, which the range check
                // below rejects.
                return static_cast<int>(Json::IntegerIn(v, 0, 31).value_or(-1));
            };
            for (const auto& pair : p["ignoreLayerCollisions"]) {
                int a = layerOf(pair.at(0)), b = layerOf(pair.at(1));
                if (a < 0 || b < 0 || a > 31 || b > 31) {
                    Debug::LogError("physics settings: unknown layer in ignoreLayerCollisions " + pair.dump());
                    // An unknown layer costs only its own pair; the pairs after it still count.
                    continue;
                }
                world_->IgnoreLayerCollision(a, b, true);
            }
        }
    } catch (const std::exception& e) {
        Debug::LogError(std::string("physics settings: ") + e.what());
    }
}

PhysicsSystem::~PhysicsSystem() {
    // Components that outlive the system (none should) must not reach into a dead world.
    for (Rigidbody* rb : bodies_) rb->body_ = nullptr;
    // A wheel is listed here with wheel_ set instead of core_, so it has a second pointer to
    // clear.
    for (Collider* c : colliders_) {
        c->core_ = nullptr;
        if (auto* w = dynamic_cast<WheelCollider*>(c)) w->wheel_ = nullptr;
    }
    for (Joint* j : joints_) j->core_ = nullptr;
}

// Looks without creating: the result is null when there is no Runtime or it holds no physics
// system yet. Get goes further and adds the system on first use.
PhysicsSystem* PhysicsSystem::Find() {
    return Runtime::Exists() ? Runtime::Current().GetSystem<PhysicsSystem>() : nullptr;
}

PhysicsSystem& PhysicsSystem::Get() {
    if (PhysicsSystem* s = Find()) return *s;
    return Runtime::Current().AddSystem<PhysicsSystem>();
}

// Finds the nearest Rigidbody at or above the collider that has a core body. One that is not
// registered is passed over and the climb goes on, so a collider can belong to a body further up
// until the nearer one registers; RegisterBody then marks it and Flush moves it across.
Rigidbody* PhysicsSystem::BodyFor(const Collider& c) const {
    for (const Transform* t = c.GetTransform(); t; t = t->Parent())
        if (Rigidbody* rb = t->GetGameObject()->GetComponent<Rigidbody>())
            if (rb->body_) return rb;
    return nullptr;
}

// Creates the core body from the component's fields, then marks the colliders below it and its
// joints instead of attaching them at once; the next Flush does that. A second call while the body
// exists does nothing.
void PhysicsSystem::RegisterBody(Rigidbody& rb) {
    if (rb.body_) return;
    Transform& t = *rb.GetTransform();
    PhysicsCore::BodyDesc d;
    d.position = t.Position();
    d.rotation = t.Rotation();
    d.mass = rb.mass_;
    d.kinematic = rb.isKinematic_;
    d.useGravity = rb.useGravity_;
    d.drag = rb.drag_;
    d.angularDrag = rb.angularDrag_;
    d.maxAngularVelocity = rb.maxAngularVelocity_;
    d.constraints = rb.constraints_;
    d.layer = rb.GetGameObject()->Layer();
    d.user = &rb;
    rb.body_ = world_->CreateBody(d);
    rb.transform_ = &t;
    // Centre of mass and inertia are handed over only when flagged as custom; otherwise the values
    // the core body has by itself stand.
    if (rb.customCom_) rb.body_->SetCenterOfMass(rb.com_);
    if (rb.customInertia_) rb.body_->SetInertiaTensor(rb.inertia_);
    rb.body_->SetInertiaTensorRotation(rb.inertiaRotation_);
    // These fields hold the velocity a body starts with. UnregisterBody clears them, so a body
    // that is registered again starts at rest unless they were set in between.
    if (rb.velocity_ != Vector3{}) rb.body_->SetVelocity(rb.velocity_);
    if (rb.angularVelocity_ != Vector3{}) rb.body_->SetAngularVelocity(rb.angularVelocity_);
    // Records the pose the body was created with, so the next SyncBody finds no difference and
    // leaves the body alone.
    rb.syncedPosition_ = d.position;
    rb.syncedRotation_ = d.rotation;
    // Parents first, so that writing poses back after a step never moves a child body.
    int depth = Depth(&t);
    auto at =
        std::find_if(bodies_.begin(), bodies_.end(), [&](Rigidbody* o) { return Depth(o->GetTransform()) > depth; });
    // Goes in ahead of the first deeper body, which keeps the list sorted by depth and equal
    // depths in order of registration. With depths 0, 1, 1, 3 a new body of depth 1 lands just
    // before the 3.
    bodies_.insert(at, &rb);
    // The active colliders below the body, as GetComponentsInChildren finds them.
    bodyTree_.clear();
    t.Descendants(bodyTree_);
    for (Transform* below : bodyTree_) {
        GameObject* go = below->GetGameObject();
        if (!go->ActiveInHierarchy()) continue;
        // Colliders already in the world are marked too. Flush compares the body each is attached
        // to with the one BodyFor finds now, and rebuilds only where they differ. A released
        // collider is still in the component list but must not be marked.
        for (const auto& comp : go->Components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && !c->HandleReleased()) MarkCollider(*c);
    }
    for (Joint* j : rb.GetComponents<Joint>()) MarkJoint(*j);
    // Joints that waited for a body try again. Both lists keep their memory:
    // a pooled ragdoll registers a dozen jointed bodies on every activation.
    waitingScratch_.swap(waitingJoints_);
    // Marking is enough here: a joint that still lacks a body goes back to waitingJoints_ when
    // Flush tries to register it.
    for (const Ref<Joint>& j : waitingScratch_)
        if (Joint* joint = j.Get()) MarkJoint(*joint);
    waitingScratch_.clear();
}

// Joints and colliders are taken off first, because they were created against the core body that
// is destroyed at the end. They are marked and not registered on the spot, since BodyFor would
// still find this body while body_ is set. By the next Flush the colliders go to a body further up
// or stand in the world alone, and the joints wait for their bodies.
void PhysicsSystem::UnregisterBody(Rigidbody& rb) {
    if (!rb.body_) return;
    rb.velocity_ = {};
    rb.angularVelocity_ = {};
    // Over copies of the lists, which the unregistering shortens; the copies'
    // memory is kept, as a pooled ragdoll unregisters its bodies on every return.
    jointsLeft_.assign(joints_.begin(), joints_.end());
    for (Joint* j : jointsLeft_) {
        if (j->GetComponent<Rigidbody>() == &rb || j->connectedBody_.Get() == &rb) {
            // Unregistering clears the pending mark, so the new mark has to come after it; the
            // other way round it would be lost. The same goes for the colliders below.
            UnregisterJoint(*j);
            MarkJoint(*j);
        }
    }
    collidersLeft_.assign(rb.attachedColliders_.begin(), rb.attachedColliders_.end());
    for (Collider* c : collidersLeft_) {
        if (c->attached_.Get() == &rb) {
            UnregisterCollider(*c);
            MarkCollider(*c);
        }
    }
    world_->DestroyBody(rb.body_);
    rb.body_ = nullptr;
    // Listed once, while it has its body: the search stops there.
    if (auto at = std::find(bodies_.begin(), bodies_.end(), &rb); at != bodies_.end()) bodies_.erase(at);
}

// Enters a collider for the next Flush, once, as long as pending_ is set. Clearing the flag is how
// a mark is cancelled: the entry stays in the list and Flush passes over it. If the collider is
// then marked again it is listed twice, but the first entry clears the flag and the second does
// nothing.
void PhysicsSystem::MarkCollider(Collider& c) {
    if (c.pending_) return;
    c.pending_ = true;
    pendingColliders_.push_back(&c);
}

// Parks the core collider instead of destroying it, so that enabling it again needs no new shape.
// It stays attached to its body and listed, and syncs pass it by. Wheels and colliders without a
// core object are unregistered instead.
void PhysicsSystem::DisableCollider(Collider& c) {
    if (!c.core_ || c.isWheel_) {
        UnregisterCollider(c);
        return;
    }
    // Enabled and disabled again before the physics saw it: it stays parked.
    c.pending_ = false;
    if (c.parked_) return;
    // The core may decline to park a collider; it then leaves the world altogether and is rebuilt
    // when it is enabled again.
    if (!c.core_->SetParked(true)) {
        UnregisterCollider(c);
        return;
    }
    c.parked_ = true;
}

// Brings a parked collider back. Syncs skipped it, so its pose, layer and listeners may be stale,
// and all of them are refreshed before SetParked(false) lets it take part again. Flush calls this
// only when core_ exists and the attached body is still the right one.
void PhysicsSystem::UnparkCollider(Collider& c) {
    Transform& t = *c.transform_;
    // The parked shape was built for the old scale, so a changed scale means a rebuild rather than
    // an update.
    if (Abs(t.LossyScale()) != c.syncedScale_) {
        UnregisterCollider(c);
        RegisterCollider(c);
        return;
    }
    Rigidbody* rb = c.attached_.Get();
    Vector3 pos;
    Quaternion rot;
    ColliderPose(t, rb ? rb->transform_ : nullptr, c.LocalCenter(), pos, rot);
    c.syncedPosition_ = pos;
    c.syncedRotation_ = rot;
    c.core_->SetPose(pos, rot);
    c.syncedLayer_ = c.GetGameObject()->Layer();
    c.core_->SetLayer(c.syncedLayer_);
    // Listeners that came or went while it was parked.
    c.core_->SetHearing(Hearing(c));
    c.core_->SetParked(false);
    c.parked_ = false;
}

// Takes a collider or wheel out of the world and out of its body's list. It may be called for one
// that was never registered: the pending and parked marks are cleared first, and the rest is
// skipped when there is no core object.
void PhysicsSystem::UnregisterCollider(Collider& c) {
    c.pending_ = false;
    c.parked_ = false;
    auto* wheel = c.isWheel_ ? static_cast<WheelCollider*>(&c) : nullptr;
    if (!c.core_ && !(wheel && wheel->wheel_)) return;
    if (c.core_) world_->DestroyCollider(c.core_);
    c.core_ = nullptr;
    if (wheel && wheel->wheel_) {
        world_->DestroyWheel(wheel->wheel_);
        wheel->wheel_ = nullptr;
    }
    // The body must be looked up before attached_ is cleared. When the body is gone already, there
    // is no list to remove the collider from.
    if (Rigidbody* rb = c.attached_.Get()) std::erase(rb->attachedColliders_, &c);
    c.attached_ = nullptr;
    // listed_ mirrors membership in colliders_, so the two have to change together. The sync below
    // a root relies on it to recognise registered colliders.
    if (c.listed_) colliders_.Remove(&c);
    c.listed_ = false;
}

// Gives a registered box or sphere its new size without creating it anew. On false the collider's
// records here are as they were, and the new size has yet to reach the world some other way.
// Pending, parked and wheel colliders are turned down before any work is done.
bool PhysicsSystem::ResizeInPlace(Collider& c) {
    if (!c.core_ || c.pending_ || c.parked_ || c.isWheel_ || !c.transform_) return false;
    const bool box = dynamic_cast<const BoxCollider*>(&c) != nullptr;
    if (!box && !dynamic_cast<const SphereCollider*>(&c)) return false;
    Transform& t = *c.transform_;
    const Vector3 scale = Abs(t.LossyScale());
    // A changed scale is left to SyncCollider, which compares with the same syncedScale_ and has
    // the collider rebuilt.
    if (scale != c.syncedScale_) return false;
    Rigidbody* rb = c.attached_.Get();
    Vector3 pos;
    Quaternion rot;
    if (rb && !rb->transform_) return false;
    ColliderPose(t, rb ? rb->transform_ : nullptr, c.LocalCenter(), pos, rot);
    if (!c.core_->ResizeInPlace(ShapeOf(c, scale), pos, rot)) return false;
    // The centre may have changed along with the size. Recording the new pose keeps the next sync
    // from sending it a second time.
    c.syncedPosition_ = pos;
    c.syncedRotation_ = rot;
    return true;
}

// Creates the core collider or wheel from the component. Callers make sure that none exists yet,
// as core_ and wheel_ are simply overwritten. The synced values stored along the way are the ones
// the core object is built from, so the next sync finds nothing to do.
void PhysicsSystem::RegisterCollider(Collider& c) {
    Rigidbody* rb = BodyFor(c);
    Transform& t = *c.GetTransform();
    c.transform_ = &t;
    Vector3 scale = Abs(t.LossyScale());
    Vector3 center = c.LocalCenter();
    Vector3 pos;
    Quaternion rot;
    ColliderPose(t, rb ? rb->GetTransform() : nullptr, center, pos, rot);
    c.attached_ = rb;
    c.syncedPosition_ = pos;
    c.syncedRotation_ = rot;
    c.syncedScale_ = scale;
    c.syncedLayer_ = c.GetGameObject()->Layer();
    if (auto* w = dynamic_cast<WheelCollider*>(&c)) {
        if (!rb) return;  // a wheel does nothing without a body; it registers when one appears
        PhysicsCore::WheelDesc d;
        // The centre is relative to the body, since a wheel gets this far only with one.
        d.center = pos;
        d.radius = w->radius_;
        d.suspensionDistance = w->suspensionDistance_;
        d.spring = w->spring_.spring;
        d.damper = w->spring_.damper;
        w->wheel_ = world_->CreateWheel(rb->body_, d);
        // Without a core wheel the component stays unlisted and counts as unregistered, so the
        // next mark tries again.
        if (!w->wheel_) return;
        w->wheel_->SetMotorTorque(w->motorTorque_);
        w->wheel_->SetBrakeTorque(w->brakeTorque_);
        w->wheel_->SetSteerAngle(w->steerAngle_);
        w->wheel_->ClearCommands();
        colliders_.Add(&c);
        c.listed_ = true;
        rb->attachedColliders_.push_back(&c);
        return;
    }
    PhysicsCore::ColliderDesc d;
    d.shape = ShapeOf(c, scale);
    d.position = pos;
    d.rotation = rot;
    d.isTrigger = c.isTrigger_;
    d.layer = c.syncedLayer_;
    d.material = CoreMaterial(c.material_.Get());
    d.user = &c;
    // Known before the collider enters the world, whose first pairs depend on it.
    const PhysicsCore::Listening listening = Hearing(c);
    d.hearing = listening.hearing;
    d.stayDeafLayers = listening.stayDeafLayers;
    c.core_ = world_->CreateCollider(rb ? rb->body_ : nullptr, d);
    colliders_.Add(&c);
    c.listed_ = true;
    if (rb) rb->attachedColliders_.push_back(&c);
}

// Collects which contact hooks are present on the collider's object and, when that is another one,
// on its body's object. The core uses the answer to mark events as heard, and Deliver skips the
// sides that are not.
PhysicsCore::Listening PhysicsSystem::Hearing(const Collider& c) const {
    uint32_t m = 0;
    uint32_t stayLayers = 0;  // heard by some stay hook
    auto hooks = [&](const GameObject* go) {
        for (const auto& comp : go->Components()) {
            if (!comp->Type() || IsPhysicsType(comp->Type())) continue;
            const uint32_t own = comp->Type()->hooks & HookContacts;
            m |= own;
            if (own & HookTriggerStay) stayLayers |= comp->TriggerStayLayers();
        }
    };
    hooks(c.GetGameObject());
    const Rigidbody* body = c.attached_.Get();
    if (body && body->GetGameObject() != c.GetGameObject()) hooks(body->GetGameObject());
    using namespace PhysicsCore;
    // The second value is the set of layers that no stay hook asks for. With two such hooks
    // wanting masks 0x1 and 0x4, stayLayers is 0x5 and the deaf mask 0xFFFFFFFA. Without a stay
    // hook it is 0, and the missing HearsTriggerStays bit says it all.
    return {uint8_t((m & HookCollisions ? HearsCollisions : 0) | (m & HookCollisionStay ? HearsCollisionStays : 0) |
                    (m & HookTriggers ? HearsTriggers : 0) | (m & HookTriggerStay ? HearsTriggerStays : 0)),
            m & HookTriggerStay ? ~stayLayers : 0u};
}

// Recomputes what every listed collider hears, but only when a component came or went since the
// last time. PhysicsStep calls it ahead of the world's step, so that the events carry current
// marks. Wheels have no core collider and are passed over.
void PhysicsSystem::UpdateListeners() {
    if (listenersVersion_ == Runtime::ComponentSetVersion()) return;
    listenersVersion_ = Runtime::ComponentSetVersion();
    for (Collider* c : colliders_)
        if (c->core_) c->core_->SetHearing(Hearing(*c));
}

void PhysicsSystem::MarkJoint(Joint& j) {
    if (j.pending_) return;
    j.pending_ = true;
    pendingJoints_.push_back(&j);
}

// Also cancels a pending mark. An entry in waitingJoints_ may stay behind: when it is tried again,
// Flush checks that the joint is still enabled before registering it.
void PhysicsSystem::UnregisterJoint(Joint& j) {
    j.pending_ = false;
    if (!j.core_) return;
    world_->DestroyJoint(j.core_);
    j.core_ = nullptr;
    joints_.erase(std::remove(joints_.begin(), joints_.end(), &j), joints_.end());
}

void PhysicsSystem::RegisterJoint(Joint& j) {
    Rigidbody* rb = j.GetComponent<Rigidbody>();
    Rigidbody* other = j.connectedBody_.Get();
    // A joint that names no connected body goes ahead with d.connected null. One that does name a
    // body waits until that body is registered, as it waits for its own.
    if (!rb || !rb->body_ || (j.connectedBody_ != nullptr && (!other || !other->body_))) {
        waitingJoints_.push_back(&j);  // registers when its bodies do
        return;
    }
    PhysicsCore::JointDesc d;
    d.type = PhysicsCore::JointType(j.CoreType());
    d.body = rb->body_;
    d.connected = other ? other->body_ : nullptr;
    // The core body has no scale, so the anchor has to be scaled here: (0, 1, 0) on an object
    // scaled (1, 2, 1) becomes (0, 2, 0). The axis is a direction and is passed on as it is.
    d.anchor = Vector3::Scale(Abs(j.GetTransform()->LossyScale()), j.anchor_);
    d.axis = j.axis_;
    d.enableCollision = j.enableCollision_;
    if (auto* h = dynamic_cast<HingeJoint*>(&j)) {
        d.useLimits = h->UseLimits();
        d.minAngle = h->Limits().min;
        d.maxAngle = h->Limits().max;
    } else if (auto* c = dynamic_cast<CharacterJoint*>(&j)) {
        d.swingAxis = c->swingAxis_;
        d.lowTwistLimit = c->lowTwist_;
        d.highTwistLimit = c->highTwist_;
        d.swing1Limit = c->swing1_;
        d.swing2Limit = c->swing2_;
    }
    j.core_ = world_->CreateJoint(d);
    if (j.core_) joints_.push_back(&j);
}

void PhysicsSystem::Flush() {
    // The pending lists trade memory with scratch lists rather than with new
    // ones, so that a collider switched on and off every strike (a melee
    // weapon's trigger) marks itself without allocating.
    while (!pendingColliders_.empty() || !pendingJoints_.empty()) {
        Detail::Scratch<Ref<Collider>> colliders;
        // The list is swapped out before it is walked, so a mark made meanwhile lands in the
        // pending list for the next round and does not disturb this one.
        colliders.list.swap(pendingColliders_);
        for (const Ref<Collider>& ref : colliders.list) {
            Collider* c = ref.Get();
            if (!c || !c->pending_) continue;
            c->pending_ = false;
            // Disabled colliders and those on templates stay out of the world, and leave it if
            // they are in.
            bool wanted = c->IsActiveAndEnabled() && !c->GetGameObject()->IsTemplate();
            auto* wheel = dynamic_cast<WheelCollider*>(c);
            bool registered = c->core_ || (wheel && wheel->wheel_);
            // Already in the world with the right body: there is nothing to rebuild, at most to
            // unpark. This keeps the wide marking in RegisterBody cheap. A collider whose body
            // changed falls through, is unregistered and then registered again.
            if (registered && wanted && c->attached_.Get() == BodyFor(*c)) {
                if (c->parked_) UnparkCollider(*c);
                continue;
            }
            if (registered) UnregisterCollider(*c);
            if (wanted) RegisterCollider(*c);
        }
        Detail::Scratch<Ref<Joint>> joints;
        joints.list.swap(pendingJoints_);
        for (const Ref<Joint>& ref : joints.list) {
            Joint* j = ref.Get();
            if (!j || !j->pending_) continue;
            j->pending_ = false;
            if (j->core_) UnregisterJoint(*j);
            if (j->IsActiveAndEnabled() && !j->GetGameObject()->IsTemplate()) RegisterJoint(*j);
        }
    }
}

// Brings one registered collider up to date with its transform. The layer comes first, as it can
// change without any movement.
void PhysicsSystem::SyncCollider(Collider& c) {
    Transform& t = *c.transform_;
    int layer = c.GetGameObject()->Layer();
    if (layer != c.syncedLayer_) {
        c.syncedLayer_ = layer;
        if (c.core_) c.core_->SetLayer(layer);
    }
    Rigidbody* rb = c.attached_.Get();
    Vector3 scale = Abs(t.LossyScale());
    Vector3 pos;
    Quaternion rot;
    ColliderPose(t, rb ? rb->transform_ : nullptr, c.LocalCenter(), pos, rot);
    if (scale != c.syncedScale_) {
        rescaled_.push_back(&c);  // re-registered after the sweep, which must not change the list it walks
        return;
    }
    // For a collider on a body this pose is relative to the body and comes from local values
    // alone. When just the body moves, the exact comparison finds it equal and the core collider
    // is left alone, although its transform was stamped.
    if (pos != c.syncedPosition_ || rot != c.syncedRotation_) {
        c.syncedPosition_ = pos;
        c.syncedRotation_ = rot;
        if (c.core_) c.core_->SetPose(pos, rot);
        if (c.isWheel_ && static_cast<WheelCollider&>(c).wheel_) static_cast<WheelCollider&>(c).wheel_->SetCenter(pos);
    }
}

void PhysicsSystem::SyncTransforms() {
    // Comes before the stamp check, because a marked component needs registering even when no
    // transform has moved.
    Flush();
    // Nothing anywhere was stamped since the last sync: nothing can have moved.
    if (Transform::LatestChangeStamp() == syncedStamp_) return;
    // Only transforms stamped since the last sync can have moved; the pose
    // comparison then keeps a write of the same pose from waking a body.
    for (Rigidbody* rb : bodies_)
        if (rb->transform_->ChangedSince(syncedStamp_)) SyncBody(*rb);
    rescaled_.clear();
    // A parked collider takes its pose when it returns.
    for (Collider* c : colliders_)
        if (!c->parked_ && c->transform_->ChangedSince(syncedStamp_)) SyncCollider(*c);
    RegisterRescaled();
    // Read at the end, so that the transforms SyncBody itself writes after a refused pose are not
    // taken for movement next time.
    syncedStamp_ = Transform::LatestChangeStamp();
}

void PhysicsSystem::SyncTransforms(Transform& root) {
    Flush();
    if (Transform::LatestChangeStamp() == syncedStamp_) return;
    // What the full sync would do below the root, in the same order: bodies
    // (parents first) before colliders, whose poses are relative to them.
    // The stamp stays: a later full sync finds these poses matched already.
    syncTree_.clear();
    root.Descendants(syncTree_);
    for (Transform* t : syncTree_) {
        if (!t->ChangedSince(syncedStamp_)) continue;
        if (Rigidbody* rb = t->GetGameObject()->GetComponent<Rigidbody>(); rb && rb->body_ && rb->transform_ == t)
            SyncBody(*rb);
    }
    rescaled_.clear();
    for (Transform* t : syncTree_) {
        if (!t->ChangedSince(syncedStamp_)) continue;
        // A collider that is not listed may have no transform_ yet, and SyncCollider needs it.
        for (const auto& comp : t->GetGameObject()->Components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->listed_ && !c->parked_) SyncCollider(*c);
    }
    RegisterRescaled();
}

// Pushes the transform's pose into the core body when it differs from the last one recorded.
// Writing the same pose again therefore never reaches the body. The layer is compared with the
// body's own, whether the pose changed or not.
void PhysicsSystem::SyncBody(Rigidbody& rb) {
    Transform& t = *rb.transform_;
    Vector3 p = t.Position();
    Quaternion q = t.Rotation();
    if (p != rb.syncedPosition_ || q != rb.syncedRotation_) {
        rb.body_->SetPose(p, q);  // refuses (and reports) a pose that is not finite
        p = rb.body_->Position();
        q = rb.body_->Rotation();
        // A refused pose: the transform reads the body's again.
        if (p != t.Position() || q != t.Rotation()) t.SetPositionAndRotation(p, q);
        // Records what the transform reads back, not the pose that was written: the next
        // comparison is exact and is made against this same reading.
        rb.syncedPosition_ = t.Position();
        rb.syncedRotation_ = t.Rotation();
    }
    int layer = rb.GetGameObject()->Layer();
    if (layer != rb.body_->Layer()) rb.body_->SetLayer(layer);
}

// Rebuilds the colliders whose scale changed, as the scale is part of the core shape.
// RegisterCollider also looks up the body afresh and records the new scale.
void PhysicsSystem::RegisterRescaled() {
    for (Collider* c : rescaled_) {
        UnregisterCollider(*c);
        RegisterCollider(*c);
    }
}

// The order matters: the sync flushes pending components and moves the bodies, the listeners are
// then refreshed for the colliders now in the world, and only after that does the world step.
void PhysicsSystem::PhysicsStep(float step) {
    SyncTransforms();
    UpdateListeners();
    world_->Step(step);
    // Taken after the step and before the first write, so that ChangedSince(before) picks out the
    // bodies that the write-back moved, directly or through a parent.
    uint64_t before = Transform::LatestChangeStamp();
    // bodies_ has parents first, which the writes depend on. Were a child set to x = 5 before its
    // parent moved by 1, the parent's write would carry it on to 6. Sleeping bodies are not
    // written, so nothing stamps their transforms needlessly.
    for (Rigidbody* rb : bodies_) {
        if (rb->body_->IsSleeping()) continue;
        rb->transform_->SetPositionAndRotation(rb->body_->Position(), rb->body_->Rotation());
    }
    // Read back after every write: a parent's write moves its children.
    for (Rigidbody* rb : bodies_) {
        if (!rb->transform_->ChangedSince(before)) continue;
        rb->syncedPosition_ = rb->transform_->Position();
        rb->syncedRotation_ = rb->transform_->Rotation();
    }
    // The write-back moved bodies and what rides on them, nothing the world
    // does not know already: the next sync starts from here.
    syncedStamp_ = Transform::LatestChangeStamp();
}

void PhysicsSystem::AfterPhysicsStep() {
    // The count is fixed up front and the list is asked for again at every use, because hooks run
    // in between and may act on the world. Events added meanwhile are not delivered in this pass.
    size_t n = world_->Events().size();
    for (size_t i = 0; i < n; ++i) {
        // Each event goes out twice, first to the side of its collider a and then to that of b.
        Deliver(world_->Events()[i], true);
        Deliver(world_->Events()[i], false);
    }
}

// Rebuilds the collider's list of components with contact hooks. The list holds plain pointers,
// which are good only while the component set version and the attached handle are the ones stored
// here; Deliver checks both before using it.
void PhysicsSystem::GatherHearers(Collider& c) {
    Rigidbody* body = c.attached_.Get();
    c.hearers_.clear();
    c.hearersVersion_ = Runtime::ComponentSetVersion();
    // The handle as it stands, even one to a body gone since: compared, not
    // resolved, it then keeps naming no body rather than asking again.
    c.hearersBody_ = c.attached_;
    // The collider's own object hears it, then its body's object when that is
    // another one; the physics components and transforms have nothing to hear.
    GameObject* objects[2] = {c.GetGameObject(), nullptr};
    if (body && body->GetGameObject() != objects[0]) objects[1] = body->GetGameObject();
    // Room for all of them at once: one allocation in the collider's life,
    // usually at its first contact.
    size_t most = 0;
    for (GameObject* go : objects)
        if (go) most += go->Components().size();
    c.hearers_.reserve(most);
    for (GameObject* go : objects) {
        if (!go) continue;
        for (const auto& comp : go->Components()) {
            Component* p = comp.get();
            const ComponentType* type = p->Type();
            // A component without a type cannot tell which hooks it has, so it is taken to have
            // them all.
            const uint32_t hooks = type ? type->hooks & HookContacts : HookContacts;
            if (!hooks || p == &c || p == body || p == go->GetTransform() || IsPhysicsType(type)) continue;
            c.hearers_.push_back({p, hooks});
        }
    }
}

// Calls the hooks on one side of a contact; sideA chooses whether the receivers belong to a or to
// b. Trigger hooks get the other collider, collision hooks the shared collision_ filled in below.
void PhysicsSystem::Deliver(const PhysicsCore::ContactEvent& e, bool sideA) {
    // A side whose objects hold no contact hook has nothing to call: most
    // contacts of a crowd are heard on one side only (a body on the ground,
    // a sensor on a bystander). The mark is trusted only while no component
    // came or went since it was set, as one may be added by an earlier
    // receiver of this same pass.
    // Stays are heard by the stay hooks only, entries and exits by theirs.
    if (!(e.heard & (sideA ? 1 : 2)) && listenersVersion_ == Runtime::ComponentSetVersion()) return;
    PhysicsCore::Collider* self = sideA ? e.a : e.b;
    PhysicsCore::Collider* other = sideA ? e.b : e.a;
    if (!self || !other) return;
    auto* selfCollider = static_cast<Collider*>(self->User());
    auto* o = static_cast<Collider*>(other->User());
    if (!selfCollider || !o) return;
    // While no component came or went since the hearers were gathered, they
    // are all alive, and so is the body they were gathered with if the
    // collider still names it: no look-up in the handle table (a crowd's
    // table outgrows the caches).
    if (selfCollider->hearersVersion_ != Runtime::ComponentSetVersion() ||
        !selfCollider->attached_.SameHandle(selfCollider->hearersBody_))
        GatherHearers(*selfCollider);
    // Only the components whose type has its own hook of this kind: the
    // others would run the empty one (a crowd's bodies stay on the ground
    // beside four or five components that hear nothing of it).
    const bool stay = e.phase == PhysicsCore::ContactPhase::Stay;
    const uint32_t hook =
        e.trigger ? (stay ? HookTriggerStay : HookTriggers) : (stay ? HookCollisionStay : HookCollisions);
    // The receivers are settled before the first hook runs, so a hook that adds components does
    // not change who is called for this event.
    receivers_.clear();
    for (const Collider::Hearer& h : selfCollider->hearers_)
        if (h.hooks & hook) receivers_.push_back(h.component);
    if (receivers_.empty()) return;
    // Memory goes only between frames: a receiver that destroys a later one,
    // or the other collider, leaves it released but readable until then.
    if (!e.trigger) {
        Ref<Collider> selfRef = selfCollider;
        Ref<Collider> otherRef = o;
        Rigidbody* otherBody = o->attached_.Get();
        // collision_ is one object, refilled for later events, so a hook that wants to keep the
        // data must copy it. Its object and transform are those of the other collider's body when
        // there is one, else the collider's own.
        collision_.collider = o;
        collision_.gameObject = otherBody ? otherBody->GetGameObject() : o->GetGameObject();
        collision_.transform = otherBody ? otherBody->GetTransform() : o->GetTransform();
        collision_.rigidbody = otherBody;
        // Vectors are stored as side a sees them and turned round for b: a relative velocity of
        // (0, -3, 0) for a reaches b as (0, 3, 0). The normals and the impulse follow the same
        // rule.
        float sign = sideA ? 1.0f : -1.0f;
        collision_.relativeVelocity = e.relativeVelocity * sign;
        collision_.impulse = e.impulse * sign;
        collision_.contacts.clear();
        auto points = world_->EventPoints();
        for (uint32_t k = 0; k < e.pointCount; ++k) {
            // The points of all events share one array, and this event owns pointCount entries
            // from firstPoint on. With firstPoint 4 and pointCount 2 these are entries 4 and 5.
            const auto& p = points[e.firstPoint + k];
            collision_.contacts.push_back({p.point, p.normal * sign, p.separation, selfRef, otherRef});
        }
    }
    for (Component* c : receivers_) {
        // Checked anew before every call, because an earlier receiver may have destroyed or
        // disabled this one. Once the other collider is released, the remaining receivers are not
        // called at all.
        if (c->HandleReleased() || !c->IsActiveAndEnabled() || o->HandleReleased()) continue;
        if (e.trigger) {
            switch (e.phase) {
            case PhysicsCore::ContactPhase::Enter:
                CallGuarded("OnTriggerEnter", *c, [&] { c->OnTriggerEnter(*o); });
                break;
            case PhysicsCore::ContactPhase::Stay:
                // The hook bits say what the type can hear; this asks the component itself whether
                // it wants stays at the moment.
                if (c->WantsTriggerStay()) CallGuarded("OnTriggerStay", *c, [&] { c->OnTriggerStay(*o); });
                break;
            case PhysicsCore::ContactPhase::Exit:
                CallGuarded("OnTriggerExit", *c, [&] { c->OnTriggerExit(*o); });
                break;
            }
        } else {
            switch (e.phase) {
            case PhysicsCore::ContactPhase::Enter:
                CallGuarded("OnCollisionEnter", *c, [&] { c->OnCollisionEnter(collision_); });
                break;
            case PhysicsCore::ContactPhase::Stay:
                CallGuarded("OnCollisionStay", *c, [&] { c->OnCollisionStay(collision_); });
                break;
            case PhysicsCore::ContactPhase::Exit:
                CallGuarded("OnCollisionExit", *c, [&] { c->OnCollisionExit(collision_); });
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- queries

namespace {

// Gives queries a world with the pending colliders and joints dealt with. It does not sync
// transforms: an object moved since the last sync is still found at its old place until
// Physics::SyncTransforms or the next step.
PhysicsSystem& Ready() {
    PhysicsSystem& s = PhysicsSystem::Get();
    s.Flush();
    return s;
}

RaycastHit ToHit(const PhysicsCore::QueryHit& h) {
    RaycastHit r;
    r.point = h.point;
    r.normal = h.normal;
    r.distance = h.distance;
    // The user pointer was stored as a Collider* by RegisterCollider, so it has to be cast back to
    // exactly that type from the void pointer.
    r.collider = h.collider ? static_cast<Collider*>(h.collider->User()) : nullptr;
    return r;
}

// Records a cast for debug drawing, and returns at once when drawing is off. For spheres the
// callers put the radius in size.x, for boxes the full size.
void DrawCast(PhysicsSystem& s, PhysicsDrawCall::Kind kind, Vector3 origin, Vector3 dir, float distance, Vector3 size,
              Quaternion rot, bool hit) {
    if (!s.debugDraw_) return;
    PhysicsDrawCall c{kind, origin, dir.Normalized(), distance, size, rot, hit};
    s.Draw(c);
}

// One buffer shared by the casts that collect many hits, so that its memory lasts from call to
// call. The next such query overwrites it; copy the hits out before starting another.
std::vector<PhysicsCore::QueryHit>& ScratchHits() {
    static std::vector<PhysicsCore::QueryHit> v;
    return v;
}

// Core colliders without a component behind them are dropped, so the result can be shorter than
// the input.
std::vector<Collider*> ToColliders(const std::vector<PhysicsCore::Collider*>& in) {
    std::vector<Collider*> out;
    out.reserve(in.size());
    for (auto* c : in)
        if (auto* u = static_cast<Collider*>(c->User())) out.push_back(u);
    return out;
}

}  // namespace

// The settings go through Get and not Ready, as they do not depend on pending colliders. Reading
// one creates the system if it is not there yet.
Vector3 Physics::Gravity() { return PhysicsSystem::Get().World().Gravity(); }
void Physics::SetGravity(Vector3 g) { PhysicsSystem::Get().World().SetGravity(g); }
bool Physics::QueriesHitTriggers() { return PhysicsSystem::Get().World().QueriesHitTriggers(); }
void Physics::SetQueriesHitTriggers(bool on) { PhysicsSystem::Get().World().SetQueriesHitTriggers(on); }
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    PhysicsSystem::Get().World().IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    return PhysicsSystem::Get().World().GetIgnoreLayerCollision(a, b);
}
void Physics::SyncTransforms() { PhysicsSystem::Get().SyncTransforms(); }
void Physics::SyncTransforms(Transform& root) { PhysicsSystem::Get().SyncTransforms(root); }

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int mask, QueryTriggerInteraction q) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, mask, q);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int mask,
                      QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    PhysicsCore::QueryHit h;
    bool found = s.World().Raycast(origin, direction, maxDistance, {mask, q}, &h);
    // On a miss the caller's hit is left as it was, so only the return value tells whether it is
    // meaningful. The other single-hit casts do the same.
    if (found) hit = ToHit(h);
    // The drawn ray ends at the hit, or runs to maxDistance on a miss.
    DrawCast(s, PhysicsDrawCall::Kind::Ray, origin, direction, found ? h.distance : maxDistance, {}, {}, found);
    return found;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int mask, QueryTriggerInteraction q) {
    return Raycast(ray.origin, ray.direction, maxDistance, mask, q);
}
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int mask, QueryTriggerInteraction q) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, mask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int mask,
                                            QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    auto& hits = ScratchHits();
    s.World().RaycastAll(origin, direction, maxDistance, {mask, q}, hits);
    std::vector<RaycastHit> out;
    out.reserve(hits.size());
    for (const auto& h : hits) out.push_back(ToHit(h));
    DrawCast(s, PhysicsDrawCall::Kind::Ray, origin, direction, maxDistance, {}, {}, !out.empty());
    return out;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int mask, QueryTriggerInteraction q) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, mask, q);
}

int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& results, float maxDistance, int mask,
                        QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    auto& hits = ScratchHits();
    s.World().RaycastAll(ray.origin, ray.direction, maxDistance, {mask, q}, hits);
    // Refills the caller's vector and keeps its memory, which spares repeated queries the
    // allocation of the overload that returns a vector.
    results.clear();
    for (const auto& h : hits) results.push_back(ToHit(h));
    DrawCast(s, PhysicsDrawCall::Kind::Ray, ray.origin, ray.direction, maxDistance, {}, {}, !results.empty());
    return static_cast<int>(results.size());
}

int Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                             int mask, QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    auto& hits = ScratchHits();
    // The buffer only grows here, but other queries may have left it shorter, hence the check on
    // every call. The span passed on is cut to results.size(): with room for 8 results and 20 in
    // the buffer, the core sees 8, so the copy below stays within results.
    if (hits.size() < results.size()) hits.resize(results.size());
    int n =
        s.World().RaycastNonAlloc(origin, direction, std::span(hits.data(), results.size()), maxDistance, {mask, q});
    for (int i = 0; i < n; ++i) results[size_t(i)] = ToHit(hits[size_t(i)]);
    DrawCast(s, PhysicsDrawCall::Kind::Ray, origin, direction, maxDistance, {}, {}, n > 0);
    return n;
}

int Physics::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance, int mask,
                             QueryTriggerInteraction q) {
    return RaycastNonAlloc(ray.origin, ray.direction, results, maxDistance, mask, q);
}

bool Physics::Linecast(Vector3 start, Vector3 end, int mask, QueryTriggerInteraction q) {
    RaycastHit hit;
    return Linecast(start, end, hit, mask, q);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int mask, QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    PhysicsCore::QueryHit h;
    bool found = s.World().Linecast(start, end, {mask, q}, &h);
    if (found) hit = ToHit(h);
    // Draws the whole segment even on a hit, unlike Raycast: from the origin to (0, 0, 5) with a
    // hit at distance 2, the drawn length is still 5.
    DrawCast(s, PhysicsDrawCall::Kind::Ray, start, end - start, (end - start).Magnitude(), {}, {}, found);
    return found;
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance, int mask,
                         QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    PhysicsCore::QueryHit h;
    bool found = s.World().SphereCast(origin, radius, direction, maxDistance, {mask, q}, &h);
    if (found) hit = ToHit(h);
    DrawCast(s, PhysicsDrawCall::Kind::SphereCast, origin, direction, found ? h.distance : maxDistance, {radius, 0, 0},
             {}, found);
    return found;
}

bool Physics::SphereCast(const Ray& ray, float radius, float maxDistance, int mask, QueryTriggerInteraction q) {
    RaycastHit hit;
    return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, mask, q);
}
bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int mask,
                         QueryTriggerInteraction q) {
    return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, mask, q);
}

std::vector<RaycastHit> Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                               int mask, QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    auto& hits = ScratchHits();
    s.World().SphereCastAll(origin, radius, direction, maxDistance, {mask, q}, hits);
    std::vector<RaycastHit> out;
    for (const auto& h : hits) out.push_back(ToHit(h));
    DrawCast(s, PhysicsDrawCall::Kind::SphereCast, origin, direction, maxDistance, {radius, 0, 0}, {}, !out.empty());
    return out;
}

std::vector<RaycastHit> Physics::SphereCastAll(const Ray& ray, float radius, float maxDistance, int mask,
                                               QueryTriggerInteraction q) {
    return SphereCastAll(ray.origin, radius, ray.direction, maxDistance, mask, q);
}

int Physics::SphereCastAll(const Ray& ray, float radius, std::vector<RaycastHit>& results, float maxDistance, int mask,
                           QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    auto& hits = ScratchHits();
    s.World().SphereCastAll(ray.origin, radius, ray.direction, maxDistance, {mask, q}, hits);
    results.clear();
    for (const auto& h : hits) results.push_back(ToHit(h));
    DrawCast(s, PhysicsDrawCall::Kind::SphereCast, ray.origin, ray.direction, maxDistance, {radius, 0, 0}, {},
             !results.empty());
    return static_cast<int>(results.size());
}

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit, Quaternion orientation,
                      float maxDistance, int mask, QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    PhysicsCore::QueryHit h;
    bool found = s.World().BoxCast(center, halfExtents, direction, orientation, maxDistance, {mask, q}, &h);
    if (found) hit = ToHit(h);
    // The query takes half extents but the draw record the full size, so (0.5, 1, 0.5) is recorded
    // as (1, 2, 1).
    DrawCast(s, PhysicsDrawCall::Kind::BoxCast, center, direction, found ? h.distance : maxDistance, halfExtents * 2,
             orientation, found);
    return found;
}

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, Quaternion orientation, float maxDistance,
                      int mask, QueryTriggerInteraction q) {
    RaycastHit hit;
    return BoxCast(center, halfExtents, direction, hit, orientation, maxDistance, mask, q);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int mask, QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    std::vector<PhysicsCore::Collider*> found;
    s.World().OverlapSphere(position, radius, {mask, q}, found);
    DrawCast(s, PhysicsDrawCall::Kind::Overlap, position, {}, 0, {radius, 0, 0}, {}, !found.empty());
    return ToColliders(found);
}

int Physics::OverlapSphere(Vector3 position, float radius, std::vector<Collider*>& results, int mask,
                           QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    // Kept between calls for its memory. It is separate from the buffer in OverlapSphereNonAlloc,
    // which is a static of its own.
    static std::vector<PhysicsCore::Collider*> scratch;
    s.World().OverlapSphere(position, radius, {mask, q}, scratch);
    results.clear();
    for (auto* c : scratch)
        if (auto* u = static_cast<Collider*>(c->User())) results.push_back(u);
    DrawCast(s, PhysicsDrawCall::Kind::Overlap, position, {}, 0, {radius, 0, 0}, {}, !results.empty());
    return static_cast<int>(results.size());
}

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results, int mask,
                                   QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    static std::vector<PhysicsCore::Collider*> scratch;
    if (scratch.size() < results.size()) scratch.resize(results.size());
    int n = s.World().OverlapSphereNonAlloc(position, radius, std::span(scratch.data(), results.size()), {mask, q});
    // Copied one for one without filtering, so the first n entries of results are written and the
    // rest keep what they held.
    for (int i = 0; i < n; ++i) results[size_t(i)] = static_cast<Collider*>(scratch[size_t(i)]->User());
    DrawCast(s, PhysicsDrawCall::Kind::Overlap, position, {}, 0, {radius, 0, 0}, {}, n > 0);
    return n;
}

std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int mask,
                                           QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    std::vector<PhysicsCore::Collider*> found;
    s.World().OverlapBox(center, halfExtents, orientation, {mask, q}, found);
    DrawCast(s, PhysicsDrawCall::Kind::Overlap, center, {}, 0, halfExtents * 2, orientation, !found.empty());
    return ToColliders(found);
}

std::vector<Collider*> Physics::OverlapCapsule(Vector3 p0, Vector3 p1, float radius, int mask,
                                               QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    std::vector<PhysicsCore::Collider*> found;
    s.World().OverlapCapsule(p0, p1, radius, {mask, q}, found);
    // The capsule's axis is recorded as a direction and a length: ends at (0, 0, 0) and (0, 2, 0)
    // give the direction (0, 1, 0) and the distance 2.
    DrawCast(s, PhysicsDrawCall::Kind::Overlap, p0, p1 - p0, (p1 - p0).Magnitude(), {radius, 0, 0}, {}, !found.empty());
    return ToColliders(found);
}

// Unlike the other queries, this one leaves no debug draw record.
bool Physics::CheckSphere(Vector3 position, float radius, int mask, QueryTriggerInteraction q) {
    PhysicsSystem& s = Ready();
    return s.World().CheckSphere(position, radius, {mask, q});
}

Vector3 Physics::ClosestPoint(Vector3 point, const Collider& collider) { return collider.ClosestPoint(point); }

void Physics::SetDebugDraw(bool on) { PhysicsSystem::Get().debugDraw_ = on; }
bool Physics::DebugDraw() { return PhysicsSystem::Get().debugDraw_; }
// Returns the system's own list and not a copy, so ClearDebugDrawCalls also empties what the
// caller is looking at.
const std::vector<PhysicsDrawCall>& Physics::DebugDrawCalls() { return PhysicsSystem::Get().drawCalls_; }
void Physics::ClearDebugDrawCalls() { PhysicsSystem::Get().drawCalls_.clear(); }

// Records the colliders as the core holds them, so the drawing shows the physics poses, which can
// lag behind transforms moved since the last sync. The meaning of size depends on the kind.
void Physics::DrawColliders() {
    PhysicsSystem& s = Ready();
    if (!s.debugDraw_) return;
    for (Collider* c : FindObjectsOfType<Collider>()) {
        PhysicsDrawCall d{PhysicsDrawCall::Kind::Box, {}, {}, 0, {}, {}, false};
        // Wheels have to be handled first: they have no core collider and would be dropped by the
        // null check below.
        if (auto* w = dynamic_cast<WheelCollider*>(c)) {
            d.kind = PhysicsDrawCall::Kind::Wheel;
            w->GetWorldPose(d.origin, d.rotation);
            d.size = {w->Radius(), 0, 0};
            d.hit = w->IsGrounded();
            s.Draw(d);
            continue;
        }
        PhysicsCore::Collider* core = c->Core();
        if (!core) continue;
        const auto& shape = core->Shape();
        d.origin = core->WorldPosition();
        d.rotation = core->WorldRotation();
        switch (shape.type) {
        case PhysicsCore::ShapeType::Box:
            d.kind = PhysicsDrawCall::Kind::Box;
            // Core shapes have the object's scale in them already, so it must not be applied again
            // here.
            d.size = shape.size;
            break;
        case PhysicsCore::ShapeType::Sphere:
            d.kind = PhysicsDrawCall::Kind::Sphere;
            d.size = {shape.radius, 0, 0};
            break;
        case PhysicsCore::ShapeType::Capsule:
            d.kind = PhysicsDrawCall::Kind::Capsule;
            // Packs three numbers into the vector: a capsule of radius 0.5 and height 2 along y is
            // recorded as (0.5, 2, 1), the last being the axis index.
            d.size = {shape.radius, shape.height, float(shape.direction)};
            break;
        case PhysicsCore::ShapeType::Mesh:
            d.kind = PhysicsDrawCall::Kind::Mesh;
            // A mesh is recorded by the size of its world bounds, not by its triangles.
            d.size = core->WorldBounds().Size();
            break;
        }
        s.Draw(d);
    }
}

}  // namespace Engine
