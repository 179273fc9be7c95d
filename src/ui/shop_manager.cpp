#include "ui/shop_manager.h"

#include "core/base_profile.h"

#include "platform/engine.h"

#include <map>

namespace {
// Kept in memory only until the typed profile store exists to load and save them.
std::map<int32_t, int32_t>& Table(bool inGems) {
    static std::map<int32_t, int32_t> coins;
    static std::map<int32_t, int32_t> gems;
    return inGems ? gems : coins;
}
const bool resetRegistered = (Engine::Runtime::AddResetHook([] {
                                  Table(false).clear();
                                  Table(true).clear();
                              }),
                              true);
}  // namespace

int32_t ShopManager::GetBIValue(int32_t id, bool inGems) {
    const auto& table = Table(inGems);
    auto it = table.find(id);
    return it == table.end() ? 0 : it->second;
}

void ShopManager::SetBIValue(int32_t id, int32_t value, bool inGems) { Table(inGems)[id] = value; }

void ShopManager::ClearBI(bool coinsOnly) {
    Game::GlobalComponent::BaseProfile::ClearArray("BoughtItemsKeys");
    if (!coinsOnly) Game::GlobalComponent::BaseProfile::ClearArray("GemsBoughtItemsKeys");
}
