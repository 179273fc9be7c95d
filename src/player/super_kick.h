// The bought super kick, on a trigger volume in front of the hero: while
// something kickable stands in it and the hero can kick, the kick button
// shows; pressing it plays the kick and, a moment later, knocks people down,
// finishes bodies, shoves vehicles and sends props flying.
#pragma once

#include "combat/defence.h"
#include "platform/engine.h"
#include "platform/physics.h"

class AnimationController;
class Player;

class SuperKick : public Engine::Component {
public:
    static constexpr const char* SuperKickAxisName = "SuperKick";
    static constexpr float MaxKickDistance = 5;
    // Seconds from one kick to the next.
    static constexpr float KickCooldown = 3;

    // A kick is under way: vehicle entry waits for it.
    static bool isInKickState;

    Engine::Ref<Engine::GameObject> SuperKickButton;
    Engine::Ref<Engine::Rigidbody> MainRigidbody;
    int KickableLayers = 0;
    float TimeOffsetForAnimation = 0.5f;
    float kickDamage = 100;
    float HorizontalPushForce = 700;
    float VerticalPushForce = 250;
    bool IgnoreMass = true;
    int staminaForKick = 50;
    ForceMultipliers multipliers;
    bool debug = false;

    // Run-time state.
    Engine::Ref<Engine::GameObject> lastTarget;
    Engine::Vector3 hitPosition;
    float distance = 0;
    float currentMultipler = 0;
    float kickTimer = 0;
    bool isAbleToKick = false, isGrounded = false, isEnoughStamina = false, isEnoughClose = false;
    Engine::Ref<::AnimationController> animationController;
    Engine::Ref<::Player> player;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(Engine::Collider& other) override { OnTriggerStay(other); }
    void OnTriggerStay(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;

    bool KickConditions() const;
    // Forgets the target, ends a kick under way and hides the button.
    void Reset();
    void Kick();

private:
    void Push(Engine::Rigidbody& r, float multiplier);
    void Sound(int kind) const;
    ::Player* Hero() const;
};
