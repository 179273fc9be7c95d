// A two-bone limb solver for designer-placed limbs: the upper arm and
// forearm bend in the plane of the elbow target so the hand reaches the
// target, re-solved only when the target or the elbow target moves.
#pragma once

#include "platform/engine.h"

#include <string>
#include <vector>

class MyCustomIK : public Engine::Component {
public:
    // Shorter bones, and the slack kept from full extension and full fold.
    static constexpr float MinBoneLength = 0.0001f;
    static constexpr float ReachSlack = 0.0001f;

    struct Limb {
        std::string LimbName;
        Engine::Ref<Engine::Transform> upperArm, forearm, hand;
        Engine::Ref<Engine::Transform> target, elbowTarget;
        bool IsEnabled = true;
        float Weight = 1;

        // Run-time state: what the last solve saw.
        bool solved = false;
        Engine::Vector3 lastTargetPosition, lastElbowPosition;
        Engine::Quaternion lastTargetRotation, lastElbowRotation;
        int solves = 0;

        void Fields(Engine::FieldVisitor& v);
    };

    std::vector<Limb> Limbs;

    void Fields(Engine::FieldVisitor& v) override;
    void LateUpdate() override;

    // Solves the limb now; false when it lacks a target or a bone.
    static bool Solve(Limb& limb);
};
