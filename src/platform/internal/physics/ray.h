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

template <class Accept, class Report>
struct BroadphaseRay : public btBroadphaseRayCallback {
    const btVector3 origin, direction;
    const float maxDistance;
    Accept& accept;  // bool(const Collider&)
    Report& report;  // void(Collider&, const RayShapeHit&)

    BroadphaseRay(const btVector3& o, const btVector3& d, float maxD, Accept& a, Report& r)
        : origin(o), direction(d), maxDistance(maxD), accept(a), report(r) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = d[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = maxD;
    }

    void Test(Collider& c, const btCollisionObject* o, const btTransform& t) {
        if (!accept(c)) return;
        RayShapeHit h;
        if (RayCollider(c, o, t, origin, direction, maxDistance, h)) report(c, h);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == KindCollider) {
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

template <class Accept, class Report>
void CastRay(btCollisionWorld& world, const btVector3& origin, const btVector3& unitDirection, float maxDistance,
             Accept&& accept, Report&& report) {
    BroadphaseRay<std::remove_reference_t<Accept>, std::remove_reference_t<Report>> cb(origin, unitDirection,
                                                                                       maxDistance, accept, report);
    world.getBroadphase()->rayTest(origin, origin + unitDirection * maxDistance, cb);
}

}  // namespace Engine::PhysicsCore
