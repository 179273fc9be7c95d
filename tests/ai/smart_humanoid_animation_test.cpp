// The fighter's locomotion: the auto-turn, the aiming input, the state
// machine's parameters and the wait after a vehicle exit.
#include "ai/smart_humanoid_animation_controller.h"

#include "combat/target_manager.h"
#include "npc_fixture.h"

#include <cmath>

using namespace NpcTesting;

namespace {

// The fixture's NPC stands at the origin with an unturned start, so the angles the tests ask for
// can be read as turns away from +z.
class LocomotionTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        npcTemplate = NpcTemplate("Gangster", Faction::Gang, ActionType::Agressive);
        status = Spawn(npcTemplate, Vector3());
        animator = Root(status)->NPCAnimator.Get();
        // Fighter(status) is read only after this switch, because the fighter is a pooled copy
        // that the NPC gets with the Smart controller.
        Root(status)->ChangeController(BaseNPC::NPCControllerType::Smart);
        locomotion = Fighter(status)->AnimationController.Get();
        // A frame gone by: the damped parameters and turns read its time.
        Frame();
    }
    // Degrees become radians (57.29578 is 180 / pi), with the sine on x and the cosine on z. So 0
    // gives (0, 0, 5), straight ahead, and 90 gives (5, 0, 0), to the side.
    SmartHumanoidAnimationController::Input LookingAt(float degrees) {
        SmartHumanoidAnimationController::Input in;
        float r = degrees / 57.29578f;
        in.LookPos = Vector3(std::sin(r), 0, std::cos(r)) * 5;
        return in;
    }
    Engine::GameObject* npcTemplate = nullptr;
    HumanoidStatusNPC* status = nullptr;
    Engine::Animator* animator = nullptr;
    SmartHumanoidAnimationController* locomotion = nullptr;
};

TEST_F(LocomotionTest, AStandingNpcTurnsOnItsOwnOnlyBeyondTheThreshold) {
    ASSERT_TRUE(locomotion);
    locomotion->Move(LookingAt(90));
    EXPECT_FLOAT_EQ(locomotion->TurnAmount(), 0);
    // Facing +z again makes the next angle a full 120, whatever the first Move did to the
    // rotation.
    status->transform().SetRotation(Engine::Quaternion::Identity());
    locomotion->Move(LookingAt(120));
    // A sum of the angle and the speed's thousandth, as the designers tuned it.
    EXPECT_NEAR(locomotion->TurnAmount(), 120.002f, 1e-3f);
}

TEST_F(LocomotionTest, WhileAimingTheInputMoveDrivesAndTurnIsNotWritten) {
    SmartHumanoidAnimationController::Input in = LookingAt(0);
    // The two vectors differ so the result tells which one drove: CamMove would give a strafe of
    // 1, InputMove gives x = 0.4 as strafe and y = 0.7 as forward.
    in.CamMove = Vector3(1, 0, 0);
    in.InputMove = Vector3(0.4f, 0.7f, 0);
    in.AttackState.Aim = true;
    locomotion->Move(in);
    EXPECT_FLOAT_EQ(locomotion->StrafeAmount(), 0.4f);
    EXPECT_FLOAT_EQ(locomotion->ForwardAmount(), 0.7f);
    EXPECT_FLOAT_EQ(animator->GetFloat("Turn"), 0);
    EXPECT_TRUE(animator->GetBool("Strafe"));
    EXPECT_TRUE(animator->GetBool("IsMoving"));
    // The same input without aiming must write Turn, which proves that the zero above came from
    // aiming and not from a movement that needs no turn.
    in.AttackState.Aim = false;
    locomotion->Move(in);
    EXPECT_NE(animator->GetFloat("Turn"), 0);
}

TEST_F(LocomotionTest, TheAttackStateBecomesMeleeOrRangedParameters) {
    SmartHumanoidAnimationController::Input in = LookingAt(0);
    in.AttackState.RangedWeaponType = Game::Weapons::RangedWeaponType::Shotgun;
    in.AttackState.RangedAttackState = Game::Weapons::RangedAttackState::Shoot;
    locomotion->Move(in);
    EXPECT_EQ(animator->GetInteger("RangedWeaponType"), 2);
    EXPECT_TRUE(animator->GetBool("RangedWeaponShoot"));
    EXPECT_FALSE(animator->GetBool("DoMelee"));
    // The ranged fields stay set from the first Move, so melee has to come through even while
    // Shoot is still in the input. The cast passes the bare number 3, which must arrive unchanged
    // in Melee.
    in.AttackState.MeleeAttackState = static_cast<Game::Weapons::MeleeAttackState>(3);
    in.AttackState.MeleeWeaponType = Game::Weapons::MeleeWeaponType::Knife;
    locomotion->Move(in);
    EXPECT_TRUE(animator->GetBool("DoMelee"));
    EXPECT_EQ(animator->GetInteger("Melee"), 3);
    EXPECT_EQ(animator->GetInteger("MeleeWeaponType"), 1);
}

TEST_F(LocomotionTest, ARobotPunchesWhatItsShotsWouldHitAheadAndSmashesOtherwise) {
    HumanoidStatusNPC* robot = Spawn(npcTemplate, Vector3(30, 0, 0));
    // The tag is in place before the fighter is attached, so it is there whenever the controller
    // looks at it.
    robot->GetGameObject()->SetTag("Robot");
    Root(robot)->ChangeController(BaseNPC::NPCControllerType::Smart);
    SmartHumanoidAnimationController* legs = Fighter(robot)->AnimationController.Get();
    ASSERT_NE(legs, locomotion) << "a copy of its own";
    legs->SmashPrefab = Template(R"({"name": "TestSmash"})");
    // The player, 3 m up and 2 m ahead of the robot, on the character layer.
    Engine::GameObject* ahead = Make("Ahead");
    ahead->SetTag("Player");
    ahead->SetLayer(9);
    ahead->transform().SetPosition(Vector3(30, 3, 2));
    ahead->AddComponent<Engine::BoxCollider>();
    Engine::Animator* robotAnimator = Root(robot)->NPCAnimator.Get();
    SmartHumanoidAnimationController::Input in = LookingAt(0);
    in.AttackState.MeleeAttackState = static_cast<Game::Weapons::MeleeAttackState>(1);
    // Every call runs a real Move and then reads the flag it left, so it is called once for each
    // arrangement of the target manager.
    auto smashes = [&] {
        legs->Move(in);
        return robotAnimator->GetBool("DoSmash");
    };
    EXPECT_TRUE(smashes()) << "without a target manager the way counts as clear";
    auto* targets = Make("Aim")->AddComponent<::TargetManager>();
    // Bit 9 is the layer of the box ahead, so a shot would now hit it and the robot punches.
    targets->ShootingLayerMask = 1 << 9;
    EXPECT_FALSE(smashes());
    EXPECT_EQ(robotAnimator->GetInteger("Melee"), 1);
    targets->ShootingLayerMask = 1 << 0;
    EXPECT_TRUE(smashes()) << "a layer shots pass through hides nothing";
}

TEST_F(LocomotionTest, AVehicleExitBlocksMovingForItsWaitButNotThePoolsNextUser) {
    // The wait ends between 6 and 7 seconds: the checks find it still blocking after 6 and over
    // after one more.
    locomotion->StartInCar(2, true, false);
    EXPECT_TRUE(locomotion->CantMove());
    EXPECT_TRUE(animator->GetBool("ForceGet"));
    Seconds(6.0);
    EXPECT_TRUE(locomotion->CantMove());
    Seconds(1.0);
    EXPECT_FALSE(locomotion->CantMove());

    // A second wait is left running when the NPC goes back to the pool. The locomotion pointer
    // stays usable, as the copy is reused and not destroyed.
    locomotion->StartInCar(2, false, false);
    Engine::GameObject* copy = locomotion->GetGameObject();
    pool->ReturnToPool(status->GetGameObject());
    HumanoidStatusNPC* next = Spawn(npcTemplate, Vector3(20, 0, 0));
    Root(next)->ChangeController(BaseNPC::NPCControllerType::Smart);
    ASSERT_EQ(Fighter(next)->GetGameObject(), copy);
    EXPECT_FALSE(locomotion->CantMove()) << "a reused copy moves and fights at once";
    // This wait is 1 s old when its NPC is returned, and a new one starts right after. Six seconds
    // later the old one would be 7 s old and due to clear the block, while the new one is only 6 s
    // old and must still hold.
    locomotion->StartInCar(2, false, false);
    Seconds(1);
    pool->ReturnToPool(next->GetGameObject());
    HumanoidStatusNPC* third = Spawn(npcTemplate, Vector3(40, 0, 0));
    Root(third)->ChangeController(BaseNPC::NPCControllerType::Smart);
    locomotion->StartInCar(2, false, false);
    Seconds(6.0);
    EXPECT_TRUE(locomotion->CantMove()) << "the earlier life's pending clear was cancelled";
}

}  // namespace
