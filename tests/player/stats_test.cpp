// Character stats, their displays, and the upgrade levels of the player's stats.
#include "core/base_profile.h"
#include "core/persistant_data.h"
#include "player/character_stat.h"
#include "player/character_stat_display.h"
#include "player/player.h"
#include "player/stats_manager.h"
#include "support/hero_fixture.h"

#include <vector>

using Game::Character::Stats::NameOf;
using Game::Character::Stats::StatsList;
using Game::Character::Stats::StatsManager;
using Game::Character::Stats::StatsMas;
using Game::GlobalComponent::BaseProfile;
using Game::GlobalComponent::PersistantData;

namespace {

// Records what a stat tells its display.
struct RecordingDisplay : CharacterStatDisplay {
    // One entry per call, in call order: the amount on display at each refresh, and the change
    // each effect was asked for.
    std::vector<float> shown, changes;
    void UpdateDisplayValue() override { shown.push_back(current); }
    void OnChanged(float amount) override { changes.push_back(amount); }
};

class Stats : public TestSupport::HeroTest {
protected:
    // The stat reports through this pointer, so attach the recorder before the calls that a test
    // wants to see.
    RecordingDisplay* Display(CharacterStat& stat) {
        auto* d = Make("Display")->AddComponent<RecordingDisplay>();
        stat.StatDisplay = d;
        return d;
    }
};

TEST_F(Stats, ChangesClampAndStillShowTheAskedChange) {
    CharacterStat s("Stamina", 100, 0);
    RecordingDisplay* display = Display(s);
    // Setup takes the current amount first and the maximum second, the reverse of the displays'
    // Setup.
    s.Setup(30, 100);
    // From 30 the stat can only lose 30, yet the display hears -1000. In the same way +50 from 90
    // adds 10 and is reported as 50.
    s.Change(-1000);
    EXPECT_EQ(s.Current, 0);
    s.Setup(90, 100);
    s.Change(50);
    EXPECT_EQ(s.Current, 100);
    ASSERT_EQ(display->changes, (std::vector<float>{-1000, 50}));
    EXPECT_EQ(display->shown.back(), 100);
    // SetAmount and Set clamp too, without the change effect.
    s.SetAmount(-30);
    s.Set(500);
    EXPECT_EQ(s.Current, 100);
    EXPECT_EQ(display->changes.size(), 2u);
}

TEST_F(Stats, RegenerationIsComputedOnceAndClampsOnTheNextStep) {
    // Setup takes an amount above the maximum as it is; the next step clamps it.
    CharacterStat over("Health", 100, 5);
    over.Setup(150, 100);
    EXPECT_EQ(over.Current, 150);
    over.DoFixedUpdate();
    EXPECT_EQ(over.Current, 100);

    CharacterStat none("Health", 100, 0);
    // With a rate of 0 no step regenerates and the cached updater is never created.
    none.Setup(10, 100);
    for (int i = 0; i < 10; ++i) none.DoFixedUpdate();
    EXPECT_EQ(none.Current, 10);
    EXPECT_FALSE(none.slowUpdateProc.has_value());

    CharacterStat s("Stamina", 100, 100.0f / 60);
    s.Setup(0, 100);
    s.DoFixedUpdate();
    // One fixed step is 0.02 s, so a rate of 100 / 60 per second adds about 0.033.
    EXPECT_FLOAT_EQ(s.Current, 100.0f / 60 * 0.02f);
    ASSERT_TRUE(s.slowUpdateProc.has_value());
    // A later change of the rate does not reach a stat that already regenerated.
    s.RegenPerSecond = 50;
    s.DoFixedUpdate();
    // The first step fixed the amount per step. Had the new rate of 50 been used, the second step
    // alone would have added 1.
    EXPECT_FLOAT_EQ(s.Current, 2 * (100.0f / 60 * 0.02f));
}

TEST_F(Stats, TheListKeepsItsNumbersAndNames) {
    struct Pin {
        StatsList stat;
        int number;
        const char* name;
    };
    // The names matter beyond display: a level is saved in the profile under its stat's name, so
    // renaming one would lose the levels players already have.
    for (const Pin& p :
         {Pin{StatsList::none, -1, "none"}, Pin{StatsList::Health, 0, "Health"},
          Pin{StatsList::SuperFlySprintStaminaCost, 12, "SuperFlySprintStaminaCost"},
          Pin{StatsList::CarHealth, 21, "CarHealth"}, Pin{StatsList::HealthPickupChance, 50, "HealthPickupChance"},
          Pin{StatsList::BodyArmorPickupChance, 51, "BodyArmorPickupChance"}}) {
        EXPECT_EQ(static_cast<int>(p.stat), p.number) << p.name;
        EXPECT_EQ(NameOf(p.stat), p.name);
    }
    // 30 is a number without an entry, between CarHealth and HealthPickupChance. It gives an empty
    // name instead of failing.
    EXPECT_EQ(NameOf(static_cast<StatsList>(30)), "");
}

TEST_F(Stats, ValuesComeFromTheRowAtTheSavedLevel) {
    Player* hero = MakeHero();
    StatsManager& stats = hero->stats;
    // The saved level is the index into a row's values. At level 2 the first Stamina row would
    // give 140 and the second gives 30.
    stats.upgradeValues = {{"", StatsList::Stamina, {100, 120, 140, 160, 180, 200}, 0},
                           {"", StatsList::Stamina, {10, 20, 30, 40, 50, 60}, 0},
                           {"", StatsList::MeleeWeaponDamage, {1, 2}, 0},
                           {"", StatsList::ScatterBullets, {}, 0}};
    StatsManager::SaveStat(StatsList::Stamina, 2);
    // The later row of a stat wins; a stat without a row reads 0.
    EXPECT_EQ(stats.GetPlayerStat(StatsList::Stamina), 30);
    // Saving the level already refreshed the live player, without a call to Init. The regeneration
    // rate follows the maximum: a sixtieth of it per second, so an empty bar fills in a minute.
    EXPECT_EQ(stats.stamina.Max, 30);
    EXPECT_FLOAT_EQ(stats.stamina.RegenPerSecond, 30.0f / 60);
    EXPECT_EQ(stats.GetPlayerStat(StatsList::CarHealth), 0);
    // An empty row reads 0.
    EXPECT_EQ(stats.GetPlayerStat(StatsList::ScatterBullets), 0);

    // A saved level outside the row (an older save, or an edited one) reads the
    // row's nearest end, logs, and stays saved as it was.
    ExpectError("outside its");
    // These go straight into the profile under the bare stat name. Level 9 is past the end of {1,
    // 2} and reads its last value, 2; level -3 reads the first value of the later Stamina row, 10.
    BaseProfile::StoreValue<int32_t>(9, "MeleeWeaponDamage");
    BaseProfile::StoreValue<int32_t>(-3, "Stamina");
    stats.Init();
    EXPECT_EQ(stats.GetPlayerStat(StatsList::MeleeWeaponDamage), 2);
    EXPECT_EQ(stats.GetPlayerStat(StatsList::Stamina), 10);
    // GetStat returns the saved level, while GetPlayerStat returns the value the row holds for it.
    // Only the latter is limited to the row.
    EXPECT_EQ(StatsManager::GetStat(StatsList::MeleeWeaponDamage), 9);
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Error, "saved level 9 of MeleeWeaponDamage"));
}

TEST_F(Stats, LevelsAreTypedProfileIntsSavedAtOnce) {
    // A missing level reads 0 and is stored.
    EXPECT_FALSE(PersistantData::HasKey("v1_3_SpecialStat2"));
    // Reading has a side effect here: the lookup itself creates the key, which is the stat's name
    // behind the profile's prefix.
    EXPECT_EQ(StatsManager::GetStat(StatsList::SpecialStat2), 0);
    EXPECT_TRUE(PersistantData::HasKey("v1_3_SpecialStat2"));
    // Compared as a difference, since earlier calls may have saved too. Exactly one more save
    // means the level is written at once, not left for a later flush.
    uint64_t saves = PersistantData::SaveCount();
    StatsManager::SaveStat(StatsList::MeleeWeaponAttackSpeed, 3);
    EXPECT_EQ(PersistantData::SaveCount(), saves + 1);
    // The fallback of -1 tells a missing key from a stored level.
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>("MeleeWeaponAttackSpeed", -1), 3);
    // The raw string is the JSON form of an int32_t, so reader and writer must agree on that type.
    EXPECT_EQ(PersistantData::GetString("v1_3_MeleeWeaponAttackSpeed"),
              Game::GlobalComponent::ZarpoSerializier::JSONSerialize(int32_t{3}));
}

TEST_F(Stats, TheInstanceFollowsTheLivePlayerAcrossSceneLoads) {
    Player* first = MakeHero();
    // The instance is a pointer to the player's own member, so it must not outlive that player.
    ASSERT_EQ(StatsManager::Instance(), &first->stats);
    // A single-mode load replaces the current scene and takes the first hero with it; `first` must
    // not be used after this.
    Rt().LoadSceneFromJson(Engine::Json::Parse(R"({"name": "Next", "roots": []})"), "test",
                           Engine::LoadSceneMode::Single);
    EXPECT_EQ(StatsManager::Instance(), nullptr);
    // An upgrade with no live player only stores the level.
    StatsManager::SaveStat(StatsList::Stamina, 1);

    Engine::GameObject* second = Make("Second");
    auto* hero = second->AddComponent<Player>();
    hero->stats.upgradeValues = {{"", StatsList::Stamina, {100, 150, 200, 250, 300, 350}, 0}};
    // Init picks up level 1, stored while no player was alive, and so sets the maximum to 150. The
    // rows have to be filled in before it runs.
    hero->stats.Init();
    EXPECT_EQ(StatsManager::Instance(), &hero->stats);
    EXPECT_EQ(hero->stats.stamina.Max, 150);
    // With a live player the same call also refreshes the maximum, from 150 to 200.
    StatsManager::SaveStat(StatsList::Stamina, 2);
    EXPECT_EQ(hero->stats.stamina.Max, 200);
}

TEST_F(Stats, UpgradesRefillButKeepTheCachedRegenerationRate) {
    Player* hero = MakeHero();
    // No level is saved for this stat yet, so it reads level 0, which is 1 health per second.
    hero->stats.upgradeValues.push_back({"", StatsList::HealthRegeneration, {1, 2, 3, 4, 5, 6}, 0});
    hero->UpdateStats();
    // Both stats are lowered so that health has room to regenerate and the refill further down can
    // be seen.
    hero->Health.Change(-50);
    hero->stats.stamina.Change(-50);
    // This step caches the regeneration per step, 1 * 0.02. It has to come before the upgrade, or
    // the new rate would be the one cached.
    Steps(1);
    float perStep = hero->Health.regenStore;
    EXPECT_FLOAT_EQ(perStep, 1 * 0.02f);
    // The upgrade screen: the level, then the player's refresh.
    StatsManager::SaveStat(StatsList::HealthRegeneration, 4);
    hero->UpdateStats();
    EXPECT_EQ(hero->Health.Current, 100);  // refilled, as the game does on every upgrade
    EXPECT_EQ(hero->stats.stamina.Current, 100);
    // The field does take the new value, 5 at level 4, but the steps keep using the cached amount:
    // 50.02 after the next one, not 50.1.
    EXPECT_EQ(hero->Health.RegenPerSecond, 5);
    hero->Health.Change(-50);
    Steps(1);
    EXPECT_FLOAT_EQ(hero->Health.Current, 50 + perStep);  // the old rate until a reload
}

TEST_F(Stats, DisplaysShowTheAmountAndBlinkWhenSeen) {
    Engine::GameObject* textObject = Make("Text");
    textObject->AddComponent<Engine::Text>();
    auto* text = textObject->AddComponent<StatText>();
    // The displays take the maximum first, then the amount. 99.6 reads as 100 and is not cut down
    // to 99.
    text->Setup(100, 99.6f);
    EXPECT_EQ(textObject->GetComponent<Engine::Text>()->GetText(), "100");

    Engine::GameObject* barObject = Make("Bar");
    // The bar stays inactive until its slider, its blinking child and the StatBar are all in
    // place, so it first becomes active fully built.
    barObject->SetActive(false);
    auto* slider = barObject->AddComponent<Engine::Slider>();
    Engine::GameObject* blink = Make("Blink", &barObject->transform());
    blink->AddComponent<Engine::Image>();
    auto* blinking = blink->AddComponent<Engine::Animator>();
    // The trigger moves the layer from Off to On. On does not loop and has no transition out, so
    // the layer stays there once the blink has been triggered.
    blinking->SetController(Engine::AnimatorController::FromJson(
        Engine::Json::Parse(R"({"parameters": [{"name": "Blink", "type": "trigger"}],
            "clips": {"Off": {"length": 1}, "On": {"length": 0.3, "loop": false}},
            "layers": [{"name": "Base", "states": [{"name": "Off", "clip": "Off"}, {"name": "On", "clip": "On"}],
                        "transitions": [{"from": "Off", "to": "On", "conditions": [{"parameter": "Blink", "mode": "if"}]}]}]})"),
        "Blink"));
    auto* bar = barObject->AddComponent<StatBar>();
    barObject->SetActive(true);
    bar->Setup(200, 50);
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);

    CharacterStat stamina("Stamina", 200, 0);
    stamina.StatDisplay = bar;
    stamina.Setup(200, 200);
    barObject->SetActive(false);
    // Nobody can see the hidden bar, so the blink is put off. Two changes leave one flag set, not
    // a count of blinks.
    stamina.Change(-20);
    stamina.Change(-20);
    EXPECT_TRUE(bar->delayedBlink);
    barObject->SetActive(true);
    // Activation uses up the flag and fires the blink; the frame after it lets the animator take
    // the transition.
    EXPECT_FALSE(bar->delayedBlink);
    Frame();
    EXPECT_TRUE(blinking->GetCurrentAnimatorStateInfo(0).IsName("On"));
    Frames(20);
    EXPECT_TRUE(blinking->GetCurrentAnimatorStateInfo(0).IsName("On"));  // once, not twice over
    // The amount was kept up to date as well: 200 - 20 - 20 = 160, and 160 / 200 = 0.8.
    EXPECT_FLOAT_EQ(slider->Value(), 0.8f);
}

}  // namespace
