/*
 * Static helpers that report failed checks and act on a whole object tree: finding its middle, and
 * switching its renderers, colliders or active flags. They keep no state of their own, and those
 * that walk a tree return early when given no object.
 */
#include "camera/debug_utils.h"

#include "platform/physics.h"
#include "platform/rendering.h"

#include <string>

namespace Game::Character::Utils {

void Debug::Assert(bool condition, std::string_view message) {
    if (!condition) Engine::Debug::LogError("Assert! " + std::string(message));
}

Engine::Vector3 Debug::GetCentroid(const Engine::GameObject* object) {
    if (!object) return {};
    std::vector<Engine::MeshRenderer*> meshes = object->GetComponentsInChildren<Engine::MeshRenderer>();
    if (!meshes.empty()) {
        Engine::Vector3 sum;
        // Each centre counts the same whatever the mesh's size: centres at x 0, 0 and 3 give x 1.
        for (Engine::MeshRenderer* m : meshes) sum += m->WorldBounds().center;
        return sum / static_cast<float>(meshes.size());
    }
    if (auto* skinned = object->GetComponentInChildren<Engine::SkinnedMeshRenderer>())
        return skinned->WorldBounds().center;
    return object->transform().Position();
}

// Switches only the renderers, so the objects keep their active flags and their other components
// are left alone.
void Debug::SetVisible(const Engine::GameObject* object, bool status, bool includeInactive) {
    if (!object) return;
    for (Engine::MeshRenderer* m : object->GetComponentsInChildren<Engine::MeshRenderer>(includeInactive))
        m->SetEnabled(status);
    for (Engine::SkinnedMeshRenderer* m : object->GetComponentsInChildren<Engine::SkinnedMeshRenderer>(includeInactive))
        m->SetEnabled(status);
}

void Debug::SetActiveRecursively(Engine::GameObject* object, bool status) {
    if (!object) return;
    // The recursion ends at an object without children; a parent's flag changes last, after its
    // whole subtree.
    std::vector<Engine::Transform*> children = object->transform().Children();
    for (Engine::Transform* child : children) SetActiveRecursively(child->GetGameObject(), status);
    object->SetActive(status);
}

void Debug::EnableCollider(const Engine::GameObject* object, bool status) {
    if (!object) return;
    for (Engine::Collider* c : object->GetComponentsInChildren<Engine::Collider>()) c->SetEnabled(status);
}

void Debug::Destroy(Engine::Object* object, bool) { Engine::Destroy(object); }

}  // namespace Game::Character::Utils
