// The hero's vehicle and attack animation hooks: when a get-out ends, that a
// get-in schedules no end, and a melee request as a strike or a ground smash.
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

}  // namespace
