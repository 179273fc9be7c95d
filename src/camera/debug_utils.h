// The camera kit's logging, visibility and activation helpers. Every helper
// that takes an object does nothing for none.
#pragma once

#include "platform/engine.h"
#include "platform/text.h"

#include <string_view>

namespace Game::Character::Utils {

class Debug {
public:
    // Logs the error "Assert! " + message when the condition fails (there is
    // no editor here to pause).
    static void Assert(bool condition, std::string_view message);
    static void Log(std::string_view text) { Engine::Debug::Log(text); }
    // A composite format ("{0} of {1}") with its values.
    template <class... A>
    requires(sizeof...(A) > 0) static void Log(std::string_view format, const A&... args) {
        Engine::Debug::Log(Engine::Text::Format(format, args...));
    }
    static void ClearLog() {}

    // The mean of the bounds centres of the mesh renderers in the object and
    // its children; else the bounds centre of the first skinned mesh renderer;
    // else the object's position.
    static Engine::Vector3 GetCentroid(const Engine::GameObject* object);
    // Enables or disables every mesh and skinned mesh renderer in the object
    // and its children (inactive ones too when includeInactive).
    static void SetVisible(const Engine::GameObject* object, bool status, bool includeInactive);
    static bool IsActive(const Engine::GameObject* object) { return object && object->ActiveSelf(); }
    static void SetActive(Engine::GameObject* object, bool status) {
        if (object) object->SetActive(status);
    }
    // Every child first, depth first, then the object.
    static void SetActiveRecursively(Engine::GameObject* object, bool status);
    // Every collider in the object and its active children.
    static void EnableCollider(const Engine::GameObject* object, bool status);
    // Destroyed at the end of the frame, as while the game runs.
    static void Destroy(Engine::Object* object, bool allowDestroyingAssets = false);
};

}  // namespace Game::Character::Utils
