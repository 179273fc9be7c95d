/*
 * Moves and turns transforms over a fixed time, from the pose held when the tween was queued to
 * its target. MoveTo and RotateTo only append to the list; FixedUpdate advances the tweens, runs
 * their finish callbacks and removes those that ended.
 */
#include "camera/tweener.h"

#include "camera/camera_instance.h"

#include <algorithm>

namespace Game::Character::Utils {

namespace Mathf = Engine::Mathf;

Tweener* Tweener::Instance() { return CameraInstance::CreateInstance<Tweener>("Tweener"); }

void Tweener::MoveTo(Engine::Transform* target, Engine::Vector3 position, float time, std::function<void()> onFinish) {
    // A null target queues nothing, so its callback does not run either.
    if (!target) return;
    Tween t;
    t.transform = target;
    t.Time = time;
    t.OnFinish = std::move(onFinish);
    t.StartPos = target->Position();
    t.TargetPos = position;
    tweens.push_back(std::move(t));
}

void Tweener::RotateTo(Engine::Transform* target, Engine::Quaternion rotation, float time,
                       std::function<void()> onFinish) {
    if (!target) return;
    Tween t;
    t.transform = target;
    t.Time = time;
    t.OnFinish = std::move(onFinish);
    t.rotation = true;
    t.StartRot = target->Rotation();
    t.TargetRot = rotation;
    tweens.push_back(std::move(t));
}

void Tweener::FixedUpdate() {
    float dt = Engine::Time::FixedDeltaTime();
    finishedTweens.clear();
    // By index: a finish callback may start a new tween, which waits for the next pass.
    size_t count = tweens.size();
    for (size_t i = 0; i < count; ++i) {
        Engine::Transform* target = tweens[i].transform.Get();
        if (!target) {
            finishedTweens.push_back(i);  // its object is gone
            continue;
        }
        tweens[i].Timeout += dt;
        // With a Time of 0.5 and a step of 0.02, the first pass gives t = 0.04. The clamp keeps
        // the last step from overshooting the target.
        float t = Mathf::Clamp(tweens[i].Timeout / tweens[i].Time, 0.0f, 1.0f);
        if (tweens[i].rotation)
            target->SetRotation(Engine::Quaternion::Slerp(tweens[i].StartRot, tweens[i].TargetRot, t));
        else
            target->SetPosition(Engine::Vector3::Lerp(tweens[i].StartPos, tweens[i].TargetPos, t));
        if (tweens[i].Timeout >= tweens[i].Time) {
            finishedTweens.push_back(i);
            if (tweens[i].OnFinish) {
                // Moved to a local first: a callback that queues a tween can reallocate the list
                // and would otherwise destroy the function while it runs.
                std::function<void()> done = std::move(tweens[i].OnFinish);
                done();
            }
        }
    }
    // Erased from the back, so the smaller indices still to come stay valid.
    for (auto it = finishedTweens.rbegin(); it != finishedTweens.rend(); ++it)
        tweens.erase(tweens.begin() + std::ptrdiff_t(*it));
}

ENGINE_REGISTER(Tweener, {});

}  // namespace Game::Character::Utils
