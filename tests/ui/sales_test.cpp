/*
 * Checks which items go on sale, how long a draw lasts and what GetSale() reports. SalesManager
 * draws from the item registry, keeps the result in a static map from item ID to percent, and
 * stores it through BaseProfile with the local midnight of the day. A new manager reads both back
 * and draws again only when 24 hours have passed since that midnight, so the tests move the wall
 * clock and build another manager to imitate a restart.
 */
#include "core/base_profile.h"
#include "platform/time/calendar.h"
#include "platform/ui.h"
#include "support/game_fixture.h"
#include "ui/game_item.h"
#include "ui/items_manager.h"
#include "ui/player_info_manager.h"
#include "ui/sales_manager.h"
#include "ui/shop_manager.h"

#include <map>
#include <memory>
#include <string>

using namespace Game::Items;
using Engine::DateTime;
using Engine::TimeSpan;
using Engine::WallClock;
using Game::GlobalComponent::BaseProfile;

namespace {

// Sales over a registry built in code, on a wall clock the test sets: local
// time two hours ahead of universal time.
class SalesTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        Make("Economy")->AddComponent<Game::Character::PlayerInfoManager>();
        WallClock::SetTimeZoneOffset(TimeSpan::FromHours(2));
        SetLocal(DateTime(2026, 3, 10, 15, 0, 0));
    }
    // Local midnight of 10 March is 22:00 on 9 March in universal time, so a midnight taken from
    // the wrong clock gives a different stamp and fails the tests.
    static void SetLocal(DateTime local) { WallClock::SetUtcNow(local - TimeSpan::FromHours(2)); }
    static DateTime Midnight() { return DateTime(2026, 3, 10); }

    // A registry of `count` items priced 100, the first one a division.
    ItemsManager* Registry(int count) {
        Engine::GameObject* go = Make("Items");
        auto* registry = go->AddComponent<ItemsManager>();
        for (int i = 0; i < count; ++i) {
            auto* item = Make("Item" + std::to_string(i), &go->transform())->AddComponent<GameItem>();
            item->ID = 100 + i;
            item->ShopVariables.price = 100;
        }
        // Called by hand because the component was added before its items existed.
        registry->Init();
        return registry;
    }
    // The old manager has to be gone before the new one is made, hence DestroyImmediate() and not
    // a deferred destroy. SalesCount is set before Init(), which does the draw.
    SalesManager* Sales(int salesCount = 2) {
        if (SalesManager* old = SalesManager::InstanceOrNull()) Engine::DestroyImmediate(old->GetGameObject());
        auto* sales = Make("Sales")->AddComponent<SalesManager>();
        sales->SalesCount = salesCount;
        sales->Init();
        return sales;
    }
    // The default of -1 tells a missing entry from a stored time.
    static int64_t StoredTime() { return BaseProfile::ResolveValue<int64_t>("SalesUpdateTime", -1); }
};

TEST_F(SalesTest, TheFirstRunDrawsAndStoresTheLocalMidnight) {
    Registry(10);
    SalesManager* sales = Sales();
    const auto& drawn = SalesManager::currentSales();
    ASSERT_EQ(drawn.size(), 2u);
    for (const auto& [id, percent] : drawn) {
        EXPECT_TRUE(percent == 10 || percent == 20 || percent == 30) << percent;
        EXPECT_GT(id, 100);  // the first registered item is never drawn
        EXPECT_EQ(sales->GetSale(id), static_cast<float>(percent));
    }
    // The clock shows 15:00, but the stamp is the midnight before it, so the next draw does not
    // depend on the hour of the first run.
    EXPECT_EQ(sales->lastSalesUpdateTime, Midnight().ToFileTime());
    EXPECT_EQ(StoredTime(), Midnight().ToFileTime());
    EXPECT_EQ((BaseProfile::ResolveValue("CurrentSales", std::map<int32_t, int32_t>{})), drawn);
    EXPECT_EQ(sales->GetSale(100), 0);
}

TEST_F(SalesTest, ANewDrawOnlyOnce24WholeHoursHavePassedSinceTheStoredMidnight) {
    struct Case {
        const char* what;
        TimeSpan sinceMidnight;
        bool redrawn;
    };
    const Case cases[] = {
        {"23 h", TimeSpan::FromHours(23), false},
        {"a second short of 24 h", TimeSpan::FromHours(24) - TimeSpan::FromSeconds(1), false},
        {"24 h", TimeSpan::FromHours(24), true},
        {"the clock set back a day", -TimeSpan::FromDays(1), false},
    };
    // With 40 items an unwanted redraw would hardly repeat the same items and percents, so an
    // equal map shows that nothing was drawn.
    Registry(40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both entries go, so each case begins with a first run at 15:00 on 10 March.
        BaseProfile::ClearValue("SalesUpdateTime");
        BaseProfile::ClearValue("CurrentSales");
        SetLocal(DateTime(2026, 3, 10, 15, 0, 0));
        Sales();
        std::map<int32_t, int32_t> before = SalesManager::currentSales();
        SetLocal(Midnight() + c.sinceMidnight);
        SalesManager* later = Sales();  // a restart reads what is stored
        // A new draw may equal the old one by chance, so only the stamp is compared here.
        if (c.redrawn) {
            EXPECT_EQ(StoredTime(), DateTime(2026, 3, 11).ToFileTime());
            EXPECT_EQ(later->lastSalesUpdateTime, DateTime(2026, 3, 11).ToFileTime());
        } else {
            EXPECT_EQ(StoredTime(), Midnight().ToFileTime());
            EXPECT_EQ(SalesManager::currentSales(), before);
        }
    }
}

TEST_F(SalesTest, NoDrawFromFewerThanTwoItems) {
    for (int count : {0, 1}) {
        SCOPED_TRACE(count);
        ItemsManager* registry = Registry(count);
        Sales();
        EXPECT_TRUE(SalesManager::currentSales().empty());
        // The day is stamped even when nothing could be drawn.
        EXPECT_EQ(StoredTime(), Midnight().ToFileTime());
        Engine::DestroyImmediate(registry->GetGameObject());
        BaseProfile::ClearValue("SalesUpdateTime");
    }
}

TEST_F(SalesTest, OwnedDivisionsHiddenAndFreeItemsAreNeverOnSale) {
    ItemsManager* registry = Registry(6);
    const auto& items = registry->ItemsInOrder();
    items[1]->ShopVariables.isDivision = true;
    items[2]->ShopVariables.HideInShop = true;
    items[3]->ShopVariables.price = 0;
    ShopManager::SetBIValue(items[4]->ID, 1, true);  // owned, in the gem table
    // Three sales are asked for but only items[5] qualifies: items[0] is skipped as the first, and
    // the next four each fail one condition. The draw has to end with one entry instead of
    // searching on.
    SalesManager* sales = Sales(3);
    sales->DebugLog = true;
    EXPECT_EQ(SalesManager::currentSales().size(), 1u);
    EXPECT_EQ(SalesManager::currentSales().count(items[5]->ID), 1u);
    sales->UpdateSales();  // the same day: read back and logged
    int percent = SalesManager::currentSales().at(items[5]->ID);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, std::to_string(percent) + " sale for item Item5"));
}

TEST_F(SalesTest, BadgesFollowTheThreePercents) {
    SalesManager* sales = Sales(0);
    std::unique_ptr<Engine::Sprite> badges[3] = {std::make_unique<Engine::Sprite>(), std::make_unique<Engine::Sprite>(),
                                                 std::make_unique<Engine::Sprite>()};
    for (auto& b : badges) sales->SalesSprites.emplace_back(b.get());
    // Filled directly, with 15 as a percent that has no badge. Sprites go by position: 10, 20 and
    // 30 use badges 0, 1 and 2.
    SalesManager::currentSales() = {{1, 10}, {2, 20}, {3, 30}, {4, 15}};
    Engine::Sprite* badge = nullptr;
    for (int id : {1, 2, 3}) {
        EXPECT_EQ(sales->GetSale(id, badge), id * 10);
        EXPECT_EQ(badge, badges[id - 1].get());
    }
    // badge still holds the sprite for 30 from the loop, so null afterwards shows that GetSale()
    // clears it when no badge fits.
    EXPECT_EQ(sales->GetSale(4, badge), 15);
    EXPECT_EQ(badge, nullptr);
    EXPECT_EQ(sales->GetSale(5, badge), 0);
}

}  // namespace
