// The player's physics step: move states and the camera configuration each
// names, the control sub-panel, the sprint shake, stamina and drowning.
#include "camera/effect_manager.h"
#include "player/character_stat_display.h"
#include "player/control_panels.h"
#include "support/hero_fixture.h"
#include "ui/danger_indicator.h"
#include "ui/menu_panel_manager.h"

#include <string>
#include <vector>

using Engine::Vector3;
using MoveState = Player::MoveState;
namespace Effects = Game::Character::CameraEffects;

namespace {

// Adds to the hero the parts that the physics step reports to: a control panel whose shown
// sub-panel can be read back, and a gun that is not yet in hand. Flight is allowed, so the tests
// can reach the flying states.
class PlayerStep : public TestSupport::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        MakeHero({}, [](Player&, AnimationController& c) { c.useSuperFly = true; });
        // The character panel with its walking and flying sub-panels.
        Engine::GameObject* controls = Make("Controls");
        // The panel tree is completed while inactive, so the managers find their first panel and
        // sub-panels when they are enabled.
        controls->SetActive(false);
        Engine::GameObject* character = Make("Character", &controls->transform());
        subPanels = character->AddComponent<SubPanelsController>();
        subPanels->controlsType = ControlsType::Character;
        // The order sets the indices that the tests compare: 0 is walking and 1 is flying.
        for (const char* name : {"Walking", "Flying"}) {
            Engine::GameObject* sub = Make(name, &character->transform());
            sub->AddComponent<SubPanel>();
            subPanels->ControlPanels.emplace_back(sub);
        }
        controls->AddComponent<Game::UI::MenuPanelManager>()->FirstOpen = subPanels->GetAnimator();
        controls->AddComponent<ControlsPanelManager>();
        controls->SetActive(true);
        gun = Make("Pistol", &player->transform())->AddComponent<Game::Weapons::RangedWeapon>();
        gun->Name = "Pistol";
        Steps(10);
    }
    // Returns null until a sprint shake has been created, so callers must check before asking
    // whether it plays.
    Effects::CameraEffect* Shake() const { return effects->GetComponent<Effects::SprintShake>(); }

    SubPanelsController* subPanels = nullptr;
    Game::Weapons::RangedWeapon* gun = nullptr;
};

// One row of the table: the held inputs and the situation come first, then the state the player is
// put in before the step, and last what that single step must produce.
struct MoveCase {
    const char* name;
    bool sprint, aim, fire, crouch;
    bool grounded;  // false: a step into the air
    bool flying;    // the base state is flight
    float stamina;
    bool withGun;
    MoveState prior;
    MoveState state;
    const char* configuration;  // "" when none is named
    int subPanel;               // -1 when none is shown
    bool shake;
};
// The test list names each case by this: the default print shows the
// case's bytes, pointers and padding included, which differ between runs.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveStates : public PlayerStep, public ::testing::WithParamInterface<MoveCase> {};

// The inputs are held and carried to their slots by one frame. Only then are the prior state,
// stamina, panel and recorded names overwritten, so the results come from the last frame alone.
TEST_P(MoveStates, StateConfigurationPanelAndShake) {
    const MoveCase& c = GetParam();
    if (c.withGun) holder->currentWeapon = gun;
    if (!c.grounded) {
        player->transform().SetPosition({0, 20, 0});
        Steps(5);
        // The rows for the air mean nothing if the controller still sees ground, so the test stops
        // here when the lift had no effect.
        ASSERT_FALSE(controller->AnimOnGround());
    }
    if (c.sprint) Hold("Sprint");
    if (c.aim) Hold("Aim");
    if (c.fire) Hold("Fire");
    if (c.crouch) Hold("Crouch");
    Frame(Step);  // the input step writes the slots; the next physics step reads them
    // Has to follow the frame above, whose own physics step could otherwise replace the prior
    // state.
    player->state = c.prior;
    player->defMoveState = c.flying ? MoveState::Fly : MoveState::Default;
    // A real sprint would have started the shake already. Without it, the rows that leave a sprint
    // could not show that the shake is stopped.
    if (c.prior == MoveState::Sprint) {
        Effects::CameraEffect* shake = effects->Create(Effects::Type::SprintShake);
        shake->Loop = true;
        shake->Play();
    }
    // Set just before the step. The sprint row with 0.2 stays below the sprint cost of 0.4, so the
    // sprint is refused and the held crouch decides the state.
    player->stats.stamina.Setup(c.stamina, 100);
    // -1 stands for "no panel shown by this step", so a row that expects -1 also proves that the
    // panel was left alone.
    subPanels->currentPanelIndex = -1;
    thirdPerson->named.clear();
    Frame(Step);

    EXPECT_EQ(player->state, c.state);
    // An empty list means that the step named no configuration; otherwise the last name is the one
    // that counts.
    EXPECT_EQ(thirdPerson->named.empty() ? "" : thirdPerson->named.back(), c.configuration);
    EXPECT_EQ(subPanels->currentPanelIndex, c.subPanel);
    Effects::CameraEffect* shake = Shake();
    EXPECT_EQ(shake && shake->Playing(), c.shake);
}

// clang-format off
const MoveCase kMoveCases[] = {
    //name                    sprint aim    fire   crouch ground fly    stam   gun    prior                state                config            panel shake
    {"SprintOnTheGround",     true,  false, false, false, true,  false, 100,   false, MoveState::Default, MoveState::Sprint,    "Sprint",         -1,   true},
    {"SprintInTheAirOnFoot",  true,  false, false, false, false, false, 100,   false, MoveState::Default, MoveState::Default,   "",               -1,   false},
    {"SprintEndsInTheAir",    true,  false, false, false, false, false, 100,   false, MoveState::Sprint,  MoveState::Default,   "Default",        0,    false},
    {"SprintWithoutStamina",  true,  false, false, true,  true,  false, 0.2f,  false, MoveState::Default, MoveState::Crouch,    "Crouch",         -1,   false},
    {"GunAimedWithoutFire",   false, true,  false, false, true,  false, 100,   true,  MoveState::Default, MoveState::Aim,       "MeleeAim",       -1,   false},
    {"GunAimedAndFired",      false, true,  true,  false, true,  false, 100,   true,  MoveState::Default, MoveState::Aim,       "Aim",            -1,   false},
    {"AimWithFistsIgnored",   false, true,  false, false, true,  false, 100,   false, MoveState::Default, MoveState::Default,   "",               -1,   false},
    {"Crouch",                false, false, false, true,  true,  false, 100,   false, MoveState::Default, MoveState::Crouch,    "Crouch",         -1,   false},
    {"BackToDefault",         false, false, false, false, true,  false, 100,   false, MoveState::Crouch,  MoveState::Default,   "Default",        0,    false},
    {"SprintToCrouch",        false, false, false, true,  true,  false, 100,   false, MoveState::Sprint,  MoveState::Crouch,    "Crouch",         -1,   false},
    {"Flying",                false, false, false, false, false, true,  100,   false, MoveState::Default, MoveState::Fly,       "SuperFly",       1,    false},
    {"FlySprint",             true,  false, false, false, false, true,  100,   false, MoveState::Fly,     MoveState::FlySprint, "SuperFlySprint", -1,   false},
    {"FlyAimWithGun",         false, true,  false, false, false, true,  100,   true,  MoveState::Fly,     MoveState::FlyAim,    "MeleeAim",       -1,   false},
    {"FlyingStaysFlying",     false, false, false, false, false, true,  100,   false, MoveState::Fly,     MoveState::Fly,       "",               -1,   false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Player, MoveStates, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerStep, FlyRequestsAreDebouncedOnGameTime) {
    // The first request counts from the start of the game: 0.3 s must have passed.
    Hold("Fly");
    // The first frame carries the held input to its slot and the second one reads it. Together
    // with the ten steps of SetUp this is about 0.24 s, still short of 0.3 s.
    Frame(Step);
    Frame(Step);
    EXPECT_FALSE(player->IsFlying());
    // Counts through both loops, so a switch that never comes ends in a failed assertion instead
    // of a hang.
    int guard = 0;
    while (!player->IsFlying() && ++guard < 100) Frame(Step);
    ASSERT_TRUE(player->IsFlying());
    EXPECT_TRUE(player->needToSwitchDefMoveState);
    const float toggled = player->moveStateSwitchTime;

    // Held on, it toggles back at the first step strictly more than 0.3 s of
    // game time later; a step at 0.2 s changes nothing.
    float lastSeen = toggled;
    while (player->IsFlying() && ++guard < 200) {
        // Taken before the step, so after the loop it holds the time of the last step before the
        // toggle.
        lastSeen = Engine::Time::FixedTime();
        Frame(Step);
        if (Engine::Time::FixedTime() - toggled <= 0.2f + 1e-4f) {
            EXPECT_TRUE(player->IsFlying());
        }
    }
    ASSERT_FALSE(player->IsFlying());
    // These two expectations enclose the delay: the toggling step lies beyond it, and the step
    // before it does not.
    EXPECT_GT(player->moveStateSwitchTime - toggled, Player::MoveStateSwitchDelay);
    EXPECT_LE(lastSeen - toggled, Player::MoveStateSwitchDelay);
}

TEST_F(PlayerStep, AfterAToggleOnlyAStepWithoutTheRequestSettlesTheState) {
    // Another 0.2 s on top of SetUp takes the game time past the first 0.3 s, so the request is
    // accepted at once.
    Steps(10);
    Hold("Fly");
    Frame(Step);
    Frame(Step);
    ASSERT_TRUE(player->IsFlying());
    EXPECT_EQ(player->state, MoveState::Default);  // the state keeps its value in the toggling step
    // Sprint, aim and crouch are ignored while the switch is pending.
    Hold("Sprint");
    Hold("Crouch");
    Frame(Step);
    Frame(Step);
    EXPECT_EQ(player->state, MoveState::Default);
    Hold("Sprint", false);
    Hold("Crouch", false);
    Hold("Fly", false);
    // Starts from the walking panel, so the index 1 below shows a real change to the flying one.
    subPanels->currentPanelIndex = 0;
    Frame(Step);
    Frame(Step);
    // The first step without the request clears the pending switch and settles the state, together
    // with its panel and camera configuration.
    EXPECT_EQ(player->state, MoveState::Fly);
    EXPECT_FALSE(player->needToSwitchDefMoveState);
    EXPECT_EQ(subPanels->currentPanelIndex, 1);
    EXPECT_EQ(Configuration(), "SuperFly");
}

TEST_F(PlayerStep, TooHighToFlyHurtsOnGameTimeAndWarns) {
    Engine::GameObject* panel = Make("DangerPanel");
    Engine::GameObject* line = Make("Line", &panel->transform());
    Engine::Text* text = line->AddComponent<Engine::Text>();
    auto* danger = Make("Danger")->AddComponent<Game::UI::DangerIndicator>();
    danger->Panel = panel;
    danger->MessageText = text;
    // Called by hand because the component was added to an active object, before its panel and
    // text could be assigned.
    danger->Awake();
    player->defMoveState = MoveState::Fly;
    // Without gravity the hero stays above the limit of 50 for the whole second.
    body->SetUseGravity(false);
    controller->maxHigh = 50;
    player->transform().SetPosition({0, 60, 0});
    // The body is moved along with the transform, so physics does not carry on from the old
    // height.
    body->SetPosition({0, 60, 0});
    float before = player->Health.Current;
    Steps(50);
    EXPECT_NEAR(player->Health.Current, before - 25, 0.01f);  // 25 per second over one second
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(text->GetText(),
              "You are too hight. \xD0\xA1ome down!");  // the second word starts with a Cyrillic letter
    body->SetPosition({0, 40, 0});
    Frame(Step);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(PlayerStep, WalkSlotHalvesAFullStick) {
    Stick(0, 1);
    Hold("Walk");
    // The pad filter approaches the stick's value over several steps, and the exact comparison
    // below needs it to have arrived.
    Steps(12);
    EXPECT_FLOAT_EQ(player->inputs.moveInput.y, 1);  // the pad filter gives a full stick exactly
    EXPECT_FLOAT_EQ(player->move.Magnitude(), 0.5f);
    // Turns the meaning of the slot round: holding it now gives the full speed, and letting it go
    // gives half.
    player->WalkByDefault = true;
    Frame(Step);
    EXPECT_FLOAT_EQ(player->move.Magnitude(), 1);
    Hold("Walk", false);
    // Two frames, since the release has to pass through the input slot before the physics step
    // sees it.
    Frame(Step);
    Frame(Step);
    EXPECT_FLOAT_EQ(player->move.Magnitude(), 0.5f);
}

// Records what the stamina tells its display.
struct StaminaDisplay : CharacterStatDisplay {
    std::vector<float> changes;
    void UpdateDisplayValue() override {}
    void OnChanged(float amount) override { changes.push_back(amount); }
};

// Covers both outcomes of the same cost: a sprint that can be paid for drains the stamina, and one
// that cannot tells the display how much it would have needed.
TEST_F(PlayerStep, SprintSpendsStaminaAndARefusedSprintShowsItsCost) {
    auto* display = Make("Display")->AddComponent<StaminaDisplay>();
    player->stats.stamina.StatDisplay = display;
    Stick(0, 1);
    Hold("Sprint");
    Steps(60);
    ASSERT_EQ(player->state, MoveState::Sprint);
    EXPECT_FLOAT_EQ(player->inputs.moveInput.y, 1);
    float spent = 100 - player->stats.stamina.Current;
    EXPECT_GT(spent, 0.3f);
    // 60 steps are 1.2 s, and at 0.4 per second that is at most 0.48. The lower bound leaves room
    // for the steps before the sprint began.
    EXPECT_LT(spent, 0.4f * 1.2f + 0.01f);
    EXPECT_FLOAT_EQ(player->StaminaRefillDelay, 1.5f);

    display->changes.clear();
    // 0.3 is just under the cost of 0.4, so the sprint is refused although some stamina is left.
    player->stats.stamina.Setup(0.3f, 100);
    Frame(Step);
    EXPECT_EQ(player->state, MoveState::Default);
    ASSERT_FALSE(display->changes.empty());
    // The list was cleared above, so its first entry comes from the refusal and not from the
    // spending before it.
    EXPECT_FLOAT_EQ(display->changes.front(), 0.4f);
}

TEST_F(PlayerStep, AJumpCostsItsStaminaOnceHoweverOftenThePlayerIsSetUp) {
    // The default player is set up again whenever it comes back from a switch.
    player->GetComponent<PlayerInitializer>()->Initialaize();
    // If each set-up added its jump listener again, a single jump would be charged several times.
    player->GetComponent<PlayerInitializer>()->Initialaize();
    Steps(20);
    float before = player->stats.stamina.Current;
    Hold("Jump");
    Frame(Step);
    Frame(Step);
    Hold("Jump", false);
    EXPECT_EQ(controller->CurAnimState(), AnimState::Jump);
    // The comparison is with exactly one jump's cost, taken from the value just before the jump.
    EXPECT_FLOAT_EQ(player->stats.stamina.Current, before - player->StaminaPerJump);
    EXPECT_FLOAT_EQ(player->StaminaRefillDelay, 1.5f);
}

TEST_F(PlayerStep, SwimmingDrownsOnlyWithoutStamina) {
    Water({0, 3, 10}, {10, 6, 10});
    player->transform().SetPosition({0, 0.5f, 10});
    body->SetPosition({0, 0.5f, 10});
    Steps(30);
    ASSERT_TRUE(player->IsInWater);
    ASSERT_TRUE(player->IsSwiming);
    EXPECT_NEAR(player->transform().Position().y, 3 - 1.6f, 0.05f);  // floating at the swim offset
    float health = player->Health.Current;
    Steps(50);
    // Being in the water for a second costs no health while there is stamina to swim with.
    EXPECT_EQ(player->Health.Current, health);
    EXPECT_FALSE(player->IsDrowning);
    EXPECT_LT(player->stats.stamina.Current, 100);  // swimming spends stamina

    player->stats.stamina.Setup(0, 100);
    // One second without stamina costs one portion of DamagePerDrow.
    Steps(50);
    EXPECT_TRUE(player->IsDrowning);
    EXPECT_NEAR(player->Health.Current, health - player->DamagePerDrow, 0.05f);
}

}  // namespace
