/*
 * Finds or creates the camera root and remembers it in a file-wide reference; a runtime reset
 * hook, added during static initialisation, clears that reference for a fresh lookup.
 */
#include "camera/camera_instance.h"

namespace Game::Character::Utils {

namespace {
Engine::Ref<Engine::GameObject> cameraRoot;
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { cameraRoot.Reset(); }), true);
}  // namespace

Engine::GameObject* CameraInstance::GetCameraRoot() {
    if (Engine::GameObject* root = cameraRoot.Get()) return root;
    Engine::GameObject* root = Engine::GameObject::Find(RootName);
    if (!root) root = Engine::GameObject::Create(RootName);
    cameraRoot = root;
    return root;
}

}  // namespace Game::Character::Utils
