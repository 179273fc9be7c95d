/*
 * Runs the poison rule beside a zombie generator in small fixed time steps and checks a value that
 * grows while the player hits no enemy, drains health at its maximum and falls with each counted
 * hit. The generator supplies the enemies, their damage events lower the value, and the value
 * itself is reached through static calls on ZombiePosionTimer. Both rules are begun, stepped and
 * restarted with the generator first. The last test is separate: it checks health and attack
 * modifiers that read a curve at the survival time or the wave number.
 */
#include "quests/zombie_poison.h"
#include "quests/npc_generator_interpreters.h"
#include "quests/survival_timer.h"
#include "support/hero_fixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Vorlan::GameModes;
using namespace Vorlan::GameModes::Inheritors;
using namespace Vorlan::SpawnSystem;

namespace {

// A scene with one spawn point and one kind of enemy, with round settings so that the expected
// poison values can be worked out by hand.
class ZombiePoison : public TestSupport::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        // A fixed seed makes the generator's random draws the same in every run.
        Engine::Random::InitState(5);
        zombie = Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": "Zombie", "layer": 9, "components": {"RagdollableHitEntity": {}}})"),
            "Zombie");
        modifier.SetName("Tough");
        modifier.m_Health = 300;
        data.SetName("Horde");
        GenerableBlock block;
        block.Subblocks.push_back(GenerableSubblock{5, zombie->GetComponent<HitEntity>(), &modifier});
        data.m_Blocks = {block};
        generator.SetName("Spawner");
        generator.m_GenerableData = &data;
        generator.m_SpawnPoints = {SpatialPoint{{10, 0.5f, 10}, Engine::Quaternion::Identity()}};
        // Bit 9 is the layer given to the zombie template above; change the two together.
        generator.m_SpawnMask = 1 << 9;
        poison.SetName("Poison");
        poison.IncreaseTime = 3;
        poison.DecreaseTime = 2;
        poison.MaxTime = 10;
        // A share of the maximum health per second, so one pass at full poison takes 0.05 * Max /
        // 32.
        poison.PercentDamagePerSecond = 0.05f;
        poison.ZombieGenerator = &generator;
        // Counting the calls, not just noting them, lets a test see that staying at the maximum
        // does not announce it again.
        ZombiePosionTimer::OnActivate().Add([this] { ++activations; });
        ZombiePosionTimer::OnDeactivate().Add([this] { ++deactivations; });
    }

    // Mode passes of 1/32 s, a time that sums exactly: generator first, then the poison.
    static constexpr double Dt = 1.0 / 32;
    // 32 passes make one second.
    void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            Frame(Dt);
            generator.RuleProcess();
            poison.RuleProcess();
        }
    }
    void Hit(HitEntity* e, HitEntity* owner, float damage) { e->OnHit(DamageType::Bullet, owner, damage, {}, {}, 0); }

    Engine::GameObject* zombie = nullptr;
    // These refer to each other by address. Members are destroyed in reverse order, so the poison
    // goes before its generator, and the generator before its data and modifier.
    SimpleHitEntityModifier modifier;
    GenerableData data;
    SimpleNPCGeneratorInterpreter generator;
    ZombiePosionInterpreter poison;
    int activations = 0, deactivations = 0;
};

}  // namespace

TEST_F(ZombiePoison, GrowsAfterTheCalmDamagesAtTheMaximumAndDropsPerHit) {
    Player* hero = MakeHero();
    // Hits are judged by the owner's faction, so the hero needs the player's before striking.
    hero->Faction = Faction::Player;
    generator.RuleBegin();
    poison.RuleBegin();
    Passes(33);  // the first attempt: 33/32 s exceeds the 1 s interval
    ASSERT_EQ(generator.EntityCount(), 1);
    HitEntity* enemy = generator.Entities[0].Get();

    // Brings the total to 96 passes, exactly 3 s. IncreaseTime has to be exceeded, not just
    // reached, so growth begins with pass 97.
    Passes(96 - 33);  // 3 s since the start: still calm
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 0);
    Passes(1);
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 1.0f / 32);
    Passes(318);  // 319/32 s of growth
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 319.0f / 32);
    EXPECT_EQ(activations, 0);
    float before = hero->Health.Current;
    // The 320th growing pass reaches 320/32 = 10, which is MaxTime. Activation and the first
    // damage both fall in this same pass.
    Passes(1);
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 10);
    EXPECT_TRUE(ZombiePosionTimer::Activate());
    EXPECT_EQ(activations, 1);
    EXPECT_NEAR(hero->Health.Current, before - 0.05f * hero->Health.Max / 32, 1e-3f);
    // More passes keep the value clamped at 10 and raise no second activation.
    Passes(10);
    EXPECT_EQ(activations, 1);
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 10);

    // A hit by another faction does not count; the player's does.
    auto* other = Make("Stranger")->AddComponent<HitEntity>();
    other->Faction = Faction::Zombie;
    Hit(enemy, other, 1);
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 10);
    // Takes off DecreaseTime, 10 - 2 = 8. Leaving the maximum raises the deactivation, and the hit
    // starts a new calm of 3 s.
    Hit(enemy, hero, 1);
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 8);
    EXPECT_EQ(deactivations, 1);
    before = hero->Health.Current;
    Passes(96);  // calm again for 3 s: no growth, no damage
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 8);
    EXPECT_FLOAT_EQ(hero->Health.Current, before);
    Passes(1);
    EXPECT_GT(ZombiePosionTimer::Value(), 8);

    // A hit without an owner counts; a killing hit lowers it once.
    ZombiePosionTimer::SetValue(8);
    Hit(enemy, nullptr, 1);
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 6);
    // The damage is far above the modifier's 300 health. The blow is both a hit and a death, yet
    // the value drops by 2 only once, from 6 to 4.
    Hit(enemy, hero, 10000);
    EXPECT_TRUE(enemy->IsDead());
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 4);
    EXPECT_EQ(std::count(generator.Entities.begin(), generator.Entities.end(), Engine::Ref<HitEntity>(enemy)), 0);
}

// The pool hands the same enemy out again after a restart: it must count once.
TEST_F(ZombiePoison, ReSpawnedEnemyAfterARestartLowersThePoisonOncePerHit) {
    MakeHero();
    generator.RuleBegin();
    poison.RuleBegin();
    // 51 passes are about 1.6 s: past the first spawn attempt after 1 s and short of a second one,
    // so exactly one enemy exists.
    Passes(51);
    ASSERT_EQ(generator.EntityCount(), 1);
    HitEntity* first = generator.Entities[0].Get();
    generator.RuleRestart();
    poison.RuleRestart();
    // The restart has to drop the old subscription. If it stayed, the respawned enemy would have
    // two, and one hit would lower 10 to 6 instead of 8.
    EXPECT_EQ(first->DamageEvent.ListenerCount(), 0u);
    Passes(51);
    ASSERT_EQ(generator.EntityCount(), 1);
    HitEntity* again = generator.Entities[0].Get();
    EXPECT_EQ(again, first);
    ZombiePosionTimer::SetValue(10);
    Hit(again, nullptr, 1);
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 8);
    poison.RuleEnd();
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 0);
}

TEST_F(ZombiePoison, DeadPlayerTakesNoPoisonAndNoPlayerMeansNoDamage) {
    poison.ZombieGenerator = nullptr;
    poison.RuleBegin();
    // 700 passes are almost 22 s, while 3 s of calm and 10 s of growth need 13, so the value also
    // spends time at the maximum with nobody to damage.
    Passes(700);  // no player at all: it only grows
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 10);
    Player* hero = MakeHero();
    hero->Die();
    // Read after the death, so that only a change made by the poison could show.
    float before = hero->Health.Current;
    Passes(50);
    EXPECT_FLOAT_EQ(hero->Health.Current, before);
    EXPECT_FLOAT_EQ(ZombiePosionTimer::Value(), 10);
}

// Health from a curve over survival minutes or the wave, the straight line
// past the last key, and 1 for a wave counter of -1.
TEST_F(ZombiePoison, DifficultyCurvesFollowTheirDrivingValue) {
    auto curve = Engine::Json::Parse(R"({"keys": [[0, 100], [2, 200], [3, 400]]})");
    auto load = [&](const char* type, const char* name, const std::string& fields) {
        return Rt().RegisterAsset(
            Engine::Json::Parse(std::string(R"({"type": ")") + type + R"(", "name": ")" + name + "\", " + fields + "}"),
            "curves.json");
    };
    // The cast gives null if the loaded asset is of another type; the ASSERT below stops the test
    // before such a pointer is used.
    auto* survival = dynamic_cast<SurvivalHitEntityModifier*>(
        load("SurvivalHitEntityModifier", "SurvivalHealth",
             "\"HealthCurve\": " + curve.dump() + R"(, "HealthInfiniteCoef": 100, "HealthInfiniteOffset": 50)"));
    auto* attack = dynamic_cast<SurvivalAttackModifier*>(
        load("SurvivalAttackModifier", "SurvivalBite", "\"MultiplayCurve\": " + curve.dump()));
    auto* wave = dynamic_cast<WaveHitEntityModifier*>(
        load("WaveHitEntityModifier", "WaveHealth", "\"HealthCurve\": " + curve.dump()));
    auto* waveAttack = dynamic_cast<WaveAttackModifier*>(
        load("WaveAttackModifier", "WaveBite", "\"MultiplayCurve\": " + curve.dump()));
    ASSERT_TRUE(survival && attack && wave && waveAttack);
    EXPECT_FLOAT_EQ(survival->LastCurveTime(), 3);
    EXPECT_FLOAT_EQ(attack->LastCurveTime, 3);

    // Built from the same JSON, so the expected values need no assumption about the curve's shape
    // between its keys.
    Engine::AnimationCurve reference(curve);
    SurvivalTimer::Start();
    for (int i = 0; i < 1500; ++i) Frame(0.1);  // 150 s
    // 150 s are 2.5 minutes. Health reads the curve at 2.5, while the attack drops the fraction
    // and reads it at 2, where the key gives 200. The tolerance allows for the rounding of 1500
    // steps of 0.1.
    EXPECT_NEAR(survival->ModifyHealth(), reference.Evaluate(2.5f), 0.5f);
    EXPECT_FLOAT_EQ(attack->Scale(), reference.Evaluate(2));
    Vorlan::AttaskSystem::Attack blow(10, {});
    // The scale is applied before the blow, 10 * 200 = 2000; PostModify returns the plain 10.
    EXPECT_FLOAT_EQ(attack->PreModify(blow), 10 * reference.Evaluate(2));
    EXPECT_FLOAT_EQ(attack->PostModify(blow), 10);
    for (int i = 0; i < 1500; ++i) Frame(0.1);  // 300 s: past the last key
    // Five minutes lie past the last key at 3, so the line takes over: HealthInfiniteCoef * 5 +
    // HealthInfiniteOffset = 550.
    EXPECT_NEAR(survival->ModifyHealth(), 100 * 5 + 50, 0.5f);

    ArenaWave::Reset();
    EXPECT_FLOAT_EQ(wave->ModifyHealth(), 1);
    EXPECT_FLOAT_EQ(waveAttack->Scale(), 1);
    ArenaWave::Next();
    // Reset leaves the counter at -1, so two steps bring it to wave 1.
    ArenaWave::Next();
    HitEntity* enemy = Make("Enemy")->AddComponent<HitEntity>();
    // Modify sets the maximum and the current health alike, so the enemy starts at full health.
    wave->Modify(enemy);
    EXPECT_FLOAT_EQ(enemy->Health.Max, reference.Evaluate(1));
    EXPECT_FLOAT_EQ(enemy->Health.Current, reference.Evaluate(1));

    // Stays empty if nothing is thrown, and then the search at the end fails, so a silent load is
    // caught too.
    std::string error;
    try {
        load("WaveAttackModifier", "Broken", R"("MultiplayCurve": {"keys": 3})");
    } catch (const Engine::EngineError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("asset 'Broken'.MultiplayCurve"), std::string::npos) << error;
}
