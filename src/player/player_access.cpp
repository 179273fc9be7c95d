#include "platform/physics.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"

void PlayerManager::Awake() {
    ClaimInstance(this, false, Duplicate::Keep);
    if (CharacterObj) player = CharacterObj->GetComponent<::Player>();
}

void PlayerManager::Fields(Engine::FieldVisitor& v) {
    v.Field("PlayerSignlineMask", PlayerSignlineMask);
    v.Field("PlayerSignlineRadius", PlayerSignlineRadius);
    v.Field("CharacterObj", CharacterObj);
}

bool PlayerManager::OnPlayerSignline(const Engine::Transform& target) const {
    const ::Player* hero = player.Get();
    if (!hero) return false;
    return !Engine::Physics::Linecast(hero->transform().Position(), target.Position(), PlayerSignlineMask);
}

bool PlayerManager::OnPlayerSignline(const HitEntity* entity, float maxDistance) const {
    const ::Player* hero = player.Get();
    if (!hero || !entity) return false;
    Engine::Vector3 from = hero->transform().Position();
    Engine::Vector3 towards = entity->transform().Position() - from;
    float distance = towards.Magnitude();
    if (distance <= 0) return true;
    float length = distance < maxDistance ? distance : maxDistance;
    return !Engine::Physics::Raycast(from, towards / distance, length, PlayerSignlineMask);
}

void PlayerInteractionsManager::Awake() { ClaimInstance(this, false, Duplicate::Keep); }

::Player* PlayerInteractionsManager::Player() const {
    PlayerManager* manager = PlayerManager::Instance();
    return manager ? manager->Player() : nullptr;
}

ENGINE_REGISTER(Player, {});
ENGINE_REGISTER(PlayerManager, {});
ENGINE_REGISTER(PlayerInteractionsManager, {});
