// The hero's pistol in the bundled game: a dry gun refilled at once in the
// tower where the city offers help, and a restart that finds the reserve
// and the loadout as they were saved.
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "combat/ammo_manager.h"
#include "combat/ranged_weapon.h"
#include "combat/weapon_controller.h"
#include "core/base_profile.h"
#include "core/pool_manager.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/event_record.h"
#include "platform/input.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "services/helpfull_ads_manager.h"
#include "support/game_fixture.h"
#include "ui/game_item_kinds.h"
#include "ui/player_store_profile.h"
#include "ui/shop_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Game::Weapons;
using Game::Items::GameItemWeapon;
using Game::Shop::PlayerStoreProfile;

namespace {

// The bundled pistol's reserve item ("/Weapons/PistolAmmo").
constexpr int kPistolAmmoID = 20;
constexpr int kPistolAmmoPack = 12;
constexpr int kPistolSlot = 2;

class HeroGunTest : public TestSupport::BundledHeroTest {
protected:
    void SetUp() override {
        BundledHeroTest::SetUp();
        StartGame();
    }
    void StartGame() {
        BundledHeroTest::StartGame(10);
        holder = hero->WeaponController();
        ASSERT_NE(holder, nullptr);
        reserve = AmmoManager::Instance()->GetContainer(AmmoTypes::mm9);
        ASSERT_NE(reserve, nullptr);
    }
    RangedWeapon* DrawPistol() {
        holder->ChooseSlot(kPistolSlot);
        return dynamic_cast<RangedWeapon*>(holder->CurrentWeapon());
    }
    // The tower is played as the active scene over the city's objects.
    void EnterTower() {
        Rt().LoadSceneNow("GameTower", Engine::LoadSceneMode::Additive);
        ASSERT_TRUE(Engine::SceneManager::SetActiveScene(Engine::SceneManager::GetSceneByName("GameTower")));
    }

    WeaponController* holder = nullptr;
    JointAmmoContainer* reserve = nullptr;
};

TEST_F(HeroGunTest, ADryGunIsRefilledAtOnceInTheTowerAndOffersHelpInTheCity) {
    struct Case {
        bool tower;
        float energyCost;
        RangedAttackState answer;
        int reserveAfter;
        bool staminaRefilled;
        bool offer;
    } cases[] = {
        {true, 0, RangedAttackState::EmptyShot, kPistolAmmoPack, false, false},
        {true, 30, RangedAttackState::Idle, 0, true, false},
        // Last: the offer pauses the game while it waits for an answer.
        {false, 0, RangedAttackState::EmptyShot, 0, false, true},
    };
    RangedWeapon* pistol = DrawPistol();
    ASSERT_NE(pistol, nullptr);
    HelpfullAdsManager* help = HelpfullAdsManager::Instance();
    ASSERT_NE(help, nullptr);
    const Engine::Scene city = Engine::SceneManager::GetActiveScene();
    EnterTower();
    const Engine::Scene tower = Engine::SceneManager::GetActiveScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tower ? "tower" : "city") + (c.energyCost != 0 ? ", stamina gun" : ""));
        Engine::SceneManager::SetActiveScene(c.tower ? tower : city);
        pistol->EnergyCost = c.energyCost;
        pistol->ammoInCartridgeCount = 0;
        reserve->ammoCount = 0;
        Frames(20, 0.02);  // past the last click's cooldown
        // Short of one stamina shot, yet enough to keep the hero's own breath offer away.
        const float stamina = 20;
        hero->stats.stamina.Current = stamina;
        EXPECT_EQ(pistol->GetRangedAttackState(), c.answer) << "the query that found the gun dry";
        EXPECT_EQ(reserve->ammoCount, c.reserveAfter);
        EXPECT_FLOAT_EQ(hero->stats.stamina.Current, c.staminaRefilled ? hero->stats.stamina.Max : stamina);
        EXPECT_EQ(help->lastHelpfulAds.Get() != nullptr, c.offer);
        EXPECT_FALSE(pistol->IsRecharging) << "no reload within the refilling query";
        if (c.reserveAfter > 0) {
            // The tower's pack then loads the pistol as any reserve does.
            Frames(20, 0.02);
            EXPECT_EQ(pistol->GetRangedAttackState(), RangedAttackState::Recharge);
            Frames(80, 0.02);
            EXPECT_EQ(pistol->AmmoInCartridgeCount(), kPistolAmmoPack);
            EXPECT_EQ(reserve->ammoCount, 0);
        }
    }
}

TEST_F(HeroGunTest, TheShootingStateFiresTheHeldPistolOncePerAttackDelay) {
    RangedWeapon* pistol = DrawPistol();
    ASSERT_NE(pistol, nullptr);
    Engine::Animator* animator = hero->GetComponent<Engine::Animator>();
    ASSERT_NE(animator, nullptr);
    std::vector<int> shotFrames;
    int frame = 0;
    pistol->AfterAttackEvent.Add([&](Weapon*) { shotFrames.push_back(frame); });
    Engine::VirtualInput::SetButtonDown("Fire");
    // The hero's attack animation writes the ranged picture itself: the
    // shooting state follows the gun's attack state, and is left while the
    // gun cools down, so a shot also waits for the state's first 9 % again.
    for (frame = 0; frame < 100; ++frame) Frame(0.02);
    Engine::VirtualInput::SetButtonUp("Fire");
    EXPECT_FLOAT_EQ(animator->GetFloat("ShootSpeed"), 1 / pistol->AttackDelay);
    ASSERT_GE(shotFrames.size(), 5u);
    // 0.25 s is twelve and a half frames: no shot comes before the thirteenth.
    for (size_t i = 1; i < shotFrames.size(); ++i) EXPECT_GE(shotFrames[i] - shotFrames[i - 1], 13) << i;
    EXPECT_EQ(pistol->AmmoInCartridgeCount(), kPistolAmmoPack - static_cast<int>(shotFrames.size()));
}

TEST_F(HeroGunTest, ARestartFindsTheSavedReserveAndLoadout) {
    // A gun bought for the main slot, kept in the saved loadout.
    Engine::GameObject* shotgun = Engine::LoadTemplate("Shotgun");
    ASSERT_NE(shotgun, nullptr);
    auto* item = Make("ShotgunItem")->AddComponent<GameItemWeapon>();
    item->ID = 31;
    item->Weapon = shotgun->GetComponent<RangedWeapon>();
    EXPECT_EQ(holder->EquipWeapon(item, 3, false), 0);
    // Drawn dry, the pistol loads one magazine from the reserve of 60 and saves the rest.
    RangedWeapon* pistol = DrawPistol();
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(pistol->AmmoInCartridgeCount(), kPistolAmmoPack);
    EXPECT_EQ(reserve->ammoCount, 60 - kPistolAmmoPack);
    EXPECT_EQ(::ShopManager::GetBIValue(kPistolAmmoID, false), 60 - kPistolAmmoPack);

    RestartRuntime();
    StartGame();
    EXPECT_EQ(reserve->ammoCount, 60 - kPistolAmmoPack) << "the bought count, not the scene's 60";
    EXPECT_EQ(PlayerStoreProfile::CurrentLoadout.Weapons["WeaponSlot3"], 31);
    // A later permanent change keeps what the first run saved for the other slots.
    holder->UnEquipWeapon(4);
    auto saved = Game::GlobalComponent::BaseProfile::ResolveValueWitoutDefault<Game::Shop::Loadout>("Loadout");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Weapons["WeaponSlot3"], 31);
}

TEST_F(HeroGunTest, AHitPersonsAlarmComesFirstAndSwallowsTheShotsNoise) {
    FactionData data;
    data.PlayerDefaultRelations = {{Faction::Gang, -20}};
    MakeFactions(&data);
    auto* victim = Game::GlobalComponent::PoolManager::Instance().GetFromPool<HumanoidStatusNPC>(
        Engine::LoadTemplate("GangFighter"), hero->transform().Position() + Engine::Vector3(0, 0, 8));
    ASSERT_NE(victim, nullptr);
    RangedWeapon* pistol = DrawPistol();
    ASSERT_NE(pistol, nullptr);
    Frames(20, 0.02);
    std::vector<Engine::Json::Value> alarms;
    int sink = Engine::EventRecord::AddSink([&](std::string_view kind, const Engine::Json::Value& fields) {
        if (kind == "alarm") alarms.push_back(fields);
    });
    const float health = victim->Health.Current;
    pistol->Attack(hero, victim);
    Engine::EventRecord::RemoveSink(sink);
    EXPECT_LT(victim->Health.Current, health) << "the shot hit";
    ASSERT_EQ(alarms.size(), 2u);
    struct Expected {
        float range;
        bool throttled;
    } expected[] = {{20, false}, {pistol->ShootAlarmRange, true}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alarms[i]["disturber"].get<std::string>(), hero->gameObject().Name());
        EXPECT_FLOAT_EQ(alarms[i]["range"].get<float>(), expected[i].range);
        EXPECT_EQ(alarms[i].contains("throttled"), expected[i].throttled);
    }
}

}  // namespace
