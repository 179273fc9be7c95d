/*
 * Runs the shop: it keeps the persistent counts of bought items, decides what can be bought or
 * equipped, takes payment, and drives the panel. Init prepares the registry, equipment and sales
 * and files the scene's buttons into ShopStuff, which category changes and item lookups then
 * search. A click leads through ChangeCategory or SelectItem to currentItem, and UpdateInfo
 * redraws prices, buttons and item information from it. A purchase goes from Buy to Give, which
 * records the count, may equip the item, saves and refreshes the panel. The counts live outside
 * the component, in two tables for coin and gem purchases that are read from the profile on first
 * use, so the static queries work without a shop instance.
 */
#include "ui/shop_manager.h"

#include "core/base_profile.h"
#include "core/load_scene_controller.h"
#include "platform/analytics.h"
#include "platform/ui.h"
#include "quests/game_event_manager.h"
#include "services/attribution_events_manager.h"
#include "services/files_ads_manager.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "ui/player_info_manager.h"
#include "ui/preview_manager.h"
#include "ui/sales_manager.h"
#include "ui/shop_dialog_panel.h"
#include "ui/shop_info_panel.h"
#include "ui/stuff_manager.h"
#include "ui/ui_game.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

using Game::Character::PlayerInfoManager;
using Game::Character::PlayerInfoType;
using Game::GlobalComponent::BaseProfile;
using Game::Items::GameItem;
using Game::Items::ItemsTypes;
using Game::Shop::ShopCategory;
using Game::Shop::ShopItem;

// These names are how scene buttons reach the methods. Buy and Equip go through lambdas because a
// call with an empty argument list picks the form that acts on the current item.
ENGINE_REGISTER(ShopManager, {
    t.methods["Buy"] = [](Engine::Component& c) { static_cast<ShopManager&>(c).Buy(); };
    t.methods["BuyWithGem"] = ENGINE_METHOD(ShopManager, BuyWithGem);
    t.methods["Equip"] = [](Engine::Component& c) { static_cast<ShopManager&>(c).Equip(); };
    t.methods["OpenExchangePanel"] = ENGINE_METHOD(ShopManager, OpenExchangePanel);
    t.methods["CloseExchangePanel"] = ENGINE_METHOD(ShopManager, CloseExchangePanel);
    t.methods["Exchange"] = ENGINE_METHOD(ShopManager, Exchange);
    t.methods["OpenGemsPanel"] = ENGINE_METHOD(ShopManager, OpenGemsPanel);
    t.methods["CloseGemsPanel"] = ENGINE_METHOD(ShopManager, CloseGemsPanel);
    t.methods["OpenBucksPanel"] = ENGINE_METHOD(ShopManager, OpenBucksPanel);
    t.methods["CloseDialogPanel"] = ENGINE_METHOD(ShopManager, CloseDialogPanel);
    t.methods["Enable"] = ENGINE_METHOD(ShopManager, Enable);
    t.methods["Disable"] = ENGINE_METHOD(ShopManager, Disable);
    t.methods["ShowBanner"] = ENGINE_METHOD(ShopManager, ShowBanner);
    t.methods["JumpToMoneyCategory"] = ENGINE_METHOD(ShopManager, JumpToMoneyCategory);
});

// ---------------------------------------------------------------- the tables

namespace {

// Item ID to owned count, kept apart by the currency used. While loaded is false the maps say
// nothing about the profile, so access goes through Loaded.
struct BoughtItems {
    std::map<int32_t, int32_t> coins;
    std::map<int32_t, int32_t> gems;
    bool loaded = false;
};
// A function-local static is built on first use, so the reset hook below and other static
// initialisers can reach it in any order.
BoughtItems& Tables() {
    static BoughtItems tables;
    return tables;
}
// The comma expression registers the hook during static initialisation; the bool exists only to
// give it a place to run. After a reset loaded is false again, so the next access reads the
// profile afresh.
const bool resetRegistered = (Engine::Runtime::AddResetHook([] { Tables() = BoughtItems{}; }), true);

// The gem table uses the coin table's array names with a prefix, so both tables can share
// LoadTable and SaveTable.
const std::string kGemKeys = std::string(ShopManager::GemsPrefix) + ShopManager::BIKeysArrayName;
const std::string kGemValues = std::string(ShopManager::GemsPrefix) + ShopManager::BIValuesArrayName;

// Only the indices present in both arrays pair up: a save cut short between
// them loses the unpaired tail, never shifts a count onto another item. Keys
// without a count are reported; counts without a key are what ClearBI leaves.
// Entries for IDs the registry does not know are kept.
void LoadTable(std::map<int32_t, int32_t>& table, const std::string& keysName, const std::string& valuesName) {
    table.clear();
    // An array that is absent from the profile counts as empty, which gives a new player an empty
    // table.
    auto keys = BaseProfile::ResolveArray<int32_t>(keysName).value_or(std::vector<int32_t>{});
    auto values = BaseProfile::ResolveArray<int32_t>(valuesName).value_or(std::vector<int32_t>{});
    if (keys.size() > values.size())
        Engine::Debug::LogWarning("Bought items: \"" + keysName + "\" holds " + std::to_string(keys.size()) +
                                  " entries and \"" + valuesName + "\" " + std::to_string(values.size()) +
                                  "; the entries without a partner are dropped");
    // Keys 5, 7, 9 with counts 2, 1 load as 5 with 2 and 7 with 1, and 9 is dropped. If a key
    // occurs twice, the later count replaces the earlier one.
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) table[keys[i]] = values[i];
}

void SaveTable(const std::map<int32_t, int32_t>& table, const std::string& keysName, const std::string& valuesName) {
    std::vector<int32_t> keys;
    std::vector<int32_t> values;
    keys.reserve(table.size());
    values.reserve(table.size());
    // One pass fills both arrays, so position i in one belongs to position i in the other, which
    // is the pairing LoadTable relies on.
    for (const auto& [id, count] : table) {
        keys.push_back(id);
        values.push_back(count);
    }
    BaseProfile::StoreArray(keys, keysName);
    BaseProfile::StoreArray(values, valuesName);
}

// Reads both tables on first access and again whenever loaded has been cleared. The flag is set
// last, after both maps are filled.
BoughtItems& Loaded() {
    BoughtItems& tables = Tables();
    if (!tables.loaded) {
        LoadTable(tables.coins, ShopManager::BIKeysArrayName, ShopManager::BIValuesArrayName);
        LoadTable(tables.gems, kGemKeys, kGemValues);
        tables.loaded = true;
    }
    return tables;
}

std::map<int32_t, int32_t>& TableOf(bool inGems) { return inGems ? Loaded().gems : Loaded().coins; }

}  // namespace

std::map<int32_t, int32_t>& ShopManager::BoughtItemsCoins() { return Loaded().coins; }
std::map<int32_t, int32_t>& ShopManager::BoughtItemsGems() { return Loaded().gems; }

void ShopManager::SaveTables() {
    // The four arrays go into the file in one write: a count change costs one
    // file write however many items are owned, and keys never reach the file
    // without their counts.
    BaseProfile::StoreTogether([] {
        // Going through Loaded matters here: a table not yet read is filled from the profile
        // before it is written, instead of being saved as empty.
        const BoughtItems& tables = Loaded();
        SaveTable(tables.coins, BIKeysArrayName, BIValuesArrayName);
        SaveTable(tables.gems, kGemKeys, kGemValues);
    });
}

// An item without an entry counts as 0. The result alone does not tell a missing entry from a
// stored 0; BoughtAlredy makes that distinction.
int32_t ShopManager::GetBIValue(int32_t id, bool inGems) {
    const auto& table = TableOf(inGems);
    auto it = table.find(id);
    return it == table.end() ? 0 : it->second;
}

// Storing 0 keeps the entry, and BoughtAlredy still reports such an item as bought. DeleteFromBI
// is the way to make it unowned in a table.
void ShopManager::SetBIValue(int32_t id, int32_t value, bool inGems) {
    TableOf(inGems)[id] = value;
    SaveTables();
}

void ShopManager::DeleteFromBI(int32_t id, bool fromGems) {
    TableOf(fromGems).erase(id);
    SaveTables();
}

bool ShopManager::BoughtAlredy(const GameItem* item) { return item && BoughtAlredy(item->ID); }

// Ownership is the presence of an entry in either table, whatever its count, so an item bought
// with gems is also owned for the coin button.
bool ShopManager::BoughtAlredy(int32_t id) { return TableOf(false).count(id) || TableOf(true).count(id); }

// Adds the coin and gem counts in 64 bits and caps the sum, so two large counts cannot wrap to a
// negative number.
int32_t ShopManager::OwnedCount(int32_t id) {
    long long sum = static_cast<long long>(GetBIValue(id, false)) + GetBIValue(id, true);
    return static_cast<int32_t>(std::min<long long>(sum, INT32_MAX));
}

// Clearing the keys is enough to empty a table, because LoadTable stops at the shorter of the two
// arrays. With coinsOnly the gem purchases survive and are simply read back.
void ShopManager::ClearBI(bool coinsOnly) {
    BaseProfile::ClearArray(BIKeysArrayName);
    if (!coinsOnly) BaseProfile::ClearArray(kGemKeys);
    // Read again from the cleared store, or the next count saved would write
    // the cleared items back.
    Tables().loaded = false;
}

// ---------------------------------------------------------------- start-up

void ShopManager::Fields(Engine::FieldVisitor& v) {
    v.Field("ShowDebug", ShowDebug);
    v.Field("Links", Links);
    v.Field("ShopIcons", ShopIcons);
    v.Field("Fade", Fade);
    v.Field("BlankElement", BlankElement);
    v.Field("BlankCategory", BlankCategory);
    v.Field("BlankContainer", BlankContainer);
    v.Field("BuyGemsPanel", BuyGemsPanel);
    v.Field("BuyBucksPanel", BuyBucksPanel);
    v.Field("ExchangeItem", ExchangeItem);
    v.Field("NeedMoneyText", NeedMoneyText);
    v.Field("MoneyText", MoneyText);
    v.Field("GemText", GemText);
}

// An existing shop whose object, or a parent of it, is inactive counts as closed.
bool ShopManager::IsOpen() {
    ShopManager* shop = Instance();
    return shop && shop->GetGameObject()->ActiveInHierarchy();
}

void ShopManager::Init() {
    // A second call does nothing, so the managers below are not initialised again through this
    // path.
    if (inited) return;
    ForceInstance(this);
    StartRoutine(LoadShopRoom());
    // The shop's own registry, equipment and sales first: during the shop's
    // creation its children are not yet found by a scene search.
    auto* registry = GetComponentInChildren<Game::Items::ItemsManager>(true);
    if (!registry) registry = Game::Items::ItemsManager::Instance();
    if (registry) registry->Init();
    auto* stuff = GetComponentInChildren<Game::Items::StuffManager>(true);
    if (!stuff) stuff = Game::Items::StuffManager::Instance();
    if (stuff) stuff->Init();
    if (Game::Shop::ShopInfoPanelManager* info = Links.InfoPanelManager.Get()) info->Init();
    // Reads the tables now, so the first click does not have to wait for the profile arrays.
    Loaded();
    auto* sales = GetComponentInChildren<Game::Items::SalesManager>(true);
    if (!sales) sales = Game::Items::SalesManager::Instance();
    if (sales) sales->Init();
    inited = true;
    // Runs after the registry's Init, since filing reads the type of each category's item.
    FileCategories();
}

Engine::Routine ShopManager::LoadShopRoom() {
    // The content may have no preview room, and a shop opened again finds it loaded.
    if (Engine::SceneManager::BuildIndexOf(ShopRoomScene) < 0 ||
        Engine::SceneManager::GetSceneByName(ShopRoomScene).IsLoaded())
        co_return;
    co_await Engine::WaitForOperation(
        Engine::SceneManager::LoadSceneAsync(ShopRoomScene, Engine::LoadSceneMode::Additive));
}

void ShopManager::FileCategories() {
    // The list is rebuilt from nothing, so calling this again after the buttons change leaves no
    // stale or doubled entries.
    ShopStuff.clear();
    Engine::Transform* categories = Links.Categories.Get();
    if (!categories) return;
    for (Engine::Transform* child : categories->Children()) {
        ShopCategory* category = child->GetGameObject()->GetComponent<ShopCategory>();
        GameItem* division = category ? category->GameItem.Get() : nullptr;
        // A category button without an item has no type to be filed under, so it is left out of
        // ShopStuff.
        if (!division) continue;
        FiledCategory filed{category, {}};
        Engine::GameObject* container = category->Container.Get();
        Engine::Transform* viewport =
            container && container->transform().ChildCount() > 0 ? container->transform().GetChild(0) : nullptr;
        // The item buttons sit two levels down, in the first child of the container's first child.
        // A container lacking either level still yields a category, with an empty item list.
        Engine::Transform* content = viewport && viewport->ChildCount() > 0 ? viewport->GetChild(0) : nullptr;
        if (content)
            for (ShopItem* item : content->GetGameObject()->GetComponentsInChildren<ShopItem>(true))
                filed.items.emplace_back(item);
        auto slot = std::find_if(ShopStuff.begin(), ShopStuff.end(),
                                 [&](const auto& entry) { return entry.first == division->Type; });
        // Categories of one type share a slot, and slots keep the order in which the types first
        // appear. The iterator returned by insert replaces the old one, which growth of the list
        // may have invalidated.
        if (slot == ShopStuff.end()) slot = ShopStuff.insert(ShopStuff.end(), {division->Type, {}});
        slot->second.push_back(std::move(filed));
    }
}

// ---------------------------------------------------------------- availability and prices

bool ShopManager::ItemAvailableForBuy(GameItem* item) {
    if (!item) return false;
    const auto& shop = item->ShopVariables;
    // An owned item skips the level and VIP tests further down: they guard the first purchase, not
    // a refill.
    if (BoughtAlredy(item)) {
        // A MaxAmount of 0 means no limit on the count, so only the item's own CanBeBought
        // decides. A MaxAmount of 1 means a single copy, which cannot be bought again once owned.
        if (shop.MaxAmount == 0) return item->CanBeBought();
        if (shop.MaxAmount < 2) return false;
        // The sum is taken in 64 bits because OwnedCount can already be at the 32-bit maximum.
        long long next = static_cast<long long>(OwnedCount(item->ID)) + shop.PerStackAmount;
        return next < shop.MaxAmount && item->CanBeBought();
    }
    if (shop.playerLvl > PlayerInfoManager::Level() || shop.VipLvl > PlayerInfoManager::VipLevel()) return false;
    return item->CanBeBought();
}

// Items marked InstantEquip are put on by Give, so they are never offered for equipping by hand.
bool ShopManager::ItemAvailableForEquip(GameItem* item) {
    return item && BoughtAlredy(item) && !item->ShopVariables.InstantEquip && item->CanBeEquiped();
}

namespace {
float SaleFraction(const GameItem* item) {
    Game::Items::SalesManager* sales = Game::Items::SalesManager::Instance();
    // The sale is a percentage: 25 becomes 0.25. Without a sales manager there is no discount.
    return sales ? sales->GetSale(item->ID) / 100.0f : 0.0f;
}

// In single precision, as the shop's price texts have always been computed.
float Discounted(const GameItem* item) {
    float price = static_cast<float>(item->ShopVariables.price);
    float off = SaleFraction(item) * price;
    return price - off;
}

// The shortest text that reads back, as the game prints floats.
std::string FloatText(float value) {
    char buffer[32];
    // std::to_chars writes no terminating zero, so the string is built from the range up to
    // result.ptr. The shortest form of a float fits well within 32 characters.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void LogPrice(const GameItem* item, int price) {
    Engine::Debug::Log("Num\t" + FloatText(SaleFraction(item)));
    Engine::Debug::Log("Num2\t" + std::to_string(price));
}
}  // namespace

// Drops the fraction: a price of 50 at 25 percent off is 37.5 and shows as 37. A null item costs
// 0.
int ShopManager::DisplayedPrice(const GameItem* item) const {
    return item ? static_cast<int>(std::trunc(Discounted(item))) : 0;
}

int ShopManager::ChargedPrice(const GameItem* item) const {
    // The default rounding mode rounds halves to even.
    return item ? static_cast<int>(std::nearbyint(Discounted(item))) : 0;
}

bool ShopManager::EnoughMoneyToBuyItem(const GameItem* item) const {
    if (!item) return false;
    int price = DisplayedPrice(item);
    LogPrice(item, price);
    // The money button tests money, whichever currency the item was bought with last.
    return PlayerInfoManager::Money() >= price;
}

bool ShopManager::EnoughGemsToBuyItem(const GameItem* item) const {
    if (!item) return false;
    int price = DisplayedPrice(item);
    LogPrice(item, price);
    int gemCost = price / 100;
    Engine::Debug::Log("Gem\t" + std::to_string(gemCost));
    return PlayerInfoManager::Gems() > gemCost;
}

// ---------------------------------------------------------------- buying and giving

void ShopManager::Buy(GameItem* item) {
    // Without an argument the purchase is for the selected item, and this is the path the buy
    // buttons take. Exchange passes its item explicitly and so skips the weapon event.
    if (!item) {
        item = currentItem ? currentItem->GameItem.Get() : nullptr;
        if (item && item->Type == ItemsTypes::Weapon) {
            Engine::Debug::Log("buy_weapon");
            Engine::Analytics::Shared().LogEvent("buy_weapon");
            AttributionEventsManager::CallCustomEvent(AttributionEventsManager::buyweaponToken(), "buy_weapon",
                                                      "user have bought any of the weapons");
        }
    }
    if (!item) return;
    if (ShowDebug) Engine::Debug::Log("try buy item " + item->Name());
    // A purchase that cannot complete (a single copy already owned, a repeated
    // click) must not take the price.
    if (!ItemAvailableForBuy(item)) return;
    int price = ChargedPrice(item);
    auto& economy = PlayerInfoManager::Instance();
    // The flag on the item selects the currency here and the table in Give, so it must be set
    // before this call, as Buy and BuyWithGem do for the selected item.
    bool inGems = item->ShopVariables.gemPrice;
    // The price, the tables and the spent currency reach the save file in one
    // write: a kill during a purchase keeps either all of it or none.
    BaseProfile::StoreTogether([&] {
        if (inGems) {
            Engine::Debug::Log("GG\t" + std::to_string(price) + "\t" + std::to_string(PlayerInfoManager::Gems()));
            // Integer division turns the price into gems at 100 to one, dropping the remainder:
            // 250 costs 2 gems.
            economy.ChangeInfoValue(PlayerInfoType::Gems, -(price / 100), false);
            Engine::Debug::Log("GG\t" + std::to_string(price) + "\t" + std::to_string(PlayerInfoManager::Gems()));
        } else {
            economy.ChangeInfoValue(PlayerInfoType::Money, -price, false);
            PlayerInfoManager::AddSpendMoney(-price);
        }
        if (auto* hub = Game::GlobalComponent::Qwest::GameEventManager::InstanceOrNull()) {
            hub->Event().GetShopEvent();
            hub->GetShopEvent.Raise();
        }
        // Give saves the tables through its own StoreTogether, which runs nested inside this one.
        Give(item, true);
        // A fall of money never passes the economy's save threshold.
        economy.StoreInfoValue(inGems ? PlayerInfoType::Gems : PlayerInfoType::Money);
    });
}

void ShopManager::Buy() {
    // Marks the item as bought with money. The mark stays on the item after the purchase, and
    // OpenExchangePanel reads it later.
    if (GameItem* item = currentItem ? currentItem->GameItem.Get() : nullptr) item->ShopVariables.gemPrice = false;
    Engine::Debug::Log("Buying Null");
    Buy(nullptr);
}

void ShopManager::BuyWithGem() {
    // Marks the item as bought with gems, so the gem branch is charged and the count goes into the
    // gem table.
    if (GameItem* item = currentItem ? currentItem->GameItem.Get() : nullptr) item->ShopVariables.gemPrice = true;
    Engine::Debug::Log("Buying Null Gems");
    Buy(nullptr);
}

namespace {
// Equipping an owned item through the equipment manager, then the open shop's buttons.
void EquipOwned(GameItem* item, bool equipOnly) {
    // Nothing is equipped unless a table holds the item, so Give has to add its entry before
    // calling this.
    if (!item || !ShopManager::BoughtAlredy(item)) return;
    if (Game::Items::StuffManager* stuff = Game::Items::StuffManager::Instance()) stuff->EquipItem(item, equipOnly);
    if (ShopManager* shop = ShopManager::Instance()) shop->UpdateInfo();
}
}  // namespace

void ShopManager::Give(GameItem* item, bool onBuy) {
    if (!item) return;
    // Hands over the item without taking payment, which is why SelectItem can use it directly for
    // free items. The onBuy flag only reaches the equipment manager's decision on instant
    // equipping.
    const auto& shop = item->ShopVariables;
    // A single copy owned in either table is left alone.
    if (shop.MaxAmount == 1 && BoughtAlredy(item)) return;
    // Counts grow per currency: with 2 owned in the coin table, a gem purchase of a stack of 5
    // puts 5 in the gem table, and OwnedCount reports 7.
    auto& table = TableOf(shop.gemPrice);
    auto it = table.find(item->ID);
    if (it != table.end())
        it->second = static_cast<int32_t>(
            std::min<long long>(static_cast<long long>(it->second) + shop.PerStackAmount, INT32_MAX));
    else
        table[item->ID] = shop.PerStackAmount;
    Game::Items::StuffManager* stuff = Game::Items::StuffManager::Instance();
    // The entry must already be in the table here, because EquipOwned ignores an item that is not
    // owned.
    if (shop.InstantEquip || (stuff && stuff->CanEquipInstantly(item, onBuy))) EquipOwned(item, true);
    item->OnBuy();
    ShopManager* live = Instance();
    if (live && live->ShowDebug) Engine::Debug::Log("Saving player info");
    // Saved after equipping and OnBuy, so a count they change is included in the same save.
    SaveTables();
    if (live) live->UpdateInfo();
}

void ShopManager::Equip(GameItem* item, bool equipOnly) {
    if (!item) item = currentItem ? currentItem->GameItem.Get() : nullptr;
    EquipOwned(item, equipOnly);
}

// ---------------------------------------------------------------- the panel

void ShopManager::SelectItem(ShopItem* shopItem) {
    if (!shopItem) return;
    GameItem* item = shopItem->GameItem.Get();
    // The old button is unlit before the new one is lit. In the other order, selecting the same
    // button again would leave it dark.
    if (ShopItem* previous = currentItem.Get(); previous && previous->Back)
        previous->Back->SetSprite(ShopIcons.ShopButtonOff.Get());
    // Has to be taken before currentItem is overwritten on the next line, or it would be true for
    // every click.
    bool sameAgain = currentItem.Get() == shopItem;
    currentItem = shopItem;
    if (shopItem->Back) shopItem->Back->SetSprite(ShopIcons.ShopItemOn.Get());
    if (item) item->UpdateItem();
    if (Game::Shop::PreviewManager* preview = Game::Shop::PreviewManager::Instance()) {
        bool garment = item && (item->Type == ItemsTypes::Clothes || item->Type == ItemsTypes::Accessory);
        // Repeated clicks on the same garment alternate: the first passes false to ShowItem, the
        // second true, the third false again. Other items, or a different button, always pass
        // false.
        if (sameAgain && selected && garment) {
            preview->ShowItem(shopItem, true);
            selected = false;
        } else {
            preview->ShowItem(shopItem, false);
            selected = true;
        }
    }
    if (ShowDebug && item) Engine::Debug::Log("item selected " + item->Name());
    // A free item that is still available is given as soon as it is selected. Give refreshes the
    // panel itself, so UpdateInfo is called directly only in the other case.
    if (item && item->ShopVariables.price == 0 && ItemAvailableForBuy(item))
        Give(item, false);
    else
        UpdateInfo();
}

void ShopManager::ChangeCategory(ShopCategory* category) {
    if (!category) return;
    // The old container is hidden before the new one is shown, so choosing the active category
    // again leaves it visible.
    if (ShopCategory* active = activeCategory.Get()) {
        if (active->Container) active->Container->SetActive(false);
        if (active->Back) active->Back->SetSprite(ShopIcons.ShopCategoryOff.Get());
    }
    activeCategory = category;
    if (category->Container) category->Container->SetActive(true);
    if (category->Back) category->Back->SetSprite(ShopIcons.ShopCategoryOn.Get());
    for (auto& [type, categories] : ShopStuff)
        for (auto& filed : categories)
            if (filed.category.Get() == category) {
                // Opening a category also selects its first button that still exists. With none,
                // the previous item stays selected and the panel is not refreshed.
                for (auto& ref : filed.items)
                    if (ShopItem* first = ref.Get()) {
                        SelectItem(first);
                        return;
                    }
                return;
            }
}

namespace {
// An unset or destroyed reference is skipped, so a panel may lack some of these objects.
void Show(const Engine::Ref<Engine::GameObject>& object, bool on) {
    if (Engine::GameObject* o = object.Get()) o->SetActive(on);
}
}  // namespace

void ShopManager::UpdateInfo() {
    GameItem* item = currentItem ? currentItem->GameItem.Get() : nullptr;
    // With nothing selected the panel keeps its last state.
    if (!item) return;
    bool available = ItemAvailableForBuy(item);
    Game::Items::StuffManager* stuff = Game::Items::StuffManager::Instance();
    bool equipped = stuff && stuff->AlredyEquiped(item);
    Game::Items::GameItemHider* hider = item->ShopVariables.Hider.Get();
    bool hidden = hider && hider->IsHide();
    // Affordability is not part of this: an item too expensive still shows its buy panel, with the
    // exchange button in place of the buy button.
    bool showBuy = available && !hidden;

    bool enoughMoney = EnoughMoneyToBuyItem(item);
    Show(Links.BuyPanel, showBuy);
    // The buy and exchange buttons take opposite values, so one of them is switched on for any
    // balance. The gem pair below follows the same pattern.
    Show(Links.BuyButton, enoughMoney);
    Show(Links.OpenExchangePanelButton, !enoughMoney);
    if (Engine::Text* price = Links.Price.Get()) {
        price->SetText(std::to_string(DisplayedPrice(item)));
        price->SetColor(enoughMoney ? ShopIcons.AvailablePriceColor : ShopIcons.NotAvailablePriceColor);
    }
    if (Engine::Image* icon = Links.PriceIcon.Get()) icon->SetSprite(ShopIcons.Money.Get());

    bool enoughGems = EnoughGemsToBuyItem(item);
    Show(Links.BuyPanelGem, showBuy);
    Show(Links.BuyGemButton, enoughGems);
    Show(Links.OpenExchangePanelButtonGem, !enoughGems);
    if (Engine::Text* price = Links.PriceGem.Get()) {
        price->SetText(std::to_string(GemPrice(item)));
        price->SetColor(enoughGems ? ShopIcons.AvailablePriceColor : ShopIcons.NotAvailablePriceColor);
    }
    if (Engine::Image* icon = Links.PriceIconGem.Get()) icon->SetSprite(ShopIcons.Gems.Get());

    // Buying takes precedence: an owned item that can still be bought again shows the buy panels
    // and no equip button.
    bool showEquip = !hidden && ItemAvailableForEquip(item) && !available;
    Show(Links.EquipButton, showEquip);
    // The label is written even while the button is hidden, so it is already right when the button
    // appears.
    if (Engine::GameObject* button = Links.EquipButton.Get())
        if (auto* text = button->GetComponentInChildren<Engine::Text>(true))
            text->SetText(equipped ? "UNEQUIPE" : "EQUIPE");

    if (Game::Shop::ShopInfoPanelManager* info = Links.InfoPanelManager.Get())
        info->ShowItemInfo(item, BoughtAlredy(item));
}

void ShopManager::OpenExchangePanel() {
    GameItem* item = currentItem ? currentItem->GameItem.Get() : nullptr;
    if (!item) return;
    if (item->ShopVariables.gemPrice) return OpenGemsPanel();
    int missing = ChargedPrice(item) - PlayerInfoManager::Money();
    // Dividing by 100.0 keeps the fraction for ceil to round up. With 250 missing this gives 3
    // gems and 300 money; integer division would give 2 gems, too few to cover the gap.
    gems = static_cast<int>(std::ceil(missing / 100.0));
    money = gems * 100;
    // The exchange panel opens only when the player holds the gems it would take; otherwise the
    // gems dialog opens instead.
    if (PlayerInfoManager::Gems() < gems) return OpenGemsPanel();
    if (NeedMoneyText)
        NeedMoneyText->SetText("To buy this product you need " + std::to_string(missing) + " money more");
    if (MoneyText) MoneyText->SetText(std::to_string(money));
    if (GemText) GemText->SetText(std::to_string(gems));
    Show(Links.ExchangePanel, true);
}

void ShopManager::CloseExchangePanel() { Show(Links.ExchangePanel, false); }

void ShopManager::Exchange() {
    // The pending gems were worked out when the panel opened, so the balance is tested again at
    // the moment of the exchange.
    if (PlayerInfoManager::Gems() < gems) return OpenGemsPanel();
    Game::Items::GameItemBonus* exchange = ExchangeItem.Get();
    if (!exchange) return;
    // A gem-priced money bonus that costs exactly the pending gems.
    exchange->ShopVariables.price = gems * 100;
    // Three pending gems set the price to 300, which the gem branch of Buy turns back into 3 when
    // no sale applies, and the bonus value to 300. Both must be set before Buy, because they are
    // read during the purchase.
    exchange->BonusValue = money;
    Buy(exchange);
}

void ShopManager::OpenDialogPanel(GameItem* item) {
    if (!item) return;
    // The first dialog that serves the item's type is used. If none does, the placeholder stays as
    // it was and currDialogPanel is unchanged.
    for (const auto& ref : Links.DialogPanelPrefabs) {
        Game::Shop::ShopDialogPanel* dialog = ref.Get();
        if (!dialog || !dialog->Serves(item->Type)) continue;
        Show(Links.DialogPanelPlaceholder, true);
        dialog->GetGameObject()->SetActive(true);
        currDialogPanel = dialog;
        dialog->UpdatePanel(item);
        return;
    }
}

void ShopManager::UpdateDialogPanel(GameItem* item) {
    // Without a remembered dialog there is nothing to refresh, so callers need not check whether
    // one is open.
    if (Game::Shop::ShopDialogPanel* dialog = currDialogPanel.Get()) dialog->UpdatePanel(item);
}

void ShopManager::OpenGemsPanel() {
    Game::Shop::ShopDialogPanel* dialog = BuyGemsPanel.Get();
    if (!dialog) return;
    Show(Links.DialogPanelPlaceholder, true);
    dialog->GetGameObject()->SetActive(true);
    currDialogPanel = dialog;
    // The dialog receives the selected item, or null when nothing is selected.
    dialog->UpdatePanel(currentItem ? currentItem->GameItem.Get() : nullptr);
}

void ShopManager::OpenBucksPanel() {
    Show(Links.DialogPanelPlaceholder, true);
    if (Game::Shop::ShopDialogPanel* dialog = BuyBucksPanel.Get()) dialog->GetGameObject()->SetActive(true);
}

void ShopManager::CloseDialogPanel() {
    if (Game::Shop::ShopDialogPanel* dialog = currDialogPanel.Get()) dialog->GetGameObject()->SetActive(false);
    // Forgetting the dialog keeps a later UpdateDialogPanel from updating one that has been
    // closed.
    currDialogPanel.Reset();
    Show(Links.DialogPanelPlaceholder, false);
}

void ShopManager::Enable() {
    // Listeners are told before the first category opens, since opening it selects an item and may
    // already give a free one.
    ShopOpeningEvent.Raise();
    Engine::Transform* categories = Links.Categories.Get();
    for (Engine::Transform* child : categories ? categories->Children() : std::vector<Engine::Transform*>{})
        if (ShopCategory* first = child->GetGameObject()->GetComponent<ShopCategory>()) {
            ChangeCategory(first);
            return;
        }
}

void ShopManager::Disable() {
    ShopCloseningEvent.Raise();
    // A reference, so the assignment below changes the controller's own flag. Once it is false,
    // another call raises the event and does nothing more.
    bool& shopon = Game::GlobalComponent::LoadSceneController::shopon();
    if (!shopon) return;
    Show(Fade, true);
    shopon = false;
    if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) hud->ExitInMenuFromShop();
}

void ShopManager::ShowBanner() {
    if (FilesAdsManager* ads = FilesAdsManager::instance()) ads->showBannerAd(Name());
}

void ShopManager::JumpToMoneyCategory() {
    ShopCategory* category = nullptr;
    ShopItem* shopItem = nullptr;
    if (GetShopItemByType<Game::Items::GameItemBonus>(
            ItemsTypes::Bonus, {Game::Items::Param(Game::Items::BonusTypes::Money)}, category, shopItem)) {
        // ChangeCategory selects the category's first item, so the money bonus is selected after
        // it.
        ChangeCategory(category);
        SelectItem(shopItem);
    }
}

void ShopManager::FixPanelRect(Engine::Transform* transform) {
    auto* rect = transform ? transform->GetGameObject()->GetComponent<Engine::RectTransform>() : nullptr;
    if (!rect) return;
    transform->SetLocalScale(Engine::Vector3::One());
    rect->StretchToParent();
}

std::vector<ShopCategory*> ShopManager::GetShopCategores() const {
    std::vector<ShopCategory*> out;
    for (const auto& [type, categories] : ShopStuff)
        for (const auto& filed : categories)
            if (ShopCategory* c = filed.category.Get()) out.push_back(c);
    return out;
}

// Searches the filed buttons in order and stops at the first with this ID. On a miss both outputs
// are set to null, so values from an earlier call do not survive.
bool ShopManager::GetShopItem(int32_t id, ShopItem*& shopItem, ShopCategory*& category) const {
    for (const auto& [type, categories] : ShopStuff)
        for (const auto& filed : categories)
            for (const auto& ref : filed.items) {
                ShopItem* candidate = ref.Get();
                GameItem* item = candidate ? candidate->GameItem.Get() : nullptr;
                if (item && item->ID == id) {
                    shopItem = candidate;
                    category = filed.category.Get();
                    return true;
                }
            }
    shopItem = nullptr;
    category = nullptr;
    return false;
}

// ---------------------------------------------------------------- the designer's generator

void ShopManager::GenerateUI() {
    Engine::Transform* categories = Links.Categories.Get();
    Engine::Transform* elements = Links.Elements.Get();
    Game::Items::ItemsManager* registry = Game::Items::ItemsManager::Instance();
    // Everything needed is checked before anything is destroyed, so an incomplete setup leaves the
    // existing buttons in place.
    if (!categories || !elements || !registry || !BlankCategory || !BlankContainer || !BlankElement) return;
    for (Engine::Transform* t : {categories, elements}) {
        // The children are copied first, because destroying them changes the parent's own list
        // while the loop runs.
        std::vector<Engine::Transform*> children = t->Children();
        for (Engine::Transform* child : children) Engine::DestroyImmediate(child->GetGameObject());
    }
    registry->AssembleGameitems();
    auto* elementsRect = elements->GetGameObject()->GetComponent<Engine::RectTransform>();
    for (const auto& ref : registry->ItemsInOrder()) {
        GameItem* division = ref.Get();
        if (!division || !division->ShopVariables.isDivision || division->ShopVariables.HideInShop) continue;
        Engine::GameObject* categoryObject = Engine::Instantiate(BlankCategory.Get(), categories, false);
        categoryObject->SetName(division->Name());
        categoryObject->transform().SetLocalScale(Engine::Vector3::One());
        ShopCategory* category = categoryObject->GetComponent<ShopCategory>();
        // The blank may already carry the component, set up by hand; one is added only when it is
        // missing.
        if (!category) category = categoryObject->AddComponent<ShopCategory>();
        category->GameItem = division;
        Engine::GameObject* container = Engine::Instantiate(BlankContainer.Get(), elements, false);
        container->SetName(division->Name());
        container->transform().SetLocalScale(Engine::Vector3::One());
        // The container takes over the position, size and rotation of the elements root.
        if (auto* rect = container->GetComponent<Engine::RectTransform>(); rect && elementsRect) {
            rect->SetAnchoredPosition(elementsRect->AnchoredPosition());
            rect->SetSizeDelta(elementsRect->SizeDelta());
            rect->transform().SetLocalRotation(elements->LocalRotation());
        }
        category->Container = container;
        category->SetUP();
        Engine::Transform* content = container->transform().Find("Viewport/Content");
        // The category and its container remain, but without this path there is nowhere to put
        // item buttons.
        if (!content) continue;
        for (GameItem* item : division->GetComponentsInChildren<GameItem>(true)) {
            // The search through the division's children can return the division itself, which
            // must not become a button in its own category.
            if (item == division || item->ShopVariables.isDivision || item->ShopVariables.HideInShop) continue;
            Engine::GameObject* element = Engine::Instantiate(BlankElement.Get(), content, false);
            element->SetName(item->Name());
            element->transform().SetLocalScale(Engine::Vector3::One());
            ShopItem* shopItem = element->GetComponent<ShopItem>();
            if (!shopItem) shopItem = element->AddComponent<ShopItem>();
            shopItem->GameItem = item;
            shopItem->SetUP();
        }
    }
    Engine::Debug::Log("Shop UI is generated");
}
