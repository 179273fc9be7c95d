/*
 * Pins the left hand to a held weapon through the animator's inverse kinematics. While the grip
 * component is enabled, its Update drags the player's hand target and elbow hint onto the weapon,
 * and OnAnimatorIK passes their poses to the animator. The two classes meet in the handler's
 * transforms and its DoIKAnimation flag, which OnEnable raises and OnDisable drops.
 */
#include "player/look_ik.h"

#include "player/animation_controller.h"

void ShootinIKHandler::Fields(Engine::FieldVisitor& v) {
    v.Field("ikWeightHand", ikWeightHand);
    v.Field("ikWeightElbow", ikWeightElbow);
    v.Field("DoIKAnimation", DoIKAnimation);
    v.Field("leftIKHandTarget", leftIKHandTarget);
    v.Field("leftIKHandHint", leftIKHandHint);
}

void ShootinIKHandler::Start() {
    anim = GetComponent<Engine::Animator>();
    animationController = GetComponent<::AnimationController>();
}

void ShootinIKHandler::OnAnimatorIK(int) {
    Engine::Animator* a = anim.Get();
    ::AnimationController* c = animationController.Get();
    // An enabled grip alone is not enough: the controller must also be aiming, or the IK pass sets
    // nothing.
    if (!DoIKAnimation || !a || !c || !c->isAiming) return;
    using Engine::AvatarIKGoal;
    if (Engine::Transform* hand = leftIKHandTarget.Get()) {
        a->SetIKPositionWeight(AvatarIKGoal::LeftHand, ikWeightHand);
        a->SetIKPosition(AvatarIKGoal::LeftHand, hand->Position());
        a->SetIKRotation(AvatarIKGoal::LeftHand, hand->Rotation());
    }
    if (Engine::Transform* hint = leftIKHandHint.Get()) {
        a->SetIKHintPositionWeight(Engine::AvatarIKHint::LeftElbow, ikWeightElbow);
        a->SetIKHintPosition(Engine::AvatarIKHint::LeftElbow, hint->Position());
    }
}

void IKPointOnGun::Fields(Engine::FieldVisitor& v) { v.Field("LeftHandHintOnWeapon", LeftHandHintOnWeapon); }

void IKPointOnGun::OnEnable() {
    // The scene is searched just while the reference is empty, so a later enable reuses the first
    // find.
    if (!IKHandler) IKHandler = Engine::FindObjectOfType<ShootinIKHandler>();
    if (!animationController) animationController = Engine::FindObjectOfType<::AnimationController>();
    if (ShootinIKHandler* handler = IKHandler.Get()) {
        handler->DoIKAnimation = true;
        // These refer to the handler's own transforms, so moving them in Update moves what
        // OnAnimatorIK reads.
        LeftHandTargetOnPlayer = handler->leftIKHandTarget;
        LeftHandHintOnPlayer = handler->leftIKHandHint;
    }
    if (::AnimationController* c = animationController.Get()) c->hasGun = true;
}

void IKPointOnGun::OnDisable() {
    if (ShootinIKHandler* handler = IKHandler.Get()) handler->DoIKAnimation = false;
    if (::AnimationController* c = animationController.Get()) c->hasGun = false;
}

void IKPointOnGun::Update() {
    if (Engine::Transform* hand = LeftHandTargetOnPlayer.Get()) hand->SetPosition(transform().Position());
    Engine::Transform* hint = LeftHandHintOnPlayer.Get();
    Engine::Transform* gunHint = LeftHandHintOnWeapon.Get();
    // A weapon without a hint leaves the elbow hint where it last stood.
    if (hint && gunHint) hint->SetPosition(gunHint->Position());
}

ENGINE_REGISTER(ShootinIKHandler);
ENGINE_REGISTER(IKPointOnGun);
