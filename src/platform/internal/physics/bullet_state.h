// Bullet's side of the physics world; included by the implementation files only.
#pragma once

#include "platform/internal/physics/world.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <LinearMath/btPoolAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Engine::PhysicsCore {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) {
    q = q.Normalized();
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

inline bool Finite(float f) { return std::isfinite(f); }
inline bool Finite(Vector3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
inline bool Finite(Quaternion q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }

// btCollisionObject user index: what the user pointer holds.
enum ObjectKind : int { KindBody = 1, KindCollider = 2 };

// Whether a pair of objects has a trigger in it: a trigger always stands
// alone on an object without contact response, so the objects tell without
// a look at the colliders.
inline bool HoldsTrigger(const btCollisionObject* o0, const btCollisionObject* o1) {
    return ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Contacts closer than this count as touching (Bullet keeps points a little apart too).
inline constexpr float ContactOffset = 0.01f;
inline constexpr float MinSize = 1e-3f;
// Manifolds and pair algorithms each world holds before its pools first grow.
inline constexpr int FirstPoolBlock = 1024;

// Pairs of default materials combine without the per-contact callback: Bullet
// multiplies the two objects' frictions, and the square root of the default
// friction on each side multiplies back to the default average.
inline bool IsDefaultMaterial(const Material& m) {
    return m.friction == 0.6f && m.bounciness == 0 && m.frictionCombine == Combine::Average &&
           m.bounceCombine == Combine::Average;
}
inline void ApplyMaterial(btCollisionObject& o, bool allDefault, const Material& m) {
    int flags = o.getCollisionFlags() & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (allDefault) {
        o.setFriction(0.7745967f);
        o.setRestitution(0);
    } else {
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        o.setFriction(m.friction);
        o.setRestitution(m.bounciness);
    }
    o.setCollisionFlags(flags);
}

// The lines of a collision object that the step's passes read: its pose,
// its shape pointer with its flags and activation, its user data with its
// materials, and its own collision check.
struct ObjectLines : btCollisionObject {
    static void Prefetch(const btCollisionObject* o) {
        const btTransform& pose = o->getWorldTransform();
        PhysicsCore::Prefetch(&pose);
        PhysicsCore::Prefetch(&pose.getOrigin());
        PhysicsCore::Prefetch(&(o->*Shape));
        PhysicsCore::Prefetch(&(o->*Activation));
        PhysicsCore::Prefetch(&(o->*UserPointer));
        PhysicsCore::Prefetch(&(o->*CheckCollideWith));
    }
    // Only the lines a pass over manifolds reads: activation, flags and user data.
    static void PrefetchFlags(const btCollisionObject* o) {
        PhysicsCore::Prefetch(&(o->*Activation));
        PhysicsCore::Prefetch(&(o->*UserPointer));
    }
    static constexpr auto Shape = &ObjectLines::m_collisionShape;
    static constexpr auto Activation = &ObjectLines::m_activationState1;
    static constexpr auto UserPointer = &ObjectLines::m_userObjectPointer;
    static constexpr auto CheckCollideWith = &ObjectLines::m_checkCollideWith;
};

class EngineDynamicsWorld;

// Bullet's hashed pair cache, told each proxy's partners: its own removal of a
// proxy's pairs (on every removal of an object from the world, and a body's
// compound is rebuilt by a removal and a new add) walks every pair of the
// world, which a crowd of pooled copies pays on each take and return. A
// proxy's pairs are removed and cleaned in the order of Bullet's walk, so the
// pair array, and with it the order of contacts and solving, stays the same.
// The partners live on the world's own bodies and colliders; another
// object's (none is added) are kept aside.
class ProxyPairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    // The proxies `proxy` pairs with, in no particular order.
    const std::vector<btBroadphaseProxy*>& PartnersOf(const btBroadphaseProxy* proxy) { return Partners(proxy); }

private:
    std::vector<btBroadphaseProxy*>& Partners(const btBroadphaseProxy* proxy);
    static void Unlist(std::vector<btBroadphaseProxy*>& list, const btBroadphaseProxy* partner);
    // The proxy's pairs' places in the pair array, lowest first.
    void PlacesOf(btBroadphaseProxy* proxy);
    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> others_;
    std::vector<int> places_;
};

// A pool of Bullet's fixed-size elements that grows in contiguous blocks.
// The first block is the collision configuration's own pool; each later one
// is as large as all before it together, so a world holds at most about
// twice the elements it needed at its busiest, in a handful of blocks. An
// element is taken from the first block with room, which keeps the live
// ones packed towards the first blocks. A block of a huge page or more
// starts on a huge page and asks the system for huge pages: a crowd's
// manifolds are walked several times a step, each walk in an order of its
// own, and over small pages every few manifolds cost another page-table
// walk (a slow one under a virtual machine).
class GrowingPool {
public:
    explicit GrowingPool(btPoolAllocator* first) : blocks_{first} {}
    ~GrowingPool();
    GrowingPool(const GrowingPool&) = delete;
    GrowingPool& operator=(const GrowingPool&) = delete;
    // A block with a free element.
    btPoolAllocator* WithRoom();
    // The block that holds `p`, about to take it back; the first block when
    // none does (Bullet then hands `p` back to the heap it came from).
    btPoolAllocator* Holding(const void* p);
    bool Holds(const void* p) const;
    size_t Capacity() const;
    size_t Used() const;
    size_t Blocks() const { return blocks_.size(); }
    const btPoolAllocator& Block(size_t i) const { return *blocks_[i]; }
    static constexpr size_t HugePage = size_t(2) << 20;

private:
    // The index of the block that holds `p`, or the number of blocks.
    size_t BlockOf(const void* p) const;

    std::vector<btPoolAllocator*> blocks_;  // the first is the configuration's
    std::vector<std::unique_ptr<btPoolAllocator>> owned_;
    size_t room_ = 0;  // no block before it has room
};

// Bullet's dispatcher over growing pools: its own takes manifolds and pair
// algorithms from the configuration's fixed pools (4,096 of each) and the
// rest one by one from the heap, so a crowd's tens of thousands of pairs
// (most of them sensors') end up scattered over the heap, among everything
// else, and every step walks them. Bullet's own code places and frees each
// element; it is only pointed at the right block first.
class EngineDispatcher : public btCollisionDispatcher {
public:
    explicit EngineDispatcher(btCollisionConfiguration* config);
    // A trigger's pair of primitive shapes gets a TriggerPairAlgorithm; every
    // other pair, and every closest-point query, Bullet's own algorithm.
    btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* body0Wrap,
                                        const btCollisionObjectWrapper* body1Wrap, btPersistentManifold* sharedManifold,
                                        ebtDispatcherQueryType queryType) override;
    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
    void releaseManifold(btPersistentManifold* manifold) override;
    void* allocateCollisionAlgorithm(int size) override;
    void freeCollisionAlgorithm(void* ptr) override;
    // Bullet's own pass over the pair cache (each pair through the near
    // callback, in the array's order), with the pairs a few places ahead
    // named to the cache first.
    void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
    const GrowingPool& Manifolds() const { return manifolds_; }
    const GrowingPool& Algorithms() const { return algorithms_; }

    // The trigger pairs without a manifold found touching by the last pass
    // over the pair cache, each object in its pair's order.
    struct Touch {
        const btCollisionObject* o0;
        const btCollisionObject* o1;
    };
    const std::vector<Touch>& Touches() const { return touches_; }
    void Touched(const btCollisionObject* o0, const btCollisionObject* o1) { touches_.push_back({o0, o1}); }

    // Counts the shapes resized in place, whose pairs keep their algorithms:
    // a trigger pair reads its sizes again when the count has moved.
    void ShapeResized() { ++resizes_; }
    uint32_t ShapeResizes() const { return resizes_; }

private:
    GrowingPool manifolds_, algorithms_;
    std::vector<Touch> touches_;
    uint32_t resizes_ = 0;
};

// A pair with a trigger in it, of a sphere against a sphere, a capsule or a
// box: whether the two touch is worked out afresh each step from their
// poses and sizes, and told to the dispatcher, with no manifold. Most of a crowd's pairs are its sensors', and a
// manifold of contact points (nearly a kilobyte, read several times a step) is what a trigger never needs: only whether
// the pair touches.
class TriggerPairAlgorithm : public btCollisionAlgorithm {
public:
    // The pair's two objects, in the order the pair is processed in.
    TriggerPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObject* o0,
                         const btCollisionObject* o1);
    void processCollision(const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray&) override {}

    // Whether the pair's shapes are of the kinds worked out here.
    static bool Handles(const btCollisionShape* a, const btCollisionShape* b);

    // What the test reads of a primitive: a sphere's radius; a capsule's
    // radius, half height and axis; a box's half extents, margin and all.
    struct Size {
        uint8_t type = 0;  // Bullet's shape type
        uint8_t axis = 0;
        btScalar x = 0, y = 0, z = 0;
    };
    static Size SizeOf(const btCollisionShape* shape);
    // Whether the two primitives, posed so, lie within `reach` of each other
    // (overlapping ones do); the shapes are a pair that Handles.
    static bool Touching(const Size& a, const btTransform& ta, const Size& b, const btTransform& tb, btScalar reach);

private:
    // The pair's two sizes, read from its shapes when the algorithm was made
    // and again after any shape was resized in place: a crowd's sensor pairs
    // outgrow the caches, and their shapes, one allocation each, would be
    // read at every step.
    Size sizes_[2];
    uint32_t resizes_;
};

// Per-body ray-cast vehicle, stepped as an action so that the brake and rpm
// are worked out right after Bullet's own wheel update.
struct VehicleRig : public btActionInterface, public btVehicleRaycaster {
    PhysicsWorld* world = nullptr;
    Body* body = nullptr;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<Wheel*> wheels;  // vehicle wheel index order
    std::vector<Collider*> hits;
    size_t cursor = 0;

    void updateAction(btCollisionWorld* world, btScalar step) override;
    void debugDraw(btIDebugDraw*) override {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
    void RebuildWheels();
};

struct MeshStorage {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

struct BulletState {
    explicit BulletState(PhysicsWorld* owner);
    ~BulletState();

    PhysicsWorld* owner;
    // The configuration's own blocks come from the growing pools' memory,
    // as their later blocks do, so that every pair algorithm starts a cache
    // line (Bullet's own allocator aligns to 16 bytes): made and freed there.
    struct ConfigDelete {
        void operator()(btDefaultCollisionConfiguration* c) const;
    };
    std::unique_ptr<btDefaultCollisionConfiguration, ConfigDelete> config;
    std::unique_ptr<EngineDispatcher> dispatcher;
    std::unique_ptr<ProxyPairCache> pairCache;  // outlives the broadphase that uses it
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<EngineDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;

    // Per-step contact bookkeeping; capacities are kept between steps.
    // Consecutive points of one manifold that belong to one pair of colliders.
    // Read again in the order of their keys, which is not the order they
    // were gathered in: one cache line each.
    struct alignas(64) Run {
        Collider* a;
        Collider* b;
        const btCollisionObject* o0;
        const btCollisionObject* o1;
        uint32_t first, count;
        Vector3 impulse;
        bool trigger;
        // The colliders' `Hearing` bits, read while they are at hand.
        uint8_t hearingA, hearingB;
    };
    std::vector<Run> runs;
    // Runs are ordered through these small keys, gathered with them, rather
    // than moved themselves.
    struct RunKey {
        uint64_t ka, kb;
        uint32_t run;
    };
    std::vector<RunKey> keys, keysScratch;
    // Orders keys by (ka, kb, run), as a comparison sort would. Keys are
    // gathered in the order of their runs, so a stable sort by the pair of
    // ids gives that order: while every id fits in 32 bits, a radix sort
    // over the digits that differ, of up to twelve bits each, which costs a
    // few passes over the step's keys rather than a comparison sort's log n
    // with its mispredicted branches (about 20k keys a step at 1,000 NPCs).
    static void SortRunKeys(std::vector<RunKey>& keys, std::vector<RunKey>& scratch, uint64_t idLimit);
    struct PairState {
        uint64_t ka, kb;
        Collider* a;
        Collider* b;
        bool trigger;
        const btCollisionObject* o0;
        const btCollisionObject* o1;
    };
    std::vector<PairState> current, previous;

    static Collider* ColliderOf(const btCollisionObject* o, int childIndex);
    // The collider an object stands for when it stands for one only.
    static Collider* SoleColliderOf(const btCollisionObject* o) {
        if (o->getUserIndex() == KindCollider) return static_cast<Collider*>(o->getUserPointer());
        if (o->getUserIndex() == KindBody) return static_cast<const Body*>(o->getUserPointer())->sole_;
        return nullptr;
    }
    static bool ShouldPair(const PhysicsWorld& w, const btCollisionObject* a, const btCollisionObject* b);
    static btCollisionShape* BuildShape(PhysicsWorld& w, Collider& c, bool onBody);
    static btTransform ColliderWorldTransform(const Collider& c);
    static bool PointInside(const Collider& c, const btVector3& worldPoint);
    static void BeforeIntegration(btDiscreteDynamicsWorld& w, btScalar dt);
    static void RecordPreStepVelocities(btDiscreteDynamicsWorld& w);
    static bool AcceptForQuery(const PhysicsWorld& w, const Collider* c, const QueryFilter& f);
    // The same for a collider of this layer and kind.
    static bool AcceptForQuery(const PhysicsWorld& w, int layer, bool trigger, const QueryFilter& f);
    // A standalone collider's object carries the collider's layer and kind
    // beside its user data, so that a query can pass the collider by without
    // reading it: most of what a crowd's rays meet is its sensors.
    static void MarkQueryKey(const Collider& c);
    static int QueryLayerOf(const btCollisionObject* o) { return o->getUserIndex2() & 31; }
    static bool QueryTriggerOf(const btCollisionObject* o) { return (o->getUserIndex2() & 32) != 0; }
    static void Reattach(Collider& c, bool rebuildShape);
    static const std::vector<Collider*>& Children(const Body& b) { return b.children_; }
    static const btCollisionShape* ShapeOf(const Collider& c) { return c.shape_; }
    static const btCollisionObject* ObjectOf(const Collider& c) { return c.object_; }
    static void MakeStandalone(BulletState& st, Collider& c);
    static bool AcceptObjectForQuery(const PhysicsWorld& w, const btCollisionObject* o, const QueryFilter& f);
};

// Bullet's dynamics world, whose list of non-static bodies is searched
// linearly on each removal, which a crowd of pooled copies pays on every take
// and return: here each listed body keeps its place in the list, and a
// removal does Bullet's own swap with the last entry without the search, so
// the list (the order bodies are integrated and their velocities recorded
// in) stays as Bullet leaves it.
class EngineDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    btAlignedObjectArray<btRigidBody*>& NonStaticBodies() { return m_nonStaticRigidBodies; }
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;
    void removeCollisionObject(btCollisionObject* object) override;

protected:
    void internalSingleStepSimulation(btScalar dt) override {
        BulletState::RecordPreStepVelocities(*this);
        btDiscreteDynamicsWorld::internalSingleStepSimulation(dt);
    }
    void integrateTransforms(btScalar dt) override {
        BulletState::BeforeIntegration(*this, dt);
        btDiscreteDynamicsWorld::integrateTransforms(dt);
    }

private:
    // Where a body keeps its place in the list: one of ours keeps it on
    // itself, another body (none is added) has none and is searched for.
    static int* PlaceOf(btRigidBody* body);
    void Listed(btRigidBody* body, int before);
    // Bullet looks for an object that is not in the world (a parked
    // collider, a body taken out already) through its whole list of objects,
    // to find nothing: such an object is left alone.
    static bool InWorld(const btCollisionObject* object) {
        return object->getWorldArrayIndex() >= 0 || object->getBroadphaseHandle();
    }
    // Beside the list, entry for entry: the places to mend after a swap,
    // without a visit to the moved body's Bullet object.
    btAlignedObjectArray<int*> places_;
};

}  // namespace Engine::PhysicsCore
