// Ray casts through Bullet's broadphase with exact tests for boxes, spheres
// and capsules. Bullet's own convex ray test iterates (GJK), which loses
// centimetres against large boxes such as a ground slab; meshes and hulls
// still go through Bullet's tests. A ray that starts inside a collider never
// reports it.
#pragma once

#include "platform/internal/physics/bullet_state.h"

#include <algorithm>
#include <cmath>

namespace Engine::PhysicsCore {

struct RayShapeHit {
    float distance;
    btVector3 normal;
};

// Origin o and unit direction d in world space; hits within [0, maxDistance].
bool RayCollider(const Collider& c, const btCollisionObject* object, const btTransform& t, const btVector3& o,
                 const btVector3& d, float maxDistance, RayShapeHit& hit);

template <class Admit, class Accept, class Report>
struct BroadphaseRay : public btBroadphaseRayCallback {
    const btVector3 origin, direction;
    const float maxDistance;
    // bool(int layer, bool trigger), asked of a standalone collider before
    // it is read: false for what `accept` would refuse.
    Admit& admit;
    Accept& accept;  // bool(const Collider&)
    // float(Collider&, const RayShapeHit&): takes a hit, and returns how far
    // along the ray the hits it has not seen still matter (the nearest hit
    // it holds for a ray that keeps only that one, `maxDistance` for one
    // that keeps all).
    Report& report;

    BroadphaseRay(const btVector3& o, const btVector3& d, float maxD, Admit& ad, Accept& a, Report& r)
        : origin(o), direction(d), maxDistance(maxD), admit(ad), accept(a), report(r) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = d[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = maxD;
    }

    void Test(Collider& c, const btCollisionObject* o, const btTransform& t) {
        if (!accept(c)) return;
        RayShapeHit h;
        if (RayCollider(c, o, t, origin, direction, maxDistance, h))
            // A centimetre more than the hit: the bounds' test rounds, and a
            // hit as near as the nearest must still be seen.
            m_lambda_max = std::min(m_lambda_max, report(c, h) + 0.01f);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == KindCollider) {
            if (!admit(BulletState::QueryLayerOf(o), BulletState::QueryTriggerOf(o))) return true;
            Test(*static_cast<Collider*>(o->getUserPointer()), o, o->getWorldTransform());
        } else if (o->getUserIndex() == KindBody) {
            const Body* b = static_cast<const Body*>(o->getUserPointer());
            const auto& children = BulletState::Children(*b);
            if (o->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
                if (children.size() == 1) Test(*children[0], o, o->getWorldTransform());
                return true;
            }
            const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
            for (int i = 0; i < compound->getNumChildShapes() && size_t(i) < children.size(); ++i)
                Test(*children[i], o, o->getWorldTransform() * compound->getChildTransform(i));
        }
        return true;
    }
};

// Bullet's walk of its broadphase's two trees (moving objects, then resting
// ones), node for node in Bullet's order, save that the ray's end is read
// again at each node: a ray that keeps its nearest hit looks no farther than
// that hit. Bullet reads it once a tree, so that a shot's 40 m ray through a
// crowd tests every body along all 40 m. A node left out holds only what lies
// farther than a hit already taken, so the hits kept are Bullet's own.
inline void WalkRay(btDbvtBroadphase& broadphase, const btVector3& origin, btBroadphaseRayCallback& cb) {
    btAlignedObjectArray<const btDbvtNode*>& stack = broadphase.m_rayTestStacks[0];  // Bullet's own, kept
    if (stack.size() < btDbvt::DOUBLE_STACKSIZE) stack.resize(btDbvt::DOUBLE_STACKSIZE);
    for (const btDbvt& tree : broadphase.m_sets) {
        if (!tree.m_root) continue;
        int depth = 1;
        stack[0] = tree.m_root;
        btVector3 bounds[2];
        do {
            const btDbvtNode* node = stack[--depth];
            bounds[0] = node->volume.Mins();
            bounds[1] = node->volume.Maxs();
            btScalar tmin = 1;
            if (!btRayAabb2(origin, cb.m_rayDirectionInverse, cb.m_signs, bounds, tmin, 0, cb.m_lambda_max)) continue;
            if (node->isinternal()) {
                if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
                stack[depth++] = node->childs[0];
                stack[depth++] = node->childs[1];
            } else {
                cb.process(static_cast<const btDbvtProxy*>(node->data));
            }
        } while (depth);
    }
}

template <class Admit, class Accept, class Report>
void CastRay(btDbvtBroadphase& broadphase, const btVector3& origin, const btVector3& unitDirection, float maxDistance,
             Admit&& admit, Accept&& accept, Report&& report) {
    BroadphaseRay<std::remove_reference_t<Admit>, std::remove_reference_t<Accept>, std::remove_reference_t<Report>> cb(
        origin, unitDirection, maxDistance, admit, accept, report);
    WalkRay(broadphase, origin, cb);
}

}  // namespace Engine::PhysicsCore
