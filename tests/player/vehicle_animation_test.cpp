// The hero's vehicle and attack animation hooks: when a get-out ends, that a
// get-in schedules no end, a melee request as a strike or a ground smash, and
// the idle variant that "RandomAnimations" picks.
#include "combat/melee_weapon.h"
#include "player/player.h"
#include "support/hero_fixture.h"
#include "vehicles/vehicle_type.h"

using Engine::Vector3;
using Game::Vehicle::VehicleType;

namespace {

class VehicleAnimation : public TestSupport::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        MakeHero();
        Steps(2);
    }
    // The hero's state machine with one state on layer 0, playing a clip of
    // `clipLength` seconds.
    void OneState(float clipLength) {
        std::string clip = R"(, "clip": "Hold")";
        auto c = Engine::AnimatorController::FromJson(
            Engine::Json::Parse(
                R"({"parameters": [{"name": "GetOut", "type": "trigger"}, {"name": "GetIn", "type": "trigger"}],
              "clips": {"Hold": {"length": )" +
                std::to_string(clipLength) + R"(, "loop": true}},
              "layers": [{"name": "Base", "default": "S", "states": [{"name": "S")" +
                clip + R"(}]}]})"),
            "OneState");
        animator->SetController(c);
        Steps(1);
    }
};

TEST_F(VehicleAnimation, AGetOutEndsAfterSevenTenthsOfTheClipPlaying) {
    OneState(2);
    controller->GetInOutVehicle(VehicleType::Car, false, false, true, false, false);
    ASSERT_TRUE(controller->isGetinOutState);
    Steps(69);  // 1.38 s
    EXPECT_TRUE(controller->isGetinOutState);
    Steps(2);
    EXPECT_FALSE(controller->isGetinOutState);
}

TEST_F(VehicleAnimation, AGetInSchedulesNoEnd) {
    OneState(2);
    controller->GetInOutVehicle(VehicleType::Car, true, true, false, false, false);
    EXPECT_FALSE(controller->isGetinOutState);
    EXPECT_FALSE(controller->IsInvoking("ExitAnimEnd"));
}

TEST_F(VehicleAnimation, AHeroWithASmashSmashesUnlessARobotStandsWithinFourMetresAhead) {
    Engine::GameObject* smash = Make("Smash");
    smash->SetActive(false);
    controller->smashPrefab = smash;
    player->SetEnabled(false);                   // the test hands the controller its attack picture
    player->SetNPCShootVectorOffset({0, 1, 0});  // the ray leaves at chest height
    Game::Weapons::AttackState attack;
    attack.MeleeAttackState = static_cast<Game::Weapons::MeleeAttackState>(0);
    AnimationController::Input record;
    record.AttackState = &attack;
    struct Case {
        const char* tag;
        float ahead;
        bool strikes;
    } cases[] = {{"Untagged", 2, false}, {"Robot", 3.5f, true}, {"Player", 2, true}, {"Robot", 4.5f, false}};
    int n = 0;
    for (const Case& c : cases) {
        Engine::GameObject* box = Box("Ahead" + std::to_string(n), {0, 1, c.ahead + 0.25f}, {1, 2, 0.5f});
        box->SetTag(c.tag);
        Engine::Physics::SyncTransforms();
        controller->Move(record);
        EXPECT_EQ(animator->GetBool("DoMelee"), c.strikes) << n;
        EXPECT_EQ(animator->GetBool("DoSmash"), !c.strikes) << n;
        EXPECT_EQ(controller->useIkLook, c.strikes) << n;
        box->SetActive(false);
        Engine::Physics::SyncTransforms();
        // The request ends: a performed strike is cleared.
        Game::Weapons::AttackState none;
        AnimationController::Input idle;
        idle.AttackState = &none;
        controller->Move(idle);
        controller->Move(idle);
        EXPECT_FALSE(animator->GetBool("DoMelee"));
        ++n;
    }
}

// The idle variant: the first for a melee hero whose time to the rope target
// (distance over speed) is more than three times the state's 2 s, else none.
// Standing still gives an infinite time, and standing on the target 0/0: no time.
TEST_F(VehicleAnimation, RandomAnimationsPicksTheFirstIdleOnlyForAMeleeHeroFarFromTheWall) {
    auto c = Engine::AnimatorController::FromJson(Engine::Json::Parse(R"({
      "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Back", "type": "trigger"},
                     {"name": "IdleIndex", "type": "int", "default": 7}],
      "clips": {"Hold": {"length": 1, "loop": true}, "Idle": {"length": 2, "loop": true}},
      "layers": [{"name": "Base", "default": "A",
        "states": [{"name": "A", "clip": "Hold"}, {"name": "R", "clip": "Idle", "behaviours": ["RandomAnimations"]}],
        "transitions": [{"from": "A", "to": "R", "conditions": [{"parameter": "Go", "mode": "if"}]},
                        {"from": "R", "to": "A", "conditions": [{"parameter": "Back", "mode": "if"}]}]}]})"),
                                                  "Idles");
    animator->SetController(c);
    player->SetEnabled(false);  // the test sets the controller's velocity itself
    Engine::GameObject* held = Make("Held", &player->transform());
    auto* weapon = held->AddComponent<Game::Weapons::MeleeWeapon>();
    Steps(1);
    struct Case {
        Game::Weapons::WeaponTypes weapon;
        bool armed;
        float distance, speed;
        int index;
        const char* logged;
    } cases[] = {
        {Game::Weapons::WeaponTypes::Melee, true, 10, 1, 0, "Time to wall - 10"},
        {Game::Weapons::WeaponTypes::Melee, true, 6, 1, -1, "Time to wall - 6"},  // not more than 3 x 2 s
        {Game::Weapons::WeaponTypes::Melee, true, 10, 0, 0, "Time to wall - Infinity"},
        {Game::Weapons::WeaponTypes::Melee, true, 0, 0, -1, "Time to wall - NaN"},
        {Game::Weapons::WeaponTypes::Pistol, true, 10, 1, -1, "Time to wall - 10"},
        {Game::Weapons::WeaponTypes::Melee, false, 10, 1, -1, "Time to wall - 10"},
    };
    int n = 0;
    for (const Case& k : cases) {
        weapon->Type = k.weapon;
        holder->currentWeapon = k.armed ? weapon : nullptr;
        controller->target.point = player->transform().Position() + Vector3{0, 0, k.distance};
        animator->SetInteger("IdleIndex", 7);
        Log().Clear();
        animator->SetTrigger("Go");
        controller->velocity = {0, 0, k.speed};
        Steps(1);
        ASSERT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("R")) << n;
        EXPECT_EQ(animator->GetInteger("IdleIndex"), k.index) << n;
        EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Info, k.logged)) << n;
        EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Info, "Animation Time - 2")) << n;
        animator->SetTrigger("Back");
        Steps(2);
        ++n;
    }
}

}  // namespace
