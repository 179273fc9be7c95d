/*
 * Tests how abilities are put into slots, switched on and off, and kept in the saved loadout.
 * Probe abilities write "+id" or "-id" to a shared log, which shows both which abilities were
 * switched and in what order. Changes go through the static PlayerAbilityManager, and Saved() then
 * reads the stored loadout back, where 0 marks an empty slot. Loading runs the other way, from
 * CurrentLoadout into the slots, with enabling as a separate call after it.
 */
#include "core/base_profile.h"
#include "player/player_ability_manager.h"
#include "support/game_fixture.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "ui/player_store_profile.h"

#include <string>
#include <vector>

using Game::GlobalComponent::BaseProfile;
using Game::Items::GameItemAbility;
using Game::Shop::PlayerStoreProfile;

namespace {

// Records its switches into the test's log.
class ProbeAbility : public GameItemAbility {
public:
    // Points at the fixture's log and is not owned; Ability() sets it, and switching a probe
    // without it would dereference null.
    std::vector<std::string>* log = nullptr;
    void Enable() override { log->push_back("+" + std::to_string(ID)); }
    void Disable() override { log->push_back("-" + std::to_string(ID)); }
};

class AbilitySlotsTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        registry = Make("Items");
        // Kept inactive until the children have their ids and ItemsManager is added, so activation
        // finds the full set of items.
        registry->SetActive(false);
        fly = Ability(7, true);
        rope = Ability(8, true);
        landing = Ability(9, false);
        Make("Skin", &registry->transform())->AddComponent<Game::Items::GameItemSkin>()->ID = 30;
        registry->AddComponent<Game::Items::ItemsManager>();
        registry->SetActive(true);
    }
    ProbeAbility* Ability(int id, bool active) {
        auto* a = Make("Ability" + std::to_string(id), &registry->transform())->AddComponent<ProbeAbility>();
        a->ID = id;
        a->IsActive = active;
        a->log = &log;
        return a;
    }
    // Reads the stored profile, not CurrentLoadout. Without a saved loadout the result is empty,
    // which differs from a saved row of zeros. A field other than "active" gives the passive
    // slots.
    static std::vector<int32_t> Saved(const char* field) {
        auto loadout = BaseProfile::ResolveValueWitoutDefault<Game::Shop::Loadout>("Loadout");
        if (!loadout) return {};
        return std::string(field) == "active" ? loadout->ActiveSuperpowers : loadout->PasiveSuperpowers;
    }
    Engine::GameObject* registry = nullptr;
    ProbeAbility *fly = nullptr, *rope = nullptr, *landing = nullptr;
    std::vector<std::string> log;
};

TEST_F(AbilitySlotsTest, EquippingIntoAHeldSlotSwapsAndSaves) {
    PlayerAbilityManager::AddAbility(fly, 1);
    PlayerAbilityManager::AddAbility(landing, 4);
    PlayerAbilityManager::AddAbility(rope, 1);
    // Active and passive abilities use separate arrays, so only rope meets a held slot: fly is
    // disabled first (-7), then rope is enabled (+8).
    EXPECT_EQ(log, (std::vector<std::string>{"+7", "+9", "-7", "+8"}));
    EXPECT_EQ(Saved("active"), (std::vector<int32_t>{0, 8, 0}));
    EXPECT_EQ(Saved("passive"), (std::vector<int32_t>{0, 0, 0, 0, 9}));
    EXPECT_FALSE(PlayerAbilityManager::IsAbilityAdded(fly));
    EXPECT_EQ(PlayerAbilityManager::GetSlotIndex(rope), 1);
    EXPECT_EQ(PlayerAbilityManager::GetSlotIndex(landing), 4);
}

TEST_F(AbilitySlotsTest, AnAbilityHoldsOneSlotAndSlotsOutsideTheArrayAreRefused) {
    PlayerAbilityManager::AddAbility(fly, 0);
    PlayerAbilityManager::AddAbility(fly, 2);
    // Equipping fly again moves it from slot 0 to slot 2 instead of holding both.
    EXPECT_EQ(Saved("active"), (std::vector<int32_t>{0, 0, 7}));
    log.clear();
    // There are three active slots, so index 3 is the first one past the end; -1 lies before the
    // start. Both are refused without switching or saving anything.
    PlayerAbilityManager::AddAbility(rope, 3);
    PlayerAbilityManager::AddAbility(landing, -1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Saved("active"), (std::vector<int32_t>{0, 0, 7}));
}

TEST_F(AbilitySlotsTest, RemovingSavesEvenWhenNothingWasEquipped) {
    PlayerAbilityManager::RemoveAbility(rope);
    EXPECT_TRUE(log.empty());
    // Three zeros rather than an empty vector prove that the removal wrote a loadout.
    EXPECT_EQ(Saved("active"), (std::vector<int32_t>{0, 0, 0}));
    PlayerAbilityManager::AddAbility(rope, 0);
    PlayerAbilityManager::RemoveAbility(rope);
    EXPECT_EQ(log.back(), "-8");
    EXPECT_FALSE(PlayerAbilityManager::IsAbilityAdded(rope));
}

TEST_F(AbilitySlotsTest, LoadingFollowsTheLoadoutAndEnablesActiveThenPassive) {
    PlayerAbilityManager::AddAbility(rope, 2);  // left from before: an empty entry must clear it
    log.clear();
    // An unknown item, an item that is no ability, and arrays of an older size.
    PlayerStoreProfile::CurrentLoadout.ActiveSuperpowers = {7, 55, 0, 8};
    PlayerStoreProfile::CurrentLoadout.PasiveSuperpowers = {30, 9};
    PlayerAbilityManager::LoadAbilities();
    EXPECT_EQ(PlayerAbilityManager::GetSlotIndex(fly), 0);
    EXPECT_FALSE(PlayerAbilityManager::IsAbilityAdded(rope));
    EXPECT_EQ(PlayerAbilityManager::GetSlotIndex(landing), 1);
    EXPECT_EQ(PlayerStoreProfile::CurrentLoadout.ActiveSuperpowers.size(), 3u);
    EXPECT_EQ(PlayerStoreProfile::CurrentLoadout.PasiveSuperpowers.size(), 5u);
    PlayerAbilityManager::EnableEbilities();
    // The log was cleared before loading, so these two entries also show that loading by itself
    // neither enables the new abilities nor disables rope.
    EXPECT_EQ(log, (std::vector<std::string>{"+7", "+9"}));
    PlayerAbilityManager::SaveAbilities();
    EXPECT_EQ(Saved("passive"), (std::vector<int32_t>{0, 9, 0, 0, 0}));
}

TEST_F(AbilitySlotsTest, ASkinStaysWhileAnotherEquippedAbilityNeedsIt) {
    auto* cape = Make("Cape")->AddComponent<Game::Items::GameItemSkin>();
    fly->RelatedSkins.emplace_back(cape);
    landing->RelatedSkins.emplace_back(cape);
    PlayerAbilityManager::AddAbility(fly, 0);
    EXPECT_TRUE(PlayerAbilityManager::SkinCanBeRemoved(cape, fly));
    // Slot 0 here is passive, so fly stays in active slot 0 and both abilities now need the cape.
    // Neither may take it off while the other is equipped.
    PlayerAbilityManager::AddAbility(landing, 0);
    EXPECT_FALSE(PlayerAbilityManager::SkinCanBeRemoved(cape, fly));
    EXPECT_FALSE(PlayerAbilityManager::SkinCanBeRemoved(cape, landing));
}

TEST_F(AbilitySlotsTest, SlotsDoNotOutliveTheRun) {
    PlayerAbilityManager::AddAbility(fly, 0);
    // The slots are static and would otherwise carry over from one run to the next.
    RestartRuntime();
    EXPECT_FALSE(PlayerAbilityManager::ActiveAbilities[0]);
}

}  // namespace
