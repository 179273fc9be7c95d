// The in-game currency shop: how many of each item the player owns (one table
// for items bought with money, one for gems), whether an item can be bought
// and paid for, taking the price, giving the item, equipping it, the panel's
// buttons and prices, the exchange of gems for missing money, and the item
// dialogs. Consumables (ammunition, health kits, body armour) use the same
// tables as stock counters.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "ui/game_item.h"
#include "ui/shop_elements.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
class Text;
}

namespace Game::Items {
class GameItemBonus;
}

class ShopManager : public Engine::Component, public Game::GlobalComponent::Singleton<ShopManager> {
public:
    using GameItem = Game::Items::GameItem;
    using ItemsTypes = Game::Items::ItemsTypes;
    using ShopCategory = Game::Shop::ShopCategory;
    using ShopItem = Game::Shop::ShopItem;

    static constexpr const char* BIKeysArrayName = "BoughtItemsKeys";
    static constexpr const char* BIValuesArrayName = "BoughtItemsValues";
    static constexpr const char* GemsPrefix = "Gems";
    static constexpr const char* ShopRoomScene = "ShopRoom";

    bool ShowDebug = false;
    Game::Shop::ShopLinks Links;
    Game::Shop::ShopIcons ShopIcons;
    Engine::Ref<Engine::GameObject> Fade;
    Engine::Ref<Engine::GameObject> BlankElement, BlankCategory, BlankContainer;
    Engine::Ref<Game::Shop::ShopDialogPanel> BuyGemsPanel, BuyBucksPanel;
    // The gem-priced money bonus that pays out exchanged money.
    Engine::Ref<Game::Items::GameItemBonus> ExchangeItem;
    Engine::Ref<Engine::Text> NeedMoneyText, MoneyText, GemText;

    Engine::Ref<ShopCategory> activeCategory;
    Engine::Ref<ShopItem> currentItem;
    Engine::Ref<Game::Shop::ShopDialogPanel> currDialogPanel;
    bool inited = false;
    // The preview shows the item tried on; a second tap on a garment shows the player's own look.
    bool selected = false;
    // The pending exchange: gems to pay, money to receive.
    int gems = 0;
    int money = 0;

    Engine::Event<> ShopOpeningEvent;
    Engine::Event<> ShopCloseningEvent;

    // The stored shop; null when none was created.
    static ShopManager* Instance() { return InstanceOrNull(); }
    // The shop object is active in the hierarchy.
    static bool IsOpen();

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { Init(); }

    // Once: the preview room, the registry, the equipment, the info panels,
    // the bought-items tables, the sales, and the panel's categories.
    void Init();

    // --- the bought-items tables (item ID to owned count), saved whenever they change
    static std::map<int32_t, int32_t>& BoughtItemsCoins();
    static std::map<int32_t, int32_t>& BoughtItemsGems();
    // Loads the tables on first use; 0 for an item that is absent.
    static int32_t GetBIValue(int32_t id, bool inGems);
    // Stores the count and saves the four arrays.
    static void SetBIValue(int32_t id, int32_t value, bool inGems);
    static void DeleteFromBI(int32_t id, bool fromGems);
    // Owned, in either table: the currency flag an item was bought with is not saved.
    static bool BoughtAlredy(const GameItem* item);
    static bool BoughtAlredy(int32_t id);
    // What the player owns of the item, both tables together.
    static int32_t OwnedCount(int32_t id);
    // Deletes the stored money key array and, unless coinsOnly, the gem key
    // array, so that the tables load empty.
    static void ClearBI(bool coinsOnly);

    // --- buying
    bool ItemAvailableForBuy(GameItem* item);
    bool ItemAvailableForEquip(GameItem* item);
    // The price as shown: trunc(price - f x price) in single precision, f the sale as a fraction.
    int DisplayedPrice(const GameItem* item) const;
    // The same rounded half to even: what Buy takes.
    int ChargedPrice(const GameItem* item) const;
    int GemPrice(const GameItem* item) const { return DisplayedPrice(item) / 100; }
    // Money at least the shown price.
    bool EnoughMoneyToBuyItem(const GameItem* item) const;
    // Gems strictly more than the gem cost.
    bool EnoughGemsToBuyItem(const GameItem* item) const;
    // Takes the price and gives the item; an item that cannot be bought now
    // takes nothing and raises nothing. Affordability is the buttons' test.
    void Buy(GameItem* item);
    void Buy();
    void BuyWithGem();
    // Adds PerStackAmount to the item's table (a single copy already owned is
    // left alone), equips it when it says so, saves the tables. Rewards give
    // items this way also where the scene has no shop.
    static void Give(GameItem* item, bool onBuy);
    void Equip(GameItem* item, bool equipOnly);
    void Equip() { Equip(nullptr, false); }

    // --- the panel
    void SelectItem(ShopItem* shopItem);
    void ChangeCategory(ShopCategory* category);
    void UpdateInfo();
    void OpenExchangePanel();
    void CloseExchangePanel();
    void Exchange();
    void OpenGemsPanel();
    void CloseGemsPanel() { CloseDialogPanel(); }
    void OpenBucksPanel();
    void OpenDialogPanel(GameItem* item);
    void UpdateDialogPanel(GameItem* item);
    void CloseDialogPanel();
    // Opening the shop: the opening event, then the first category.
    void Enable();
    // Closing the shop; from the menu's shop load it returns to the menu.
    void Disable();
    void ShowBanner();
    void JumpToMoneyCategory();
    static void FixPanelRect(Engine::Transform* transform);

    // --- looking up the panel's items (by the type of their category)
    template <class T>
    T* GetShopItemByType(ItemsTypes type, Game::Items::ItemParameters parameters, ShopCategory*& category,
                         ShopItem*& shopItem);
    template <class T>
    T* GetShopItemByType(ItemsTypes type, Game::Items::ItemParameters parameters) {
        ShopCategory* c = nullptr;
        ShopItem* i = nullptr;
        return GetShopItemByType<T>(type, parameters, c, i);
    }
    // The first item of kind T filed under the type, with its category opened.
    template <class T>
    void JumpToCategory(ItemsTypes type);
    std::vector<ShopCategory*> GetShopCategores() const;
    bool GetShopItem(int32_t id, ShopItem*& shopItem, ShopCategory*& category) const;

    // The designer's generator: rebuilds the panel's categories and item
    // buttons from the registry's divisions and the items below them.
    void GenerateUI();

private:
    struct FiledCategory {
        Engine::Ref<ShopCategory> category;
        std::vector<Engine::Ref<ShopItem>> items;
    };
    // Categories by the type of their own item, in the order they are filed.
    std::vector<std::pair<ItemsTypes, std::vector<FiledCategory>>> ShopStuff;

    void FileCategories();
    static void SaveTables();
    Engine::Routine LoadShopRoom();
};

template <class T>
T* ShopManager::GetShopItemByType(ItemsTypes type, Game::Items::ItemParameters parameters, ShopCategory*& category,
                                  ShopItem*& shopItem) {
    category = nullptr;
    shopItem = nullptr;
    for (auto& [filedType, categories] : ShopStuff) {
        if (filedType != type) continue;
        for (auto& filed : categories)
            for (auto& ref : filed.items) {
                ShopItem* candidate = ref.Get();
                T* item = candidate ? dynamic_cast<T*>(candidate->GameItem.Get()) : nullptr;
                if (item && item->SameParametrWithOther(parameters)) {
                    category = filed.category.Get();
                    shopItem = candidate;
                    return item;
                }
            }
    }
    return nullptr;
}

template <class T>
void ShopManager::JumpToCategory(ItemsTypes type) {
    for (auto& [filedType, categories] : ShopStuff) {
        if (filedType != type) continue;
        for (auto& filed : categories)
            for (auto& ref : filed.items) {
                ShopItem* candidate = ref.Get();
                if (!candidate || !dynamic_cast<T*>(candidate->GameItem.Get())) continue;
                ChangeCategory(filed.category.Get());
                SelectItem(candidate);
                return;
            }
    }
}
