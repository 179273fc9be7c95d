// The pick-up factory of the scene.
#pragma once

#include "platform/engine.h"

class GameItem;

class PickUpManager : public Engine::Component {
public:
    Engine::Ref<GameItem> HealthKitGameItem;
    Engine::Ref<GameItem> BodyArmorGameItem;

    static PickUpManager* Instance();

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

private:
    static inline Engine::Ref<PickUpManager> instance;
};
