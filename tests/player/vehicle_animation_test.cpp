// The hero's vehicle and attack animation hooks: when a get-out or a start in
// a seat ends, that a get-in schedules no end, a melee request as a strike or
// a ground smash and where the smash lands, the pick-up gesture, and the idle
// variant that "RandomAnimations" picks.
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
    // `clipLength` seconds; with 0 no controller, so that no clip plays.
    void OneState(float clipLength) {
        if (clipLength <= 0) {
            animator->SetController(nullptr);
            Steps(1);
            return;
        }
        std::string clip = R"(, "clip": "Hold")";
        auto c = Engine::AnimatorController::FromJson(
            Engine::Json::Parse(
                R"({"parameters": [{"name": "GetOut", "type": "trigger"}, {"name": "GetIn", "type": "trigger"},
                             {"name": "StartInCar", "type": "trigger"}, {"name": "DeadInCar", "type": "bool"}],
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

// A get-out or a start in a seat ends after 0.7 of the clip playing when it
// was called, or one frame later without a clip.
TEST_F(VehicleAnimation, AGetOutOrAStartInCarEndsAfterSevenTenthsOfTheClipOrOneFrameWithout) {
    struct Case {
        float clip;
        bool startInCar;
        int stillOnAt, endedBy;  // frames
    } cases[] = {{0, false, 0, 2}, {0, true, 0, 2}, {1, true, 34, 36}, {2, false, 69, 71}};
    for (const Case& c : cases) {
        OneState(c.clip);
        if (c.startInCar) {
            controller->StartInCar(VehicleType::Car, false, true);
            if (c.clip > 0) {
                EXPECT_TRUE(animator->GetBool("DeadInCar"));
            }
        } else {
            controller->GetInOutVehicle(VehicleType::Car, false, false, true, false, false);
        }
        ASSERT_TRUE(controller->isGetinOutState) << c.clip;
        Steps(c.stillOnAt);
        EXPECT_TRUE(controller->isGetinOutState) << c.clip << " " << c.startInCar;
        Steps(c.endedBy - c.stillOnAt);
        EXPECT_FALSE(controller->isGetinOutState) << c.clip << " " << c.startInCar;
    }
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

// The smash's explosion comes from the pool at the hero's right, up and
// forward offsets, turned with him; the pick-up gesture plays its state.
TEST_F(VehicleAnimation, TheSmashIsPlacedByTheHerosAxesAndThePickUpPlaysItsGesture) {
    Engine::GameObject* smash = Make("Smash");
    smash->SetTag("Robot");  // to find the copy by
    smash->SetActive(false);
    controller->smashPrefab = smash;
    controller->smashOffset = {1, 2, 3};
    body->SetPosition({5, 0, 5});
    body->SetRotation(Engine::Quaternion::Euler(0, 90, 0));
    player->transform().SetPositionAndRotation({5, 0, 5}, Engine::Quaternion::Euler(0, 90, 0));
    controller->Smash();
    auto* pool = Game::GlobalComponent::PoolManager::InstanceOrNull();
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->Config("Smash") ? pool->Config("Smash")->ItemsInUse : 0, 1);
    // Facing +x: right is -z.
    Engine::GameObject* made = nullptr;
    for (Engine::GameObject* go : Engine::GameObject::FindGameObjectsWithTag("Robot"))
        if (go != smash && go->ActiveSelf()) made = go;
    ASSERT_NE(made, nullptr);
    EXPECT_LT(Vector3::Distance(made->transform().Position(), {5 + 3, 2, 5 - 1}), 1e-4f);

    controller->pickup();
    Steps(1);
    bool playing = false;
    for (int layer = 0; layer < animator->LayerCount(); ++layer)
        playing = playing || animator->GetCurrentAnimatorStateInfo(layer).IsName("Unarmed Grab Torch From Floor");
    EXPECT_TRUE(playing);
}

}  // namespace
