// The bundled game scene's combos, armour and the hero's guard: the counter
// and its meter, the fists' combo effects, the armour bar and the drop onto
// the thin floor.
#include "ai/entity_manager.h"
#include "combat/weapon_combo_controller.h"
#include "combat/weapon_controller.h"
#include "platform/time.h"
#include "player/body_armor_manager.h"
#include "player/character_stat_display.h"
#include "player/combo_manager.h"
#include "player/dont_go_through_things.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"

#include <algorithm>
#include <cmath>

namespace {

class CombosContent : public TestSupport::BundledHeroTest {
protected:
    void SetUp() override {
        BundledHeroTest::SetUp();
        StartGame();
    }
    // A bystander the hero punches dead.
    void Punch() {
        HitEntity* victim = Make("Sparring")->AddComponent<HitEntity>();
        victim->Faction = Faction::Gang;
        victim->Initialization(true);
        victim->OnHit(DamageType::MeleeHit, hero, 1000, Engine::Vector3(), Engine::Vector3(0, 0, 1), 0);
    }
};

TEST_F(CombosContent, ThreePunchKillsASecondApartMakeAComboThatStartsTheFistsBuffs) {
    ASSERT_NE(hero, nullptr);
    ComboManager* combos = ComboManager::Instance();
    ASSERT_NE(combos, nullptr);
    EXPECT_FLOAT_EQ(combos->maxTimeBetweenKills, 3);
    Engine::Transform* fists = hero->transform().Find("Fists");
    ASSERT_NE(fists, nullptr);
    auto* controller = fists->GetGameObject()->GetComponent<Game::Weapons::SpecialWeaponComboController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->comboEffectTriggers.size(), 2u);
    EXPECT_EQ(controller->comboEffectTriggers[0].ComboEffects.size(), 3u);
    ASSERT_EQ(hero->WeaponController()->CurrentWeapon(), fists->GetGameObject()->GetComponent<Game::Weapons::Weapon>());

    for (int kill = 0; kill < 3; ++kill) {
        Punch();
        Frames(50, 0.02);
    }
    EXPECT_EQ(combos->WeaponComboInfo().ComboMultiplier, 3);
    EXPECT_EQ(combos->ComboMeterText->GetText(), "X3 COMBO with Fists");
    auto* damage = fists->GetGameObject()->GetComponent<DamageBurstCombo>();
    EXPECT_TRUE(damage->IsActive());
    EXPECT_TRUE(hero->RDCollInvul());
    EXPECT_TRUE(fists->Find("Trail/Streak")->GetGameObject()->ActiveSelf());
    // The combo's buffs run out after their five seconds.
    Frames(300, 0.02);
    EXPECT_FALSE(damage->IsActive());
    EXPECT_FALSE(hero->RDCollInvul());
    EXPECT_FALSE(combos->ComboPanel->ActiveSelf());
}

TEST_F(CombosContent, TheArmourTakesTheHeroesMaximumAndShowsItsBar) {
    BodyArmorManager* armour = BodyArmorManager::Instance();
    ASSERT_NE(armour, nullptr);
    EXPECT_FLOAT_EQ(armour->BodyArmor.Max, hero->Health.Max);
    ASSERT_NE(armour->BodyArmor.StatDisplay.Get(), nullptr);
}

TEST_F(CombosContent, ADropOfFortyMetresStopsOnTheThinFloor) {
    // A falling hero drifts along his forward (the air step adds a tenth of
    // a metre a second of forward speed every step), about 14 m over 40 m:
    // the floor is wide enough to be under him when he reaches it.
    auto* guard = hero->GetComponent<DontGoThroughThings>();
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->layerMask & (1 << hero->gameObject().Layer()), 0);
    hero->GetComponent<Engine::Rigidbody>()->SetPosition({-80, 43, -80});
    guard->SetPrevPostion(Engine::Vector3(-80, 44, -80));
    // The guard mends a step's tunnelling at the next step, so the floor
    // stands 3 m above the ground: a body that passed it in one step is put
    // back before it meets the ground. The landing knocks him down on the
    // floor (the fall kills him, and the death manager later puts him back at
    // the hospital); until then he never goes far below the floor.
    float lowest = hero->transform().Position().y;
    for (int i = 0; i < 250 && !hero->Dead && !hero->CurrentRagdoll(); ++i) {
        Frames(1, 0.02);
        lowest = std::min(lowest, hero->transform().Position().y);
    }
    EXPECT_TRUE(hero->Dead || hero->CurrentRagdoll());
    Engine::Vector3 at = hero->transform().Position();
    EXPECT_GT(std::hypot(at.x + 80, at.z + 80), 6) << "he drifted past where a 12 m floor ends";
    EXPECT_GT(lowest, 2.0f);
    EXPECT_LT(lowest, 4.5f);
}

}  // namespace
