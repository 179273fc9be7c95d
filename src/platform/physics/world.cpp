#include "platform/internal/physics/bullet_state.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <utility>

namespace Engine::PhysicsCore {

namespace {

float CombineValues(float a, float b, Combine ma, Combine mb) {
    // The stronger mode of the two wins: Average < Minimum < Multiply < Maximum.
    Combine m = int(ma) > int(mb) ? ma : mb;
    switch (m) {
    case Combine::Average: return (a + b) * 0.5f;
    case Combine::Minimum: return std::min(a, b);
    case Combine::Multiply: return a * b;
    case Combine::Maximum: return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

bool MaterialCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                      const btCollisionObjectWrapper* w1, int, int i1) {
    Collider* c0 = BulletState::ColliderOf(w0->getCollisionObject(), i0);
    Collider* c1 = BulletState::ColliderOf(w1->getCollisionObject(), i1);
    if (!c0 || !c1) return false;
    const Material& m0 = c0->GetMaterial();
    const Material& m1 = c1->GetMaterial();
    cp.m_combinedFriction = CombineValues(m0.friction, m1.friction, m0.frictionCombine, m1.frictionCombine);
    cp.m_combinedRestitution = CombineValues(m0.bounciness, m1.bounciness, m0.bounceCombine, m1.bounceCombine);
    return true;
}

struct LayerFilter : public btOverlapFilterCallback {
    const PhysicsWorld* world;
    explicit LayerFilter(const PhysicsWorld* w) : world(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return BulletState::ShouldPair(*world, static_cast<const btCollisionObject*>(p0->m_clientObject),
                                       static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
};

float ShapeVolume(const btCollisionShape* s) {
    btVector3 mn, mx;
    s->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 d = mx - mn;
    return std::max(1e-9f, float(d.x() * d.y() * d.z()));
}

constexpr float Pi = 3.14159265358979f;

}  // namespace

// ---------------------------------------------------------------------------------------------
// ProxyPairCache

std::vector<btBroadphaseProxy*>& ProxyPairCache::Partners(const btBroadphaseProxy* proxy) {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o && o->getUserIndex() == KindBody) return static_cast<Body*>(o->getUserPointer())->partners_;
    if (o && o->getUserIndex() == KindCollider) return static_cast<Collider*>(o->getUserPointer())->partners_;
    return others_[proxy];
}

void ProxyPairCache::Unlist(std::vector<btBroadphaseProxy*>& list, const btBroadphaseProxy* partner) {
    // A partner is listed once, so the search may go either way: from the
    // back, where a pair made by a recent take lies, as a large object (the
    // ground, a sector's trigger) partners with everything around it.
    auto it = std::find(list.rbegin(), list.rend(), partner);
    if (it == list.rend()) return;
    *it = list.back();
    list.pop_back();
}

btBroadphasePair* ProxyPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() > before) {
        Partners(a).push_back(b);
        Partners(b).push_back(a);
    }
    return pair;
}

void* ProxyPairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) {
    if (findPair(a, b)) {
        Unlist(Partners(a), b);
        Unlist(Partners(b), a);
        if (others_.size() && Partners(a).empty()) others_.erase(a);
        if (others_.size() && Partners(b).empty()) others_.erase(b);
    }
    return btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
}

void ProxyPairCache::PlacesOf(btBroadphaseProxy* proxy) {
    places_.clear();
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (btBroadphaseProxy* other : Partners(proxy))
        if (const btBroadphasePair* pair = findPair(proxy, other)) places_.push_back(int(pair - first));
    std::sort(places_.begin(), places_.end());
}

void ProxyPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // Cleaning releases the pairs' manifolds, whose order is the order of
    // the step's contacts: in the order of the pair array, as Bullet does.
    PlacesOf(proxy);
    for (int place : places_) cleanOverlappingPair(getOverlappingPairArray()[place], dispatcher);
}

void ProxyPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // Bullet walks the array from its start and removes each pair of the
    // proxy where it finds it; a removal moves the last pair into the freed
    // place, where the walk looks again. The same removals, in that order.
    PlacesOf(proxy);
    size_t next = 0, end = places_.size();
    while (next < end) {
        const int place = places_[size_t(next)];
        const int last = getNumOverlappingPairs() - 1;
        btBroadphasePair& pair = getOverlappingPairArray()[place];
        btBroadphaseProxy* p0 = pair.m_pProxy0;
        btBroadphaseProxy* p1 = pair.m_pProxy1;
        removeOverlappingPair(p0, p1, dispatcher);
        if (place != last && places_[end - 1] == last) {
            // The moved pair is the proxy's own, now at this place: next.
            places_[next] = place;
            --end;
        } else {
            ++next;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// GrowingPool, EngineDispatcher

namespace {

// The memory of the growing pools' own blocks. Bullet's pool takes its
// block from Bullet's allocator, which is pointed here only while one of
// these blocks is made or freed (the physics step runs on one thread).
void* BlockAlloc(size_t size, int) {
    constexpr size_t Huge = GrowingPool::HugePage;
    if (size < Huge) return std::aligned_alloc(64, (size + 63) / 64 * 64);
    const size_t rounded = (size + Huge - 1) / Huge * Huge;
    void* p = std::aligned_alloc(Huge, rounded);
#ifdef MADV_HUGEPAGE
    // Asked before the pool's first write touches the pages; a system
    // without huge pages keeps small ones.
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}
void BlockFree(void* p) { std::free(p); }

struct BlockAllocScope {
    BlockAllocScope() { btAlignedAllocSetCustomAligned(BlockAlloc, BlockFree); }
    ~BlockAllocScope() { btAlignedAllocSetCustomAligned(nullptr, nullptr); }  // Bullet's own again
    BlockAllocScope(const BlockAllocScope&) = delete;
    BlockAllocScope& operator=(const BlockAllocScope&) = delete;
};

}  // namespace

GrowingPool::~GrowingPool() {
    BlockAllocScope scope;
    owned_.clear();
}

btPoolAllocator* GrowingPool::WithRoom() {
    while (room_ < blocks_.size() && blocks_[room_]->getFreeCount() == 0) ++room_;
    if (room_ == blocks_.size()) {
        BlockAllocScope scope;
        owned_.push_back(std::make_unique<btPoolAllocator>(blocks_[0]->getElementSize(), int(Capacity())));
        blocks_.push_back(owned_.back().get());
    }
    return blocks_[room_];
}

size_t GrowingPool::BlockOf(const void* p) const {
    size_t i = 0;
    while (i < blocks_.size() && !blocks_[i]->validPtr(const_cast<void*>(p))) ++i;
    return i;
}

btPoolAllocator* GrowingPool::Holding(const void* p) {
    const size_t i = BlockOf(p);
    if (i == blocks_.size()) return blocks_[0];
    room_ = std::min(room_, i);
    return blocks_[i];
}

bool GrowingPool::Holds(const void* p) const { return BlockOf(p) < blocks_.size(); }

size_t GrowingPool::Capacity() const {
    size_t n = 0;
    for (const btPoolAllocator* b : blocks_) n += size_t(b->getMaxCount());
    return n;
}

size_t GrowingPool::Used() const {
    size_t n = 0;
    for (const btPoolAllocator* b : blocks_) n += size_t(b->getUsedCount());
    return n;
}

EngineDispatcher::EngineDispatcher(btCollisionConfiguration* config)
    : btCollisionDispatcher(config),
      manifolds_(config->getPersistentManifoldPool()),
      algorithms_(config->getCollisionAlgorithmPool()) {}

btPersistentManifold* EngineDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
    m_persistentManifoldPoolAllocator = manifolds_.WithRoom();
    return btCollisionDispatcher::getNewManifold(b0, b1);
}

void EngineDispatcher::releaseManifold(btPersistentManifold* manifold) {
    m_persistentManifoldPoolAllocator = manifolds_.Holding(manifold);
    btCollisionDispatcher::releaseManifold(manifold);
}

void* EngineDispatcher::allocateCollisionAlgorithm(int size) {
    // Every algorithm of the configuration fits an element; another one
    // would come from the heap, as in Bullet's own dispatcher.
    if (size > m_collisionAlgorithmPoolAllocator->getElementSize()) return btAlignedAlloc(size_t(size), 16);
    m_collisionAlgorithmPoolAllocator = algorithms_.WithRoom();
    return btCollisionDispatcher::allocateCollisionAlgorithm(size);
}

void EngineDispatcher::freeCollisionAlgorithm(void* ptr) {
    m_collisionAlgorithmPoolAllocator = algorithms_.Holding(ptr);
    btCollisionDispatcher::freeCollisionAlgorithm(ptr);
}

void EngineDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                                 btDispatcher* dispatcher) {
    // Bullet's hashed cache walks its array from the start, each pair
    // through the near callback, whose pass never asks for a pair to be
    // taken out; the array's size is read again at each pair, as Bullet's
    // walk does. A sorted pass, or another cache's walk, stays Bullet's.
    touches_.clear();  // each pass tells the touches of its own step
    const std::type_info& kind = typeid(*cache);
    if (info.m_deterministicOverlappingPairs ||
        (kind != typeid(ProxyPairCache) && kind != typeid(btHashedOverlappingPairCache))) {
        btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
        return;
    }
    // Each pair reads its proxies, their objects, then the objects' shapes
    // and the pair's algorithm: named further ahead the deeper they lie.
    constexpr int Proxies = 16, Objects = 8, Shapes = 4;
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    btNearCallback near = getNearCallback();
    for (int i = 0; i < pairs.size(); ++i) {
        const int n = pairs.size();
        if (i + Proxies < n) {
            const btBroadphasePair& p = pairs[i + Proxies];
            Prefetch(p.m_pProxy0);
            Prefetch(p.m_pProxy1);
        }
        if (i + Objects < n) {
            const btBroadphasePair& p = pairs[i + Objects];
            ObjectLines::Prefetch(static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject));
            ObjectLines::Prefetch(static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject));
            if (p.m_algorithm) Prefetch(p.m_algorithm);
        }
        if (i + Shapes < n) {
            const btBroadphasePair& p = pairs[i + Shapes];
            const auto* o0 = static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject);
            const auto* o1 = static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject);
            // A trigger pair's algorithm keeps the sizes it needs; only a
            // new one reads the shapes.
            if (!(p.m_algorithm && HoldsTrigger(o0, o1))) {
                Prefetch(o0->getCollisionShape());
                Prefetch(o1->getCollisionShape());
            }
        }
        near(pairs[i], *this, info);
    }
}

// ---------------------------------------------------------------------------------------------
// BulletState

BulletState::BulletState(PhysicsWorld* o) : owner(o) {
    // The pools' first blocks; they grow with the world's pairs.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = FirstPoolBlock;
    info.m_defaultMaxCollisionAlgorithmPoolSize = FirstPoolBlock;
    {
        BlockAllocScope scope;
        config.reset(new btDefaultCollisionConfiguration(info));
    }
    dispatcher = std::make_unique<EngineDispatcher>(config.get());
    pairCache = std::make_unique<ProxyPairCache>();
    broadphase = std::make_unique<btDbvtBroadphase>(pairCache.get());
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<EngineDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<LayerFilter>(o);
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    world->setWorldUserInfo(o);
    gContactAddedCallback = MaterialCallback;
}

BulletState::~BulletState() = default;

void BulletState::ConfigDelete::operator()(btDefaultCollisionConfiguration* c) const {
    BlockAllocScope scope;
    delete c;
}

Collider* BulletState::ColliderOf(const btCollisionObject* o, int childIndex) {
    if (!o) return nullptr;
    if (o->getUserIndex() == KindCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() == KindBody) {
        auto* b = static_cast<Body*>(o->getUserPointer());
        if (childIndex >= 0 && size_t(childIndex) < b->children_.size()) return b->children_[childIndex];
        if (b->children_.size() == 1) return b->children_[0];
    }
    return nullptr;
}

bool BulletState::ShouldPair(const PhysicsWorld& w, const btCollisionObject* a, const btCollisionObject* b) {
    struct Info {
        const Body* body = nullptr;
        const Collider* collider = nullptr;  // the object's own collider, when it stands alone
        int layer = 0;
        bool trigger = false;
        bool dynamic = false;
    };
    auto info = [](const btCollisionObject* o) {
        Info i;
        if (o->getUserIndex() == KindBody) {
            auto* body = static_cast<const Body*>(o->getUserPointer());
            i.body = body;
            i.layer = body->Layer();
            i.dynamic = !body->IsKinematic();
        } else if (o->getUserIndex() == KindCollider) {
            auto* c = static_cast<const Collider*>(o->getUserPointer());
            i.body = c->AttachedBody();
            i.collider = c;
            i.layer = c->Layer();
            i.trigger = c->IsTrigger();
        }
        return i;
    };
    // A body's solid colliders hear triggers when any of them does. The
    // other side's layer is known only when it stands alone.
    auto hearsTriggers = [](const Info& i, const Info& other) {
        const int layer = other.collider ? other.layer : -1;
        if (i.collider) return i.collider->HearsTriggersWith(layer);
        if (!i.body) return false;
        for (const Collider* c : i.body->children_)
            if (c->HearsTriggersWith(layer)) return true;
        return false;
    };
    Info ia = info(a), ib = info(b);
    if (ia.body && ia.body == ib.body) return false;
    if (!w.LayersCollide(ia.layer, ib.layer)) return false;
    // A trigger pair moves nothing: it is worth its narrow phase only to a
    // side that hears it (a crowd's sound spheres overlap one another, the
    // ground and every passer-by, and most are heard by nobody).
    if (ia.trigger || ib.trigger) return (ia.body || ib.body) && (hearsTriggers(ia, ib) || hearsTriggers(ib, ia));
    return ia.dynamic || ib.dynamic;
}

btCollisionShape* BulletState::BuildShape(PhysicsWorld& w, Collider& c, bool onBody) {
    ShapeDesc& s = c.desc_.shape;
    auto clampSize = [&](float& v, const char* what) {
        if (!(v > 0) || !Finite(v)) {
            w.Report(Severity::Warning, std::string("collider ") + what + " must be positive; clamped");
            v = MinSize;
        } else if (v < MinSize) {
            v = MinSize;
        }
    };
    btCollisionShape* shape = nullptr;
    switch (s.type) {
    case ShapeType::Box: {
        clampSize(s.size.x, "size x");
        clampSize(s.size.y, "size y");
        clampSize(s.size.z, "size z");
        shape = new btBoxShape(ToBt(s.size * 0.5f));
        c.volume_ = s.size.x * s.size.y * s.size.z;
        break;
    }
    case ShapeType::Sphere:
        clampSize(s.radius, "radius");
        shape = new btSphereShape(s.radius);
        c.volume_ = 4.0f / 3.0f * Pi * s.radius * s.radius * s.radius;
        break;
    case ShapeType::Capsule: {
        clampSize(s.radius, "radius");
        if (!Finite(s.height) || s.height < 0) {
            w.Report(Severity::Warning, "collider height must not be negative; clamped");
            s.height = 0;
        }
        if (s.direction < 0 || s.direction > 2) {
            w.Report(Severity::Warning, "capsule direction must be 0, 1 or 2; using 1");
            s.direction = 1;
        }
        float cyl = std::max(0.0f, s.height - 2 * s.radius);
        if (s.direction == 0)
            shape = new btCapsuleShapeX(s.radius, cyl);
        else if (s.direction == 2)
            shape = new btCapsuleShapeZ(s.radius, cyl);
        else
            shape = new btCapsuleShape(s.radius, cyl);
        c.volume_ = Pi * s.radius * s.radius * cyl + 4.0f / 3.0f * Pi * s.radius * s.radius * s.radius;
        break;
    }
    case ShapeType::Mesh: {
        const MeshData* m = s.mesh.get();
        std::vector<int> good;
        if (m) {
            for (size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
                bool ok = true;
                for (size_t k = 0; k < 3; ++k) {
                    int idx = m->triangles[i + k];
                    if (idx < 0 || size_t(idx) >= m->vertices.size() || !Finite(m->vertices[idx])) ok = false;
                }
                if (ok) good.insert(good.end(), m->triangles.begin() + i, m->triangles.begin() + i + 3);
            }
            if (good.size() != m->triangles.size() - m->triangles.size() % 3 || m->triangles.size() % 3)
                w.Report(Severity::Warning, "mesh collider has invalid triangles; they are left out");
        }
        if (good.empty()) {
            w.Report(Severity::Warning, "mesh collider has no triangles; using a small box");
            shape = new btBoxShape(btVector3(MinSize, MinSize, MinSize));
            c.volume_ = MinSize * MinSize * MinSize * 8;
            break;
        }
        if (onBody || s.convex) {
            auto* hull = new btConvexHullShape();
            for (int idx : good) hull->addPoint(ToBt(m->vertices[idx]), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.01f);
            shape = hull;
        } else {
            auto* st = new MeshStorage();
            st->vertices.reserve(m->vertices.size() * 3);
            for (Vector3 v : m->vertices) {
                st->vertices.push_back(Finite(v.x) ? v.x : 0);
                st->vertices.push_back(Finite(v.y) ? v.y : 0);
                st->vertices.push_back(Finite(v.z) ? v.z : 0);
            }
            st->indices = std::move(good);
            st->array = std::make_unique<btTriangleIndexVertexArray>(int(st->indices.size() / 3), st->indices.data(),
                                                                     int(3 * sizeof(int)), int(m->vertices.size()),
                                                                     st->vertices.data(), int(3 * sizeof(btScalar)));
            shape = new btBvhTriangleMeshShape(st->array.get(), true);
            c.meshStorage_ = st;
        }
        c.volume_ = ShapeVolume(shape);
        break;
    }
    }
    shape->setUserPointer(&c);
    return shape;
}

btTransform BulletState::ColliderWorldTransform(const Collider& c) {
    if (c.object_) return c.object_->getWorldTransform();
    if (c.body_ && c.body_->rigid_ && c.childIndex_ >= 0) {
        if (!c.body_->compound_) return c.body_->rigid_->getWorldTransform();
        return c.body_->rigid_->getWorldTransform() * c.body_->compound_->getChildTransform(c.childIndex_);
    }
    return ToBt(c.WorldPosition(), c.WorldRotation());
}

bool BulletState::PointInside(const Collider& c, const btVector3& p) {
    btVector3 l = ColliderWorldTransform(c).invXform(p);
    const ShapeDesc& s = c.desc_.shape;
    switch (s.type) {
    case ShapeType::Box: {
        btVector3 h = ToBt(s.size * 0.5f);
        return std::fabs(l.x()) <= h.x() && std::fabs(l.y()) <= h.y() && std::fabs(l.z()) <= h.z();
    }
    case ShapeType::Sphere: return l.length2() <= s.radius * s.radius;
    case ShapeType::Capsule: {
        float half = std::max(0.0f, s.height * 0.5f - s.radius);
        btVector3 q = l;
        q[s.direction] = q[s.direction] - std::clamp(float(q[s.direction]), -half, half);
        return q.length2() <= s.radius * s.radius;
    }
    case ShapeType::Mesh: {
        if (!c.shape_ || !c.shape_->isConvex()) return false;
        auto* hull = static_cast<const btConvexHullShape*>(c.shape_);
        // Inside a convex hull when no vertex direction reaches past the point.
        const btVector3* pts = hull->getUnscaledPoints();
        int n = hull->getNumPoints();
        if (n < 4) return false;
        btVector3 centroid(0, 0, 0);
        for (int i = 0; i < n; ++i) centroid += pts[i];
        centroid /= btScalar(n);
        btVector3 d = l - centroid;
        if (d.length2() < 1e-12f) return true;
        btVector3 dir = d.normalized();
        btVector3 far = hull->localGetSupportingVertexWithoutMargin(dir);
        return d.length() <= (far - centroid).dot(dir);
    }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// EngineDynamicsWorld

int* EngineDynamicsWorld::PlaceOf(btRigidBody* body) {
    return body->getUserIndex() == KindBody ? &static_cast<Body*>(body->getUserPointer())->nonStaticPlace_ : nullptr;
}

void EngineDynamicsWorld::Listed(btRigidBody* body, int before) {
    int* place = PlaceOf(body);
    if (m_nonStaticRigidBodies.size() == before + 1 && m_nonStaticRigidBodies[before] == body) {
        places_.push_back(place);
        if (place) *place = before;
    } else if (place) {
        *place = -1;
    }
}

void EngineDynamicsWorld::addRigidBody(btRigidBody* body) {
    const int before = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body);
    Listed(body, before);
}

void EngineDynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    const int before = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    Listed(body, before);
}

void EngineDynamicsWorld::removeRigidBody(btRigidBody* body) {
    auto& list = m_nonStaticRigidBodies;
    int* place = PlaceOf(body);
    // One of ours without a place is not listed; a place that does not hold
    // the body (nothing else edits the list) is searched for as Bullet does.
    int at = place && *place >= 0 && *place < list.size() && list[*place] == body ? *place : -1;
    if (at < 0) at = place && *place < 0 ? list.size() : list.findLinearSearch(body);
    if (at < list.size()) {
        const int last = list.size() - 1;
        list.swap(at, last);
        places_.swap(at, last);
        list.pop_back();
        places_.pop_back();
        if (at < last && places_[at]) *places_[at] = at;
    }
    if (place) *place = -1;
    if (InWorld(body)) btCollisionWorld::removeCollisionObject(body);
}

void EngineDynamicsWorld::removeCollisionObject(btCollisionObject* object) {
    if (btRigidBody* body = btRigidBody::upcast(object))
        removeRigidBody(body);
    else if (InWorld(object))
        btCollisionWorld::removeCollisionObject(object);
}

void BulletState::RecordPreStepVelocities(btDiscreteDynamicsWorld& w) {
    auto& bodies = static_cast<EngineDynamicsWorld&>(w).NonStaticBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        btRigidBody* rb = bodies[i];
        if (rb->getUserIndex() != KindBody) continue;
        static_cast<Body*>(rb->getUserPointer())->preStepVelocity_ = FromBt(rb->getLinearVelocity());
    }
}

void BulletState::BeforeIntegration(btDiscreteDynamicsWorld& w, btScalar dt) {
    auto& bodies = static_cast<EngineDynamicsWorld&>(w).NonStaticBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        btRigidBody* rb = bodies[i];
        if (rb->isStaticOrKinematicObject() || !rb->isActive() || rb->getUserIndex() != KindBody) continue;
        btVector3 av = rb->getAngularVelocity();
        float w2 = av.length2();
        // Without drag or constraints and under its spin limit a body has nothing to do here.
        if (!rb->getUserIndex2() && w2 <= std::bit_cast<float>(rb->getUserIndex3())) continue;
        const Body* b = static_cast<const Body*>(rb->getUserPointer());
        btVector3 v = rb->getLinearVelocity();
        float maxW = b->desc_.maxAngularVelocity;
        int c = int(b->desc_.constraints);
        if (b->desc_.drag <= 0 && b->desc_.angularDrag <= 0 && w2 <= maxW * maxW && !c) continue;
        if (b->desc_.drag > 0) v *= 1.0f / (1.0f + b->desc_.drag * dt);
        if (b->desc_.angularDrag > 0) {
            av *= 1.0f / (1.0f + b->desc_.angularDrag * dt);
            w2 = av.length2();
        }
        if (w2 > maxW * maxW) av *= maxW / std::sqrt(w2);
        if (c) {
            if (c & int(RigidbodyConstraints::FreezePositionX)) v.setX(0);
            if (c & int(RigidbodyConstraints::FreezePositionY)) v.setY(0);
            if (c & int(RigidbodyConstraints::FreezePositionZ)) v.setZ(0);
            if (c & int(RigidbodyConstraints::FreezeRotationX)) av.setX(0);
            if (c & int(RigidbodyConstraints::FreezeRotationY)) av.setY(0);
            if (c & int(RigidbodyConstraints::FreezeRotationZ)) av.setZ(0);
        }
        rb->setLinearVelocity(v);
        rb->setAngularVelocity(av);
    }
}

bool BulletState::AcceptForQuery(const PhysicsWorld& w, const Collider* c, const QueryFilter& f) {
    return c && AcceptForQuery(w, c->Layer(), c->IsTrigger(), f);
}

bool BulletState::AcceptForQuery(const PhysicsWorld& w, int layer, bool trigger, const QueryFilter& f) {
    if (!(uint32_t(f.layerMask) & (1u << (layer & 31)))) return false;
    if (trigger) {
        bool hit = f.triggers == QueryTriggerInteraction::Collide ||
                   (f.triggers == QueryTriggerInteraction::UseGlobal && w.QueriesHitTriggers());
        if (!hit) return false;
    }
    return true;
}

bool BulletState::AcceptObjectForQuery(const PhysicsWorld& w, const btCollisionObject* o, const QueryFilter& f) {
    if (o->getUserIndex() == KindCollider)
        return AcceptForQuery(w, static_cast<const Collider*>(o->getUserPointer()), f);
    if (o->getUserIndex() == KindBody) {
        // Children are judged one by one; any of them may pass.
        for (const Collider* c : static_cast<const Body*>(o->getUserPointer())->children_)
            if (AcceptForQuery(w, c, f)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(DiagnosticSink sink) : sink_(std::move(sink)) {
    for (uint32_t& m : layerMasks_) m = 0xFFFFFFFFu;
    state_ = std::make_unique<BulletState>(this);
    state_->world->setGravity(ToBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    auto& w = *state_->world;
    for (auto& j : joints_) j->Release();
    for (Body* b : bodies_) {
        delete b->vehicle_;
        b->vehicle_ = nullptr;
    }
    for (Collider* c : colliders_) {
        if (c->object_) {
            w.removeCollisionObject(c->object_);
            delete c->object_;
        }
    }
    for (Body* b : bodies_) {
        if (b->inWorld_) w.removeRigidBody(b->rigid_);
        delete b->rigid_;
        delete b->compound_;
        delete b->empty_;
    }
    for (Collider* c : colliders_) {
        delete c->shape_;
        delete static_cast<MeshStorage*>(c->meshStorage_);
    }
}

void PhysicsWorld::Report(Severity s, const std::string& message) const {
    if (sink_) sink_(s, message);
}

void PhysicsWorld::SetGravity(Vector3 g) {
    if (!Finite(g)) {
        Report(Severity::Error, "gravity must be finite; left as it was");
        return;
    }
    gravity_ = g;
    state_->world->setGravity(ToBt(g));
    // Bullet hands the world's gravity to the bodies awake now only: a
    // sleeping one would wake with the old gravity.
    for (Body* b : bodies_) {
        if (!b->rigid_) continue;
        if (b->desc_.useGravity && !b->desc_.kinematic) b->rigid_->setGravity(ToBt(g));
        if (!b->IsSleeping()) b->rigid_->activate();
    }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Report(Severity::Error, "layer numbers run from 0 to 31");
        return;
    }
    bool before = LayersCollide(a, b);
    if (ignore) {
        layerMasks_[a] &= ~(1u << b);
        layerMasks_[b] &= ~(1u << a);
    } else {
        layerMasks_[a] |= 1u << b;
        layerMasks_[b] |= 1u << a;
    }
    if (before != LayersCollide(a, b)) RefreshPairs(a, b);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !LayersCollide(a, b); }

bool PhysicsWorld::LayersCollide(int a, int b) const { return (layerMasks_[a & 31] >> (b & 31)) & 1u; }

void PhysicsWorld::RefreshPairs(int a, int b) {
    // The pair cache only asks the filter when a pair first appears. Only
    // pairs between layers a and b changed: re-adding the objects of the
    // smaller of the two layers lets the filter decide each of those again.
    size_t onA = 0, onB = 0;
    auto count = [&](int layer) {
        onA += layer == a;
        onB += layer == b;
    };
    for (Body* body : bodies_)
        if (body->inWorld_) count(body->Layer());
    for (Collider* c : colliders_)
        if (c->object_ && !c->parked_) count(c->Layer());
    const int side = onA <= onB ? a : b;
    if ((side == a ? onA : onB) == 0) return;
    auto& w = *state_->world;
    for (Body* body : bodies_) {
        if (!body->inWorld_ || body->Layer() != side) continue;
        w.removeRigidBody(body->rigid_);
        w.addRigidBody(body->rigid_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
    for (Collider* c : colliders_) {
        if (!c->object_ || c->parked_ || c->Layer() != side) continue;
        w.removeCollisionObject(c->object_);
        w.addCollisionObject(c->object_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
}

Body* PhysicsWorld::CreateBody(const BodyDesc& d) {
    auto owned = std::make_unique<Body>();
    Body* b = owned.get();
    b->world_ = this;
    b->id_ = nextId_++;
    b->desc_ = d;
    if (!Finite(d.position) || !Finite(d.rotation)) {
        Report(Severity::Error, "rigid body pose must be finite; placed at the origin");
        b->desc_.position = {};
        b->desc_.rotation = {};
    }
    if (!(d.mass > 0) || !Finite(d.mass)) {
        Report(Severity::Warning, "rigid body mass must be positive; clamped");
        b->desc_.mass = 1e-7f;
    }
    if (b->desc_.layer < 0 || b->desc_.layer > 31) b->desc_.layer = 0;
    b->desc_.drag = Finite(d.drag) ? std::max(0.0f, d.drag) : 0;
    b->desc_.angularDrag = Finite(d.angularDrag) ? std::max(0.0f, d.angularDrag) : 0.05f;
    b->desc_.maxAngularVelocity = Finite(d.maxAngularVelocity) ? std::max(0.0f, d.maxAngularVelocity) : 7;
    b->empty_ = new btEmptyShape();
    btRigidBody::btRigidBodyConstructionInfo ci(b->desc_.mass, nullptr, b->empty_, btVector3(1, 1, 1));
    ci.m_startWorldTransform = ToBt(b->desc_.position, b->desc_.rotation);
    ci.m_linearSleepingThreshold = 0.1f;
    ci.m_angularSleepingThreshold = 0.1f;
    b->rigid_ = new btRigidBody(ci);
    b->rigid_->setUserPointer(b);
    b->rigid_->setUserIndex(KindBody);
    b->CacheStepLimits();
    bodies_.Add(std::move(owned));
    b->Rebuild();
    return b;
}

void PhysicsWorld::DestroyBody(Body* b) {
    if (!b) return;
    busyDirty_ = true;
    queued_.erase(std::remove(queued_.begin(), queued_.end(), b), queued_.end());
    if (!bodies_.Holds(b)) return;
    auto& w = *state_->world;
    for (Wheel* wh : std::vector<Wheel*>(b->wheels_)) {
        wh->body_ = nullptr;
        wh->index_ = -1;
    }
    b->wheels_.clear();
    delete b->vehicle_;
    b->vehicle_ = nullptr;
    for (Joint* j : std::vector<Joint*>(b->joints_)) {
        j->Release();
        if (j->desc_.body == b) j->desc_.body = nullptr;
        if (j->desc_.connected == b) j->desc_.connected = nullptr;
        Body* other = j->desc_.body ? j->desc_.body : j->desc_.connected;
        if (other)
            other->joints_.erase(std::remove(other->joints_.begin(), other->joints_.end(), j), other->joints_.end());
    }
    b->joints_.clear();
    // Colliders stay where they are, now static.
    std::vector<Collider*> cols = b->colliders_;
    std::vector<std::pair<Vector3, Quaternion>> poses;
    for (Collider* c : cols) poses.emplace_back(c->WorldPosition(), c->WorldRotation());
    for (Collider* c : cols) RemoveFromEvents(c);
    if (b->inWorld_) w.removeRigidBody(b->rigid_);
    b->inWorld_ = false;
    b->colliders_.clear();
    b->children_.clear();
    b->sole_ = nullptr;
    for (size_t i = 0; i < cols.size(); ++i) {
        Collider* c = cols[i];
        if (c->object_) {
            w.removeCollisionObject(c->object_);
            delete c->object_;
            c->object_ = nullptr;
        }
        c->body_ = nullptr;
        c->childIndex_ = -1;
        c->desc_.position = poses[i].first;
        c->desc_.rotation = poses[i].second;
    }
    delete b->rigid_;
    delete b->compound_;
    delete b->empty_;
    bodies_.Remove(b);
    for (Collider* c : cols) {
        delete c->shape_;
        c->shape_ = nullptr;
        delete static_cast<MeshStorage*>(c->meshStorage_);
        c->meshStorage_ = nullptr;
        c->shape_ = BulletState::BuildShape(*this, *c, false);
        BulletState::MakeStandalone(*state_, *c);
    }
}

Collider* PhysicsWorld::CreateCollider(Body* body, const ColliderDesc& d) {
    busyDirty_ = true;
    if (body && !bodies_.Holds(body)) {
        Report(Severity::Error, "collider attached to an unknown body; made static");
        body = nullptr;
    }
    auto owned = std::make_unique<Collider>();
    Collider* c = owned.get();
    c->world_ = this;
    c->body_ = body;
    c->id_ = nextId_++;
    c->desc_ = d;
    if (!Finite(d.position) || !Finite(d.rotation)) {
        Report(Severity::Error, "collider pose must be finite; placed at the origin");
        c->desc_.position = {};
        c->desc_.rotation = {};
    }
    if (c->desc_.layer < 0 || c->desc_.layer > 31) c->desc_.layer = 0;
    colliders_.Add(std::move(owned));
    c->shape_ = BulletState::BuildShape(*this, *c, body != nullptr);
    if (body) {
        body->colliders_.push_back(c);
        if (c->IsTrigger()) {
            BulletState::MakeStandalone(*state_, *c);
        } else {
            body->Rebuild();
        }
    } else {
        BulletState::MakeStandalone(*state_, *c);
    }
    return c;
}

void PhysicsWorld::DestroyCollider(Collider* c) {
    if (!c) return;
    busyDirty_ = true;
    if (!colliders_.Holds(c)) return;
    RemoveFromEvents(c);
    if (c->object_) {
        state_->world->removeCollisionObject(c->object_);
        delete c->object_;
        c->object_ = nullptr;
    }
    if (Body* b = c->body_) {
        b->colliders_.erase(std::remove(b->colliders_.begin(), b->colliders_.end(), c), b->colliders_.end());
        if (!c->IsTrigger()) b->Rebuild();
    }
    // Only a collider some wheel stands on is looked for among the wheels.
    if (c->groundOf_ > 0)
        for (Wheel* wh : wheels_)
            if (wh->ground_ == c) wh->SetGround(nullptr);
    delete c->shape_;
    delete static_cast<MeshStorage*>(c->meshStorage_);
    colliders_.Remove(c);
}

void PhysicsWorld::RemoveFromEvents(Collider* c) {
    if (!events_.empty()) forgotten_.push_back(c);
    forgottenIds_.push_back(c->id_);
}

void PhysicsWorld::ForgetInEvents() const {
    std::sort(forgotten_.begin(), forgotten_.end());
    auto gone = [&](const Collider* c) { return c && std::binary_search(forgotten_.begin(), forgotten_.end(), c); };
    for (ContactEvent& e : events_) {
        if (gone(e.a)) e.a = nullptr;
        if (gone(e.b)) e.b = nullptr;
    }
    forgotten_.clear();
}

bool PhysicsWorld::Forgotten(uint64_t id) const {
    // Sorted at the start of the gather; most pairs lie outside the range.
    if (forgottenIds_.empty() || id < forgottenIds_.front() || id > forgottenIds_.back()) return false;
    return std::binary_search(forgottenIds_.begin(), forgottenIds_.end(), id);
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0) || !Finite(dt)) {
        Report(Severity::Error, "physics step must be positive");
        return;
    }
    auto& w = *state_->world;
    for (Body* b : queued_) {
        b->queued_ = false;
        if (!b->inWorld_) continue;
        btRigidBody* rb = b->rigid_;
        if (b->desc_.kinematic && b->hasTarget_) {
            // Placed at the target now; Bullet derives the velocity from the
            // previous pose when the step starts, so contacts see the motion.
            btTransform t = ToBt(b->targetPosition_, b->targetRotation_) *
                            btTransform(btQuaternion::getIdentity(), ToBt(b->appliedCom_));
            rb->setWorldTransform(t);
            b->hasTarget_ = false;
            b->SyncTriggers();
        }
        if (!b->desc_.kinematic && (b->pendingImpulse_ != Vector3{} || b->pendingAngularImpulse_ != Vector3{})) {
            rb->activate();
            rb->applyCentralImpulse(ToBt(b->pendingImpulse_));
            rb->applyTorqueImpulse(ToBt(b->pendingAngularImpulse_));
        }
        b->pendingImpulse_ = {};
        b->pendingAngularImpulse_ = {};
    }
    queued_.clear();
    if (busyDirty_) {
        busy_.clear();
        for (Body* bp : bodies_)
            if (bp->colliders_.size() != bp->children_.size() || bp->vehicle_) busy_.push_back(bp);
        busyDirty_ = false;
    }
    // Wheels push the chassis before the solver runs, so that a car at rest
    // reads a velocity of zero after the step rather than the suspension's kick.
    for (Body* b : busy_)
        if (b->vehicle_ && b->inWorld_) b->vehicle_->updateAction(&w, dt);
    w.stepSimulation(dt, 0, dt);
    ++steps_;
    // The step bounds each body before its solver moves it: a body pushed
    // apart or bounced can lie outside those bounds, where the queries until
    // the next step would pass it by.
    btAlignedObjectArray<btRigidBody*>& moving = w.NonStaticBodies();
    for (int i = 0; i < moving.size(); ++i)
        if (!moving[i]->isStaticOrKinematicObject() && moving[i]->isActive()) w.updateSingleAabb(moving[i]);
    // The one pass that moves triggers with the solver's bodies: every other
    // change of a body's pose between steps moves them as it is made.
    SyncBusyTriggers();
    GatherEvents(dt);
}

void PhysicsWorld::SyncBusyTriggers() {
    // Each body reads its own fields, its rigid body's pose and its list of
    // colliders, then each trigger's collider and object: named further
    // ahead the deeper they lie.
    constexpr size_t Bodies = 12, Poses = 8, Colliders = 5, Objects = 2;
    const size_t n = busy_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + Bodies < n) {
            const Body* b = busy_[i + Bodies];
            Prefetch(b);
            Prefetch(&b->appliedCom_);
            Prefetch(&b->inWorld_);
        }
        if (i + Poses < n) {
            const Body* b = busy_[i + Poses];
            const btTransform& pose = b->rigid_->getWorldTransform();
            Prefetch(&pose);
            Prefetch(&pose.getOrigin());
            Prefetch(b->colliders_.data());
        }
        if (i + Colliders < n)
            for (const Collider* c : busy_[i + Colliders]->colliders_) {
                Prefetch(c);
                Prefetch(&c->object_);
            }
        if (i + Objects < n)
            for (const Collider* c : busy_[i + Objects]->colliders_)
                if (c->object_) {
                    ObjectLines::Prefetch(c->object_);
                    Prefetch(c->object_->getBroadphaseHandle());
                }
        Body* b = busy_[i];
        if (b->inWorld_) b->SyncTriggers();
    }
}

namespace {
template <class V>
void Room(V& v, size_t need) {
    if (v.capacity() < need) v.reserve(std::max(need, v.capacity() * 2));
}
}  // namespace

void PhysicsWorld::ReserveEventRoom(size_t manifolds, size_t touches) {
    BulletState& st = *state_;
    // A resting body touches a few others; room for that from the first step
    // on keeps a settling scene from growing the buffers step after step.
    const size_t resting = bodies_.Count() * 4;
    size_t expected = std::max(manifolds + touches, resting);
    size_t pairs = expected + st.previous.size();
    Room(st.runs, expected);
    Room(st.keys, expected);
    Room(st.keysScratch, expected);
    // A pair's points may be gathered twice when it spans several manifolds.
    Room(eventPoints_, std::max(manifolds * 2, resting) * MANIFOLD_CACHE_SIZE);
    Room(events_, pairs);
    Room(st.current, pairs);
    Room(st.previous, pairs);
}

void BulletState::SortRunKeys(std::vector<RunKey>& keys, std::vector<RunKey>& scratch, uint64_t idLimit) {
    if (idLimit > (uint64_t(1) << 32)) {
        std::sort(keys.begin(), keys.end(), [](const RunKey& x, const RunKey& y) {
            if (x.ka != y.ka) return x.ka < y.ka;
            if (x.kb != y.kb) return x.kb < y.kb;
            return x.run < y.run;
        });
        return;
    }
    // Both ids side by side in one number, a's above b's, in as few bits as
    // the largest id needs: 26 for a world of 1,000 NPCs (ids below 8,192),
    // sorted in three passes of nine bits rather than four of a byte (the
    // keys outgrow the caches).
    const int width = std::bit_width(std::max<uint64_t>(idLimit, 2) - 1);
    auto key = [width](const RunKey& k) { return (k.ka << width) | k.kb; };
    constexpr int MostDigitBits = 12, MostPasses = 6;
    const int bits = 2 * width;
    const int passes = (bits + MostDigitBits - 1) / MostDigitBits;
    const int digitBits = (bits + passes - 1) / passes;
    const uint64_t mask = (uint64_t(1) << digitBits) - 1;
    const size_t buckets = size_t(1) << digitBits;
    uint32_t counts[MostPasses][size_t(1) << MostDigitBits];
    for (int d = 0; d < passes; ++d) std::fill_n(counts[d], buckets, 0);
    for (const RunKey& k : keys) {
        uint64_t v = key(k);
        for (int d = 0; d < passes; ++d) ++counts[d][(v >> (digitBits * d)) & mask];
    }
    Room(scratch, keys.size());
    scratch.resize(keys.size());
    for (int d = 0; d < passes; ++d) {
        uint32_t* c = counts[d];
        // A digit every key shares orders nothing.
        if (std::find(c, c + buckets, uint32_t(keys.size())) != c + buckets) continue;
        uint32_t at = 0;
        for (size_t b = 0; b < buckets; ++b) at += std::exchange(c[b], at);
        for (const RunKey& k : keys) scratch[c[(key(k) >> (digitBits * d)) & mask]++] = k;
        keys.swap(scratch);
    }
}

namespace {

// The pair of objects at `i` of `n` reads their flags and user data, then
// the collider or body they stand for, then a body's sole collider: each
// named ahead, the further the deeper it lies. `at(k)` gives the k-th pair.
template <class ObjectsAt>
void PrefetchOwners(size_t i, size_t n, ObjectsAt at) {
    constexpr size_t Objects = 8, Owners = 6, Colliders = 3;
    if (i + Objects < n) {
        const auto [o0, o1] = at(i + Objects);
        ObjectLines::PrefetchFlags(o0);
        ObjectLines::PrefetchFlags(o1);
    }
    if (i + Owners < n) {
        const auto [o0, o1] = at(i + Owners);
        for (const btCollisionObject* o : {o0, o1})
            if (o->getUserIndex() == KindBody || o->getUserIndex() == KindCollider) Prefetch(o->getUserPointer());
    }
    if (i + Colliders < n) {
        const auto [o0, o1] = at(i + Colliders);
        for (const btCollisionObject* o : {o0, o1})
            if (o->getUserIndex() == KindBody)
                if (const Collider* c = BulletState::SoleColliderOf(o)) Prefetch(c);
    }
}

// Each collider's `Hearing` bits for its contact with the other; false when
// neither hears anything of the contact's kind.
struct PairHearing {
    uint8_t a = 0, b = 0;
    explicit operator bool() const { return a | b; }
};
PairHearing HearingOf(const Collider& a, const Collider& b, bool trigger) {
    const uint8_t kinds = trigger ? HearsTriggers | HearsTriggerStays : HearsCollisions | HearsCollisionStays;
    const PairHearing h{a.HearingWith(b), b.HearingWith(a)};
    return (h.a | h.b) & kinds ? h : PairHearing{};
}

}  // namespace

void PhysicsWorld::GatherEvents(float) {
    BulletState& st = *state_;
    std::sort(forgottenIds_.begin(), forgottenIds_.end());
    st.runs.clear();
    st.keys.clear();
    eventPoints_.clear();
    btDispatcher* disp = st.world->getDispatcher();
    int n = disp->getNumManifolds();
    const std::vector<EngineDispatcher::Touch>& touches = st.dispatcher->Touches();
    // Manifolds appear as bounds start to overlap, a little before their
    // contacts: room for all of them now keeps the buffers from growing one
    // doubling at a time while a scene settles, and a steady step from
    // allocating at all.
    ReserveEventRoom(size_t(n), touches.size());
    // Each manifold reads its own counts and objects, the objects' flags and
    // user data, then the collider or body they stand for: named further
    // ahead the deeper they lie.
    btPersistentManifold* const* manifolds = n ? disp->getInternalManifoldPointer() : nullptr;
    constexpr int Manifolds = 16;
    for (int i = 0; i < n; ++i) {
        if (i + Manifolds < n) {
            const btPersistentManifold* ahead = manifolds[i + Manifolds];
            // The objects and the count lie just before the companion ids.
            const char* tail = reinterpret_cast<const char*>(&ahead->m_companionIdA);
            Prefetch(tail - 2 * sizeof(void*) - 3 * sizeof(int));
            Prefetch(tail);
            Prefetch(&ahead->getContactPoint(0).m_distance1);
        }
        PrefetchOwners(size_t(i), size_t(n), [&](size_t k) {
            return std::pair<const btCollisionObject*, const btCollisionObject*>(manifolds[k]->getBody0(),
                                                                                 manifolds[k]->getBody1());
        });
        btPersistentManifold* m = manifolds[i];
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Nothing moves in a manifold between two resting objects: its pair
        // carries over from the last step below (sleeping bodies hear no stays).
        if (!o0->isActive() && !o1->isActive()) continue;
        int count = m->getNumContacts();
        if (count == 0) continue;
        size_t runsBefore = st.runs.size();
        // Most objects stand for one collider; only compounds need a look per point.
        Collider* f0 = BulletState::SoleColliderOf(o0);
        Collider* f1 = BulletState::SoleColliderOf(o1);
        Collider *a = nullptr, *b = nullptr;
        PairHearing heard;
        bool flip = false;
        const bool trigger = HoldsTrigger(o0, o1);
        if (f0 && f1) {
            if (f0 == f1) continue;
            flip = f0->Id() > f1->Id();
            a = flip ? f1 : f0;
            b = flip ? f0 : f1;
            if (!(heard = HearingOf(*a, *b, trigger))) continue;
        }
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() > ContactOffset) continue;
            if (!f0 || !f1) {
                Collider* c0 = f0 ? f0 : BulletState::ColliderOf(o0, p.m_index0);
                Collider* c1 = f1 ? f1 : BulletState::ColliderOf(o1, p.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
                flip = c0->Id() > c1->Id();
                a = flip ? c1 : c0;
                b = flip ? c0 : c1;
                if (!(heard = HearingOf(*a, *b, trigger))) continue;
            }
            if (!(st.runs.size() > runsBefore && st.runs.back().a == a && st.runs.back().b == b)) {
                st.keys.push_back({a->Id(), b->Id(), uint32_t(st.runs.size())});
                st.runs.push_back({a, b, o0, o1, uint32_t(eventPoints_.size()), 0, {}, trigger, heard.a, heard.b});
            }
            // A trigger's points are never read: most of a crowd's pairs
            // are its sensors', and their points are left where they lie.
            if (trigger) continue;
            Vector3 normal = FromBt(p.m_normalWorldOnB);  // from body 1 toward body 0
            if (flip) normal = -normal;
            eventPoints_.push_back(
                {FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f), normal, p.getDistance()});
            ++st.runs.back().count;
            st.runs.back().impulse += normal * p.getAppliedImpulse();
        }
    }
    // Trigger pairs without a manifold: one run each, of no points. Their
    // objects stand for one collider each (no compound is among them).
    for (size_t i = 0; i < touches.size(); ++i) {
        PrefetchOwners(i, touches.size(), [&](size_t k) {
            return std::pair<const btCollisionObject*, const btCollisionObject*>(touches[k].o0, touches[k].o1);
        });
        const EngineDispatcher::Touch& t = touches[i];
        Collider* c0 = BulletState::SoleColliderOf(t.o0);
        Collider* c1 = BulletState::SoleColliderOf(t.o1);
        if (!c0 || !c1 || c0 == c1) continue;
        if (c0->Id() > c1->Id()) std::swap(c0, c1);
        const PairHearing heard = HearingOf(*c0, *c1, true);
        if (!heard) continue;
        st.keys.push_back({c0->Id(), c1->Id(), uint32_t(st.runs.size())});
        st.runs.push_back({c0, c1, t.o0, t.o1, uint32_t(eventPoints_.size()), 0, {}, true, heard.a, heard.b});
    }
    BulletState::SortRunKeys(st.keys, st.keysScratch, nextId_);

    events_.clear();
    forgotten_.clear();
    st.current.clear();
    auto velocityOf = [](const Collider* c) {
        return c->AttachedBody() ? c->AttachedBody()->preStepVelocity_ : Vector3{};
    };
    auto heard = [](uint8_t hearingA, uint8_t hearingB, bool trigger, bool stay) {
        const uint8_t kind = Collider::HearingOf(trigger, stay);
        return uint8_t((hearingA & kind ? 1 : 0) | (hearingB & kind ? 2 : 0));
    };
    size_t pi = 0;  // walks previous pairs in key order
    auto emitExitsBefore = [&](uint64_t ka, uint64_t kb) {
        while (pi < st.previous.size()) {
            const auto& p = st.previous[pi];
            // A pair of a collider taken out since: gone without an exit, and
            // new should it touch again.
            if (Forgotten(p.ka) || Forgotten(p.kb)) {
                ++pi;
                continue;
            }
            if (p.ka > ka || (p.ka == ka && p.kb >= kb)) break;
            if (!p.o0->isActive() && !p.o1->isActive())
                st.current.push_back(p);  // resting, still touching
            else
                events_.push_back({ContactPhase::Exit,
                                   p.trigger,
                                   heard(p.a->Hearing(), p.b->Hearing(), p.trigger, false),
                                   p.a,
                                   p.b,
                                   {},
                                   {},
                                   0,
                                   0});
            ++pi;
        }
    };
    const auto& keys = st.keys;
    // Runs are read in the order of their keys, not in the order they were
    // gathered: each is named a few keys ahead (a crowd's runs outgrow the
    // caches).
    constexpr size_t RunsAhead = 12;
    for (size_t i = 0; i < keys.size();) {
        if (i + RunsAhead < keys.size()) Prefetch(&st.runs[keys[i + RunsAhead].run]);
        const BulletState::Run& run = st.runs[keys[i].run];
        uint64_t ka = keys[i].ka, kb = keys[i].kb;
        size_t j = i + 1;
        while (j < keys.size() && keys[j].ka == ka && keys[j].kb == kb) ++j;
        bool trigger = run.trigger;
        emitExitsBefore(ka, kb);
        bool existed = pi < st.previous.size() && st.previous[pi].ka == ka && st.previous[pi].kb == kb;
        if (existed) ++pi;
        st.current.push_back({ka, kb, run.a, run.b, trigger, run.o0, run.o1});
        // Most of a crowd's stays are of sensors that hear only entries and
        // exits: their pairs are kept, their stays are not events.
        const uint8_t sides = heard(run.hearingA, run.hearingB, trigger, existed);
        if (existed && !sides) {
            i = j;
            continue;
        }
        Vector3 impulse = run.impulse;
        uint32_t first = run.first, count = run.count;
        if (j - i > 1) {
            // One pair over several manifolds: its points are gathered at the end.
            first = uint32_t(eventPoints_.size());
            impulse = {};
            for (size_t r = i; r < j; ++r) {
                const BulletState::Run& part = st.runs[keys[r].run];
                impulse += part.impulse;
                for (uint32_t k = 0; k < part.count; ++k) eventPoints_.push_back(eventPoints_[part.first + k]);
            }
            count = uint32_t(eventPoints_.size()) - first;
        }
        i = j;
        events_.push_back({existed ? ContactPhase::Stay : ContactPhase::Enter, trigger, sides, run.a, run.b,
                           trigger ? Vector3{} : velocityOf(run.b) - velocityOf(run.a), trigger ? Vector3{} : impulse,
                           first, count});
    }
    emitExitsBefore(UINT64_MAX, UINT64_MAX);
    std::swap(st.current, st.previous);
    forgottenIds_.clear();
}

// ---------------------------------------------------------------------------------------------
// Collider

Vector3 Collider::WorldPosition() const {
    if (body_) return body_->Position() + body_->Rotation() * desc_.position;
    return desc_.position;
}

Quaternion Collider::WorldRotation() const {
    if (body_) return body_->Rotation() * desc_.rotation;
    return desc_.rotation;
}

Bounds Collider::WorldBounds() const {
    btVector3 mn, mx;
    shape_->getAabb(BulletState::ColliderWorldTransform(*this), mn, mx);
    Bounds b;
    b.SetMinMax(FromBt(mn), FromBt(mx));
    return b;
}

Vector3 Collider::ClosestPoint(Vector3 point) const {
    if (!Finite(point)) return point;
    btTransform t = BulletState::ColliderWorldTransform(*this);
    btVector3 l = t.invXform(ToBt(point));
    const ShapeDesc& s = desc_.shape;
    switch (s.type) {
    case ShapeType::Box: {
        btVector3 h = ToBt(s.size * 0.5f);
        btVector3 q(std::clamp(l.x(), -h.x(), h.x()), std::clamp(l.y(), -h.y(), h.y()),
                    std::clamp(l.z(), -h.z(), h.z()));
        return FromBt(t * q);
    }
    case ShapeType::Sphere: {
        if (l.length2() <= s.radius * s.radius) return point;
        return FromBt(t * (l.normalized() * s.radius));
    }
    case ShapeType::Capsule: {
        float half = std::max(0.0f, s.height * 0.5f - s.radius);
        btVector3 axisPoint(0, 0, 0);
        axisPoint[s.direction] = std::clamp(float(l[s.direction]), -half, half);
        btVector3 d = l - axisPoint;
        if (d.length2() <= s.radius * s.radius) return point;
        return FromBt(t * (axisPoint + d.normalized() * s.radius));
    }
    case ShapeType::Mesh: {
        return WorldBounds().ClosestPoint(point);
    }
    }
    return point;
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == desc_.isTrigger) return;
    desc_.isTrigger = trigger;
    BulletState::Reattach(*this, false);
}

void Collider::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        world_->Report(Severity::Error, "layer numbers run from 0 to 31");
        return;
    }
    desc_.layer = layer;
    if (object_) BulletState::MarkQueryKey(*this);
    if (object_ && !parked_) {
        auto& w = *world_->State().world;
        w.removeCollisionObject(object_);
        w.addCollisionObject(object_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
}

void Collider::SetHearing(Listening listening) {
    const uint32_t before = TriggerPairLayers();
    desc_.hearing = listening.hearing & HearsAll;
    desc_.stayDeafLayers = desc_.hearing & HearsTriggerStays ? listening.stayDeafLayers : 0u;
    if (TriggerPairLayers() == before) return;
    // The pair cache asks its filter only when a pair appears: re-adding the
    // object lets it decide this collider's pairs with triggers again. Pairs
    // in contact carry on (a stay, not a new enter), as after a layer change.
    auto& w = *world_->State().world;
    if (object_) {
        if (parked_) return;  // decided when it returns
        w.removeCollisionObject(object_);
        w.addCollisionObject(object_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    } else if (body_ && body_->inWorld_) {
        w.removeRigidBody(body_->rigid_);
        w.addRigidBody(body_->rigid_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
}

void Collider::SetMaterial(const Material& m) {
    desc_.material = m;
    if (object_)
        ApplyMaterial(*object_, IsDefaultMaterial(m), m);
    else if (body_)
        body_->ApplyMaterials();
}

void Collider::SetShape(const ShapeDesc& shape) {
    desc_.shape = shape;
    BulletState::Reattach(*this, true);
}

bool Collider::ResizeInPlace(const ShapeDesc& shape, Vector3 position, Quaternion rotation) {
    if (!object_ || !shape_ || shape.type != desc_.shape.type) return false;
    if (shape.type != ShapeType::Box && shape.type != ShapeType::Sphere) return false;
    if (!Finite(position) || !Finite(rotation)) return false;
    // The same bar as a new shape: a size that is not positive becomes the
    // least size, with a warning.
    auto clampSize = [this](float v, const char* what) {
        if (!(v > 0) || !Finite(v)) {
            world_->Report(Severity::Warning, std::string("collider ") + what + " must be positive; clamped");
            return MinSize;
        }
        return std::max(v, MinSize);
    };
    if (shape.type == ShapeType::Box) {
        Vector3 size{clampSize(shape.size.x, "size x"), clampSize(shape.size.y, "size y"),
                     clampSize(shape.size.z, "size z")};
        desc_.shape.size = size;
        // As the box's constructor builds it: the default margin inside the
        // half extents, then the margin made safe for thin boxes.
        auto* box = static_cast<btBoxShape*>(shape_);
        const btVector3 half = ToBt(size * 0.5f);
        box->setMargin(CONVEX_DISTANCE_MARGIN);
        const btScalar margin = box->getMargin();
        box->setImplicitShapeDimensions(half - btVector3(margin, margin, margin));
        box->setSafeMargin(half);
        volume_ = size.x * size.y * size.z;
    } else {
        const float radius = clampSize(shape.radius, "radius");
        desc_.shape.radius = radius;
        static_cast<btSphereShape*>(shape_)->setUnscaledRadius(radius);
        volume_ = 4.0f / 3.0f * 3.14159265358979f * radius * radius * radius;
    }
    // Its pairs keep their algorithms: a trigger pair reads the new size.
    world_->State().dispatcher->ShapeResized();
    desc_.position = position;
    desc_.rotation = rotation;
    object_->setWorldTransform(ToBt(WorldPosition(), WorldRotation()));
    if (!parked_) world_->State().world->updateSingleAabb(object_);
    return true;
}

void Collider::SetPose(Vector3 position, Quaternion rotation) {
    if (!Finite(position) || !Finite(rotation)) {
        world_->Report(Severity::Error, "collider pose must be finite; left as it was");
        return;
    }
    desc_.position = position;
    desc_.rotation = rotation;
    if (object_) {
        object_->setWorldTransform(ToBt(WorldPosition(), WorldRotation()));
        if (!parked_) world_->State().world->updateSingleAabb(object_);
    } else if (body_) {
        body_->Rebuild();
    }
}

bool Collider::SetParked(bool parked) {
    if (!object_) return false;
    if (parked == parked_) return true;
    auto& w = *world_->State().world;
    if (parked) {
        // As when it is destroyed: no exit for what it was touching.
        world_->RemoveFromEvents(this);
        w.removeCollisionObject(object_);
    } else {
        btTransform t = ToBt(WorldPosition(), WorldRotation());
        object_->setWorldTransform(t);
        object_->setInterpolationWorldTransform(t);
        w.addCollisionObject(object_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
    parked_ = parked;
    return true;
}

void BulletState::Reattach(Collider& c, bool rebuildShape) {
    PhysicsWorld& w = *c.world_;
    w.busyDirty_ = true;
    BulletState& st = w.State();
    w.RemoveFromEvents(&c);
    Body* body = c.body_;
    bool wasChild = c.childIndex_ >= 0;
    if (c.object_) {
        st.world->removeCollisionObject(c.object_);
        delete c.object_;
        c.object_ = nullptr;
    }
    btCollisionShape* oldShape = nullptr;
    MeshStorage* oldMesh = nullptr;
    if (rebuildShape) {
        oldShape = c.shape_;
        oldMesh = static_cast<MeshStorage*>(c.meshStorage_);
        c.meshStorage_ = nullptr;
        c.shape_ = BuildShape(w, c, body != nullptr);
    }
    if (body && !c.IsTrigger()) {
        // Part of the body's compound now, which is in the world or not with the body.
        c.parked_ = false;
        body->Rebuild();
    } else {
        if (wasChild) body->Rebuild();
        MakeStandalone(st, c);
    }
    delete oldShape;
    delete oldMesh;
}

void BulletState::MarkQueryKey(const Collider& c) {
    c.object_->setUserIndex2((c.Layer() & 31) | (c.IsTrigger() ? 32 : 0));
}

void BulletState::MakeStandalone(BulletState& st, Collider& c) {
    c.object_ = new btCollisionObject();
    c.object_->setCollisionShape(c.shape_);
    c.object_->setUserPointer(&c);
    c.object_->setUserIndex(KindCollider);
    MarkQueryKey(c);
    int flags = 0;
    if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (!c.AttachedBody()) flags |= btCollisionObject::CF_STATIC_OBJECT;
    c.object_->setCollisionFlags(flags);
    ApplyMaterial(*c.object_, IsDefaultMaterial(c.GetMaterial()), c.GetMaterial());
    // Triggers stay awake so that sleeping bodies inside them keep their overlap.
    c.object_->forceActivationState(c.IsTrigger() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c.object_->setWorldTransform(ToBt(c.WorldPosition(), c.WorldRotation()));
    // A parked collider made anew (a new shape, its body gone) stays parked.
    if (!c.parked_) st.world->addCollisionObject(c.object_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
}

}  // namespace Engine::PhysicsCore
