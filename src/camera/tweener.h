// The camera kit's tweener: moves or turns a transform over a fixed time,
// stepped with the physics so that a body's lift keeps in step with its
// rigid body. One per scene, on the child "Tweener" of "GameCamera".
#pragma once

#include "platform/engine.h"

#include <functional>
#include <vector>

namespace Game::Character::Utils {

class Tweener : public Engine::Component {
public:
    struct Tween {
        Engine::Ref<Engine::Transform> transform;
        float Time = 0;
        float Timeout = 0;
        std::function<void()> OnFinish;
        bool rotation = false;
        Engine::Vector3 StartPos, TargetPos;
        Engine::Quaternion StartRot, TargetRot;
    };

    // The scene's tweener, made on first use.
    static Tweener* Instance();

    void MoveTo(Engine::Transform* target, Engine::Vector3 position, float time, std::function<void()> onFinish = {});
    void RotateTo(Engine::Transform* target, Engine::Quaternion rotation, float time,
                  std::function<void()> onFinish = {});
    void FixedUpdate() override;

    std::vector<Tween> tweens;
    std::vector<size_t> finishedTweens;
};

}  // namespace Game::Character::Utils
