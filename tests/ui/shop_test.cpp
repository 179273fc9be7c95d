/*
 * Exercises buying, owning and showing items in a shop assembled from code. ShopManager works on
 * items from the registry below it, takes the percent from SalesManager and the balance from
 * PlayerInfoManager, and files purchases in two static tables, one for money and one for gems,
 * which BaseProfile stores as arrays. Tests usually add items while the shop object is inactive,
 * call Open() to start its components together, and set the balance with Earn(). One test runs
 * over the bundled content, because closing the shop there loads the menu scene.
 */
#include "core/base_profile.h"
#include "core/load_scene_controller.h"
#include "platform/json.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "quests/game_event_manager.h"
#include "support/game_fixture.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "ui/player_info_manager.h"
#include "ui/preview_manager.h"
#include "ui/sales_manager.h"
#include "ui/shop_manager.h"
#include "ui/stuff_manager.h"
#include "ui/ui_game.h"

#include <string>
#include <vector>

using namespace Game::Items;
using Game::Character::PlayerInfoManager;
using Game::Character::PlayerInfoType;
using Game::GlobalComponent::BaseProfile;
using Game::GlobalComponent::PersistantData;

namespace {

// A shop built in code: the registry below it, the sales and the equipment on it.
class ShopTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        Make("Economy")->AddComponent<PlayerInfoManager>();
        shopObject = Make("Shop");
        // The shop stays inactive while it is put together; its components start in Open(), when
        // the registry and the items below it exist.
        shopObject->SetActive(false);
        shop = shopObject->AddComponent<ShopManager>();
        shopObject->AddComponent<StuffManager>();
        sales = shopObject->AddComponent<SalesManager>();
        sales->SalesCount = 0;  // no sales unless a test asks for them
        registryObject = Make("Items", &shopObject->transform());
        registryObject->AddComponent<ItemsManager>();
        // Takes the first place in the registry as a division, so that no test's own item stands
        // there.
        first = Item<GameItem>(1, 0, "Divider");
        first->ShopVariables.isDivision = true;
    }

    template <class T>
    T* Item(int id, int price, const std::string& name = "") {
        // Items hang below the registry object, so one that has to be found by ID is added before
        // Open() starts the registry.
        Engine::GameObject* go = Make(name.empty() ? "Item" + std::to_string(id) : name, &registryObject->transform());
        T* item = go->AddComponent<T>();
        item->ID = id;
        item->ShopVariables.price = price;
        return item;
    }
    void Open() { shopObject->SetActive(true); }
    // Sets both balances rather than adding to them, so a second call replaces what an earlier one
    // left.
    static void Earn(int money, int gems) {
        auto& e = PlayerInfoManager::Instance();
        e.SetInfoValue(PlayerInfoType::Money, money);
        e.SetInfoValue(PlayerInfoType::Gems, gems);
    }
    // A missing array reads as empty, so a test can compare the result directly.
    static std::vector<int32_t> Array(const std::string& name) {
        return BaseProfile::ResolveArray<int32_t>(name).value_or(std::vector<int32_t>{});
    }

    Engine::GameObject* shopObject = nullptr;
    Engine::GameObject* registryObject = nullptr;
    ShopManager* shop = nullptr;
    SalesManager* sales = nullptr;
    GameItem* first = nullptr;
};

TEST_F(ShopTest, AvailabilityByAmountCountAndGates) {
    auto* unlimited = Item<GameItem>(10, 100);
    unlimited->ShopVariables.MaxAmount = 0;
    auto* single = Item<GameItem>(11, 100);
    auto* stack = Item<GameItem>(12, 100);
    stack->ShopVariables.MaxAmount = 5;
    Open();
    struct Case {
        GameItem* item;
        int count;
        bool available;
    };
    // MaxAmount 0 means no limit, and an item left at its default allows one copy. An item not
    // owned passes; otherwise the count plus one has to stay below the limit, so a stack of 5
    // accepts 3 + 1 = 4 and refuses 4 + 1 = 5.
    const Case cases[] = {{unlimited, 0, true}, {unlimited, 1, true}, {unlimited, 4, true},  //
                          {single, 0, true},    {single, 1, false},   {single, 4, false},    //
                          {stack, 0, true},     {stack, 1, true},     {stack, 3, true},
                          {stack, 4, false}};  // count + 1 < 5
    for (const auto& c : cases) {
        // Not owning an item means having no entry, so a count of 0 goes through DeleteFromBI().
        if (c.count > 0)
            ShopManager::SetBIValue(c.item->ID, c.count, false);
        else
            ShopManager::DeleteFromBI(c.item->ID, false);
        EXPECT_EQ(shop->ItemAvailableForBuy(c.item), c.available) << c.item->Name() << " owning " << c.count;
    }
    // A count bought with gems counts too, whatever the item's flag says now.
    ShopManager::SetBIValue(stack->ID, 2, false);
    // 2 for money and 2 for gems add up to 4, and 4 + 1 is not below 5.
    ShopManager::SetBIValue(stack->ID, 2, true);
    EXPECT_FALSE(shop->ItemAvailableForBuy(stack));

    // Level and VIP gates hold only for an item not owned yet.
    auto* gated = Item<GameItem>(13, 100);
    gated->ShopVariables.playerLvl = 3;
    gated->ShopVariables.VipLvl = 2;
    // Both gates must be met: level 3 alone is not enough, and reaching a required value exactly
    // is.
    EXPECT_FALSE(shop->ItemAvailableForBuy(gated));
    PlayerInfoManager::SetLevel(3);
    EXPECT_FALSE(shop->ItemAvailableForBuy(gated));
    PlayerInfoManager::SetVipLevel(2);
    EXPECT_TRUE(shop->ItemAvailableForBuy(gated));
}

TEST_F(ShopTest, SalePricesAreShownTruncatedAndChargedRoundedHalfToEven) {
    auto* cheap = Item<GameItem>(20, 999);
    auto* dear = Item<GameItem>(21, 1001);
    Open();
    // Written to the static map after Open(), so the start of the sales manager cannot replace it.
    SalesManager::currentSales() = {{20, 15}, {21, 15}};
    struct Case {
        GameItem* item;
        int shown, charged;
    };
    // 15 percent off 999 is 849.15, which gives 849 either way. Off 1001 it is 850.85, shown as
    // 850 but charged as 851, so the two prices must not be swapped for one another.
    for (const Case& c : {Case{cheap, 849, 849}, Case{dear, 850, 851}}) {
        EXPECT_EQ(shop->DisplayedPrice(c.item), c.shown);
        EXPECT_EQ(shop->ChargedPrice(c.item), c.charged);
        Earn(5000, 0);
        shop->Buy(c.item);
        EXPECT_EQ(PlayerInfoManager::Money(), 5000 - c.charged);
    }
    // Spending is summed as a negative number over both purchases.
    EXPECT_EQ(PlayerInfoManager::TotalSpentMoney(), -(849 + 851));
    // At 100 coins a gem the reduced price is about 8.5 gems, cut to 8; without the sale it would
    // be 10.
    EXPECT_EQ(shop->GemPrice(dear), 8);
}

TEST_F(ShopTest, TheMoneyButtonTestsMoneyAndTheGemButtonWantsMoreGemsThanTheCost) {
    auto* item = Item<GameItem>(30, 500);
    item->ShopVariables.gemPrice = true;  // left set by an earlier gem purchase
    Open();
    Earn(0, 600);  // gems enough for the money price, no money
    EXPECT_FALSE(shop->EnoughMoneyToBuyItem(item));
    Earn(500, 5);
    EXPECT_TRUE(shop->EnoughMoneyToBuyItem(item));
    // 500 coins are 5 gems and the comparison is strict, so 5 gems fail and 6 pass.
    EXPECT_FALSE(shop->EnoughGemsToBuyItem(item));  // exactly the cost: not offered
    Earn(0, 6);
    EXPECT_TRUE(shop->EnoughGemsToBuyItem(item));
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Gem\t5"));
}

TEST_F(ShopTest, ARepeatedBuyOfASingleCopyChargesOnceAndRaisesOnce) {
    auto* hub = Make("Hub")->AddComponent<Game::GlobalComponent::Qwest::GameEventManager>();
    int events = 0;
    hub->GetShopEvent.Add([&] { ++events; });
    auto* car = Item<GameItem>(40, 300);
    Open();
    Earn(1000, 0);
    shop->Buy(car);
    // The first call already bought the one copy allowed, so the second must change nothing: no
    // charge, no higher count and no event.
    shop->Buy(car);
    EXPECT_EQ(PlayerInfoManager::Money(), 700);
    EXPECT_EQ(ShopManager::GetBIValue(40, false), 1);
    EXPECT_EQ(events, 1);
}

TEST_F(ShopTest, BuyingWithMoneyThenGemsFilesBothTablesAndSavesTheSpentCurrency) {
    auto* ammo = Item<GameItemAmmo>(50, 200);
    ammo->ShopVariables.MaxAmount = 0;
    // One purchase adds three pieces for a single price, so each table shows 3 after one buy.
    ammo->ShopVariables.PerStackAmount = 3;
    Open();
    Earn(450, 10);  // within the economy's save threshold: only the purchase stores it
    // The flag picks both the currency and the table: the first buy takes 200 coins, the second
    // 200 / 100 = 2 gems.
    ammo->ShopVariables.gemPrice = false;
    shop->Buy(ammo);
    ammo->ShopVariables.gemPrice = true;
    shop->Buy(ammo);
    EXPECT_EQ(ShopManager::GetBIValue(50, false), 3);
    EXPECT_EQ(ShopManager::GetBIValue(50, true), 3);
    EXPECT_EQ(PlayerInfoManager::Money(), 250);
    EXPECT_EQ(PlayerInfoManager::Gems(), 8);
    // Read from the profile and not from the live economy, with -1 for a missing entry, to show
    // that the purchase stored what it spent.
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>(PlayerInfoManager::KeyOf(PlayerInfoType::Money), -1), 250);
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>(PlayerInfoManager::KeyOf(PlayerInfoType::Gems), -1), 8);
}

TEST_F(ShopTest, MissingMoneyIsExchangedForWholeGemsThroughTheExchangeItem) {
    auto* exchange = Item<GameItemBonus>(60, 0, "Exchange");
    exchange->BonusType = BonusTypes::Money;
    exchange->ShopVariables.gemPrice = true;
    exchange->ShopVariables.MaxAmount = 0;
    // Pays the bonus out on purchase instead of leaving it to be equipped; with MaxAmount 0 the
    // exchange can be repeated.
    exchange->ShopVariables.InstantEquip = true;
    exchange->ShopVariables.HideInShop = true;
    shop->ExchangeItem = exchange;
    auto* jacket = Item<GameItem>(61, 1000);
    auto* shopItem = Make("JacketButton")->AddComponent<Game::Shop::ShopItem>();
    shopItem->GameItem = jacket;
    auto* exchangePanel = Make("ExchangePanel");
    exchangePanel->SetActive(false);
    shop->Links.ExchangePanel = exchangePanel;
    auto* need = Make("Need")->AddComponent<Engine::Text>();
    shop->NeedMoneyText = need;
    Open();
    Earn(750, 4);
    // The panel works out the shortfall of the selected item, so SelectItem() comes first. 1000 -
    // 750 = 250 coins are missing; at 100 a gem this rounds up to 3 gems, which bring 300 coins.
    shop->SelectItem(shopItem);
    shop->OpenExchangePanel();
    EXPECT_EQ(shop->gems, 3);
    EXPECT_EQ(shop->money, 300);
    EXPECT_TRUE(exchangePanel->ActiveSelf());
    EXPECT_EQ(need->GetText(), "To buy this product you need 250 money more");
    shop->Exchange();
    // 4 - 3 = 1 gem and 750 + 300 = 1050 coins, now enough for the price of 1000.
    EXPECT_EQ(PlayerInfoManager::Gems(), 1);
    EXPECT_EQ(PlayerInfoManager::Money(), 1050);
    EXPECT_TRUE(shop->EnoughMoneyToBuyItem(jacket));
    // Too few gems for the next exchange: nothing is taken.
    Earn(0, 1);
    // The whole 1000 is missing now, which takes 10 gems against the 1 owned.
    shop->OpenExchangePanel();
    shop->Exchange();
    EXPECT_EQ(PlayerInfoManager::Gems(), 1);
}

TEST_F(ShopTest, TheTablesAreSavedAsFourArraysAndReadBackAfterARestart) {
    auto* car = Item<GameItem>(70, 100);
    auto* kit = Item<GameItemHealth>(71, 50);
    kit->ShopVariables.MaxAmount = 0;
    Open();
    Earn(1000, 100);
    // The car costs 1 gem and goes to the gem table; the two kits cost 50 coins each and go to the
    // money table. The file must therefore pair 71 with 2 in one table and 70 with 1 in the other.
    car->ShopVariables.gemPrice = true;
    shop->Buy(car);
    shop->Buy(kit);
    shop->Buy(kit);
    // The whole file as written: the four arrays by name + "Length" and name + index.
    auto file = Engine::Json::Parse(*Engine::Storage::ReadAllText(PersistantData::PathFor("AppPreferences.json")));
    // Stored names carry the prefix v1_3_. An absent key yields "missing", so the loop below can
    // report which one it was.
    auto text = [&](const char* key) { return file.value(std::string("v1_3_") + key, std::string("missing")); };
    for (const char* key :
         {"BoughtItemsKeysLength", "BoughtItemsKeys0", "BoughtItemsValuesLength", "BoughtItemsValues0",
          "GemsBoughtItemsKeysLength", "GemsBoughtItemsKeys0", "GemsBoughtItemsValuesLength", "GemsBoughtItemsValues0"})
        EXPECT_NE(text(key), "missing") << key;
    EXPECT_EQ(text("BoughtItemsKeys0"), Game::GlobalComponent::ZarpoSerializier::JSONSerialize(int32_t{71}));
    EXPECT_EQ(text("BoughtItemsValues0"), Game::GlobalComponent::ZarpoSerializier::JSONSerialize(int32_t{2}));
    EXPECT_EQ(text("GemsBoughtItemsKeys0"), Game::GlobalComponent::ZarpoSerializier::JSONSerialize(int32_t{70}));
    EXPECT_EQ(text("GemsBoughtItemsValues0"), Game::GlobalComponent::ZarpoSerializier::JSONSerialize(int32_t{1}));

    // From here on no shop or registry exists, so the counts have to come from the store alone.
    // The economy is made anew further down and must read back 1000 - 2 * 50 = 900 coins and 100 -
    // 1 = 99 gems.
    RestartRuntime();
    MakeSaveStore();
    EXPECT_EQ(ShopManager::GetBIValue(71, false), 2);
    EXPECT_EQ(ShopManager::GetBIValue(70, true), 1);
    // The gem-bought unlock reads as owned though the item's flag is not saved.
    EXPECT_TRUE(ShopManager::BoughtAlredy(70));
    Make("Economy")->AddComponent<PlayerInfoManager>();
    EXPECT_EQ(PlayerInfoManager::Money(), 900);
    EXPECT_EQ(PlayerInfoManager::Gems(), 99);

    // The profile reset drops both tables; coins only keeps the gem table.
    ShopManager::ClearBI(true);
    EXPECT_EQ(ShopManager::GetBIValue(71, false), 0);
    EXPECT_EQ(ShopManager::GetBIValue(70, true), 1);
    ShopManager::ClearBI(false);
    EXPECT_EQ(ShopManager::GetBIValue(70, true), 0);
    // Any change writes the tables, so an entry that had survived the clearing in memory would
    // show up in the array beside 5.
    ShopManager::SetBIValue(5, 1, false);  // the cleared entries are not written back
    EXPECT_EQ(Array("BoughtItemsKeys"), std::vector<int32_t>{5});
}

TEST_F(ShopTest, ACountChangeAndAPurchaseEachWriteTheSaveFileOnce) {
    auto* kit = Item<GameItemHealth>(75, 50);
    kit->ShopVariables.MaxAmount = 0;
    Open();
    // Fifty entries split by even and odd ID put 25 in each table, enough for a save per array
    // element to show in the counter.
    for (int id = 200; id < 250; ++id) ShopManager::SetBIValue(id, 1, id % 2 == 0);
    Earn(1000, 0);
    // Read after the setup has done its saving, so each step below accounts for exactly one more
    // save.
    uint64_t saves = PersistantData::SaveCount();
    ShopManager::SetBIValue(200, 2, true);
    EXPECT_EQ(PersistantData::SaveCount(), saves + 1);
    shop->Buy(kit);  // the price, the tables and the money together
    EXPECT_EQ(PersistantData::SaveCount(), saves + 2);
    // ID 200 was already in the gem table, so changing its count leaves 25 keys.
    EXPECT_EQ(Array("GemsBoughtItemsKeys").size(), 25u);
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>(PlayerInfoManager::KeyOf(PlayerInfoType::Money), -1), 950);
}

TEST_F(ShopTest, UnequalSavedArraysPairUpToTheShorterWithAWarning) {
    // The arrays are stored before anything asks for a count, so the first lookup loads the tables
    // from them. 4 pairs with 2 and 999 with 5; 6 has no value left and counts as not owned.
    BaseProfile::StoreArray(std::vector<int32_t>{4, 999, 6}, "BoughtItemsKeys");
    BaseProfile::StoreArray(std::vector<int32_t>{2, 5}, "BoughtItemsValues");
    EXPECT_EQ(ShopManager::GetBIValue(999, false), 5);  // an ID no registry knows is kept
    EXPECT_EQ(ShopManager::GetBIValue(6, false), 0);
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Warning, "the entries without a partner are dropped"));
}

TEST_F(ShopTest, AFreeItemIsGrantedWhenSelectedAndAPackGivesWhatItHolds) {
    auto* gift = Item<GameItem>(80, 0);
    auto* kit = Item<GameItemHealth>(81, 50);
    kit->ShopVariables.MaxAmount = 0;
    auto* armour = Item<GameItemBodyArmor>(82, 50);
    armour->ShopVariables.MaxAmount = 0;
    armour->ShopVariables.PerStackAmount = 2;
    auto* pack = Item<GameItemPack>(83, 100);
    // The pack is opened on purchase, so its contents are filed and not merely the pack itself.
    pack->ShopVariables.InstantEquip = true;
    pack->PackedItems = {kit, armour};
    Open();
    auto* button = Make("GiftButton")->AddComponent<Game::Shop::ShopItem>();
    button->GameItem = gift;
    // Selecting is enough for a price of 0: the gift is filed without a call to Buy() and before
    // any balance is set.
    shop->SelectItem(button);
    EXPECT_EQ(ShopManager::GetBIValue(80, false), 1);
    Earn(100, 0);
    // Each packed item is given in its own PerStackAmount, one kit by default and two pieces of
    // armour. Only the pack's price of 100 is charged, not the prices of the contents.
    shop->Buy(pack);
    EXPECT_EQ(ShopManager::GetBIValue(81, false), 1);
    EXPECT_EQ(ShopManager::GetBIValue(82, false), 2);
    EXPECT_EQ(PlayerInfoManager::Money(), 0);
}

TEST_F(ShopTest, BonusesKnowWhenTheyCanBeBoughtAndWhatTheyPay) {
    auto* money = Item<GameItemBonus>(90, 100);
    money->BonusType = BonusTypes::Money;
    money->BonusValue = 1000;
    money->ShopVariables.MaxAmount = 0;
    money->ShopVariables.InstantEquip = true;
    auto* vip3 = Item<GameItemBonus>(91, 100);
    vip3->BonusValue = 3;
    Open();
    const int max = PlayerInfoManager::MoneyMaxValue;
    // The bonus must fit in full: max - 1000 + 1000 is exactly the maximum and passes, while one
    // coin more in hand refuses it.
    Earn(max - 1000, 0);
    EXPECT_TRUE(money->CanBeBought());
    Earn(max - 999, 0);
    EXPECT_FALSE(money->CanBeBought());
    // Paid through the economy: near the top the sum stops at the maximum.
    Earn(max - 50, 0);
    // Give() hands the item over even though CanBeBought() would refuse it, so the economy has to
    // limit the sum: max - 50 + 1000 becomes max.
    shop->Give(money, false);
    EXPECT_EQ(PlayerInfoManager::Money(), max);
    for (int level : {0, 1, 2, 3, 4}) {
        PlayerInfoManager::SetVipLevel(level);
        // The bonus for level 3 is open only to a player below level 3, so reaching that level
        // closes it.
        EXPECT_EQ(vip3->CanBeBought(), level < 3) << level;
    }
    // A bonus compares the parameters in order, type first and value second. Leaving out the value
    // accepts any, but an empty list matches nothing.
    EXPECT_TRUE(money->SameParametrWithOther({Param(BonusTypes::Money)}));
    EXPECT_TRUE(money->SameParametrWithOther({Param(BonusTypes::Money), Param(1000)}));
    EXPECT_FALSE(money->SameParametrWithOther({Param(BonusTypes::Money), Param(999)}));
    EXPECT_FALSE(money->SameParametrWithOther({}));
}

TEST_F(ShopTest, UpdateInfoDrivesTheBuyAndEquipButtons) {
    auto* item = Item<GameItem>(100, 300);
    item->ShopVariables.MaxAmount = 0;
    auto* button = Make("Button")->AddComponent<Game::Shop::ShopItem>();
    button->GameItem = item;
    auto& links = shop->Links;
    links.BuyPanel = Make("BuyPanel");
    links.BuyButton = Make("BuyButton");
    links.OpenExchangePanelButton = Make("ExchangeButton");
    links.BuyGemButton = Make("BuyGemButton");
    links.OpenExchangePanelButtonGem = Make("ExchangeGemButton");
    links.Price = Make("Price")->AddComponent<Engine::Text>();
    links.PriceGem = Make("PriceGem")->AddComponent<Engine::Text>();
    Open();
    // One coin short of 300, and exactly the 3 gems of the gem price, which the strict gem test
    // refuses. Neither currency can buy, so the exchange button takes the place of the buy button
    // and the price gets its unavailable colour.
    Earn(299, 3);
    shop->SelectItem(button);
    EXPECT_TRUE(links.BuyPanel->ActiveSelf());
    EXPECT_FALSE(links.BuyButton->ActiveSelf());
    EXPECT_TRUE(links.OpenExchangePanelButton->ActiveSelf());
    EXPECT_FALSE(links.BuyGemButton->ActiveSelf());
    EXPECT_EQ(links.Price->GetText(), "300");
    EXPECT_EQ(links.PriceGem->GetText(), "3");
    EXPECT_EQ(links.Price->GetColor(), shop->ShopIcons.NotAvailablePriceColor);
    // 300 coins meet the price exactly and 4 gems exceed 3. The balance changed after the
    // selection, so UpdateInfo() is called to bring the buttons up to date.
    Earn(300, 4);
    shop->UpdateInfo();
    EXPECT_TRUE(links.BuyButton->ActiveSelf());
    EXPECT_TRUE(links.BuyGemButton->ActiveSelf());
    // A hidden item offers no buy panel.
    auto hider = std::make_unique<SimpleGameItemHider>();
    hider->m_IsHide = true;
    item->ShopVariables.Hider = hider.get();
    shop->UpdateInfo();
    EXPECT_FALSE(links.BuyPanel->ActiveSelf());
}

TEST_F(ShopTest, LookupsGoByTheTypeOfTheCategory) {
    auto* healthDivision = Item<GameItem>(110, 0, "Health");
    healthDivision->Type = ItemsTypes::HealthKit;
    healthDivision->ShopVariables.isDivision = true;
    // Armour comes before the kit here and on the panel, so a search for the health class has to
    // pass over it instead of taking the first button of the category.
    auto* armour = Item<GameItemBodyArmor>(111, 50);
    auto* kit = Item<GameItemHealth>(112, 50);
    Engine::GameObject* categories = Make("Categories");
    Engine::GameObject* elements = Make("Elements");
    shop->Links.Categories = &categories->transform();
    shop->Links.Elements = &elements->transform();
    // The panel as the generator leaves it: a category button and its container's Viewport/Content.
    Engine::GameObject* categoryButton = Make("Health", &categories->transform());
    auto* category = categoryButton->AddComponent<Game::Shop::ShopCategory>();
    category->GameItem = healthDivision;
    Engine::GameObject* container = Make("Health", &elements->transform());
    category->Container = container;
    Engine::GameObject* content = Make("Content", &Make("Viewport", &container->transform())->transform());
    for (GameItem* item : std::vector<GameItem*>{armour, kit}) {
        auto* b = Make(item->Name(), &content->transform())->AddComponent<Game::Shop::ShopItem>();
        b->GameItem = item;
    }
    Open();
    Game::Shop::ShopCategory* foundCategory = nullptr;
    Game::Shop::ShopItem* foundItem = nullptr;
    EXPECT_EQ(shop->GetShopItemByType<GameItemHealth>(ItemsTypes::HealthKit, {}, foundCategory, foundItem), kit);
    EXPECT_EQ(foundCategory, category);
    // The category is chosen first, and none has the type BodyArmor. The null result comes from
    // that, before the class of any item matters.
    EXPECT_EQ(shop->GetShopItemByType<GameItemHealth>(ItemsTypes::BodyArmor, {}), nullptr);
    // A lookup by ID needs neither type nor class and returns both the button and its category.
    ASSERT_TRUE(shop->GetShopItem(111, foundItem, foundCategory));
    EXPECT_EQ(foundItem->GameItem.Get(), armour);
    EXPECT_FALSE(shop->GetShopItem(999, foundItem, foundCategory));
    EXPECT_EQ(shop->GetShopCategores(), std::vector<Game::Shop::ShopCategory*>{category});
    shop->Enable();  // opens the first category and selects its first item
    EXPECT_EQ(shop->currentItem->GameItem.Get(), armour);
    EXPECT_TRUE(container->ActiveSelf());
    // Both items share the category, so the jump has to use the class to select the second button;
    // going to the category alone would stay on the armour.
    shop->JumpToCategory<GameItemHealth>(ItemsTypes::HealthKit);
    EXPECT_EQ(shop->currentItem->GameItem.Get(), kit);
}

TEST_F(ShopTest, RepeatedTapsOnAGarmentAlternateBetweenTryingItOnAndThePlayersOwnLook) {
    Engine::GameObject* room = Make("PreviewRoom");
    auto* preview = room->AddComponent<Game::Shop::PreviewManager>();
    Engine::GameObject* counter = Make("ItemCounter", &room->transform());
    // Ties a position to the object that models are placed under. The first letter of this
    // enumerator is Cyrillic, so the name typed with a Latin C does not match it.
    preview->ItemPositions = {{Game::Shop::PreviewItemPositions::Сounter, &counter->transform()}};
    auto* jacket = Item<GameItemClothes>(130, 100);
    auto* boost = Item<GameItemPowerUp>(131, 100);
    auto* shield = Item<GameItemPowerUp>(132, 100);
    Engine::GameObject* model = Make("ShieldModel");
    shield->PreviewVariables.PreviewModel = model;
    shield->PreviewVariables.ItemPosition = Game::Shop::PreviewItemPositions::Сounter;
    Open();
    // Makes a button outside any panel, which is enough for SelectItem(), as it works from the
    // item on the button.
    auto button = [&](GameItem* item) {
        auto* b = Make(item->Name() + "Button")->AddComponent<Game::Shop::ShopItem>();
        b->GameItem = item;
        return b;
    };
    Game::Shop::ShopItem* jacketButton = button(jacket);
    std::vector<bool> tried;
    // The same button is tapped each time and selected is read after every tap: on, off, on again.
    for (int tap = 0; tap < 3; ++tap) {
        shop->SelectItem(jacketButton);
        tried.push_back(shop->selected);
    }
    EXPECT_EQ(tried, (std::vector<bool>{true, false, true}));
    // Without a preview model nothing is shown; with one it stands at its item anchor.
    shop->SelectItem(button(boost));
    // The text says that the item cannot be shown because no preview model is set.
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Невозможно отобразить предмет, т.к не задана превью модель!"));
    EXPECT_FALSE(preview->currentPreviewObject);
    shop->SelectItem(button(shield));
    ASSERT_TRUE(preview->currentPreviewObject);
    // The parent shows which anchor was used: the model hangs below the object mapped to its
    // ItemPosition.
    EXPECT_EQ(preview->currentPreviewObject->transform().Parent(), &counter->transform());
}

// Over the bundled content, which has the menu scene to go back to.
class ShopInTheGameTest : public ShopTest {
protected:
    // Only the content folder differs from the base fixture; the shop itself is still the one
    // built in code by ShopTest::SetUp().
    Engine::RuntimeSettings Settings() const override {
        Engine::RuntimeSettings s;
        s.contentFolder = OVERCITY_BUNDLED_CONTENT;
        return s;
    }
};

TEST_F(ShopInTheGameTest, ClosingTheShopLoadedFromTheMenuGoesBackToTheMenu) {
    auto* hud = Make("Hud")->AddComponent<Game::UI::UIGame>();
    // Counted separately, so that a plain close, which raises only the closing event, can be told
    // from a return to the menu.
    int exits = 0, opened = 0, closed = 0;
    hud->OnExitInMenu.Add([&] { ++exits; });
    Engine::GameObject* fade = Make("Fade");
    Engine::DontDestroyOnLoad(fade);  // seen after the menu replaces the scene
    fade->SetActive(false);
    shop->Fade = fade;
    Open();
    shop->ShopOpeningEvent.Add([&] { ++opened; });
    shop->ShopCloseningEvent.Add([&] { ++closed; });
    shop->Enable();
    shop->Disable();  // not loaded from the menu: only the event
    EXPECT_EQ(exits, 0);
    // The static flag marks a shop that was loaded from the menu. Disable() acts on it and resets
    // it, so the flag does not carry over into a later close.
    Game::GlobalComponent::LoadSceneController::shopon() = true;
    shop->Disable();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(fade->ActiveSelf());
    EXPECT_FALSE(Game::GlobalComponent::LoadSceneController::shopon());
    EXPECT_EQ(Engine::Sleeper::Requested().back(), 500);
    EXPECT_EQ(opened, 1);
    // Both closes raise the event, with or without the return to the menu.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Menu");
}

TEST_F(ShopTest, TheRegistryGivesDuplicatesASubstituteID) {
    // Both items claim ID 120. The first one registered keeps it and the second gets another,
    // under which it can still be found, so neither hides the other.
    auto* a = Item<GameItem>(120, 10, "A");
    auto* b = Item<GameItem>(120, 10, "B");
    Open();
    auto* registry = ItemsManager::Instance();
    EXPECT_EQ(registry->GetItem(120), a);
    EXPECT_NE(b->ID, 120);
    EXPECT_EQ(registry->GetItem(b->ID), b);
    EXPECT_EQ(registry->GetItem(4242), nullptr);
    // The registry keeps the order of its children, with the divider from SetUp() in front.
    EXPECT_EQ(registry->ItemsInOrder().front().Get(), first);
}

}  // namespace
