#include "ui/player_store_profile.h"

#include "core/base_profile.h"

using Game::GlobalComponent::BaseProfile;
using Game::GlobalComponent::PersistantData;

namespace Game::Shop {

void PlayerStoreProfile::ClearLoadout() { BaseProfile::ClearValue("Loadout"); }

bool PlayerStoreProfile::GetOldWeapon(const std::string& weaponName) {
    return BaseProfile::ResolveValue<bool>(weaponName, false);
}

}  // namespace Game::Shop
