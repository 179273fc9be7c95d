/*
 * A collider with a CharacterSensor triggers the pick-up, which logs, reports and then removes the
 * item.
 */
#include "world/quest_pick_up.h"

#include "platform/physics.h"
#include "player/character_sensor.h"
#include "quests/game_event_manager.h"
#include "ui/in_game_log_manager.h"

void QuestPickUp::OnTriggerEnter(Engine::Collider& other) {
    if (other.GetComponent<CharacterSensor>()) TakePickUp();
}

void QuestPickUp::TakePickUp() {
    using namespace Game::GlobalComponent;
    InGameLogManager::Instance().RegisterNewMessage(MessageType::QuestItem, Qwest::NameOf(type));
    // This must come before the return to the pool, where RelatedTask is cleared.
    Qwest::GameEventManager::Instance().Event().PickedQwestItemEvent(transform().Position(), type, RelatedTask);
    // Without a pool, or when it refuses the object, the item is destroyed.
    if (PoolManager* pool = PoolManager::InstanceOrNull(); !pool || !pool->ReturnToPool(GetGameObject()))
        Engine::Destroy(GetGameObject());
}

ENGINE_REGISTER(QuestPickUp);
