// The scene component that owns the game camera and drives the camera
// system's frame: the input step comes first, so that everything after it in
// the frame and the next physics steps read this frame's input slots.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/rendering.h"

namespace Game::Character {

class CameraManager : public Engine::Component, public GlobalComponent::Singleton<CameraManager> {
public:
    // The registered manager; else the first one a scene search finds.
    static CameraManager* Instance() { return InstanceOrFind(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

    // The game camera: set in the scene, else the camera on the manager's
    // object, else the scene's main camera.
    Engine::Ref<Engine::Camera> VantorCamera;
};

}  // namespace Game::Character
