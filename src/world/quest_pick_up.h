// The quest item a collect-items task drops for a kill: taken when the player
// walks into it, it tells the game-event receiver and goes back to the pool.
#pragma once

#include "core/pool_manager.h"
#include "platform/engine.h"
#include "quests/qwest_pickup_type.h"

namespace Game::GlobalComponent::Qwest {
class BaseTask;
}

class QuestPickUp : public Engine::Component, public Game::GlobalComponent::IInitable {
public:
    static constexpr float QuestItemSpawnY = 1.0f;

    Game::GlobalComponent::Qwest::QwestPickupType type = Game::GlobalComponent::Qwest::QwestPickupType::Phone;
    // The task that dropped the item; cleared when the item returns to the pool.
    Game::GlobalComponent::Qwest::BaseTask* RelatedTask = nullptr;

    void Fields(Engine::FieldVisitor& v) override { v.Field("type", type); }
    void OnTriggerEnter(Engine::Collider& other) override;

    void Init() override {}
    void DeInit() override { RelatedTask = nullptr; }
    // Logs the item, raises the quest-item event and returns the item to the pool.
    void TakePickUp();
};
