/*
 * These tests drive the kill combo counter from the kill itself to the buffs it sets off.
 * ComboCount is fed victims, either directly at scheduled times or through EntityManager, and
 * answers with an overall and a per-weapon event whose multipliers the fixture records. The buff
 * components are then started by hand to check stacks, end times and the restoring of the hero's
 * values. The last group raises the weapon event itself, so that SpecialWeaponComboController is
 * tested without any counting. Time matters throughout: the counter's window is 3 s, and effects
 * and cooldowns end only as frames are stepped.
 */
#include "ai/entity_manager.h"
#include "combat/melee_weapon.h"
#include "combat/weapon_combo_controller.h"
#include "combat/weapon_controller.h"
#include "core/base_profile.h"
#include "platform/time.h"
#include "player/animation_controller.h"
#include "player/combo_manager.h"
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"
#include "vehicles/vehicle_status.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

using Game::Weapons::MeleeWeapon;
using Game::Weapons::SpecialWeaponComboController;
using W = Game::Weapons::WeaponNameList;

namespace {

// Runs actions in the physics step that first reaches their time, as kills
// made by the game's hits arrive.
class StepSchedule : public Engine::Component {
public:
    // Pairs of due time, on the TimeSinceStart clock, and action. Only the front entry is compared
    // with the clock, so entries must be appended in ascending order of time; an early one behind
    // a later one would wait for it.
    std::vector<std::pair<float, std::function<void()>>> due;
    void FixedUpdate() override {
        float now = Engine::Time::TimeSinceStart();
        // A loop rather than a single test, so that actions whose times fall inside the same step
        // all run in it, in order.
        while (!due.empty() && now >= due.front().first) {
            // The action is moved out and its entry erased before it runs, so an action that
            // appends to the list cannot invalidate the function being executed.
            auto action = std::move(due.front().second);
            due.erase(due.begin());
            action();
        }
    }
};

// Holds a hero with two weapons and a managers object carrying the counter. Every multiplier the
// counter announces is recorded, so tests can check the events sent as well as the final state.
class ComboTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        heroObject = Make("Hero");
        hero = heroObject->AddComponent<Player>();
        holder = heroObject->AddComponent<Game::Weapons::WeaponController>();
        fists = Weapon("Fists", W::Fists);
        pistol = Weapon("Pistol", W::Glock);
        managers = Make("Managers");
        // The object stays inactive while its components are added and configured, so the hero
        // reference and the window are in place before the managers first become active.
        managers->SetActive(false);
        managers->AddComponent<PlayerManager>()->CharacterObj = heroObject;
        access = managers->AddComponent<PlayerInteractionsManager>();
        deaths = managers->AddComponent<PlayerDieManager>();
        combos = managers->AddComponent<ComboManager>();
        combos->AutoСalculateMaxTime = false;
        // A fixed window of 3 s, with the automatic calculation off; the kill times in the cases
        // below are chosen around it.
        combos->MaxTimeBetweenKills = 3;
        managers->SetActive(true);
        schedule = Make("Schedule")->AddComponent<StepSchedule>();
        // Both listeners keep only the multiplier, in order of arrival. A restarted combo
        // therefore shows up as a fall back to 1 in the list.
        combos->OverallComboEvent.Add(
            [this](const ComboManager::ComboInfo& i) { overall.push_back(i.ComboMultiplier); });
        combos->WeaponComboEvent.Add(
            [this](const ComboManager::ComboInfo& i) { perWeapon.push_back(i.ComboMultiplier); });
        Frame();
    }
    void TearDown() override {
        // The managers go before the base class tears down the rest. The reference is checked
        // first, since it may no longer point to a live object.
        if (Engine::GameObject* m = managers.Get()) Engine::DestroyImmediate(m);
        EngineTest::TearDown();
    }
    // The weapon is a child of the hero, so it goes inactive with him. The default damage of 10 is
    // the base that the buff cases reckon from.
    MeleeWeapon* Weapon(const std::string& name, W kind, float damage = 10) {
        auto* weapon = Make(name, &heroObject->transform())->AddComponent<MeleeWeapon>();
        weapon->WeaponNameInList = kind;
        weapon->Damage = damage;
        return weapon;
    }
    // A vehicle victim comes back through the same HitEntity pointer, so ComboCount has to tell
    // the two apart by itself.
    HitEntity* Victim(bool vehicle = false) {
        Engine::GameObject* go = Make("Victim" + std::to_string(victims++));
        if (vehicle) return go->AddComponent<Game::Vehicle::VehicleStatus>();
        return go->AddComponent<HitEntity>();
    }
    // Steps frames until the schedule is empty and the given time has passed.
    void PlayUntil(float time) {
        while (Engine::Time::TimeSinceStart() < time || !schedule->due.empty()) Frame();
    }

    Engine::Ref<Engine::GameObject> managers;
    Engine::GameObject* heroObject = nullptr;
    Player* hero = nullptr;
    Game::Weapons::WeaponController* holder = nullptr;
    MeleeWeapon* fists = nullptr;
    MeleeWeapon* pistol = nullptr;
    PlayerInteractionsManager* access = nullptr;
    PlayerDieManager* deaths = nullptr;
    ComboManager* combos = nullptr;
    StepSchedule* schedule = nullptr;
    std::vector<int> overall, perWeapon;
    int victims = 0;
};

// ---------------------------------------------------------------- counting

struct Kill {
    // Seconds after the start of the test; the kills of a case must be listed in ascending order.
    float at;
    W weapon = W::Fists;   // the weapon in hand
    W kickMark = W::None;  // the victim's ability mark
    bool inCar = false;
    bool carVictim = false;
};

// One run of kills with the expected final counts and the exact list of events. The two lists can
// differ in length, because a kill may be counted without being announced for the weapon.
struct CountCase {
    std::string name;
    std::vector<Kill> kills;
    int overallAfter;
    int weaponAfter;
    W weaponOfCombo;
    std::vector<int> overallEvents;
    std::vector<int> weaponEvents;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of CountCase. It
// makes a failure show the case's name instead of a dump of the object's bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ComboCountTest : public ComboTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ComboCountTest, CountsKillsWithinTheWindow) {
    const CountCase& c = GetParam();
    float start = Engine::Time::TimeSinceStart();
    for (const Kill& k : c.kills)
        schedule->due.emplace_back(start + k.at, [this, k] {
            // The weapon in hand, the car and the victim's mark are all set just before the kill,
            // so each kill is counted under its own conditions. Any weapon other than Glock stands
            // for the fists here.
            holder->currentWeapon = k.weapon == W::Glock ? pistol : fists;
            access->inVehicle = k.inCar;
            HitEntity* victim = Victim(k.carVictim);
            victim->KilledByAbillity = k.kickMark;
            combos->ComboCount(victim);
        });
    // Stops as soon as the last kill has been made, so the counts are read before its own window
    // can run out.
    PlayUntil(start + c.kills.back().at);
    EXPECT_EQ(combos->OverallComboInfo().ComboMultiplier, c.overallAfter);
    EXPECT_EQ(combos->WeaponComboInfo().ComboMultiplier, c.weaponAfter);
    EXPECT_EQ(combos->WeaponComboInfo().WeaponNameInList, c.weaponOfCombo);
    EXPECT_EQ(overall, c.overallEvents);
    EXPECT_EQ(perWeapon, c.weaponEvents);
}

// The gaps decide the counts. Kills 2 s apart stay within the 3 s window, so four reach an overall
// 4, while the change to the pistol restarts the weapon count at 1. From 0.1 to 3.7 is 3.6 s and
// starts again; from 0.1 to 3.05 is 2.95 s and counts. In a car the weapon count still rises to 2,
// but its event list stays at {1}. A vehicle victim changes neither count and raises no event.
INSTANTIATE_TEST_SUITE_P(
    Combos, ComboCountTest,
    ::testing::Values(
        CountCase{"ThreeFistsThenAPistol",
                  {{0.1f}, {2.1f}, {4.1f}, {6.1f, W::Glock}},
                  4,
                  1,
                  W::Glock,
                  {1, 2, 3, 4},
                  {1, 2, 3, 1}},
        CountCase{"AGapLongerThanTheWindowStartsAgain", {{0.1f}, {3.7f}}, 1, 1, W::Fists, {1, 1}, {1, 1}},
        CountCase{"AGapJustInsideTheWindowCounts", {{0.1f}, {3.05f}}, 2, 2, W::Fists, {1, 2}, {1, 2}},
        CountCase{"InACarOnlyTheOverallComboIsAnnounced",
                  {{0.1f}, {1.1f, W::Fists, W::None, true}},
                  2,
                  2,
                  W::Fists,
                  {1, 2},
                  {1}},
        CountCase{"AVehicleIsNoKill", {{0.1f}, {1.1f, W::Fists, W::None, false, true}}, 1, 1, W::Fists, {1}, {1}},
        CountCase{"TheKickMarkBeatsTheWeaponInHand",
                  {{0.1f}, {1.1f, W::Fists, W::SuperKick}},
                  2,
                  1,
                  W::SuperKick,
                  {1, 2},
                  {1, 1}},
        // The window (0.5 + 3) runs out inside the frame whose physics step
        // makes the kill, before the frame's own expiry check: the kill starts
        // a new combo instead of replaying the old one.
        CountCase{"AKillInTheStepAfterTheWindowStartsANewCombo",
                  {{0.19f}, {0.49f}, {3.51f}},
                  1,
                  1,
                  W::Fists,
                  {1, 2, 1},
                  {1, 2, 1}}));

// Covers the path the other tests skip: OnDeath sees that the hero made the last hit and raises
// PlayerKillEvent, which the counter listens to.
TEST_F(ComboTest, KillsReachTheCounterThroughTheRegistryUntilItIsDestroyed) {
    HitEntity* victim = Victim();
    victim->LastHitOwner = hero;
    holder->currentWeapon = fists;
    EntityManager::Instance().OnDeath(victim);
    EXPECT_EQ(overall, std::vector<int>{1});
    // Compared as a difference, since other listeners may be registered. A counter that stayed
    // subscribed after its destruction would be called through a dead pointer at the next kill.
    size_t before = EntityManager::Instance().PlayerKillEvent.ListenerCount();
    Engine::DestroyImmediate(combos);
    EXPECT_EQ(EntityManager::Instance().PlayerKillEvent.ListenerCount(), before - 1);
}

TEST_F(ComboTest, TheWindowEndsTheComboAndTheMeterAndDeathResetsIt) {
    Engine::GameObject* panel = Make("Panel");
    combos->ComboPanel = panel;
    combos->ComboMeterText = Make("Text", &panel->transform())->AddComponent<Engine::Text>();
    combos->ComboMeterSlider = Make("Slider", &panel->transform())->AddComponent<Engine::Slider>();
    holder->currentWeapon = fists;
    Frame();
    combos->ComboCount(Victim());
    combos->UpdateComboMeter(1, "Fists", false);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(combos->ComboMeterText->GetText(), "X1 COMBO with Fists");
    Frames(45);  // 1.5 s
    // The slider shows the share of the window that is left: 45 frames of 1/30 s take 1.5 s of the
    // 3 s, which leaves 0.5. The 50 frames that follow bring the total to about 3.17 s, just past
    // the end.
    EXPECT_NEAR(combos->ComboMeterSlider->Value(), 0.5f, 0.02f);
    EXPECT_NEAR(combos->TimeLeft(), 1.5f, 0.05f);
    Frames(50);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(combos->previousKillTime, 0);
    EXPECT_EQ(combos->OverallComboInfo().ComboMultiplier, 0);

    // No frame passes between these kills and the death, so the reset can only come from the death
    // event and not from the window running out.
    combos->ComboCount(Victim());
    combos->ComboCount(Victim());
    deaths->PlayerDiedEvent.Raise(1);
    EXPECT_EQ(combos->OverallComboInfo().ComboMultiplier, 0);
    EXPECT_EQ(combos->WeaponComboInfo().ComboMultiplier, 0);
}

TEST_F(ComboTest, TheAutomaticWindowComesFromThePedestrianCount) {
    struct Case {
        int pedestrians;
        float mult;
        float window;
    };
    // A count of 0 and a count of 100 both end in a window of zero, the state whose meter is
    // checked in the next test.
    for (Case c : {Case{5, 1, 18}, Case{4, 2, 44}, Case{0, 1, 0}, Case{100, 1, 0}}) {
        Game::GlobalComponent::BaseProfile::StoreValue(int32_t(c.pedestrians), "MaxCountPedestrians");
        // A fresh counter is needed because the fixture's own has the automatic calculation turned
        // off. The pedestrian count is stored before it is created.
        auto* counter = Make("Counter")->AddComponent<ComboManager>();
        counter->AutoCalculateMult = c.mult;
        Frame();
        EXPECT_FLOAT_EQ(counter->maxTimeBetweenKills, c.window) << c.pedestrians;
        EXPECT_FLOAT_EQ(counter->MaxTimeBetweenKills, c.window);
        Engine::DestroyImmediate(counter->GetGameObject());
    }
}

// With no window, dividing the time left by its length would be 0 / 0, which is NaN and would fail
// the comparison with 0.
TEST_F(ComboTest, AWindowOfZeroShowsAnEmptySlider) {
    combos->maxTimeBetweenKills = 0;
    Engine::GameObject* panel = Make("Panel");
    combos->ComboPanel = panel;
    combos->ComboMeterText = Make("Text", &panel->transform())->AddComponent<Engine::Text>();
    combos->ComboMeterSlider = Make("Slider", &panel->transform())->AddComponent<Engine::Slider>();
    Frame();
    EXPECT_EQ(combos->ComboMeterSlider->Value(), 0);
}

TEST_F(ComboTest, APooledVictimForgetsItsAbilityMark) {
    HitEntity* victim = Victim();
    victim->KilledByAbillity = W::SuperKick;
    // Reinitialising has to clear the mark, because a mark takes precedence over the weapon in
    // hand and would credit the victim's next death to the old ability.
    victim->Initialization(true);
    EXPECT_EQ(victim->KilledByAbillity, W::None);
}

// ---------------------------------------------------------------- buffs

struct BuffCase {
    std::string name;
    bool stackable;
    int maxStacks;
    int comboMult;  // 0: not the stack count
    // Seconds after the first start at which StartEffect is called again, in ascending order.
    std::vector<float> starts;
    int stacks;
    float endAfterFirstStart;
    // Expected weapon damage after the last start: the base of 10 plus 1 for each stack that was
    // applied.
    float damage;
};

void PrintTo(const BuffCase& c, std::ostream* os) { *os << c.name; }

class BuffTest : public ComboTest, public ::testing::WithParamInterface<BuffCase> {};

TEST_P(BuffTest, StacksAndEndTime) {
    const BuffCase& c = GetParam();
    auto* buff = fists->GetGameObject()->AddComponent<DamageBurstCombo>();
    buff->StackableDuration = c.stackable;
    buff->MaxStacks = c.maxStacks;
    buff->MultAsStackCount = c.comboMult > 0;
    Frame();
    float first = Engine::Time::TimeSinceStart();
    ComboManager::ComboInfo info{W::Fists, c.comboMult, {}};
    // The small tolerance in the wait keeps float rounding of the clock from costing one extra
    // frame.
    for (float at : c.starts) {
        while (Engine::Time::TimeSinceStart() < first + at - 1e-4f) Frame();
        buff->StartEffect(info);
    }
    EXPECT_EQ(buff->currStacks, c.stacks);
    EXPECT_NEAR(buff->timeToStop - first, c.endAfterFirstStart, 0.05f);
    EXPECT_FLOAT_EQ(fists->Damage, c.damage);
    EXPECT_TRUE(buff->IsActive());
    // Once the end time has passed, the stacks must be gone and the damage back at exactly 10,
    // however many stacks there were.
    PlayUntil(first + c.endAfterFirstStart + 0.1f);
    EXPECT_FALSE(buff->IsActive());
    EXPECT_EQ(buff->currStacks, 0);
    EXPECT_FLOAT_EQ(fists->Damage, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Buffs, BuffTest,
    ::testing::Values(BuffCase{"ARestartCountsFromTheLastStart", false, 3, 0, {0, 1}, 2, 6, 12},
                      BuffCase{"AStackableDurationAddsUp", true, 3, 0, {0, 1}, 2, 10, 12},
                      BuffCase{
                          "StacksStopAtTheLimitTheTimeDoesNot", false, 3, 0, {0, 0.2f, 0.4f, 0.6f, 0.8f}, 3, 5.8f, 13},
                      BuffCase{"TheComboCountThenOneMore", false, 5, 2, {0}, 3, 5, 13},
                      // At the limit no stack is added, so the bonus is never applied.
                      BuffCase{"TheComboCountAtTheLimitAddsNothing", false, 5, 5, {0}, 5, 5, 10}));

TEST_F(ComboTest, DefenceBonusesComeFromTheRememberedDefence) {
    hero->Defence.SetValue(DamageType::Bullet, 0.2f);
    auto* buff = fists->GetGameObject()->AddComponent<DefenceBurstCombo>();
    buff->MaxStacks = 3;
    buff->DefencePerStack.SetValue(DamageType::Bullet, 0.1f);
    Frame();
    buff->StartEffect();
    buff->StartEffect();
    // Two stacks of 0.1 on top of the original 0.2. Stopping must return to the 0.2 remembered
    // from before, not to zero.
    EXPECT_NEAR(hero->Defence.GetValue(DamageType::Bullet), 0.4f, 1e-5f);
    buff->StopEffect();
    EXPECT_NEAR(hero->Defence.GetValue(DamageType::Bullet), 0.2f, 1e-5f);
}

TEST_F(ComboTest, SpeedBonusesScaleWalkingFlyingAndClimbing) {
    auto* controller = heroObject->AddComponent<AnimationController>();
    controller->SetSpeedMults({1, 2});
    controller->SetAirSpeed(6);
    controller->SetClimbingSpeed(2);
    auto* buff = fists->GetGameObject()->AddComponent<SpeedBurstCombo>();
    buff->MaxStacks = 2;
    buff->SpeedPercentPerStack = 25;
    Frame();
    buff->StartEffect();
    buff->StartEffect();
    // Two stacks of 25 percent add up to a factor of 1.5 on the original speeds: 1 and 2 become
    // 1.5 and 3, 6 becomes 9, and 2 becomes 3. Compounding them would give 1.5625 instead.
    EXPECT_FLOAT_EQ(controller->SpeedMults().x, 1.5f);
    EXPECT_FLOAT_EQ(controller->SpeedMults().y, 3);
    EXPECT_FLOAT_EQ(controller->AirSpeed(), 9);
    EXPECT_FLOAT_EQ(controller->ClimbingSpeed(), 3);
    buff->StopEffect();
    EXPECT_FLOAT_EQ(controller->AirSpeed(), 6);
    EXPECT_FLOAT_EQ(controller->ClimbingSpeed(), 2);
}

// The immunity has more than one holder, here the flight and the buff. After three starts and one
// stop the flight's hold must remain, and releasing that one must clear it; a buff that raised it
// per stack but lowered it once would leave the hero immune.
TEST_F(ComboTest, FallImmunityLowersOnlyWhatItRaised) {
    auto* buff = fists->GetGameObject()->AddComponent<ImuneToFallCombo>();
    buff->MaxStacks = 3;
    buff->CollisionInvul = true;
    Frame();
    hero->SetRDCollInvul(true);  // the flight's own
    for (int i = 0; i < 3; ++i) buff->StartEffect();
    EXPECT_TRUE(hero->RDCollInvul());
    EXPECT_FALSE(hero->RDExpInvul());
    buff->StopEffect();
    EXPECT_TRUE(hero->RDCollInvul());
    hero->SetRDCollInvul(false);
    EXPECT_FALSE(hero->RDCollInvul());
}

TEST_F(ComboTest, AHealthComboCanPassTheMaximum) {
    hero->Health.Max = 100;
    hero->Health.Current = 90;
    auto* buff = fists->GetGameObject()->AddComponent<HPRegenCombo>();
    Frame();
    buff->StartEffect(ComboManager::ComboInfo{W::Fists, 4, {}});
    // A multiplier of 4 heals 20 points, from 90 to 110, past the maximum of 100. At the same rate
    // 20 would heal 100, but the cap allows 50, hence 160 below.
    EXPECT_FLOAT_EQ(hero->Health.Current, 110);
    buff->StartEffect(ComboManager::ComboInfo{W::Fists, 20, {}});  // capped at half the maximum
    EXPECT_FLOAT_EQ(hero->Health.Current, 160);
}

TEST_F(ComboTest, APlaceholderMovesUnderTheCounter) {
    Engine::GameObject* effects = Make("Effects");
    effects->AddComponent<CombosPlaceholder>();
    Frame();
    EXPECT_EQ(effects->transform().Parent(), &managers->transform());
}

// ---------------------------------------------------------------- the weapon's controller

class ComboControllerTest : public ComboTest {
protected:
    // Gives the weapon a damage buff from multiplier 2 and a finisher from 5. Each call overwrites
    // the damage and enrage fields, so a test with two controllers must save the first pointers
    // before calling it again.
    SpecialWeaponComboController* Controller(MeleeWeapon* weapon) {
        auto* controller = weapon->GetGameObject()->AddComponent<SpecialWeaponComboController>();
        damage = weapon->GetGameObject()->AddComponent<DamageBurstCombo>();
        damage->MaxStacks = 5;
        enrage = weapon->GetGameObject()->AddComponent<EnrageCombo>();
        enrage->IsFinisher = true;
        enrage->EffectDuration = 4;
        controller->comboEffectTriggers.push_back({2, {damage}});
        controller->comboEffectTriggers.push_back({5, {enrage}});
        Frame();
        return controller;
    }
    // Raises the weapon event directly, as if the counter had reached this multiplier; no victim
    // is needed and no kill is counted.
    void Combo(int mult, W weapon = W::Fists) { combos->WeaponComboEvent.Raise({weapon, mult, {}}); }
    DamageBurstCombo* damage = nullptr;
    EnrageCombo* enrage = nullptr;
};

TEST_F(ComboControllerTest, TriggersStartFromTheirThreshold) {
    Controller(fists);
    Combo(1);
    EXPECT_FALSE(damage->IsActive());
    // 3 lies between the two thresholds: it reaches the trigger at 2 without having to equal it,
    // and leaves the one at 5 alone.
    Combo(3);
    EXPECT_TRUE(damage->IsActive());
    EXPECT_FALSE(enrage->IsActive());
    EXPECT_TRUE(combos->MeterShown());
    EXPECT_EQ(combos->MeterWeapon(), "Fists");
    EXPECT_EQ(combos->MeterMultiplier(), 3);
}

TEST_F(ComboControllerTest, AFinisherStopsTheOthersAndCoolsDown) {
    SpecialWeaponComboController* controller = Controller(fists);
    Combo(2);
    Combo(3);
    EXPECT_EQ(damage->currStacks, 2);
    Combo(5);
    EXPECT_TRUE(enrage->IsActive());
    // The trigger at 2 ran first in the same call: the finisher stopped it too.
    EXPECT_FALSE(damage->IsActive());
    EXPECT_FALSE(controller->comboAllowed);
    // 6 is above both thresholds, yet during the cooldown it starts nothing and does not show the
    // meter.
    Combo(6);
    EXPECT_FALSE(combos->MeterShown());
    EXPECT_FALSE(damage->IsActive());
    // 125 frames of 1/30 s are about 4.17 s, just over the finisher's EffectDuration of 4.
    Frames(125);  // past the 4 s cooldown
    EXPECT_TRUE(controller->comboAllowed);
    EXPECT_EQ(controller->stopCDTime, 0);
    Combo(2);
    EXPECT_TRUE(combos->MeterShown());
}

TEST_F(ComboControllerTest, AnotherWeaponsComboOnlyTurnsTheMeterOff) {
    Controller(fists);
    // The meter is switched on first, so that the other weapon's combo has something to turn off.
    combos->UpdateComboMeter(1, "Fists", false);
    Combo(3, W::Glock);
    EXPECT_FALSE(damage->IsActive());
    EXPECT_FALSE(combos->MeterShown());
}

TEST_F(ComboControllerTest, EveryControllerStopsItsEffectsOnAVehicleEntryAndOnDeath) {
    Controller(fists);
    // Saved here because the next Controller call points the damage field at the pistol's buff.
    DamageBurstCombo* fistDamage = damage;
    Controller(pistol);
    DamageBurstCombo* pistolDamage = damage;
    Combo(3);
    Combo(3, W::Glock);
    ASSERT_TRUE(fistDamage->IsActive());
    ASSERT_TRUE(pistolDamage->IsActive());
    hero->PlayerGetInOutVehicleEvent.Raise(true);
    EXPECT_FALSE(fistDamage->IsActive());
    EXPECT_FALSE(pistolDamage->IsActive());
    Combo(3);
    deaths->PlayerDiedEvent.Raise(2);
    EXPECT_FALSE(fistDamage->IsActive());
}

TEST_F(ComboControllerTest, AGoneWeaponOrAnInactiveHeroHearsNoCombos) {
    Controller(fists);
    size_t listeners = combos->WeaponComboEvent.ListenerCount();
    Engine::DestroyImmediate(fists->GetGameObject());
    EXPECT_EQ(combos->WeaponComboEvent.ListenerCount(), listeners - 1);
    // Raised once more with the fists gone: a listener left behind would be called on a destroyed
    // component.
    Combo(3);

    Controller(pistol);
    // The pistol is a child of the hero, so this makes its controller inactive as well, and the
    // combo must add no stack.
    heroObject->SetActive(false);
    Combo(3, W::Glock);
    EXPECT_EQ(damage->currStacks, 0);
}

}  // namespace
