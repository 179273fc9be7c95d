// Look and aim IK: the limb solver's reach and degenerate distances, its
// re-solve only on a moved target, the gun grip's hold on the left hand and
// the sprint button, and the look point offset by the weapon's aim.
#include "player/look_ik.h"
#include "player/my_custom_ik.h"
#include "support/hero_fixture.h"

#include <cmath>

using Engine::Vector3;

namespace {

// Rig for the limb solver: Frame() runs the component, and the tests then read the hand, the
// forearm and the limb's solves counter.
class LimbIK : public TestSupport::EngineTest {
protected:
    // An arm along +x from the origin: upper arm 0.3 m, forearm 0.25 m.
    MyCustomIK* MakeArm(float a = 0.3f, float b = 0.25f) {
        // Root and upper arm stay at the origin, so the hand position's magnitude is also its
        // distance from the shoulder.
        Engine::GameObject* root = Make("Rig");
        ik = root->AddComponent<MyCustomIK>();
        Engine::Transform& upper = Make("UpperArm", &root->transform())->transform();
        Engine::Transform& fore = Make("Forearm", &upper)->transform();
        fore.SetLocalPosition({a, 0, 0});
        Engine::Transform& hand = Make("Hand", &fore)->transform();
        hand.SetLocalPosition({b, 0, 0});
        target = &Make("Target")->transform();
        elbow = &Make("Elbow")->transform();
        elbow->SetPosition({0.2f, -1, 0});
        MyCustomIK::Limb limb;
        limb.LimbName = "LeftArm";
        limb.upperArm = &upper;
        limb.forearm = &fore;
        limb.hand = &hand;
        limb.target = target;
        limb.elbowTarget = elbow;
        ik->Limbs.push_back(limb);
        return ik;
    }
    // Refers to the element inside Limbs, where the solves are counted, not to the local limb that
    // MakeArm filled in.
    MyCustomIK::Limb& Arm() { return ik->Limbs[0]; }
    Vector3 HandPos() { return Arm().hand->Position(); }
    bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

    MyCustomIK* ik = nullptr;
    Engine::Transform* target = nullptr;
    Engine::Transform* elbow = nullptr;
};

TEST_F(LimbIK, TheHandReachesTargetsInRangeAndStraightensBeyond) {
    MakeArm();
    struct Case {
        Vector3 target;
        float handFromShoulder;
    };
    // These must match MakeArm's defaults. The hand can then be between |0.3 - 0.25| = 0.05 m and
    // 0.3 + 0.25 = 0.55 m from the shoulder, and out-of-range targets are expected 0.0001 m inside
    // those limits.
    const float a = 0.3f, b = 0.25f;
    const Case cases[] = {
        {{0.4f, 0.1f, 0}, std::sqrt(0.17f)},           // in range: on the target
        {{0, 0, 0}, std::fabs(a - b) + 0.0001f},       // at the shoulder: folded, finite
        {{0.025f, 0, 0}, std::fabs(a - b) + 0.0001f},  // |a - b| / 2: folded as far as it goes
        {{2 * (a + b), 0, 0}, a + b - 0.0001f},        // beyond the reach: straight
        {{0, 0.3f, 0.2f}, std::sqrt(0.09f + 0.04f)},   // another direction
    };
    // One arm runs through the cases in order, so each solve starts from the pose the previous one
    // left. Neighbouring targets must differ, because an unmoved target is not solved again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handFromShoulder);
        target->SetPosition(c.target);
        Frame(0.02);
        Vector3 hand = HandPos();
        // A NaN from a degenerate distance would carry over into the next case's starting pose, so
        // the test stops here instead of going on.
        ASSERT_TRUE(Finite(hand));
        ASSERT_TRUE(Finite(Arm().forearm->Position()));
        EXPECT_NEAR(hand.Magnitude(), c.handFromShoulder, 1e-3f);
        // The bones keep their lengths.
        EXPECT_NEAR(Vector3::Distance(Arm().forearm->Position(), hand), b, 1e-4f);
    }
}

// The solves counter tells a skipped solve from one that merely gives the same pose, which the
// hand's position could not show.
TEST_F(LimbIK, AnUnmovedTargetIsNotSolvedAgainAndAShortBoneNever) {
    MakeArm();
    target->SetPosition({0.3f, 0.2f, 0});
    Frame(0.02);
    EXPECT_EQ(Arm().solves, 1);
    Frame(0.02);
    Frame(0.02);
    EXPECT_EQ(Arm().solves, 1);
    elbow->SetPosition({0.2f, 1, 0});  // the elbow target moves: solved again
    Frame(0.02);
    EXPECT_EQ(Arm().solves, 2);

    // The forearm's local position is its offset from the upper arm, so this shrinks the upper arm
    // to 0.00005 m. The target moves as well, so the unchanged count cannot come from a still
    // target.
    Arm().forearm->SetLocalPosition({0.00005f, 0, 0});
    target->SetPosition({0.1f, 0.1f, 0});
    Frame(0.02);
    EXPECT_EQ(Arm().solves, 2);
    // A direct call also reports the refusal, as false.
    EXPECT_FALSE(MyCustomIK::Solve(Arm()));
}

class GunGrip : public TestSupport::HeroTest {};

TEST_F(GunGrip, TheGripHoldsTheLeftHandWhileAimingAndLetsTheSprintButtonBack) {
    Engine::GameObject* sprint = Make("SprintButton");
    ShootinIKHandler* handler = nullptr;
    // handler is captured by reference and filled in by the callback, which adds the component to
    // the hero and gives it the two transforms it moves.
    MakeHero({}, [&](Player& p, AnimationController& c) {
        c.sprintButton = sprint;
        handler = p.gameObject().AddComponent<ShootinIKHandler>();
        handler->leftIKHandTarget = &Make("LeftHandTarget", &p.transform())->transform();
        handler->leftIKHandHint = &Make("LeftHandHint", &p.transform())->transform();
    });
    Engine::GameObject* gun = Make("Gun");
    gun->transform().SetPosition({0.2f, 1.3f, 0.5f});
    Engine::GameObject* gripObject = Make("Grip", &gun->transform());
    // The grip stays inactive while its component is added and the hint assigned, so switching it
    // on later is the event under test.
    gripObject->SetActive(false);
    auto* grip = gripObject->AddComponent<IKPointOnGun>();
    grip->LeftHandHintOnWeapon = &Make("GunHint", &gun->transform())->transform();
    grip->LeftHandHintOnWeapon->SetLocalPosition({-0.2f, -0.1f, 0});
    Steps(3);
    // Switching the grip on must set both flags, hide the sprint button and bring the hero's hand
    // target and hint onto the gun's own points within two steps.
    gripObject->SetActive(true);
    Steps(2);
    EXPECT_TRUE(handler->DoIKAnimation);
    EXPECT_TRUE(controller->hasGun);
    EXPECT_FALSE(sprint->ActiveSelf());
    EXPECT_EQ(handler->leftIKHandTarget->Position(), gripObject->transform().Position());
    EXPECT_EQ(handler->leftIKHandHint->Position(), grip->LeftHandHintOnWeapon->Position());

    // Aiming: the left hand goes to the grip.
    controller->isAiming = true;
    // Called directly, so the goal can be read at once without running another frame.
    handler->OnAnimatorIK(0);
    const auto& goal = animator->GetIKGoal(Engine::AvatarIKGoal::LeftHand);
    EXPECT_EQ(goal.positionWeight, 1);
    EXPECT_EQ(goal.position, gripObject->transform().Position());

    // No step follows, so both flags must drop during the deactivation itself.
    gripObject->SetActive(false);
    EXPECT_FALSE(handler->DoIKAnimation);
    EXPECT_FALSE(controller->hasGun);
}

TEST_F(GunGrip, TheLookPointTakesTheWeaponsAimOffsetAsAnAngle) {
    MakeHero();
    Steps(3);
    Game::Weapons::AttackState attack;
    controller->input.AttackState = &attack;
    controller->lookPos = {0, 0, 10};
    // Gives the idle weight a known value, so the head weight read back below can be traced to the
    // idle set.
    controller->advancedSettings.IdlelookAtWeights.headWeight = 1;
    controller->OnAnimatorIK(0);
    EXPECT_EQ(animator->GetLookAt().position, Vector3(0, 0, 10));
    EXPECT_EQ(animator->GetLookAt().head, 1);
    // Aiming with a weapon whose aim offset is 0.1 right: 10 m away, 1 m right.
    attack.Aim = true;
    // With no weapon in hand the offset checks are skipped.
    if (Game::Weapons::Weapon* weapon = holder->CurrentWeapon()) {
        weapon->AimOffset = {0.1f, 0};
        controller->OnAnimatorIK(0);
        // As an angle, 0.1 at 10 m moves the point by 10 * tan(0.1), about 1.003 m, which is
        // within the tolerance. Added as plain metres it would give only 0.1.
        EXPECT_NEAR(animator->GetLookAt().position.x, 1, 0.01f);
        EXPECT_EQ(animator->GetLookAt().head, controller->advancedSettings.AimlookAtWeights.headWeight);
    }
    // With the look switched off, the new lookPos must not reach the animator.
    controller->useIkLook = false;
    controller->lookPos = {5, 0, 0};
    controller->OnAnimatorIK(0);
    EXPECT_NE(animator->GetLookAt().position.x, 5);
    // attack is a local of this test while the controller outlives the test body, so the pointer
    // must not stay behind.
    controller->input.AttackState = nullptr;
}

}  // namespace
