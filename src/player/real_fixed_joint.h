// Bends a two-bone arm (upper arm, forearm, hand) so that the hand reaches a
// target, blended with the animated pose.
#pragma once

#include "platform/engine.h"

class RealFixedJoint : public Engine::Component {
public:
    bool Debug = false;
    Engine::Ref<Engine::Transform> Forearm;
    Engine::Ref<Engine::Transform> Hand;
    Engine::Ref<Engine::Transform> Target;
    Engine::Ref<Engine::Transform> RooTransform;
    Engine::Vector3 OfsetRotation{90, 0, 0};
    Engine::Vector3 ForearmOfsetRotation{90, 0, 0};
    Engine::Vector3 HandOfsetRotation{90, 0, 0};
    // Blend weight from the animated pose (0) to the reaching one (1).
    float Transition = 0.1f;
    float elbowAngle = 0;

    Engine::Ref<Engine::Transform> armIK;
    Engine::Ref<Engine::Transform> armRotation;
    float upperArmLength = 0;
    float forearmLength = 0;
    float armLength = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // `bone` turns so that, seen from its own position, `from` comes to lie towards `to`.
    void TurnTowards(Engine::Transform& bone, Engine::Vector3 from, Engine::Vector3 to);
};
