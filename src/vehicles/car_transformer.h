// Marks a traffic transformer car: the robot it unfolds into.
#pragma once

#include "platform/engine.h"

class CarTransformer : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> NPCRobotPrefab;
    void Fields(Engine::FieldVisitor& v) override { v.Field("NPCRobotPrefab", NPCRobotPrefab); }
};
