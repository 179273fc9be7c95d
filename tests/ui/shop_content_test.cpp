// The bundled catalogue, shop panel and game modes, as the content holds them.
#include "quests/game_mode_manager.h"
#include "support/game_fixture.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "ui/player_info_manager.h"
#include "ui/shop_manager.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace Game::Items;

namespace {

// Works on a live copy of the bundled shop template, so an edit to the catalogue can fail these
// tests without any change in code.
class BundledShop : public TestSupport::GameTest {
protected:
    // Points the runtime at the bundled content, where SetUp() and the tests look up templates and
    // assets by name.
    Engine::RuntimeSettings Settings() const override {
        Engine::RuntimeSettings s;
        s.contentFolder = OVERCITY_BUNDLED_CONTENT;
        return s;
    }
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        Make("Economy")->AddComponent<Game::Character::PlayerInfoManager>();
        Engine::GameObject* shopTemplate = Engine::LoadTemplate("Shop");
        // A failed ASSERT in SetUp() makes the test framework skip the test body, so the tests use
        // shop and shopObject without null checks.
        ASSERT_NE(shopTemplate, nullptr);
        shopObject = Engine::Instantiate(shopTemplate);
        shop = ShopManager::Instance();
        ASSERT_NE(shop, nullptr);
        // The argument true includes items on inactive objects, which a plain search would leave
        // out.
        items = shopObject->GetComponentsInChildren<GameItem>(true);
    }
    template <class T>
    std::vector<T*> All() const {
        std::vector<T*> out;
        for (GameItem* i : items)
            if (auto* t = dynamic_cast<T*>(i)) out.push_back(t);
        return out;
    }
    // Item names per category, in panel order.
    std::vector<std::vector<std::string>> Panel() const {
        // Each row starts with the name of the category's own item, followed by the names on its
        // buttons. Comparing two results therefore checks the categories, their contents and their
        // order at once.
        std::vector<std::vector<std::string>> out;
        for (Engine::Transform* child : shop->Links.Categories->Children()) {
            auto* category = child->GetGameObject()->GetComponent<Game::Shop::ShopCategory>();
            std::vector<std::string> names{category->GameItem->Name()};
            Engine::Transform* content = category->Container->transform().Find("Viewport/Content");
            for (Engine::Transform* button : content->Children())
                names.push_back(button->GetGameObject()->GetComponent<Game::Shop::ShopItem>()->GameItem->Name());
            out.push_back(names);
        }
        return out;
    }

    Engine::GameObject* shopObject = nullptr;
    ShopManager* shop = nullptr;
    std::vector<GameItem*> items;
};

TEST_F(BundledShop, AboutTwentyItemsWithUniqueIDsAndTheKindsTheGameLooksFor) {
    EXPECT_GE(items.size(), 18u);
    EXPECT_LE(items.size(), 26u);
    std::set<int32_t> ids;
    for (GameItem* item : items) {
        // insert().second is false when the ID is already in the set. The lookup after it must
        // lead back to this very item, so an ID that resolves to another item fails too.
        EXPECT_TRUE(ids.insert(item->ID).second) << "duplicate ID " << item->ID << " on " << item->Name();
        EXPECT_EQ(ItemsManager::Instance()->GetItem(item->ID), item) << item->Name();
    }
    // The divisions and the kinds inside them.
    std::set<ItemsTypes> divisions;
    for (GameItem* item : items)
        if (item->ShopVariables.isDivision) divisions.insert(item->Type);
    EXPECT_EQ(divisions, (std::set<ItemsTypes>{ItemsTypes::Weapon, ItemsTypes::PatronContainer, ItemsTypes::Bonus,
                                               ItemsTypes::HealthKit}));
    EXPECT_NE(shop->GetShopItemByType<GameItemBonus>(ItemsTypes::Bonus, {Param(BonusTypes::Money)}), nullptr);
    EXPECT_NE(shop->GetShopItemByType<GameItemHealth>(ItemsTypes::HealthKit, {}), nullptr);
    // Body armour is looked up under HealthKit, like the health kits; the class given as T tells
    // the two apart.
    EXPECT_NE(shop->GetShopItemByType<GameItemBodyArmor>(ItemsTypes::HealthKit, {}), nullptr);

    // The hero's pistol and its ammunition.
    auto weapons = All<GameItemWeapon>();
    // Weapon is tested first because an item without one would otherwise be followed through null.
    // The ammunition is then looked up by the pistol's own AmmoType, so changing that type in the
    // content requires an ammo item to match.
    auto pistol = std::find_if(weapons.begin(), weapons.end(), [](GameItemWeapon* w) {
        return w->Weapon && w->Weapon->WeaponNameInList == Game::Weapons::WeaponNameList::Glock;
    });
    ASSERT_NE(pistol, weapons.end());
    EXPECT_NE(shop->GetShopItemByType<GameItemAmmo>(ItemsTypes::PatronContainer, {Param((*pistol)->Weapon->AmmoType)}),
              nullptr);

    // VIP bonuses 1 to 10, each found by its level.
    for (int level = 1; level <= 10; ++level)
        EXPECT_NE(shop->GetShopItemByType<GameItemBonus>(ItemsTypes::Bonus, {Param(BonusTypes::VIP), Param(level)}),
                  nullptr)
            << level;

    // A free item and a stack of five.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](GameItem* i) {
        // Divisions and hidden items are left out, so the free item found here is one the player
        // can see.
        return i->ShopVariables.price == 0 && !i->ShopVariables.isDivision && !i->ShopVariables.HideInShop;
    }));
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](GameItem* i) { return i->ShopVariables.MaxAmount == 5; }));

    // The exchange item: a hidden, gem-priced, unlimited money bonus equipped at once.
    GameItemBonus* exchange = shop->ExchangeItem.Get();
    ASSERT_NE(exchange, nullptr);
    EXPECT_EQ(exchange->BonusType, BonusTypes::Money);
    EXPECT_TRUE(exchange->ShopVariables.HideInShop);
    EXPECT_TRUE(exchange->ShopVariables.gemPrice);
    EXPECT_EQ(exchange->ShopVariables.MaxAmount, 0);
    EXPECT_TRUE(exchange->ShopVariables.InstantEquip);
    // A hidden item has no button, so the lookup by ID has to fail; the shop reaches this one
    // through ExchangeItem.
    Game::Shop::ShopItem* button = nullptr;
    Game::Shop::ShopCategory* category = nullptr;
    EXPECT_FALSE(shop->GetShopItem(exchange->ID, button, category));
}

TEST_F(BundledShop, ThePanelIsWhatTheGeneratorMakesOfTheCatalogue) {
    // Names are copied before GenerateUI() rebuilds the panel, so nothing here refers to the old
    // buttons. The four rows match the four divisions.
    std::vector<std::vector<std::string>> authored = Panel();
    ASSERT_EQ(authored.size(), 4u);
    for (GameItem* item : items) {
        // A division appears as a category and a hidden item not at all; the remaining items each
        // need a button.
        if (item->ShopVariables.isDivision || item->ShopVariables.HideInShop) continue;
        Game::Shop::ShopItem* button = nullptr;
        Game::Shop::ShopCategory* category = nullptr;
        EXPECT_TRUE(shop->GetShopItem(item->ID, button, category)) << item->Name();
    }
    shop->GenerateUI();
    // If an item is added or moved in the catalogue, the panel in the content has to be generated
    // again, or this comparison fails.
    EXPECT_EQ(Panel(), authored);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Shop UI is generated"));
}

TEST_F(BundledShop, TheGameScenesModeIsTheGettersTwoRuleMode) {
    // Loading by name, asking the getter and asking the manager must all end at the same object.
    // Pointers are compared, so an equal copy would not do.
    auto* mode = Engine::LoadAsset<Vorlan::GameModes::GameMode>("FreeRoam");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Rules().size(), 2u);
    EXPECT_EQ(Engine::LoadAsset<VariableGameModeGetter>("ChosenGameMode")->GetGameMode(), mode);
    Engine::GameObject* managerObject = Engine::Instantiate(Engine::LoadTemplate("GameModeManager"));
    EXPECT_EQ(managerObject->GetComponent<GameModeManager>()->CurrentMod(), mode);
    EXPECT_EQ(Manager::CurrentMod(), mode);
}

}  // namespace
