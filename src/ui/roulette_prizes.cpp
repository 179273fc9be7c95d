/*
 * Grants roulette prizes and does the arithmetic behind the weighted draw. The draw returns a
 * prize only after its CanBeGiven has agreed, and WillBeGiven then changes the player's balances,
 * the shop or a hider. WillBeGiven does not ask CanBeGiven again, so a caller that skips the draw
 * has to check first. The probability helpers work on plain lists of entries, which need not add
 * up to 1 unless they have been through Normalized.
 */
#include "ui/roulette_prizes.h"

#include "platform/ui.h"
#include "ui/game_item.h"
#include "ui/items_manager.h"
#include "ui/player_info_manager.h"
#include "ui/shop_manager.h"

#include <algorithm>

using Game::Character::PlayerInfoManager;

namespace Roulette {

ENGINE_REGISTER(PrizeCurrency);
ENGINE_REGISTER(PrizeExperience);
ENGINE_REGISTER(PrizeGameItem);
ENGINE_REGISTER(PrizeAntiHider);
ENGINE_REGISTER(PrizeDistribution);

Engine::Sprite* Prize::Icon() const { return m_Icon.Get(); }

void Prize::Fields(Engine::FieldVisitor& v) {
    v.Field("m_Icon", m_Icon);
    v.Field("m_Description", m_Description);
}

void PrizeCurrency::Fields(Engine::FieldVisitor& v) {
    Prize::Fields(v);
    v.Field("m_Money", m_Money);
    v.Field("m_Gems", m_Gems);
}

void PrizeCurrency::WillBeGiven() {
    // An amount of zero or less is skipped, so a prize can carry money, gems or both and can never
    // take anything away.
    if (m_Money > 0) PlayerInfoManager::SetMoney(PlayerInfoManager::Money() + m_Money);
    if (m_Gems > 0) PlayerInfoManager::SetGems(PlayerInfoManager::Gems() + m_Gems);
}

void PrizeExperience::Fields(Engine::FieldVisitor& v) {
    Prize::Fields(v);
    v.Field("m_Value", m_Value);
}

void PrizeExperience::WillBeGiven() {
    if (m_Value > 0) PlayerInfoManager::SetExperience(PlayerInfoManager::Experience() + m_Value);
}

namespace {
// Fills `shop` as a second result. A non-null item implies a non-null shop, which lets CanBeGiven
// use the shop after testing the item alone.
Game::Items::GameItem* ShopItemOf(int id, ShopManager*& shop) {
    shop = ShopManager::Instance();
    Game::Items::ItemsManager* items = Game::Items::ItemsManager::Instance();
    if (!shop || !items) return nullptr;
    return items->GetItem(id);
}
}  // namespace

void PrizeGameItem::Fields(Engine::FieldVisitor& v) {
    Prize::Fields(v);
    v.Field("GameItemID", GameItemID);
}

bool PrizeGameItem::CanBeGiven() {
    ShopManager* shop = nullptr;
    Game::Items::GameItem* item = ShopItemOf(GameItemID, shop);
    return item && shop->ItemAvailableForBuy(item);
}

void PrizeGameItem::WillBeGiven() {
    ShopManager* shop = nullptr;
    Game::Items::GameItem* item = ShopItemOf(GameItemID, shop);
    if (!item) return;
    // The cast yields null for no hider or for another kind of hider, and those are left as they
    // are.
    if (auto* hider = dynamic_cast<Game::Items::SimpleGameItemHider*>(item->ShopVariables.Hider.Get()))
        hider->SetHide(false);
    ShopManager::Give(item, true);
}

void PrizeAntiHider::Fields(Engine::FieldVisitor& v) {
    Prize::Fields(v);
    v.Field("m_Hider", m_Hider);
}

bool PrizeAntiHider::CanBeGiven() { return m_Hider && m_Hider->IsHide(); }

void PrizeAntiHider::WillBeGiven() {
    if (m_Hider) m_Hider->SetHide(false);
}

void PrizeProbability::Fields(Engine::FieldVisitor& v) {
    v.Field("Prize", Prize);
    v.Field("Probability", Probability);
}

// ---------------------------------------------------------------- the draw

bool PrizeProbabilitiesUtility::AnyGivableInReach(const std::vector<PrizeProbability>& entries) {
    // Entry i wins for r in (the highest running total before it, its own
    // running total], cut to [0, 1]; a prize with no width there never wins
    // (the single point r = 0 aside), so drawing for it would not end.
    float total = 0;
    // A negative probability can pull the running total back, so the highest total so far marks
    // where an entry's range starts. With 0.5, -0.2, 0.3 the totals are 0.5, 0.3, 0.6, and the
    // third entry wins only for r above 0.5 and up to 0.6.
    float highest = 0;
    for (const PrizeProbability& e : entries) {
        total += e.Probability;
        float lo = std::max(highest, 0.0f);
        float hi = std::min(total, 1.0f);
        if (hi > lo && e.Prize && e.Prize->CanBeGiven()) return true;
        highest = std::max(highest, total);
        // Once the totals have covered 1, no later entry can have any width left within the draw's
        // range.
        if (highest >= 1.0f) break;
    }
    return false;
}

Prize* PrizeProbabilitiesUtility::GetRandomPrize(const std::vector<PrizeProbability>& entries) {
    return GetRandomPrize(entries, [] { return Engine::Random::Value(); });
}

// Gives the first match, or -1. A null prize would match an entry without one, which is why
// Normalized skips those entries before it searches.
int PrizeProbabilitiesUtility::IndexOf(const std::vector<PrizeProbability>& entries, const Prize* prize) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Prize.Get() == prize) return static_cast<int>(i);
    return -1;
}

std::vector<PrizeProbability> PrizeProbabilitiesUtility::Normalized(const std::vector<PrizeProbability>& entries) {
    std::vector<PrizeProbability> totals;
    float overall = 0;
    for (const PrizeProbability& e : entries) {
        if (!e.Prize) continue;
        int at = IndexOf(totals, e.Prize.Get());
        if (at < 0)
            totals.emplace_back(e.Prize.Get(), e.Probability);
        else
            totals[static_cast<size_t>(at)].Probability += e.Probability;
        overall += e.Probability;
    }
    std::erase_if(totals, [&](const PrizeProbability& e) {
        if (e.Probability >= 0) return false;
        // Taking away a negative total raises the sum to that of the entries kept. A 30, B -10, A
        // 20 gives A 50 and a sum of 40; removing B brings it to 50, so A ends at 1.
        overall -= e.Probability;
        return true;
    });
    Engine::Debug::Log("Sum = " + FloatText(overall));
    for (PrizeProbability& e : totals)
        e.Probability = overall != 0 ? e.Probability / overall : 1.0f / static_cast<float>(totals.size());
    return totals;
}

}  // namespace Roulette
