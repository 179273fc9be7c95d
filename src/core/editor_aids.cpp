/*
 * Registers two gizmo components with the engine and exposes the collider, mesh and colour of
 * ColliderValueGizmo to field visitors.
 */
#include "core/editor_aids.h"

#include "platform/physics.h"

namespace Game::GlobalComponent {

ENGINE_REGISTER(DrawGizmoOnTransform);
ENGINE_REGISTER(ColliderValueGizmo);

void ColliderValueGizmo::Fields(Engine::FieldVisitor& v) {
    v.Field("collider", collider);
    v.Field("mesh", mesh);
    v.Field("Color", Color);
}

}  // namespace Game::GlobalComponent
