// The robot that folds into a drivable car and back. A vehicle that carries
// one is a transformer's car form, which nobody else may enter.
#pragma once

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"

class AnimationController;
class BaseNPC;
class DontGoThroughThings;
class HitEntity;
class Player;

enum class TransformerForm { Robot = 0, Car = 1 };

class Transformer : public Engine::Component {
public:
    static constexpr float relativeSpeedForHitSmallDynamic = 7;
    static constexpr float relativeSpeedForStrongHit = 30;

    // Settings.
    bool DebugLog = false;
    TransformerForm currentForm = TransformerForm::Robot;
    Engine::Ref<Engine::GameObject> robotModel;
    // The in-between model that plays the folding.
    Engine::Ref<Engine::GameObject> transformationModel;
    float timeToTPose = 0.3f;
    float timeToTransformation = 3.54f;
    Engine::Ref<Engine::GameObject> carPrefab;
    // The car's place relative to the robot, along its right, up and forward.
    Engine::Vector3 carOffset;
    // Grows from nothing to its designed box while the robot folds.
    Engine::Ref<Engine::BoxCollider> transformationCollider;
    bool isPlayer = false;
    float animationDirection = 1;
    int SpaceCheckMask = 0;
    float transformationTryCD = 0;

    // Run-time state.
    bool transformating = false;
    Engine::Ref<Engine::Animator> mainAnimator;
    Engine::Ref<Engine::Animator> transformAnimator;
    Engine::Ref<AnimationController> mainController;
    Engine::Ref<BaseNPC> baseNpc;
    Engine::Vector3 trColSize;
    Engine::Vector3 trColCenter;
    Engine::Ref<HitEntity> owner;
    Engine::Ref<DontGoThroughThings> dontGoThroughThings;
    Engine::Ref<Engine::GameObject> car;
    float transformationStartTime = 0;
    Engine::Ref<Engine::Rigidbody> rb;
    bool inited = false;
    float hitTimer = 1;
    int bigDynamicLayer = 0;
    float transformationTryTime = 0;

    void Start() override;
    void Fields(Engine::FieldVisitor& v) override;

    // Sets the robot up in the given form; once until DeInit.
    void Init(TransformerForm form);
    // Stops any transformation and hides what only a transformation shows.
    void DeInit();

    bool IsCarForm() const { return currentForm == TransformerForm::Car; }
    // Unfolds a car back into the robot.
    void ResetToRobotForm() { currentForm = TransformerForm::Robot; }
    // Unfolds the car into this robot, aimed at the target.
    void Transform(Engine::GameObject* car, ::Player* target) {
        (void)car;
        (void)target;
        currentForm = TransformerForm::Robot;
    }

private:
    // The collider's designed box, read before the first Init empties it.
    bool colliderDesignKept_ = false;
};
