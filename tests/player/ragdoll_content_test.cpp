// The bundled ragdolls of the hero, the NPCs and the ragdollable dummy: their
// jointed bones come to rest on flat ground, their get-up drivers name the
// animations and sensors they need, and in the game scene a knocked-down
// pedestrian gets up, a pedestrian knocked down in the pool drowns, and the
// hero's two healths follow his lying body.
#include "ai/base_status_npc.h"
#include "core/pool_manager.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "player/ragdoll_status.h"
#include "player/ragdollable_hit_entity.h"
#include "player/surface_sensor.h"
#include "support/game_fixture.h"

#include <algorithm>
#include <string>

namespace {

using Engine::Quaternion;
using Engine::Vector3;
using Game::GlobalComponent::PoolManager;

// Seconds divides by this to get a frame count, and the loops below count frames of this length:
// 500 frames are 10 s and 590 are 11.8 s. Changing it moves those limits too.
constexpr double Step = 0.02;

// The base fixture supplies the hero. The pool is read after StartGame, so a derived SetUp must
// call this one before it takes anything from the pool.
class RagdollContent : public TestSupport::BundledHeroTest {
protected:
    void SetUp() override {
        BundledHeroTest::SetUp();
        StartGame(10);
        pool = &PoolManager::Instance();
    }
    // The added half rounds to the nearest frame before the cast truncates: 0.2 s gives 10.5 and
    // so 10 frames. Without it a quotient a hair under a whole number would lose a frame.
    void Seconds(double s) { Frames(static_cast<int>(s / Step + 0.5), Step); }

    static Engine::Transform* Bone(Engine::GameObject* ragdoll, const char* name) {
        return RagdollWakeUper::FindBone(&ragdoll->transform(), name);
    }
    // The driver is looked for below the ragdoll, since it hangs there while the body lies, and
    // inactive children count as well. A null ragdoll gives null, so a caller's ASSERT fails
    // instead of the lookup crashing.
    static RagdollWakeUper* DriverOf(Engine::GameObject* ragdoll) {
        return ragdoll ? ragdoll->GetComponentInChildren<RagdollWakeUper>(true) : nullptr;
    }
    // A hero standing at `at`, facing +z.
    void PlaceHero(Vector3 at) {
        // The hero is moved through his transform, so his old speed is cleared and the physics is
        // synced before any frame runs. The 10 frames after that let him settle before a test
        // knocks him down.
        hero->transform().SetPositionAndRotation(at, Quaternion::Identity());
        if (auto* body = hero->GetComponent<Engine::Rigidbody>()) body->SetVelocity(Vector3());
        Engine::Physics::SyncTransforms();
        Seconds(0.2);
    }

    PoolManager* pool = nullptr;
};

TEST_F(RagdollContent, EveryRagdollHasJointedBonesThatComeToRestWithinThreeSeconds) {
    const char* names[] = {"HeroRagdoll", "NpcRagdoll", "DummyRagdoll"};
    // The increment sits inside the call, so the three copies stand at x = -114, -108 and -102.
    // None is returned between rounds, and the spacing keeps a fallen body away from the next one.
    float x = -120;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Engine::GameObject* ragdoll =
            pool->GetFromPool(Engine::LoadTemplate(name), Vector3(x += 6, 0, -120), Quaternion::Identity());
        // The assertion on the bone ends the test at the first missing name. The checks below rely
        // on that, as they dereference hips, chest and head without asking again.
        for (const char* bone : RagdollStatus::SourcedBonesNames) {
            Engine::Transform* t = Bone(ragdoll, bone);
            ASSERT_TRUE(t) << bone;
            EXPECT_TRUE(t->GetComponent<Engine::Rigidbody>()) << bone << " carries a body";
        }
        for (const char* bone : {"foot.L", "foot.R", "toe.L", "toe.R"}) EXPECT_TRUE(Bone(ragdoll, bone)) << bone;
        // A body lying on its back has its front, and so the hips' forward, up.
        EXPECT_GT(Vector3::Dot(Bone(ragdoll, "hips")->Forward(), Bone(ragdoll, "chest")->Forward()), 0.99f);
        // A dot product above 0.99 allows about 8 degrees between the directions. With root, hips
        // and chest agreeing, the hips' forward alone can tell whether the body lies on its back
        // or its chest.
        EXPECT_GT(Vector3::Dot(Bone(ragdoll, "hips")->Forward(), ragdoll->transform().Forward()), 0.99f);
        // The list is kept for the end of the round, where the same bodies are measured after the
        // fall. Eleven is a lower bound: the hips and at least ten jointed bones.
        auto bodies = ragdoll->GetComponentsInChildren<Engine::Rigidbody>(true);
        EXPECT_GE(bodies.size(), 11u);
        for (Engine::Rigidbody* body : bodies) {
            // The hips are the root of the joint tree, so no joint is asked of them. The other
            // bodies must lead to a connected body.
            if (body->gameObject().Name() == "hips") continue;
            auto* joint = body->GetComponent<Engine::CharacterJoint>();
            ASSERT_TRUE(joint) << body->gameObject().Name() << " hangs on a joint";
            ASSERT_TRUE(joint->ConnectedBody());
            // A connected body that merely exists is not enough: a copy whose joints still pointed
            // at its template or at another copy would pass the null check and fail here.
            EXPECT_TRUE(joint->ConnectedBody()->transform().IsChildOf(&ragdoll->transform()));
        }
        auto* animator = ragdoll->GetComponent<Engine::Animator>();
        ASSERT_TRUE(animator);
        EXPECT_FALSE(animator->Enabled()) << "a corpse is never posed by its animator";
        // The fall: a nudge at the chest, then three seconds.
        Bone(ragdoll, "chest")->GetComponent<Engine::Rigidbody>()->SetVelocity(Vector3(0, 0, 1.5f));
        Seconds(3);
        // The maximum over all bodies is compared with the limit, not the average, so one
        // twitching limb is enough to fail. The NPC limit serves for all three ragdolls, the
        // hero's included.
        float fastest = 0;
        for (Engine::Rigidbody* body : bodies) fastest = std::max(fastest, body->Speed());
        EXPECT_LE(fastest, RagdollStatus::CanNotWakeUpSpeedNpc) << "still enough to get up";
        EXPECT_LT(Bone(ragdoll, "hips")->Position().y, 0.5f) << "it lies on the ground";
        EXPECT_GT(Bone(ragdoll, "head")->Position().y, 0.0f) << "and not in it";
    }
}

TEST_F(RagdollContent, TheGetUpDriversNameTheirAnimationsAndSensors) {
    // This compares pointers: the hero must refer to the very template that the loop below
    // inspects by name.
    EXPECT_EQ(hero->RagdollWakeUper.Get(), Engine::LoadTemplate("HeroGetUp"));
    for (const char* name : {"HeroGetUp", "NpcGetUp"}) {
        SCOPED_TRACE(name);
        // The template itself is inspected, without taking a copy from the pool, so nothing here
        // needs a frame to run.
        Engine::GameObject* getUp = Engine::LoadTemplate(name);
        EXPECT_TRUE(getUp->CompareTag(RagdollWakeUper::UntweakableTag)) << "the blend leaves its holder alone";
        auto* driver = getUp->GetComponent<RagdollWakeUper>();
        auto* status = getUp->GetComponent<RagdollStatus>();
        ASSERT_TRUE(driver && status);
        auto controller = Engine::AnimatorController::Load(driver->WakeUpAnimController);
        ASSERT_TRUE(controller);
        // Pairs a state's name with the length the driver states for it. That length is a separate
        // number from the clip's own, so retiming a clip without changing the driver fails the
        // comparison below.
        struct Clip {
            const char* state;
            float length;
        };
        for (Clip c : {Clip{"GetUpFromBack", driver->WakeUpFromBackAnimationLength},
                       Clip{"GetUpFromChest", driver->WakeUpFromChestAnimLength}}) {
            SCOPED_TRACE(c.state);
            // One name has to exist twice in the controller, as a Bool parameter and as a state of
            // the first layer. A trigger or float of the same name does not count.
            EXPECT_TRUE(std::any_of(controller->parameters.begin(), controller->parameters.end(), [&](const auto& p) {
                return p.name == c.state && p.type == Engine::AnimatorControllerParameterType::Bool;
            }));
            const auto& states = controller->layers.at(0).states;
            auto state = std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.name == c.state; });
            ASSERT_NE(state, states.end());
            // The index is checked before the cast below, because a negative one would turn into a
            // huge size_t.
            ASSERT_GE(state->clip, 0);
            EXPECT_FLOAT_EQ(controller->clips.at(static_cast<size_t>(state->clip)).length, c.length);
        }
        // Both helper objects need a trigger collider: a solid one would push against the bones it
        // travels with.
        ASSERT_TRUE(status->BoneSource);
        auto* source = status->BoneSource->GetComponent<Engine::Collider>();
        ASSERT_TRUE(source);
        EXPECT_TRUE(source->IsTrigger());
        ASSERT_TRUE(status->WaterSensor);
        auto* sensor = status->WaterSensor->GetComponent<Engine::Collider>();
        ASSERT_TRUE(sensor) << "water triggers reach the sensor through its own collider";
        EXPECT_TRUE(sensor->IsTrigger());
    }
}

// A pedestrian knocked over on flat ground lies still, gets up and walks on
// where its body lay, with the health it fell with.
TEST_F(RagdollContent, AKnockedDownPedestrianGetsUpWhereItLay) {
    auto* npc = pool->GetFromPool<HumanoidStatusNPC>(Engine::LoadTemplate("Pedestrian"), Vector3(-100, 0, -60),
                                                     Quaternion::Identity());
    Seconds(0.2);
    // A value below full health, set before the knock-down, so the final check can tell a health
    // carried through the fall from one that was reset.
    npc->Health.Current = 70;
    // The null collision stands for a knock-down without damage: the 70 set above must still be
    // there at the end.
    npc->OnCollisionSpecific(nullptr);
    // Both pointers are kept in locals, because the pedestrian lets go of its ragdoll when it gets
    // up and the last check still asks the pool about it.
    Engine::GameObject* ragdoll = npc->CurrentRagdoll();
    RagdollWakeUper* driver = npc->CurrentWakeUper();
    ASSERT_TRUE(ragdoll && driver);
    EXPECT_FALSE(npc->gameObject().ActiveSelf());
    RagdollStatus* status = driver->rdStatus.Get();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->damageRecievers.size(), 7u);
    EXPECT_TRUE(
        std::any_of(Bone(ragdoll, "chest")->Children().begin(), Bone(ragdoll, "chest")->Children().end(),
                    [](Engine::Transform* t) { return t->GetGameObject()->Name().starts_with("RagdollBoneSource"); }))
        << "the bone source sits on the chest";
    Bone(ragdoll, "chest")->GetComponent<Engine::Rigidbody>()->SetVelocity(Vector3(0, 0, 1.5f));

    // Blending is a passing state, so it is sampled after each frame and remembered. The loop ends
    // as soon as the pedestrian has let go of its ragdoll, or after 500 frames.
    bool blended = false;
    for (int i = 0; i < 500 && npc->CurrentRagdoll(); ++i) {
        Frame(Step);
        blended = blended || driver->CurrentState == RagdollState::BlendToAnim;
    }
    EXPECT_TRUE(blended);
    EXPECT_FALSE(npc->CurrentRagdoll()) << "the body got up within ten seconds";
    EXPECT_TRUE(npc->gameObject().ActiveSelf());
    EXPECT_FALSE(npc->Dead);
    EXPECT_FLOAT_EQ(npc->Health.Current, 70);
    EXPECT_NEAR(npc->transform().Position().y, 0, 0.05f) << "standing on the ground";
    // The 2.5 units leave room for the fall and a slide. A pedestrian put back at the world's
    // origin would be about 117 units off.
    EXPECT_LT((npc->transform().Position() - Vector3(-100, 0, -60)).Magnitude(), 2.5f);
    EXPECT_FALSE(pool->IsInUse(ragdoll));
}

// Knocked down in the pool, the pedestrian's body is deep under the surface:
// its sensor drowns it, and the corpse is the one ragdoll it had.
TEST_F(RagdollContent, APedestrianKnockedDownInThePoolDrowns) {
    auto* npc = pool->GetFromPool<HumanoidStatusNPC>(Engine::LoadTemplate("Pedestrian"), Vector3(59.4f, 0.05f, 77.9f),
                                                     Quaternion::Identity());
    // The listener is added before the knock-down and counts instead of setting a flag, so a body
    // that drowned twice would show as 2.
    int deaths = 0;
    npc->Entity_OnDie.Add([&](BaseStatusNPC*) { ++deaths; });
    npc->OnCollisionSpecific(nullptr);
    Engine::GameObject* ragdoll = npc->CurrentRagdoll();
    RagdollWakeUper* driver = npc->CurrentWakeUper();
    ASSERT_TRUE(ragdoll && driver);
    RagdollStatus* status = driver->rdStatus.Get();
    auto* sensor = status->WaterSensor.Get();
    ASSERT_TRUE(sensor);
    // The wait is split: 5 frames for the sensor to notice the water, then 25 for the drowning. A
    // failure thus tells a sensor that was not reached from a body that did not die.
    Seconds(0.1);
    EXPECT_TRUE(sensor->InWater()) << "the pool's trigger reaches the body's sensor";
    Seconds(0.5);
    EXPECT_TRUE(npc->Dead);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(Bone(ragdoll, "hips")->GetComponent<RagdollMark>()) << "the body is a corpse now";
    // With the death the driver lets go of its entity, so there is no one left to hand the body
    // back to.
    EXPECT_FALSE(driver->mainObject);
}

class HeroRagdollContent : public RagdollContent {
protected:
    // Knocks the hero down before each test and keeps the three pointers for it. They belong to
    // this first fall: after a get-up and a second knock-down the new driver must be fetched
    // again. A failed assertion here keeps the test body from running.
    void SetUp() override {
        RagdollContent::SetUp();
        PlaceHero(Vector3(-100, 0, 100));
        hero->ReplaceOnRagdoll(true, false);
        ragdoll = hero->CurrentRagdoll();
        ASSERT_TRUE(ragdoll);
        driver = DriverOf(ragdoll);
        ASSERT_TRUE(driver);
        status = driver->rdStatus.Get();
        ASSERT_TRUE(status);
    }
    // The bone must exist, as its result is dereferenced at once. A bone without a receiver gives
    // null.
    RagdollDamageReciever* Reciever(const char* bone) {
        return Bone(ragdoll, bone)->GetComponent<RagdollDamageReciever>();
    }
    Engine::GameObject* ragdoll = nullptr;
    RagdollWakeUper* driver = nullptr;
    RagdollStatus* status = nullptr;
};

// The lying body's status takes the hit after defence; the hero's own health
// takes it whole; the get-up hands the status's value back to him.
TEST_F(HeroRagdollContent, BothHealthsFollowTheLyingBodyAndTheGetUpWritesItBack) {
    // The defence is set on the lying body's status and not on the hero, which is what makes the
    // two healths drift apart under one hit.
    status->Defence.SetValue(DamageType::Bullet, 0.5f);
    float heroBefore = hero->Health.Current;
    float statusBefore = status->Health.Current;
    EXPECT_FLOAT_EQ(statusBefore, heroBefore);
    Reciever("head")->OnHit(DamageType::Bullet, nullptr, 4, Vector3(), Vector3(1, 0, 0), 0);
    EXPECT_NEAR(heroBefore - hero->Health.Current, 20, 1e-3f) << "the head's five times, no defence";
    EXPECT_NEAR(statusBefore - status->Health.Current, 10, 1e-3f) << "the status's defence halves it";

    for (int i = 0; i < 500 && hero->CurrentRagdoll(); ++i) Frame(Step);
    ASSERT_FALSE(hero->CurrentRagdoll()) << "he got up";
    EXPECT_TRUE(hero->gameObject().ActiveSelf());
    // From a start of H the hit leaves the hero at H - 20 and the status at H - 10. He stands up
    // with H - 10, ten more than he had while lying: the status's value replaces his own.
    EXPECT_NEAR(hero->Health.Current, statusBefore - 10, 1e-3f) << "the status's health is written back";
    EXPECT_NEAR(hero->transform().Position().y, 0, 0.05f);

    // The next knock-down takes a fresh driver: the spent one went back to its pool.
    EXPECT_FALSE(driver->gameObject().ActiveSelf());
    Seconds(0.2);
    hero->ReplaceOnRagdoll(true, false);
    RagdollWakeUper* next = DriverOf(hero->CurrentRagdoll());
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->gameObject().ActiveInHierarchy());
    // A driver that comes out of the pool must start as lying, whatever state its last use ended
    // in.
    EXPECT_EQ(next->CurrentState, RagdollState::Ragdolled);
    for (int i = 0; i < 500 && hero->CurrentRagdoll(); ++i) Frame(Step);
    EXPECT_FALSE(hero->CurrentRagdoll()) << "he gets up again";
}

// A body that never comes to rest: from more than 8 s after the knock-down
// every check pushes, hurts (10 on both healths) and straightens it.
TEST_F(HeroRagdollContent, AHeroKeptMovingLosesTenPerCheckFromEightSecondsOn) {
    auto bodies = ragdoll->GetComponentsInChildren<Engine::Rigidbody>(true);
    // The times are measured from the driver's own knock-down time, not from the start of the
    // loop, since the checks are timed from there.
    float knockedDown = driver->knockdownTime;
    std::vector<float> hurtAt;
    float last = hero->Health.Current;
    // The 590 frames last 11.8 s, past the check at 11 s and short of one at 12 s. The speed is
    // set again before each frame, so friction and joints cannot bring the body to rest before a
    // check.
    for (int i = 0; i < 590; ++i) {
        for (Engine::Rigidbody* body : bodies) body->SetVelocity(Vector3(1, 0, 0));
        Frame(Step);
        // Each drop is recorded once, because the last value follows it. Two hits within one frame
        // would show as a single drop of 20 and fail the check for 10.
        if (hero->Health.Current < last) {
            EXPECT_NEAR(last - hero->Health.Current, 10, 1e-3f);
            hurtAt.push_back(Engine::Time::TimeSinceStart() - knockedDown);
            last = hero->Health.Current;
        }
    }
    ASSERT_EQ(hurtAt.size(), 3u) << "checks at 9, 10 and 11 s";
    EXPECT_NEAR(hurtAt[0], 9, 0.03f) << "the check at 8 s is not more than 8 s after the knock-down";
    EXPECT_NEAR(hurtAt[1] - hurtAt[0], 1, 0.03f);
    // No defence is set in this test, so the status and the hero lose the same amount.
    EXPECT_FLOAT_EQ(status->Health.Current, hero->Health.Current);
    EXPECT_EQ(driver->CurrentState, RagdollState::Ragdolled);
}

}  // namespace
