#include "camera/fly_camera_mode.h"

#include "camera/config.h"
#include "platform/rendering.h"

namespace Game::GlobalComponent {

void FlyCameraMode::Init() {
    CameraMode::Init();
    config = GetComponent<Game::Character::Config>();
}

void FlyCameraMode::OnActivate() {
    if (Game::Character::Config* store = config.Get()) store->SetCameraMode(DefaultConfiguration);
}

void FlyCameraMode::PostUpdate() {
    Engine::Transform* target = Target.Get();
    Engine::Camera* camera = VantorCamera.Get();
    if (!target || !camera) return;
    const Game::Character::Config* store = config.Get();
    float distance = store ? store->GetFloat("Distance") : FallbackDistance;
    Engine::Vector3 offset = store ? store->GetVector3("TargetOffset") : FallbackTargetOffset;
    Engine::Vector3 heading = target->Forward();
    heading.y = 0;
    heading = heading.Normalized();
    if (heading == Engine::Vector3::Zero()) heading = Engine::Vector3::Forward();
    cameraTarget = target->Position() + offset;
    targetDistance = distance;
    camera->transform().SetPosition(cameraTarget - heading * distance);
    camera->transform().LookAt(cameraTarget);
}

ENGINE_REGISTER(FlyCameraMode);

}  // namespace Game::GlobalComponent
