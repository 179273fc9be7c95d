// The hero's hands on its gun: the handler puts the left hand on the grip
// while aiming; the grip point on the gun feeds the handler its targets and
// tells the locomotion that a gun is held.
#pragma once

#include "platform/animation.h"
#include "platform/engine.h"

class AnimationController;

class ShootinIKHandler : public Engine::Component, public Engine::AnimatorIKHandler {
public:
    Engine::Ref<Engine::Animator> anim;
    Engine::Ref<::AnimationController> animationController;
    float ikWeightHand = 1;
    float ikWeightElbow = 1;
    bool DoIKAnimation = false;
    Engine::Ref<Engine::Transform> leftIKHandTarget;
    Engine::Ref<Engine::Transform> leftIKHandHint;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void OnAnimatorIK(int layer) override;
};

class IKPointOnGun : public Engine::Component {
public:
    Engine::Ref<ShootinIKHandler> IKHandler;
    Engine::Ref<::AnimationController> animationController;
    Engine::Ref<Engine::Transform> LeftHandTargetOnPlayer;
    Engine::Ref<Engine::Transform> LeftHandHintOnPlayer;
    Engine::Ref<Engine::Transform> LeftHandHintOnWeapon;

    void Fields(Engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
};
