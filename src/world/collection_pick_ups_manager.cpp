/*
 * Stores the taken flags as one array through BaseProfile, under a fixed key.
 */
#include "world/collection_pick_ups_manager.h"

#include "core/base_profile.h"

void CollectionPickUpsManager::SaveCollections() const {
    Game::GlobalComponent::BaseProfile::StoreArray(collectinBools, "Collections");
}

ENGINE_REGISTER(CollectionPickUpsManager);
