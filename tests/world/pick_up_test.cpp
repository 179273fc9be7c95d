// Pick-ups and loot containers: placing under the cap, taking on foot or in
// the player's own car, the money take, loot through the panel, the sector
// check and the generators' errors.
#include "world/pick_up.h"

#include "core/gameplay_utils.h"
#include "core/pool_manager.h"
#include "platform/json.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/character_sensor.h"
#include "support/game_fixture.h"
#include "ui/in_game_log_manager.h"
#include "ui/loot_panel.h"
#include "ui/player_info_manager.h"
#include "vehicles/vehicle_status.h"
#include "world/pick_up_manager.h"
#include "world/sector_manager.h"

#include <functional>
#include <set>
#include <string>

using Engine::Vector3;
using Game::Character::PlayerInfoManager;
using Game::GlobalComponent::InGameLogManager;
using Game::GlobalComponent::PoolManager;

namespace {

// Fixture that builds the managers, one money template and a hero afresh. The tests call
// OnTriggerEnter by hand with a chosen collider, so no body has to move and the order of touches
// is exact.
class PickUpTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        Engine::GameObject* managers = Make("Managers");
        // The object stays inactive until the Pickups list below is filled, so the components come
        // alive together with the template already in place.
        managers->SetActive(false);
        pool = managers->AddComponent<PoolManager>();
        economy = managers->AddComponent<PlayerInfoManager>();
        log = managers->AddComponent<InGameLogManager>();
        manager = managers->AddComponent<PickUpManager>();
        money = Template(R"({"name": "Money", "components": {"SphereCollider": {"isTrigger": true},
                                                             "MoneyPickup": {"name": "Money"}}})");
        manager->Pickups = {money->GetComponent<PickUp>()};
        managers->SetActive(true);
        panel = Make("LootPanel")->AddComponent<Game::UI::LootPanel>();
        manager->m_lootPanel = panel;

        Engine::GameObject* hero = Make("HeroSensor");
        hero->AddComponent<CharacterSensor>();
        heroCollider = hero->AddComponent<Engine::SphereCollider>();
    }

    Engine::GameObject* Template(const std::string& json) {
        Engine::Json::Value doc = Engine::Json::Parse(json);
        return Rt().RegisterTemplate(doc, doc["name"].get<std::string>());
    }
    // The pick-up placed last.
    PickUp* Last() const { return manager->PlacedAt(manager->PlacedCount() - 1); }
    // The frame must run before the copy is read: a new copy draws its value in OnStart, and
    // without the frame a test would compare an amount not yet drawn. Last() needs at least one
    // listed entry, which the placement has just supplied.
    PickUp* PlaceMoney(Vector3 at = {}, HumanLoot* loot = nullptr) {
        manager->GenerateMoneyOnPoint(at, loot);
        Frame(0.02);  // the new copy starts
        return Last();
    }
    // A copy that went back to the pool is switched off, not destroyed. Its pointer can therefore
    // still be asked here, and its value still read, after a take.
    static bool Live(const PickUp* p) { return p->GetGameObject()->ActiveSelf(); }

    PoolManager* pool = nullptr;
    PlayerInfoManager* economy = nullptr;
    InGameLogManager* log = nullptr;
    PickUpManager* manager = nullptr;
    Game::UI::LootPanel* panel = nullptr;
    Engine::GameObject* money = nullptr;
    // Shares its object with the CharacterSensor, which is what makes a touch count as the player
    // on foot.
    Engine::Collider* heroCollider = nullptr;
};

TEST_F(PickUpTest, MoneyHoldsNinetyToOneHundredThirtyBothIncluded) {
    // The fixed seed makes the draws repeatable. With 41 possible values, 3000 draws give about 73
    // hits each, so a gap in the set means a wrong range and not bad luck.
    Engine::Random::InitState(11);
    auto* sample = money->GetComponent<MoneyPickup>();
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i) {
        // OnStart runs straight on the template's component, and each call draws anew. No copies
        // are placed, so the cap plays no part.
        sample->OnStart();
        seen.insert(sample->value);
    }
    EXPECT_EQ(*seen.begin(), 90);
    EXPECT_EQ(*seen.rbegin(), 130);
    // 130 - 90 + 1 = 41 whole numbers. Together with the two ends this proves that no value
    // between them is left out.
    EXPECT_EQ(seen.size(), 41u);
}

TEST_F(PickUpTest, TakingMoneyLogsPaysAndBooksInThatOrder) {
    // The payment is checked as a difference, so the test doesn't depend on the balance the player
    // starts with.
    int before = economy->GetInfoValue(Game::Character::PlayerInfoType::Money);
    PickUp* p = PlaceMoney({1, 0, 2});
    // Kept apart from the copy because the second half compares it with the value after reuse.
    const int amount = p->value;
    p->OnTriggerEnter(*heroCollider);
    EXPECT_EQ(economy->GetInfoValue(Game::Character::PlayerInfoType::Money), before + amount);
    ASSERT_EQ(log->Queued().size(), 1u);
    EXPECT_EQ(log->Queued()[0].text, std::to_string(amount) + " money");
    EXPECT_FALSE(Live(p)) << "back in the pool";
    EXPECT_TRUE(manager->PickupWasTaked(p));
    // A take also removes the entry from the list. A plain return to the pool doesn't: there the
    // entry stays and is only marked stale.
    EXPECT_EQ(manager->PlacedCount(), 0u);

    // Placed again, the reused copy keeps the amount of its first start.
    PickUp* again = PlaceMoney();
    // The same pointer shows that the pool handed the copy out again. The taken mark must be gone
    // with it, or a pick-up lying in the world would be reported as taken.
    EXPECT_EQ(again, p);
    EXPECT_EQ(again->value, amount);
    EXPECT_FALSE(manager->PickupWasTaked(again));
}

TEST_F(PickUpTest, OnlyThePlayerOnFootOrInHisOwnVehicleTakes) {
    struct Case {
        const char* who;
        bool sensor;
        Faction vehicleFaction;
        bool takes;
    };
    for (const Case& c :
         {Case{"stranger", false, Faction::NoneFaction, false}, Case{"traffic car", false, Faction::Civilian, false},
          Case{"player's car", false, Faction::Player, true}}) {
        SCOPED_TRACE(c.who);
        Engine::GameObject* car = Make(c.who);
        // NoneFaction means here that there is no vehicle at all: the stranger gets no
        // VehicleStatus, while the traffic car has one with a faction that is not the player's.
        if (c.vehicleFaction != Faction::NoneFaction)
            car->AddComponent<Game::Vehicle::VehicleStatus>()->Faction = c.vehicleFaction;
        // The collider sits on a child and the status on its parent, so the take has to search up
        // the hierarchy from the touched collider.
        Engine::GameObject* body = Make("Body", car->GetTransform());
        auto* collider = body->AddComponent<Engine::BoxCollider>();
        PickUp* p = PlaceMoney();
        p->OnTriggerEnter(*collider);
        EXPECT_EQ(!Live(p), c.takes);
        // A refused copy is still live, so it is returned by hand and doesn't lie in the world
        // during the next case.
        if (Live(p)) pool->ReturnToPool(p);
    }
}

TEST_F(PickUpTest, SeveralCollidersOfOneCarInOneStepPayOnce) {
    Engine::GameObject* car = Make("Car");
    car->AddComponent<Game::Vehicle::VehicleStatus>()->Faction = Faction::Player;
    auto* front = Make("Front", car->GetTransform())->AddComponent<Engine::BoxCollider>();
    auto* rear = Make("Rear", car->GetTransform())->AddComponent<Engine::BoxCollider>();
    PickUp* p = PlaceMoney();
    int before = economy->GetInfoValue(Game::Character::PlayerInfoType::Money);
    // No frame runs between the two calls, as when two parts of one car enter the trigger in the
    // same physics step. The first call takes the pick-up and returns it; the second must find it
    // already gone and neither pay nor log.
    p->OnTriggerEnter(*front);
    p->OnTriggerEnter(*rear);
    EXPECT_EQ(economy->GetInfoValue(Game::Character::PlayerInfoType::Money), before + p->value);
    EXPECT_EQ(log->Queued().size(), 1u);
}

TEST_F(PickUpTest, TheTwentyFirstPlacementSendsTheOldestBack) {
    std::vector<PickUp*> placed;
    // Fills the list exactly to its cap of 20, in placing order, with placed[0] the oldest.
    for (int i = 0; i < 20; ++i) placed.push_back(PlaceMoney({static_cast<float>(i), 0, 0}));
    EXPECT_EQ(manager->PlacedCount(), 20u);
    PickUp* newest = PlaceMoney();
    EXPECT_EQ(manager->PlacedCount(), 20u);
    EXPECT_FALSE(Live(placed[0]));
    EXPECT_TRUE(manager->PickupWasTaked(placed[0]));
    // The list closes up after the eviction: index 0 now holds the second placement, and the count
    // stays at 20.
    EXPECT_EQ(manager->PlacedAt(0), placed[1]);
    // The pool gives out the new copy while the oldest is still in use. In the other order the new
    // pick-up would be the very copy just evicted.
    EXPECT_NE(newest, placed[0]) << "the evicted copy goes back only after the take";
}

TEST_F(PickUpTest, EvictingAnEntryWhoseCopyWentBackLeavesTheLiveCopyAlone) {
    std::vector<PickUp*> placed;
    for (int i = 0; i < 20; ++i) placed.push_back(PlaceMoney());
    // The sector check returns the oldest; it stays listed, marked stale.
    pool->ReturnToPool(placed[0]);
    EXPECT_EQ(manager->PlacedCount(), 20u);
    // Handed out again by someone else (a respawner) before the cap is reached.
    auto* reused = pool->GetFromPool<PickUp>(money);
    // The rest of the test needs this reuse: one object is now live for its new user and still
    // named by the stale entry at the head of the list.
    ASSERT_EQ(reused, placed[0]);
    // The twenty-first placement drops the head entry. If it also returned that entry's copy, the
    // respawner's live pick-up would vanish.
    PlaceMoney();
    EXPECT_TRUE(Live(reused)) << "the stale entry is only unlisted";
    EXPECT_FALSE(manager->PickupWasTaked(reused));

    // Placed again through the manager, a copy replaces its own earlier entry.
    pool->ReturnToPool(placed[5]);
    PickUp* again = PlaceMoney();
    ASSERT_EQ(again, placed[5]);
    size_t entries = 0;
    // Each comparison adds 0 or 1. Two entries for one copy would be harmful: evicting the older
    // one would send back the copy that the newer one had just placed.
    for (size_t i = 0; i < manager->PlacedCount(); ++i) entries += manager->PlacedAt(i) == again;
    EXPECT_EQ(entries, 1u);
}

TEST_F(PickUpTest, ALootContainerOpensThePanelAndItsCloseTakesEverything) {
    manager->GenerateLoot("npc_1");
    // The second call with the same id must leave the first container in use; the count below
    // would show an extra one that GetLoot alone could hide.
    manager->GenerateLoot("npc_1");
    HumanLoot* loot = manager->GetLoot("npc_1");
    ASSERT_TRUE(loot);
    EXPECT_EQ(loot->gameObject().Name(), "npc_1's loot");
    EXPECT_FALSE(manager->GetLoot("npc_2"));
    size_t containers = Engine::FindObjectsOfType<HumanLoot>().size();
    EXPECT_EQ(containers, 1u) << "one container per id";

    PickUp* a = PlaceMoney({}, loot);
    PickUp* b = PlaceMoney({1, 0, 0}, loot);
    EXPECT_EQ(a->Loot(), loot);
    int before = economy->GetInfoValue(Game::Character::PlayerInfoType::Money);
    // Touching one item opens the panel for the whole container, so both entries are shown
    // although b was never touched.
    a->OnTriggerEnter(*heroCollider);
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_TRUE(Game::GlobalComponent::GameplayUtils::OnPause());
    EXPECT_EQ(panel->Entries().size(), 2u);
    EXPECT_FALSE(Live(a)) << "the touched pick-up goes back at once";
    EXPECT_EQ(economy->GetInfoValue(Game::Character::PlayerInfoType::Money), before) << "nothing paid yet";

    // Closing is the moment of payment: it ends the pause, pays for a and b together, empties the
    // container and returns b. The item a is paid too, although its copy went back when it was
    // touched.
    panel->Close();
    EXPECT_FALSE(Game::GlobalComponent::GameplayUtils::OnPause());
    EXPECT_EQ(economy->GetInfoValue(Game::Character::PlayerInfoType::Money), before + a->value + b->value);
    EXPECT_TRUE(loot->PickUps().empty());
    EXPECT_FALSE(Live(b));
}

TEST_F(PickUpTest, APickUpForgetsItsContainerOnClearAndOnReturn) {
    manager->GenerateLoot("npc");
    HumanLoot* loot = manager->GetLoot("npc");
    PickUp* p = PlaceMoney({}, loot);
    // Clear has to cut the link from both sides. The pick-up stays in the world and from now on
    // behaves like a loose one, taken directly on touch.
    loot->Clear();
    EXPECT_FALSE(p->Loot());
    p->OnTriggerEnter(*heroCollider);
    EXPECT_FALSE(panel->IsOpen()) << "no empty panel for a cleared container";
    EXPECT_FALSE(Live(p));

    // A copy that went back in a container is placed again without one.
    PickUp* q = PlaceMoney({}, loot);
    // The return must drop the link to the container, since the next placement gets this same copy
    // and passes no loot.
    pool->ReturnToPool(q);
    PickUp* reused = PlaceMoney();
    ASSERT_EQ(reused, q);
    EXPECT_FALSE(reused->Loot());
    reused->OnTriggerEnter(*heroCollider);
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(Live(reused));
}

TEST_F(PickUpTest, APickUpOutsideTheActiveSectorsGoesAtItsNextCheckButStaysListed) {
    Engine::GameObject* camera = Make("Camera");
    // The sector manager takes the viewer from the camera with this tag; the camera stands at the
    // origin, in sector 55.
    camera->SetTag("MainCamera");
    camera->AddComponent<Engine::Camera>();
    Make("Sectors")->AddComponent<SectorManager>();
    Frame(0.02);
    PickUp* near = PlaceMoney({10, 0, 10});
    // (400, 400) is column 9, row 9, sector 99, far from the active block 44 to 66 around the
    // viewer, while (10, 10) lies in 55 itself.
    PickUp* far = PlaceMoney({400, 0, 400});
    // 50 frames of 0.02 s make one second, enough for each pick-up's periodic check to come round.
    Frames(50, 0.02);
    EXPECT_TRUE(Live(near));
    EXPECT_FALSE(Live(far));
    EXPECT_EQ(manager->PlacedCount(), 2u);
}

TEST_F(PickUpTest, AGeneratorWithoutItsTemplateNamesIt) {
    manager->Pickups.clear();
    // The templates are registered again after the list is emptied, so that the generators no
    // longer find those registered in SetUp.
    manager->RegisterTemplates();
    struct Case {
        std::function<void()> generate;
        const char* message;
    };
    const Case cases[] = {
        {[&] { manager->GenerateMoneyOnPoint({}, nullptr); }, "Pickup Money not assigned!"},
        {[&] { manager->GenerateBulletsOnPoint({}, Game::Weapons::AmmoTypes::cal12, nullptr); },
         "Pickup bullets for weapon cal12 not assigned!"},
        {[&] { manager->GenerateEnergyOnPoint({}, nullptr); }, "Energy prefab not assigned!"},
        {[&] { manager->GenerateHealthPackOnPoint({}, HealthPackType::Random, nullptr); },
         "Pickup for Helathpack type of Random not assigned!"},
        {[&] { manager->GenerateHealthPackOnPoint({}, HealthPackType::Medium, nullptr); },
         "Pickup for Helathpack type of Medium not assigned!"},
        {[&] { manager->GenerateBodyArmorOnPoint({}, nullptr); }, "Pickup BodyArmor not assigned!"},
    };
    for (const Case& c : cases) {
        try {
            c.generate();
            // Reached only when the generator didn't throw. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The error comes before anything is listed, so a failed generator uses up no place under the
    // cap.
    EXPECT_EQ(manager->PlacedCount(), 0u);
    // Money and bullets only are switched off by the designer's flag.
    manager->m_isNotLooting = true;
    // With the flag set the call ends before the template is looked up, so the missing one no
    // longer matters. Body armour ignores the flag and still throws.
    EXPECT_NO_THROW(manager->GenerateMoneyOnPoint({}, nullptr));
    EXPECT_THROW(manager->GenerateBodyArmorOnPoint({}, nullptr), std::exception);
}

}  // namespace
