/*
 * Drives the menu's shop through one scripted purchase and prints what happened. VisitShop loads
 * the menu if another scene is active, lets it run for a second, then opens the shop, lists the
 * sales and buys one pack of 9 mm ammunition by invoking the buy button's own click event. The
 * static wallet and owned counts are read around that click, so the report rests on what changed
 * rather than on the click itself. A missing shop or missing ammunition is told and ends the visit
 * early, before the advert summary that closes a full one.
 */
#include "app/shop_visit.h"

#include "core/developer_components.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/game_analytics.h"
#include "platform/ui.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "ui/player_info_manager.h"
#include "ui/sales_manager.h"
#include "ui/shop_manager.h"

#include <cstdio>
#include <map>
#include <string>

namespace App {
namespace {

using Game::Character::PlayerInfoManager;

void Say(const std::string& text) { std::printf("[%8.3f] shop    %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

void Play(Engine::Runtime& runtime, double seconds, double dt) {
    for (double t = 0; t < seconds; t += dt) runtime.Step(dt);
}

// Prefers the shop's display name and falls back to the object's own name when that is empty; a
// null item gives "?".
std::string Title(const Game::Items::GameItem* item) {
    if (!item) return "?";
    return "\"" + (item->ShopVariables.Name.empty() ? item->Name() : item->ShopVariables.Name) + "\"";
}

std::string Wallet() {
    return std::to_string(PlayerInfoManager::Money()) + " money, " + std::to_string(PlayerInfoManager::Gems()) +
           " gems";
}

void PrintSales(ShopManager& shop) {
    auto* registry = Game::Items::ItemsManager::Instance();
    const auto& sales = Game::Items::SalesManager::currentSales();
    if (sales.empty()) {
        Say("no sales today");
        return;
    }
    // An id the registry cannot resolve is passed over, and without a registry no sale is listed
    // at all. "No sales today" is kept for an empty table.
    for (const auto& [id, percent] : sales) {
        Game::Items::GameItem* item = registry ? registry->GetItem(id) : nullptr;
        if (!item) continue;
        Say("on sale today: " + Title(item) + " " + std::to_string(percent) + "% off, " +
            std::to_string(shop.DisplayedPrice(item)) + " instead of " + std::to_string(item->ShopVariables.price));
    }
}

void PrintAdvertRequests() {
    std::map<std::string, int> calls;
    std::string order;
    for (const auto& entry : Engine::Ads::Shared().Journal().Entries()) {
        std::string call = entry.value("call", std::string("?"));
        // The post-increment yields 0 the first time a name turns up, so each name enters the
        // order list once while its count keeps growing.
        if (calls[call]++ == 0) order += (order.empty() ? "" : ", ") + call;
    }
    std::string counted;
    // Cuts the order list back into names, since the map alone would sort them: the calls show,
    // load, show print as "show x2, load x1". This relies on call names holding no comma and
    // space.
    for (size_t start = 0; start < order.size();) {
        size_t end = order.find(", ", start);
        std::string call = order.substr(start, end == std::string::npos ? std::string::npos : end - start);
        counted += (counted.empty() ? "" : ", ") + call + " x" + std::to_string(calls[call]);
        start = end == std::string::npos ? order.size() : end + 2;
    }
    std::printf("[%8.3f] ads     asked of the advert library: %s\n", Engine::Time::TimeSinceStart(),
                counted.empty() ? "nothing" : counted.c_str());
    std::printf("[%8.3f] ads     advert shows reported to game analytics: %zu\n", Engine::Time::TimeSinceStart(),
                Engine::GameAnalytics::Shared().Journal().Count("AddAdEvent"));
}

}  // namespace

void VisitShop(Engine::Runtime& runtime, double dt) {
    Say("the player goes to the menu's shop");
    // Coming back from a game round, the player is in the menu already.
    if (Engine::SceneManager::GetActiveScene().Name() != "Menu")
        runtime.LoadSceneNow("Menu", Engine::LoadSceneMode::Single);
    Play(runtime, 1, dt);  // the shop starts, the adverts load
    ShopManager* shop = ShopManager::Instance();
    if (!shop) {
        Say("the menu has no shop");
        return;
    }
    shop->Enable();
    shop->ShowBanner();
    Say("opened with " + std::to_string(shop->GetShopCategores().size()) + " categories; the player has " + Wallet());
    PrintSales(*shop);

    Game::Shop::ShopCategory* category = nullptr;
    Game::Shop::ShopItem* button = nullptr;
    // The lookup also hands back the category and the item's button through its last two
    // arguments; both are needed for the clicks below.
    auto* ammo = shop->GetShopItemByType<Game::Items::GameItemAmmo>(Game::Items::ItemsTypes::PatronContainer,
                                                                    {Game::Items::Param(Game::Weapons::AmmoTypes::mm9)},
                                                                    category, button);
    if (!ammo) {
        Say("the shop sells no pistol ammunition");
        return;
    }
    shop->ChangeCategory(category);
    button->Click();
    // Without a cheat panel, or if one top-up is still too little, the visit goes on and the
    // failed purchase is told at the end.
    if (!shop->EnoughMoneyToBuyItem(ammo))
        if (auto* cheats = Engine::FindObjectOfType<Game::GlobalComponent::CheatManager>()) {
            cheats->AddMoney();
            Say("not enough for " + Title(ammo) + ": the developers' cheat panel adds " +
                std::to_string(cheats->moneyForAdd) + " money");
            button->Click();  // the player taps the item again: its buttons show the new balance
        }
    // Count and price are taken before the click, so that the message names what this purchase was
    // charged and the comparison has a starting point.
    int owned = ShopManager::OwnedCount(ammo->ID);
    int price = shop->ChargedPrice(ammo);
    Engine::GameObject* buyButton = shop->Links.BuyButton.Get();
    // A missing or inactive buy button is not pressed; the owned count then stays as it was and
    // the else branch below tells it.
    if (auto* press = buyButton && buyButton->ActiveInHierarchy() ? buyButton->GetComponent<Engine::Button>() : nullptr)
        press->onClick.Invoke();
    if (ShopManager::OwnedCount(ammo->ID) > owned)
        Say("bought one " + Title(ammo) + " pack for " + std::to_string(price) +
            " money: " + std::to_string(ShopManager::OwnedCount(ammo->ID)) + " owned, the player has " + Wallet());
    else
        Say("could not buy " + Title(ammo) + "; the player has " + Wallet());
    Play(runtime, 1, dt);
    shop->Disable();
    PrintAdvertRequests();
}

}  // namespace App
