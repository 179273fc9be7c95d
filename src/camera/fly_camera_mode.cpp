/*
 * Follows a flying hero by measuring the target's velocity on each game update, which the base
 * uses for turning and rollback, and by springing targetPos towards the filtered target on each
 * physics step.
 */
#include "camera/fly_camera_mode.h"

#include "camera/config.h"

namespace Game::GlobalComponent {

using Engine::Vector3;

void FlyCameraMode::Init() {
    // The base looks up config, so it has to run first.
    FollowCameraMode::Init();
    // The flight store starts over: its defaults, then its file.
    if (Game::Character::Config* store = config.Get()) store->LoadDefault();
}

void FlyCameraMode::GameUpdate() {
    CameraMode::GameUpdate();
    Game::Character::Config& store = Store();
    if (store.GetFloat("Spring") <= 0 && store.GetVector2("DeadZone").SqrMagnitude() <= Engine::Mathf::Epsilon)
        targetPos = TargetPosition();
    UpdateTargetDummy();
    float dt = Engine::Time::DeltaTime();
    // A frame with no elapsed time is skipped to avoid dividing by zero; a move of 0.5 in 0.02 s
    // gives 25.
    if (dt > 0) {
        targetVelocity = (targetPos - lastTargetPos) / dt;
        velocityFilter.AddSample(targetVelocity);
    }
}

void FlyCameraMode::FollowWithoutDeadZone(Vector3 filtered) {
    targetPos = Vector3::SmoothDamp(targetPos, filtered, springVelocity, Store().GetFloat("Spring"),
                                    Engine::Mathf::Infinity, Engine::Time::DeltaTime());
}

ENGINE_REGISTER(FlyCameraMode);

}  // namespace Game::GlobalComponent
