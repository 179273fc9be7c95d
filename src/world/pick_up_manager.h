// The pick-up factory of the scene.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

namespace Game::Items {
class GameItem;
}

class PickUpManager : public Engine::Component, public Game::GlobalComponent::Singleton<PickUpManager> {
public:
    Engine::Ref<Game::Items::GameItem> HealthKitGameItem;
    Engine::Ref<Game::Items::GameItem> BodyArmorGameItem;

    // The recorded manager, or the first found in the open scenes.
    static PickUpManager* Instance() { return InstanceOrFind(); }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;
};
