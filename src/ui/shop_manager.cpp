#include "ui/shop_manager.h"

#include "core/base_profile.h"
#include "ui/game_item.h"

#include "platform/engine.h"

#include <map>
#include <vector>

using Game::GlobalComponent::BaseProfile;

namespace {
struct BoughtItems {
    std::map<int32_t, int32_t> coins;
    std::map<int32_t, int32_t> gems;
    bool loaded = false;
};
BoughtItems& Tables() {
    static BoughtItems tables;
    return tables;
}
const bool resetRegistered = (Engine::Runtime::AddResetHook([] { Tables() = BoughtItems{}; }), true);

constexpr const char* kCoinKeys = "BoughtItemsKeys";
constexpr const char* kCoinValues = "BoughtItemsValues";
constexpr const char* kGemKeys = "GemsBoughtItemsKeys";
constexpr const char* kGemValues = "GemsBoughtItemsValues";

// Only the indices present in both arrays: a save cut short between them loses
// the unpaired tail, never shifts a count onto another item.
void LoadTable(std::map<int32_t, int32_t>& table, const char* keysName, const char* valuesName) {
    table.clear();
    auto keys = BaseProfile::ResolveArray<int32_t>(keysName);
    if (!keys) return;
    auto values = BaseProfile::ResolveArray<int32_t>(valuesName).value_or(std::vector<int32_t>{});
    for (size_t i = 0; i < keys->size() && i < values.size(); ++i) table[(*keys)[i]] = values[i];
}

void SaveTable(const std::map<int32_t, int32_t>& table, const char* keysName, const char* valuesName) {
    std::vector<int32_t> keys;
    std::vector<int32_t> values;
    keys.reserve(table.size());
    values.reserve(table.size());
    for (const auto& [id, count] : table) {
        keys.push_back(id);
        values.push_back(count);
    }
    BaseProfile::StoreArray(keys, keysName);
    BaseProfile::StoreArray(values, valuesName);
}

BoughtItems& Loaded() {
    BoughtItems& tables = Tables();
    if (!tables.loaded) {
        LoadTable(tables.coins, kCoinKeys, kCoinValues);
        LoadTable(tables.gems, kGemKeys, kGemValues);
        tables.loaded = true;
    }
    return tables;
}
}  // namespace

int32_t ShopManager::GetBIValue(int32_t id, bool inGems) {
    const BoughtItems& tables = Loaded();
    const auto& table = inGems ? tables.gems : tables.coins;
    auto it = table.find(id);
    return it == table.end() ? 0 : it->second;
}

void ShopManager::SetBIValue(int32_t id, int32_t value, bool inGems) {
    BoughtItems& tables = Loaded();
    (inGems ? tables.gems : tables.coins)[id] = value;
    SaveTable(tables.coins, kCoinKeys, kCoinValues);
    SaveTable(tables.gems, kGemKeys, kGemValues);
}

void ShopManager::ClearBI(bool coinsOnly) {
    BaseProfile::ClearArray(kCoinKeys);
    if (!coinsOnly) BaseProfile::ClearArray(kGemKeys);
    // Read again from the cleared store, or the next count saved would write
    // the cleared items back.
    Tables().loaded = false;
}

bool ShopManager::BoughtAlredy(const GameItem* item) {
    if (!item) return false;
    const BoughtItems& tables = Loaded();
    const auto& table = item->ShopVariables.gemPrice ? tables.gems : tables.coins;
    return table.count(item->ID) > 0;
}

void ShopManager::Give(GameItem* item, bool) {
    if (!item) return;
    BoughtItems& tables = Loaded();
    auto& table = item->ShopVariables.gemPrice ? tables.gems : tables.coins;
    auto it = table.find(item->ID);
    if (it != table.end()) {
        if (item->ShopVariables.MaxAmount == 1) return;
        it->second += item->ShopVariables.PerStackAmount;
    } else {
        table[item->ID] = item->ShopVariables.PerStackAmount;
    }
    item->OnBuy();
    SaveTable(tables.coins, kCoinKeys, kCoinValues);
    SaveTable(tables.gems, kGemKeys, kGemValues);
}
