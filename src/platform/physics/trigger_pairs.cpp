/*
 * Decides whether a sphere and another sphere, a capsule or a box overlap when the pair holds a
 * trigger, with no contact manifold and no contact points. The dispatcher's findAlgorithm picks
 * this test for such pairs and leaves the others to Bullet. The algorithm copies both shapes'
 * sizes when it is made, so a pass normally needs just the two poses. A hit goes to the
 * dispatcher's touch list, which is cleared at the start of each dispatch pass and read when the
 * step gathers its events.
 */
#include "platform/internal/physics/bullet_state.h"

#include <new>

namespace Engine::PhysicsCore {

namespace {

bool IsPrimitive(int type) {
    return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE;
}

// Compares squares to spare a root, so reach must not be negative: squaring would lose its sign.
bool Within(const btVector3& offset, btScalar reach) { return offset.length2() <= reach * reach; }

btVector3 ClosestOnSegment(const btVector3& from, const btVector3& to, const btVector3& p) {
    const btVector3 d = to - from;
    const btScalar length2 = d.length2();
    // A capsule without a cylinder has both ends in one point; this keeps its zero length out of
    // the division below, and a NaN length too.
    if (!(length2 > 0)) return from;
    return from + d * btClamped((p - from).dot(d) / length2, btScalar(0), btScalar(1));
}

}  // namespace

bool TriggerPairAlgorithm::Handles(const btCollisionShape* a, const btCollisionShape* b) {
    const int ta = a->getShapeType(), tb = b->getShapeType();
    return (ta == SPHERE_SHAPE_PROXYTYPE && IsPrimitive(tb)) || (tb == SPHERE_SHAPE_PROXYTYPE && IsPrimitive(ta));
}

TriggerPairAlgorithm::TriggerPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObject* o0,
                                           const btCollisionObject* o1)
    : btCollisionAlgorithm(ci),
      sizes_{SizeOf(o0->getCollisionShape()), SizeOf(o1->getCollisionShape())},
      resizes_(static_cast<EngineDispatcher*>(ci.m_dispatcher1)->ShapeResizes()) {}

TriggerPairAlgorithm::Size TriggerPairAlgorithm::SizeOf(const btCollisionShape* shape) {
    Size s;
    s.type = uint8_t(shape->getShapeType());
    switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: s.x = static_cast<const btSphereShape*>(shape)->getRadius(); break;
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        s.x = capsule->getRadius();
        s.y = capsule->getHalfHeight();
        s.axis = uint8_t(capsule->getUpAxis());
        break;
    }
    case BOX_SHAPE_PROXYTYPE: {
        // The box as the collider sizes it, margin and all: Bullet rounds its
        // edges by the margin, a trigger's box is the one the content gives.
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        s.x = half.x();
        s.y = half.y();
        s.z = half.z();
        break;
    }
    default: break;
    }
    return s;
}

bool TriggerPairAlgorithm::Touching(const Size& a, const btTransform& ta, const Size& b, const btTransform& tb,
                                    btScalar reach) {
    // Puts the sphere first. At least one side must be a sphere, as Handles ensures: two other
    // shapes would swap places without end.
    if (a.type != SPHERE_SHAPE_PROXYTYPE) return Touching(b, tb, a, ta, reach);
    const btVector3& centre = ta.getOrigin();
    // The sphere's radius joins the reach, which leaves a point to test. Radii of 1 and 0.5 with a
    // reach of 0.01 touch up to 1.51 between centres.
    reach += a.x;
    switch (b.type) {
    case SPHERE_SHAPE_PROXYTYPE: return Within(centre - tb.getOrigin(), reach + b.x);
    case CAPSULE_SHAPE_PROXYTYPE: {
        const btVector3 half = tb.getBasis().getColumn(b.axis) * b.y;
        const btVector3& middle = tb.getOrigin();
        return Within(centre - ClosestOnSegment(middle - half, middle + half, centre), reach + b.x);
    }
    case BOX_SHAPE_PROXYTYPE: {
        const btVector3 local = tb.invXform(centre);
        const btVector3 half(b.x, b.y, b.z);
        btVector3 inside = local;
        // For half extents of 1, a centre at (3, 0.5, 0) clamps to (1, 0.5, 0), a distance of 2. A
        // centre inside the box is left unchanged, so its distance is zero and it touches.
        for (int i = 0; i < 3; ++i) inside[i] = btClamped(local[i], -half[i], half[i]);
        return Within(local - inside, reach);
    }
    default: return false;
    }
}

void TriggerPairAlgorithm::processCollision(const btCollisionObjectWrapper* body0Wrap,
                                            const btCollisionObjectWrapper* body1Wrap, const btDispatcherInfo&,
                                            btManifoldResult*) {
    auto* dispatcher = static_cast<EngineDispatcher*>(m_dispatcher);
    // An in-place resize keeps the pair and its algorithm, so the copied sizes would go stale. The
    // count is shared by the whole dispatcher: one resize makes each pair read its shapes again
    // once.
    if (resizes_ != dispatcher->ShapeResizes()) {
        sizes_[0] = SizeOf(body0Wrap->getCollisionShape());
        sizes_[1] = SizeOf(body1Wrap->getCollisionShape());
        resizes_ = dispatcher->ShapeResizes();
    }
    if (Touching(sizes_[0], body0Wrap->getWorldTransform(), sizes_[1], body1Wrap->getWorldTransform(), ContactOffset))
        dispatcher->Touched(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
}

btCollisionAlgorithm* EngineDispatcher::findAlgorithm(const btCollisionObjectWrapper* body0Wrap,
                                                      const btCollisionObjectWrapper* body1Wrap,
                                                      btPersistentManifold* sharedManifold,
                                                      ebtDispatcherQueryType queryType) {
    const btCollisionObject* o0 = body0Wrap->getCollisionObject();
    const btCollisionObject* o1 = body1Wrap->getCollisionObject();
    // Only a pair of whole objects: a compound's parts keep Bullet's algorithms.
    const bool handled = queryType == BT_CONTACT_POINT_ALGORITHMS && !sharedManifold && HoldsTrigger(o0, o1) &&
                         body0Wrap->getCollisionShape() == o0->getCollisionShape() &&
                         body1Wrap->getCollisionShape() == o1->getCollisionShape() &&
                         TriggerPairAlgorithm::Handles(o0->getCollisionShape(), o1->getCollisionShape());
    if (!handled) return btCollisionDispatcher::findAlgorithm(body0Wrap, body1Wrap, sharedManifold, queryType);
    btCollisionAlgorithmConstructionInfo ci;
    ci.m_dispatcher1 = this;
    // The memory comes from the dispatcher's pool, so it must go back through
    // freeCollisionAlgorithm, not delete.
    return new (allocateCollisionAlgorithm(int(sizeof(TriggerPairAlgorithm)))) TriggerPairAlgorithm(ci, o0, o1);
}

}  // namespace Engine::PhysicsCore
