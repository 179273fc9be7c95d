// The robot that folds into a drivable car and back. A vehicle that carries
// one is a transformer's car form, which nobody else may enter.
#pragma once

#include "platform/engine.h"

class Player;

class Transformer : public Engine::Component {
public:
    enum class Form { Robot, Car };

    Form currentForm = Form::Robot;
    // The robot is folded into its car form.
    bool carForm = false;
    Engine::Ref<Engine::GameObject> robotModel;
    Engine::Ref<Engine::GameObject> transformationModel;

    bool IsCarForm() const { return carForm; }
    // Unfolds a car back into the robot.
    void ResetToRobotForm() { carForm = false; }
    // Unfolds the car into this robot, aimed at the target.
    void Transform(Engine::GameObject* car, ::Player* target) {
        (void)car;
        (void)target;
        currentForm = Form::Robot;
        carForm = false;
    }
    void DeInit() {
        currentForm = Form::Robot;
        carForm = false;
    }
};
