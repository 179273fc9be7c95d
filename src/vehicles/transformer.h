// The robot that folds into a drivable car and back. A vehicle that carries
// one is a transformer's car form, which nobody else may enter.
#pragma once

#include "platform/engine.h"

class Transformer : public Engine::Component {
public:
    // The robot is folded into its car form.
    bool carForm = false;
    Engine::Ref<Engine::GameObject> robotModel;
    Engine::Ref<Engine::GameObject> transformationModel;

    bool IsCarForm() const { return carForm; }
    // Unfolds a car back into the robot.
    void ResetToRobotForm() { carForm = false; }
};
