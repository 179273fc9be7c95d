/*
 * Stateless helpers that change one object or a branch of the hierarchy. The object switches
 * accept a null pointer and do nothing, with IsActive answering false, so callers need no check of
 * their own. The transform helpers take references and need live transforms.
 */
#include "core/object_utils.h"

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <vector>

namespace Game::GlobalComponent {

void ExtensionMethods::DestroyChildrens(Engine::Transform& transform) {
    // The loop works on its own copy of the list, because detaching a child changes the parent's
    // children.
    const std::vector<Engine::Transform*> children = transform.Children();
    for (Engine::Transform* child : children) {
        child->SetParent(nullptr);
        Engine::Destroy(child->GetGameObject());
    }
}

bool ExtensionMethods::LayerInMask(int layerMask, int layer) {
    // Shifting by a negative count or by 32 and more is undefined, so such layers are in no mask.
    // With mask 5, bits 0 and 2 are set: layer 2 is in it, layer 1 is not.
    if (layer < 0 || layer > 31) return false;
    return (static_cast<unsigned>(layerMask) & (1u << layer)) != 0;
}

namespace {
// Looks at direct children only; among equal names the first wins.
Engine::Transform* ChildByName(const Engine::Transform& parent, const std::string& name) {
    for (Engine::Transform* c : parent.Children())
        if (c->Name() == name) return c;
    return nullptr;
}
}  // namespace

void Utils::CopyTransforms(const Engine::Transform& model, Engine::Transform& subject) {
    subject.SetLocalPosition(model.LocalPosition());
    subject.SetLocalRotation(model.LocalRotation());
    subject.SetLocalScale(model.LocalScale());
    for (int i = 0; i < model.ChildCount(); ++i) {
        const Engine::Transform* from = model.GetChild(i);
        Engine::Transform* to = i < subject.ChildCount() ? subject.GetChild(i) : nullptr;
        // Trying the index first keeps same-named siblings apart: two children called "Wheel" pair
        // up by position, while a search by name would return the first one both times.
        if (!to || to->Name() != from->Name()) to = ChildByName(subject, from->Name());
        if (to) CopyTransforms(*from, *to);
    }
}

void Compatibility::SetVisible(Engine::GameObject* object, bool visible, bool includeInactive) {
    if (!object) return;
    for (Engine::Renderer* r : object->GetComponentsInChildren<Engine::Renderer>(includeInactive))
        r->SetEnabled(visible);
}

void Compatibility::EnableCollider(Engine::GameObject* object, bool enabled) {
    if (!object) return;
    // Passing true reaches inactive children as well, so they already have the right collider
    // state when they are activated later.
    for (Engine::Collider* c : object->GetComponentsInChildren<Engine::Collider>(true)) c->SetEnabled(enabled);
}

// Parents count too: an object switched on under an inactive parent is not active.
bool Compatibility::IsActive(const Engine::GameObject* object) { return object && object->ActiveInHierarchy(); }

void Compatibility::SetActive(Engine::GameObject* object, bool state) {
    if (object) object->SetActive(state);
}

void Compatibility::SetActiveRecursively(Engine::GameObject* object, bool state) {
    if (!object) return;
    // The branch is gathered before anything is switched, so the walk is finished by the time
    // activation changes can run other components' handlers. Each object gets its own flag, which
    // a later switch of the root alone does not undo.
    std::vector<Engine::Transform*> all;
    object->transform().Descendants(all);
    for (Engine::Transform* t : all) t->GetGameObject()->SetActive(state);
}

void Compatibility::Destroy(Engine::Object* object, bool allowDestroyingAssets) {
    // Always playing here: the deferred form; assets are never destroyed at run time.
    (void)allowDestroyingAssets;
    if (object) Engine::Destroy(object);
}

void Compatibility::SetCursorVisible(bool visible) { Engine::Cursor::SetVisible(visible); }

void Compatibility::LockCursor(bool locked) {
    Engine::Cursor::SetLockState(locked ? Engine::CursorLockMode::Locked : Engine::CursorLockMode::None);
}

bool Compatibility::IsCursorLocked() { return Engine::Cursor::LockState() == Engine::CursorLockMode::Locked; }

}  // namespace Game::GlobalComponent
