/*
 * Picks the day's discounted items, keeps them in the profile and answers what discount an item
 * has. Init reads the time of the last draw and calls UpdateSales, which either draws and stores a
 * new set or loads the stored one. The result lives in one static map shared by all instances, and
 * both GetSale lookups read only that map. Until Init or UpdateSales has filled it, every item
 * counts as not on sale.
 */
#include "ui/sales_manager.h"

#include "core/base_profile.h"
#include "core/gameplay_utils.h"
#include "platform/time/calendar.h"
#include "platform/ui.h"
#include "ui/items_manager.h"
#include "ui/shop_manager.h"

#include <string>

namespace Game::Items {

using GlobalComponent::BaseProfile;

ENGINE_REGISTER(SalesManager);

namespace {
constexpr const char* kUpdateTimeKey = "SalesUpdateTime";
constexpr const char* kSalesKey = "CurrentSales";

int64_t TodaysMidnight() { return Engine::DateTime::Today().ToFileTime(); }
}  // namespace

std::map<int32_t, int32_t>& SalesManager::currentSales() {
    // The map outlives any single manager, so a reset hook empties it. The second static makes the
    // hook register once, on the first call.
    static std::map<int32_t, int32_t> sales;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { sales.clear(); }), true);
    (void)resetRegistered;
    return sales;
}

void SalesManager::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("SalesSprites", SalesSprites);
    v.Field("SalesCount", SalesCount);
    v.Field("SalesValues", SalesValues);
}

void SalesManager::Init() {
    // Repeated calls do nothing, so the sales are not loaded or drawn again.
    if (inited) return;
    ForceInstance(this);
    lastSalesUpdateTime =
        BaseProfile::HasKey(kUpdateTimeKey) ? BaseProfile::ResolveValue<int64_t>(kUpdateTimeKey, 0) : 0;
    // The field stays 0, so that the first run draws.
    if (lastSalesUpdateTime == 0) BaseProfile::StoreValue<int64_t>(TodaysMidnight(), kUpdateTimeKey);
    UpdateSales();
    inited = true;
}

std::map<int32_t, int32_t> SalesManager::DrawSales() const {
    std::map<int32_t, int32_t> sales;
    ItemsManager* registry = ItemsManager::Instance();
    const auto* items = registry ? &registry->ItemsInOrder() : nullptr;
    int count = items ? static_cast<int>(items->size()) : 0;
    // Positions are drawn from 1 up: with fewer than two items there is nothing to draw.
    if (count < 2 || SalesValues.empty()) return sales;
    // The size of the map counts distinct items, and a rejected pick still uses up a draw. The cap
    // ends the loop when fewer items qualify than SalesCount asks for, and the result is then
    // shorter or even empty.
    for (int draw = 0; draw < MaxDraws && static_cast<int>(sales.size()) < SalesCount; ++draw) {
        GameItem* item = (*items)[static_cast<size_t>(Engine::Random::Range(1, count))].Get();
        if (!item || ShopManager::BoughtAlredy(item) || item->ShopVariables.isDivision ||
            item->ShopVariables.HideInShop || item->ShopVariables.price == 0 || sales.count(item->ID))
            continue;
        // The percentage is picked separately for each item, so two items can share the same one.
        sales[item->ID] =
            SalesValues[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(SalesValues.size())))];
    }
    return sales;
}

void SalesManager::UpdateSales() {
    auto& sales = currentSales();
    if (GlobalComponent::TimeManager::AnotherDay(lastSalesUpdateTime)) {
        sales = DrawSales();
        // Midnight is stored rather than the current time, so a draw made at 15:00 does not push
        // the next one back to 15:00 the following day.
        lastSalesUpdateTime = TodaysMidnight();
        // The sales and their time belong together: a new time beside an old list would keep
        // yesterday's sales for another day.
        BaseProfile::StoreTogether([&] {
            BaseProfile::StoreValue(sales, kSalesKey);
            BaseProfile::StoreValue<int64_t>(lastSalesUpdateTime, kUpdateTimeKey);
        });
    } else {
        sales = BaseProfile::HasKey(kSalesKey) ? BaseProfile::ResolveValue(kSalesKey, std::map<int32_t, int32_t>{})
                                               : std::map<int32_t, int32_t>{};
    }
    if (DebugLog) {
        ItemsManager* registry = ItemsManager::Instance();
        for (const auto& [id, percent] : sales) {
            GameItem* item = registry ? registry->GetItem(id) : nullptr;
            Engine::Debug::Log(std::to_string(percent) + " sale for item " +
                               (item ? item->Name() : std::to_string(id)));
        }
    }
}

// Gives whole percent, not a fraction: a stored 20 comes back as 20.0.
float SalesManager::GetSale(int32_t id) const {
    auto it = currentSales().find(id);
    return it == currentSales().end() ? 0.0f : static_cast<float>(it->second);
}

int SalesManager::GetSale(int32_t id, Engine::Sprite*& badge) const {
    badge = nullptr;
    auto it = currentSales().find(id);
    if (it == currentSales().end()) return 0;
    int percent = it->second;
    // A percent without a badge gets an index equal to the list's size, so the bounds check below
    // leaves the badge null. The same check covers a list with fewer than three sprites.
    size_t index = percent == 10 ? 0 : percent == 20 ? 1 : percent == 30 ? 2 : SalesSprites.size();
    if (index < SalesSprites.size()) badge = SalesSprites[index].Get();
    return percent;
}

}  // namespace Game::Items
