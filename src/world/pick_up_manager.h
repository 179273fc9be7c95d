// The pick-up factory of the scene.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class GameItem;

class PickUpManager : public Engine::Component, public Game::GlobalComponent::Singleton<PickUpManager> {
public:
    Engine::Ref<GameItem> HealthKitGameItem;
    Engine::Ref<GameItem> BodyArmorGameItem;

    // The recorded manager, or the first found in the open scenes.
    static PickUpManager* Instance() { return InstanceOrFind(); }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;
};
