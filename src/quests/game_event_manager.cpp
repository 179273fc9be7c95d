#include "quests/game_event_manager.h"

namespace Game::GlobalComponent::Qwest {

void IEvent::NpcKilledEvent(Engine::Vector3, Faction, HitEntity*, HitEntity*) {}
void IEvent::GetLevelEvent(int) {}
void IEvent::GetShopEvent() {}

ENGINE_REGISTER(GameEventManager);

}  // namespace Game::GlobalComponent::Qwest
