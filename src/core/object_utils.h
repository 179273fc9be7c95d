// Object helpers shared by the game's code: component lookup on a possibly
// missing object, child removal, layer masks, transform copies, and the
// visibility, collider, activity and cursor switches.
#pragma once

#include "platform/engine.h"

namespace Game::GlobalComponent {

class ExtensionMethods {
public:
    // Null when the object or the component is missing.
    template <class T>
    static T* MyGetComponent(const Engine::GameObject* object) {
        return object ? object->GetComponent<T>() : nullptr;
    }
    // Each child is detached first, so the transform reads as childless at once.
    static void DestroyChildrens(Engine::Transform& transform);
    static bool LayerInMask(int layerMask, int layer);
};

class Utils {
public:
    // Local pose from model to subject, then down the hierarchy: the subject's
    // child at the same index when it has the same name, else its child of that
    // name; model children without a counterpart are skipped.
    static void CopyTransforms(const Engine::Transform& model, Engine::Transform& subject);
};

class Compatibility {
public:
    static void SetVisible(Engine::GameObject* object, bool visible, bool includeInactive);
    static void EnableCollider(Engine::GameObject* object, bool enabled);
    static bool IsActive(const Engine::GameObject* object);
    static void SetActive(Engine::GameObject* object, bool state);
    static void SetActiveRecursively(Engine::GameObject* object, bool state);
    static void Destroy(Engine::Object* object, bool allowDestroyingAssets);
    static void SetCursorVisible(bool visible);
    static void LockCursor(bool locked);
    static bool IsCursorLocked();
};

}  // namespace Game::GlobalComponent
