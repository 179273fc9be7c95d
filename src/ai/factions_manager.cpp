#include "ai/factions_manager.h"

#include "core/base_profile.h"

namespace Game::Character {

void FactionsManager::ClearPlayerRelations() {
    GlobalComponent::BaseProfile::ClearArray("PlayerRelationsFactions");
    GlobalComponent::BaseProfile::ClearArray("PlayerRelationsValues");
}

}  // namespace Game::Character
