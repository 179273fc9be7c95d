// The scene object "GameCamera" that carries the camera kit's services (the
// input manager, the touch layer and the others), found or made on first use.
#pragma once

#include "platform/engine.h"

#include <string>

namespace Game::Character::Utils {

class CameraInstance {
public:
    static inline const std::string RootName = "GameCamera";

    // The root: the one remembered, else the scene's active "GameCamera",
    // else a new empty object of that name.
    static Engine::GameObject* GetCameraRoot();

    // The first T on the root or below it (inactive ones included); else a
    // new child of the root with the given name carrying a new T.
    template <class T>
    static T* CreateInstance(const std::string& name) {
        Engine::GameObject* root = GetCameraRoot();
        if (T* found = root->GetComponentInChildren<T>(true)) return found;
        Engine::GameObject* child = Engine::GameObject::Create(name, &root->transform());
        return child->AddComponent<T>();
    }
};

}  // namespace Game::Character::Utils
