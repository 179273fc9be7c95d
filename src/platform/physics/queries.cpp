/*
 * Answers ray, sweep and overlap queries against a physics world. Casts go through PrepareCast,
 * which turns down bad input, normalizes the direction and limits the range; Ray or Sweep then
 * feeds the hits to a HitSink on the caller's stack. Overlaps place a temporary probe object and
 * gather colliders through an OverlapCollector. Objects and colliders pass the query filter before
 * they count, and results returned in a vector are sorted at the end, so their order does not
 * depend on how the world was walked.
 */
#include "platform/internal/physics/ray.h"

#include <algorithm>

namespace Engine::PhysicsCore {

namespace {

// Where the hits of a query go: the nearest only, a growing list (one entry per
// collider) or a caller's fixed buffer.
struct HitSink {
    QueryHit* nearest = nullptr;
    bool found = false;
    float nearestDistance = 0;
    std::vector<QueryHit>* list = nullptr;
    std::span<QueryHit> buffer;
    int count = 0;
    // With neither list nor buffer, Add keeps the nearest hit only. An empty span looks the same
    // as no buffer, so RaycastNonAlloc has to return early on one.
    bool all() const { return list || !buffer.empty(); }

    // Returns the fraction that bounds later tests of a sweep.
    float Add(const QueryHit& h, float fraction) {
        if (list) {
            // One collider can be reported more than once; a repeat only replaces the entry if it
            // is nearer. Returning 1 keeps a sweep at full length, as a smaller bound would hide
            // colliders farther away.
            for (QueryHit& e : *list)
                if (e.collider == h.collider) {
                    if (h.distance < e.distance) e = h;
                    return 1;
                }
            list->push_back(h);
            return 1;
        }
        if (!buffer.empty()) {
            for (int i = 0; i < count; ++i)
                if (buffer[i].collider == h.collider) {
                    if (h.distance < buffer[i].distance) buffer[i] = h;
                    return 1;
                }
            // A full buffer drops new colliders, while the loop above still improves those it
            // holds. Which colliders get in follows the order of arrival, not distance.
            if (size_t(count) < buffer.size()) buffer[count++] = h;
            return 1;
        }
        if (!found || h.distance < nearestDistance) {
            found = true;
            nearestDistance = h.distance;
            if (nearest) *nearest = h;
        }
        // The hit's own fraction lets Bullet skip what lies beyond it: after a hit at 0.25 only
        // the first quarter of the sweep still matters.
        return fraction;
    }
};

struct SweepCollector : public btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld& world;
    QueryFilter filter;
    float length;
    HitSink& sink;

    SweepCollector(const PhysicsWorld& w, QueryFilter f, float len, HitSink& s)
        : world(w), filter(f), length(len), sink(s) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // First test, on the whole object; addSingleResult filters again once the single collider
        // is known.
        return BulletState::AcceptObjectForQuery(world, static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                                 filter);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Bullet passes shape info only for shapes made of parts, so the pointer can be null; -1
        // then means that there is no child index.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = BulletState::ColliderOf(r.m_hitCollisionObject, child);
        // A cast that starts overlapping a collider does not report it.
        if (!BulletState::AcceptForQuery(world, c, filter) || r.m_hitFraction <= 1e-6f) return m_closestHitFraction;
        QueryHit h;
        // A normal in the object's space needs its rotation only, since a direction has no
        // position.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        h.normal = FromBt(n.safeNormalize());
        h.point = FromBt(r.m_hitPointLocal);  // Bullet hands the world point here
        // The fraction covers the whole path from start to end, so length must be the range the
        // sweep really used: 0.25 of 40 units gives 10.
        h.distance = r.m_hitFraction * length;
        h.collider = c;
        // Bullet reads the bound from this field as well as from the return value. Rejected hits
        // return the old bound, so they cannot shorten the sweep.
        m_closestHitFraction = sink.Add(h, r.m_hitFraction);
        return m_closestHitFraction;
    }
};

struct OverlapCollector : public btCollisionWorld::ContactResultCallback {
    const PhysicsWorld& world;
    QueryFilter filter;
    const btCollisionObject* probe;
    std::vector<Collider*>* list = nullptr;
    std::span<Collider*> buffer;
    int count = 0;
    bool stopAtFirst = false;

    OverlapCollector(const PhysicsWorld& w, QueryFilter f, const btCollisionObject* p)
        : world(w), filter(f), probe(p) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // After the first counted contact the remaining objects are turned down before any
        // contacts are computed for them.
        if (stopAtFirst && count > 0) return false;
        return BulletState::AcceptObjectForQuery(world, static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                                 filter);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet can also report pairs that are close but apart, with a positive distance.
        // Touching at exactly 0 counts as an overlap.
        if (cp.getDistance() > 0) return 0;
        // The probe can be either side of the pair, so its address decides which object and which
        // child index lead to the collider.
        bool probeFirst = w0->getCollisionObject() == probe;
        Collider* c = probeFirst ? BulletState::ColliderOf(w1->getCollisionObject(), i1)
                                 : BulletState::ColliderOf(w0->getCollisionObject(), i0);
        if (!BulletState::AcceptForQuery(world, c, filter)) return 0;
        if (list) {
            if (std::find(list->begin(), list->end(), c) == list->end()) list->push_back(c);
            // Counts contacts, repeats included; the number of colliders is the size of the list.
            ++count;
            return 0;
        }
        // Without a buffer (a yes-or-no test) only the count matters: a second
        // contact, of another child of the same compound, must not read it.
        if (buffer.empty()) {
            ++count;
            return 0;
        }
        // Keep the buffer to the lowest ids, in order, so a short buffer is stable too.
        for (int i = 0; i < count; ++i)
            if (buffer[i] == c) return 0;
        int n = count;
        // When full, the highest id makes room for a lower one. With ids 3 and 7 in a buffer of
        // two, id 5 sets n to 1, overwrites 7 and leaves 3, 5; id 9 would return here.
        if (size_t(n) == buffer.size()) {
            if (buffer[n - 1]->Id() < c->Id()) return 0;
            --n;
        }
        int pos = n;
        while (pos > 0 && buffer[pos - 1]->Id() > c->Id()) {
            buffer[pos] = buffer[pos - 1];
            --pos;
        }
        buffer[pos] = c;
        count = n + 1;
        return 0;
    }
};

// Expects a unit direction and a limited range, so callers run PrepareCast first. Without the unit
// length, o + d * distance would not be the hit point.
void Ray(const PhysicsWorld& w, Vector3 origin, Vector3 dir, float maxDistance, QueryFilter f, HitSink& sink) {
    btVector3 o = ToBt(origin), d = ToBt(dir);
    CastRay(
        *w.State().broadphase, o, d, maxDistance,
        [&](int layer, bool trigger) { return BulletState::AcceptForQuery(w, layer, trigger, f); },
        [&](const Collider& c) { return BulletState::AcceptForQuery(w, &c, f); },
        [&](Collider& c, const RayShapeHit& h) {
            QueryHit q;
            q.point = FromBt(o + d * h.distance);
            q.normal = FromBt(h.normal);
            q.distance = h.distance;
            q.collider = &c;
            sink.Add(q, 1);
            // When hits are collected the full range stays open; otherwise the nearest distance so
            // far is handed back as the new limit.
            return sink.all() ? maxDistance : sink.nearestDistance;
        });
}

// Changes direction and maxDistance in place, and callers must use the changed values. The negated
// comparison turns down NaN along with zero and negative ranges, while an infinite range passes
// and is cut to MaxQueryDistance. A direction that normalizes to zero is refused.
bool PrepareCast(Vector3 origin, Vector3& direction, float& maxDistance) {
    if (!Finite(origin) || !Finite(direction) || !(maxDistance > 0) || std::isnan(maxDistance)) return false;
    direction = direction.Normalized();
    if (direction == Vector3{}) return false;
    maxDistance = std::min(maxDistance, PhysicsWorld::MaxQueryDistance);
    return true;
}

void SortByDistance(std::vector<QueryHit>& out) {
    std::sort(out.begin(), out.end(), [](const QueryHit& a, const QueryHit& b) {
        // Equal distances fall back to the id, which gives ties a fixed order.
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->Id() < b.collider->Id();
    });
}

void SortById(std::vector<Collider*>& out) {
    std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
}

bool Sweep(const PhysicsWorld& w, const btConvexShape& shape, Vector3 origin, Quaternion rot, Vector3 dir,
           float maxDistance, QueryFilter f, HitSink& sink) {
    // Must come before the end point and the collector are built, as both need the unit direction
    // and the limited range.
    if (!PrepareCast(origin, dir, maxDistance) || !Finite(rot)) return false;
    btTransform from = ToBt(origin, rot);
    btTransform to = ToBt(origin + dir * maxDistance, rot);
    SweepCollector cb(w, f, maxDistance, sink);
    w.State().world->convexSweepTest(&shape, from, to, cb);
    return true;
}

void Overlap(const PhysicsWorld& w, btCollisionShape& shape, const btTransform& t, OverlapCollector& cb) {
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(t);
    // Callers construct the collector with a null probe, because the object exists only here. It
    // has to be set before contactTest, whose callbacks compare against it, and is valid only
    // during this call.
    cb.probe = &probe;
    w.State().world->contactTest(&probe, cb);
}

}  // namespace

bool RayCollider(const Collider& c, const btCollisionObject* object, const btTransform& t, const btVector3& o,
                 const btVector3& d, float maxDistance, RayShapeHit& hit) {
    const ShapeDesc& s = c.Shape();
    // The ray is moved into the shape's space, where the shape is centred and aligned to the axes.
    // Rotation and translation keep lengths, so distances found there hold in the world too, and
    // only normals need turning back.
    btVector3 lo = t.invXform(o);
    btVector3 ld = t.getBasis().transpose() * d;
    switch (s.type) {
    case ShapeType::Box: {
        btVector3 h = ToBt(s.size * 0.5f);
        float tmin = -BT_LARGE_FLOAT, tmax = BT_LARGE_FLOAT;
        int axis = -1;
        float sign = 0;
        for (int i = 0; i < 3; ++i) {
            // A ray parallel to this pair of faces cannot be divided by its component; it either
            // misses outright or is not limited by this axis.
            if (std::fabs(ld[i]) < 1e-12f) {
                if (std::fabs(lo[i]) > h[i]) return false;
                continue;
            }
            float inv = 1.0f / ld[i];
            // Distances to the two faces of this axis. With half size 0.5, origin -3 and direction
            // +1 they are 2.5 and 3.5, and the normal sign is -1, facing the ray. A negative
            // direction swaps them and flips the sign.
            float t1 = (-h[i] - lo[i]) * inv, t2 = (h[i] - lo[i]) * inv, sg = -1;
            if (t1 > t2) {
                std::swap(t1, t2);
                sg = 1;
            }
            // The box is entered at the last of the three entry distances, and that axis supplies
            // the normal. If entry comes after the earliest exit, the ray misses.
            if (t1 > tmin) {
                tmin = t1;
                axis = i;
                sign = sg;
            }
            tmax = std::min(tmax, t2);
            if (tmin > tmax) return false;
        }
        if (axis < 0 || tmin < 0 || tmin > maxDistance) return false;  // behind, inside or too far
        btVector3 n(0, 0, 0);
        n[axis] = sign;
        hit.distance = tmin;
        hit.normal = t.getBasis() * n;
        return true;
    }
    case ShapeType::Sphere: {
        float r = s.radius;
        // Quadratic for a unit direction, so its leading factor is 1 and is left out. Radius 0.5
        // from 3 units away, aimed at the centre: b = -3, cc = 8.75, disc = 0.25, distance 2.5. An
        // origin inside (cc <= 0) or a ray heading away (b > 0) is a miss.
        float b = lo.dot(ld), cc = lo.length2() - r * r;
        if (cc <= 0 || b > 0) return false;
        float disc = b * b - cc;
        if (disc < 0) return false;
        float tt = -b - std::sqrt(disc);
        if (tt > maxDistance) return false;
        hit.distance = std::max(tt, 0.0f);
        hit.normal = t.getBasis() * ((lo + ld * tt) / r);
        return true;
    }
    case ShapeType::Capsule: {
        int k = s.direction;
        float r = s.radius;
        // Half length of the straight part: height 2 and radius 0.5 give 0.5. A height below twice
        // the radius gives 0, which leaves a sphere.
        float hs = std::max(0.0f, s.height * 0.5f - r);
        btVector3 q = lo;
        // Subtracts the nearest point of the core segment, so q is the offset from it; a length
        // within the radius means the origin is inside, which is a miss.
        q[k] = q[k] - std::clamp(float(lo[k]), -hs, hs);
        if (q.length2() <= r * r) return false;
        float best = BT_LARGE_FLOAT;
        btVector3 n(0, 0, 0);
        btVector3 po = lo, pd = ld;
        po[k] = 0;
        pd[k] = 0;
        // With the axis component removed the direction is shorter than 1, so here the quadratic
        // keeps its factor a. A ray along the axis has a near 0 and can only meet the caps.
        float a = pd.length2();
        if (a > 1e-12f) {
            float b = po.dot(pd), cc = po.length2() - r * r;
            float disc = b * b - a * cc;
            if (disc >= 0) {
                float tt = (-b - std::sqrt(disc)) / a;
                // The side counts only between the cap centres; beyond them the spheres below
                // decide.
                if (tt >= 0 && std::fabs(lo[k] + ld[k] * tt) <= hs) {
                    best = tt;
                    n = (po + pd * tt) / r;
                }
            }
        }
        for (float sg : {-1.0f, 1.0f}) {
            btVector3 centre(0, 0, 0);
            centre[k] = sg * hs;
            btVector3 rel = lo - centre;
            float b = rel.dot(ld), cc = rel.length2() - r * r;
            if (cc <= 0 || b > 0) continue;
            float disc = b * b - cc;
            if (disc < 0) continue;
            float tt = -b - std::sqrt(disc);
            // The nearest entry among side and caps is where the ray enters the whole capsule, so
            // a cap replaces the side only if it is closer.
            if (tt >= 0 && tt < best) {
                best = tt;
                n = (rel + ld * tt) / r;
            }
        }
        // If nothing was hit, best is still BT_LARGE_FLOAT, so this one test covers both a miss
        // and a hit out of range, as long as maxDistance stays below that value.
        if (best > maxDistance) return false;
        hit.distance = best;
        hit.normal = t.getBasis() * n;
        return true;
    }
    case ShapeType::Mesh: {
        btVector3 to = o + d * maxDistance;
        btCollisionWorld::ClosestRayResultCallback cb(o, to);
        btTransform from(btQuaternion::getIdentity(), o), end(btQuaternion::getIdentity(), to);
        btCollisionWorld::rayTestSingle(from, end, const_cast<btCollisionObject*>(object), BulletState::ShapeOf(c), t,
                                        cb);
        // An origin inside the mesh collider is a miss, as with the other shapes, even if the ray
        // meets a triangle on its way out.
        if (!cb.hasHit() || BulletState::PointInside(c, o)) return false;
        hit.distance = cb.m_closestHitFraction * maxDistance;
        hit.normal = cb.m_hitNormalWorld.safeNormalize();
        return true;
    }
    }
    return false;
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 dir, float maxDistance, QueryFilter f, QueryHit* hit) const {
    if (!PrepareCast(origin, dir, maxDistance)) return false;
    HitSink sink;
    QueryHit local;
    // The caller's hit is written only when something is found and otherwise keeps its old
    // contents.
    sink.nearest = hit ? hit : &local;
    Ray(*this, origin, dir, maxDistance, f, sink);
    return sink.found;
}

void PhysicsWorld::RaycastAll(Vector3 origin, Vector3 dir, float maxDistance, QueryFilter f,
                              std::vector<QueryHit>& out) const {
    out.clear();
    if (!PrepareCast(origin, dir, maxDistance)) return;
    HitSink sink;
    sink.list = &out;
    Ray(*this, origin, dir, maxDistance, f, sink);
    SortByDistance(out);
}

int PhysicsWorld::RaycastNonAlloc(Vector3 origin, Vector3 dir, std::span<QueryHit> buffer, float maxDistance,
                                  QueryFilter f) const {
    // Returns the number of entries filled, which are not sorted by distance.
    if (buffer.empty() || !PrepareCast(origin, dir, maxDistance)) return 0;
    HitSink sink;
    sink.buffer = buffer;
    Ray(*this, origin, dir, maxDistance, f, sink);
    return sink.count;
}

bool PhysicsWorld::Linecast(Vector3 start, Vector3 end, QueryFilter f, QueryHit* hit) const {
    if (!Finite(start) || !Finite(end)) return false;
    // Raycast normalizes the difference itself. Equal end points give a length of 0, which
    // PrepareCast turns down, so the result is false.
    return Raycast(start, end - start, (end - start).Magnitude(), f, hit);
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 dir, float maxDistance, QueryFilter f,
                              QueryHit* hit) const {
    // A zero, negative or non-finite radius turns the query into a plain ray.
    if (!(radius > 0) || !Finite(radius)) return Raycast(origin, dir, maxDistance, f, hit);
    btSphereShape shape(radius);
    HitSink sink;
    QueryHit local;
    sink.nearest = hit ? hit : &local;
    Sweep(*this, shape, origin, {}, dir, maxDistance, f, sink);
    return sink.found;
}

void PhysicsWorld::SphereCastAll(Vector3 origin, float radius, Vector3 dir, float maxDistance, QueryFilter f,
                                 std::vector<QueryHit>& out) const {
    out.clear();
    if (!(radius > 0) || !Finite(radius)) {
        RaycastAll(origin, dir, maxDistance, f, out);
        return;
    }
    btSphereShape shape(radius);
    HitSink sink;
    sink.list = &out;
    Sweep(*this, shape, origin, {}, dir, maxDistance, f, sink);
    SortByDistance(out);
}

bool PhysicsWorld::BoxCast(Vector3 center, Vector3 half, Vector3 dir, Quaternion orientation, float maxDistance,
                           QueryFilter f, QueryHit* hit) const {
    if (!Finite(half)) return false;
    // Negative half sizes count as positive and flat ones are raised to MinSize: (-2, 0, 1)
    // becomes (2, MinSize, 1). The orientation is checked in Sweep.
    half = {std::max(std::fabs(half.x), MinSize), std::max(std::fabs(half.y), MinSize),
            std::max(std::fabs(half.z), MinSize)};
    btBoxShape shape(ToBt(half));
    HitSink sink;
    QueryHit local;
    sink.nearest = hit ? hit : &local;
    Sweep(*this, shape, center, orientation, dir, maxDistance, f, sink);
    return sink.found;
}

void PhysicsWorld::OverlapSphere(Vector3 center, float radius, QueryFilter f, std::vector<Collider*>& out) const {
    out.clear();
    if (!Finite(center) || !Finite(radius) || radius < 0) return;
    // Radius 0 is allowed and tests a tiny sphere, in effect a point.
    btSphereShape shape(std::max(radius, 1e-4f));
    OverlapCollector cb(*this, f, nullptr);
    cb.list = &out;
    Overlap(*this, shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), cb);
    SortById(out);
}

int PhysicsWorld::OverlapSphereNonAlloc(Vector3 center, float radius, std::span<Collider*> buffer,
                                        QueryFilter f) const {
    if (buffer.empty() || !Finite(center) || !Finite(radius) || radius < 0) return 0;
    btSphereShape shape(std::max(radius, 1e-4f));
    OverlapCollector cb(*this, f, nullptr);
    cb.buffer = buffer;
    Overlap(*this, shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), cb);
    // With a buffer, count is the number of distinct colliders stored, lowest ids first.
    return cb.count;
}

bool PhysicsWorld::CheckSphere(Vector3 center, float radius, QueryFilter f) const {
    if (!Finite(center) || !Finite(radius) || radius < 0) return false;
    btSphereShape shape(std::max(radius, 1e-4f));
    OverlapCollector cb(*this, f, nullptr);
    // Neither list nor buffer is set, so the collector only counts.
    cb.stopAtFirst = true;
    Overlap(*this, shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), cb);
    return cb.count > 0;
}

void PhysicsWorld::OverlapBox(Vector3 center, Vector3 half, Quaternion orientation, QueryFilter f,
                              std::vector<Collider*>& out) const {
    out.clear();
    if (!Finite(center) || !Finite(half) || !Finite(orientation)) return;
    half = {std::max(std::fabs(half.x), MinSize), std::max(std::fabs(half.y), MinSize),
            std::max(std::fabs(half.z), MinSize)};
    btBoxShape shape(ToBt(half));
    OverlapCollector cb(*this, f, nullptr);
    cb.list = &out;
    Overlap(*this, shape, ToBt(center, orientation), cb);
    SortById(out);
}

void PhysicsWorld::OverlapCapsule(Vector3 p0, Vector3 p1, float radius, QueryFilter f,
                                  std::vector<Collider*>& out) const {
    out.clear();
    if (!Finite(p0) || !Finite(p1) || !Finite(radius) || radius < 0) return;
    radius = std::max(radius, 1e-4f);
    Vector3 axis = p1 - p0;
    float len = axis.Magnitude();
    Vector3 mid = (p0 + p1) * 0.5f;
    btQuaternion rot = btQuaternion::getIdentity();
    // Below this length the axis has no usable direction; the identity rotation stays and the
    // shape is practically a sphere.
    if (len > 1e-5f) {
        btVector3 up(0, 1, 0), a = ToBt(axis / len);
        btVector3 cross = up.cross(a);
        float dot = up.dot(a);
        // Bullet's capsule stands along Y and is turned onto the axis. For a parallel or opposite
        // axis the cross product is near zero and cannot be normalized, so the rotation is chosen
        // directly: none, or half a turn around X.
        if (cross.length2() < 1e-12f)
            rot = dot > 0 ? btQuaternion::getIdentity() : btQuaternion(btVector3(1, 0, 0), SIMD_PI);
        else
            rot = btQuaternion(cross.normalized(), std::acos(std::clamp(dot, -1.0f, 1.0f)));
    }
    // Bullet's height is the distance between the cap centres, so len fits as it is: points 4
    // apart with radius 1 give a capsule 6 long overall.
    btCapsuleShape shape(radius, len);
    OverlapCollector cb(*this, f, nullptr);
    cb.list = &out;
    Overlap(*this, shape, btTransform(rot, ToBt(mid)), cb);
    SortById(out);
}

}  // namespace Engine::PhysicsCore
