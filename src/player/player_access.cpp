#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"

PlayerManager* PlayerManager::Instance() {
    if (!instance) instance = Engine::FindObjectOfType<PlayerManager>();
    return instance.Get();
}

void PlayerManager::Awake() {
    if (!instance) instance = this;
    if (CharacterObj) player = CharacterObj->GetComponent<::Player>();
}

void PlayerManager::Fields(Engine::FieldVisitor& v) { v.Field("CharacterObj", CharacterObj); }

PlayerInteractionsManager* PlayerInteractionsManager::Instance() {
    if (!instance) instance = Engine::FindObjectOfType<PlayerInteractionsManager>();
    return instance.Get();
}

void PlayerInteractionsManager::Awake() {
    if (!instance) instance = this;
}

::Player* PlayerInteractionsManager::Player() const {
    PlayerManager* manager = PlayerManager::Instance();
    return manager ? manager->Player() : nullptr;
}

ENGINE_REGISTER(Player, {});
ENGINE_REGISTER(PlayerManager, {});
ENGINE_REGISTER(PlayerInteractionsManager, {});
