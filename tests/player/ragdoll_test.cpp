// The ragdollable entity, the lying body's status and bone receivers, the
// get-up driver and the delayed pool return that finishes bodies.
#include "ragdoll_fixture.h"

#include "ai/entity_manager.h"

#include <cmath>

using namespace RagdollTesting;

namespace {

// ---------------------------------------------------------------- the ragdollable entity

struct EntityImpact {
    const char* name;
    // A negative value means the two are moving apart.
    float speed;  // along the contact normal
    bool fromBehind;
    bool bigDynamic;
    float health;  // before the hit
    // The loop branches on this value: with 0 it expects untouched health and no ragdoll, and
    // skips the remaining checks.
    float damage;  // 0: nothing happens
    bool dies;
};

// The table ties damage to strength and direction: 12 head-on costs 12, while the same 12 along
// the facing costs 24. A heavy body from behind costs 24 at a speed of just 4, yet 9 against a
// wall costs nothing. No frame runs in the loop, so all of it must happen inside OnCollisionEnter.
TEST_F(RagdollTest, EntityCollisionsKnockDownByStrengthDirectionAndLayer) {
    const EntityImpact cases[] = {
        {"4 from behind by a heavy body", 4, true, true, 100, 24, false},
        {"9 at a wall", 9, false, false, 100, 0, false},
        {"12 head-on", 12, false, false, 100, 12, false},
        {"-12 parting, moving along the facing", -12, false, false, 100, 24, false},
        {"a killing 12", 12, false, false, 10, 12, true},
    };
    Engine::GameObject* dummy = DummyTemplate();
    auto* entityTemplate = dummy->GetComponent<RagdollableHitEntity>();
    Engine::GameObject* ragdollTemplate = entityTemplate->m_Ragdoll.Get();
    int big = Engine::LayerMask::NameToLayer("BigDynamic");
    int x = 0;
    for (const EntityImpact& c : cases) {
        SCOPED_TRACE(c.name);
        // The entities stay in the scene from case to case, so they are placed 20 apart.
        RagdollableHitEntity* entity = Spawn(dummy, Vector3(static_cast<float>(x += 20), 0, 0));
        entity->Health.Current = c.health;
        // Ragdolls of earlier cases are still in use, so the knock-down is judged by the increase
        // and not by the total.
        size_t before = InUse(ragdollTemplate);
        // The entity faces +z: a body moving along +z strikes it from behind.
        Vector3 normal = c.fromBehind ? Vector3(0, 0, 1) : Vector3(0, 0, -1);
        entity->OnCollisionEnter(Contact(normal, c.speed, c.bigDynamic ? big : 0));
        if (c.damage == 0) {
            EXPECT_FLOAT_EQ(entity->Health.Current, c.health);
            EXPECT_FALSE(entity->CurrentRagdoll());
            continue;
        }
        EXPECT_EQ(entity->LastDamageType, DamageType::Collision);
        // The recorded damage is capped at 30. None of these cases gets that far; the cap itself
        // is exercised by the next test with a damage of 50.
        EXPECT_NEAR(entity->LastDamage, std::min(c.damage, 30.0f), 1e-4f);
        EXPECT_EQ(InUse(ragdollTemplate), before + 1) << "one ragdoll per knock-down, a killing one included";
        // A killed entity has already gone back to the pool when this is read, so the checks for a
        // lying one do not apply to it.
        if (c.dies) {
            EXPECT_TRUE(entity->Dead);
            EXPECT_FALSE(pool->IsInUse(entity->GetGameObject())) << "the dead entity went back to its pool";
            continue;
        }
        EXPECT_NEAR(entity->Health.Current, c.health - c.damage, 1e-4f) << "never a heal";
        ASSERT_TRUE(entity->CurrentRagdoll());
        ASSERT_TRUE(entity->CurrentWakeUper()) << "a knock-down may get up";
        EXPECT_FALSE(entity->gameObject().ActiveSelf());
        // The lying body's status takes over the health left after the hit, for example 76 after a
        // damage of 24.
        EXPECT_FLOAT_EQ(entity->CurrentWakeUper()->rdStatus->Health.Current, entity->Health.Current);
    }
}

TEST_F(RagdollTest, TheRagdollCopiesTheModelPoseAndIsThrownByTheCappedLastHit) {
    RagdollableHitEntity* entity = Spawn(DummyTemplate(), Vector3(3, 0, 0));
    Engine::Transform* model = entity->m_RootModel.Get();
    // The bend of 40 degrees sets the pose apart from the rig's own. A ragdoll that fell back to
    // the bind pose would miss the 0.1 degree tolerance by far.
    model->Find("hips/chest")->SetLocalRotation(Quaternion::Euler(40, 0, 0));
    // The throw is worked out from the last hit, so its direction and damage must be set before
    // the replacement. Uncapped, 50 / 5 would give a speed of 10; the cap makes it 30 / 5 = 6.
    entity->LastHitVector = Vector3(1, 0, 0);
    entity->LastDamage = 50;
    entity->ReplaceOnRagdoll(true);
    Engine::GameObject* ragdoll = entity->CurrentRagdoll();
    ASSERT_TRUE(ragdoll);
    Engine::Transform* chest = ragdoll->transform().Find("hips/chest");
    EXPECT_LT(Quaternion::Angle(chest->Rotation(), model->Find("hips/chest")->Rotation()), 0.1f)
        << "the pose survives the driver's rebind";
    EXPECT_NEAR((chest->Position() - model->Find("hips/chest")->Position()).Magnitude(), 0, 1e-4f);
    auto* hipsBody = ragdoll->transform().Find("hips")->GetComponent<Engine::Rigidbody>();
    EXPECT_NEAR(hipsBody->Velocity().x, 6, 1e-4f) << "30 / 5 along the hit";
    // The entity goes inactive while its ragdoll lies, so a ragdoll parented to it would vanish
    // with it.
    EXPECT_FALSE(ragdoll->transform().Parent());
}

TEST_F(RagdollTest, KillingALyingEntityFinishesItsRagdollInsteadOfANewOne) {
    Engine::GameObject* dummy = DummyTemplate(true, 5);
    RagdollableHitEntity* entity = Spawn(dummy);
    entity->ReplaceOnRagdoll(true);
    Engine::GameObject* ragdoll = entity->CurrentRagdoll();
    RagdollWakeUper* driver = entity->CurrentWakeUper();
    ASSERT_TRUE(ragdoll && driver);
    Engine::GameObject* ragdollTemplate = entity->m_Ragdoll.Get();
    int died = 0;
    entity->DiedEvent.Add([&] { ++died; });

    // The hit goes to the lying body's status and not to the entity. The 500 exceeds its health,
    // so the death has to travel from the status back to the entity.
    driver->rdStatus->OnHit(DamageType::Bullet, nullptr, 500, Vector3(), Vector3(), 0);

    EXPECT_TRUE(entity->Dead);
    EXPECT_EQ(died, 1);
    // The knock-down already took one ragdoll, and the death must reuse it: a count of 2 would
    // mean a second body.
    EXPECT_EQ(InUse(ragdollTemplate), 1u) << "no second ragdoll";
    EXPECT_TRUE(ragdoll->transform().Find("hips")->GetComponent<RagdollMark>());
    EXPECT_FALSE(driver->mainObject);
    EXPECT_FALSE(driver->gameObject().ActiveSelf()) << "the driver went back to its pool";
    // Just over the destroy time of 5 s given to the template, so the delayed return has run by
    // now.
    Seconds(5.1);
    EXPECT_FALSE(pool->IsInUse(ragdoll)) << "the corpse leaves after the destroy time";
}

TEST_F(RagdollTest, ASpentRagdollPoolLogsAndTheDeathStillFinishes) {
    RagdollableHitEntity* entity = Spawn(DummyTemplate());
    // Every ragdoll copy is taken already.
    for (int i = 0; i < 100; ++i) pool->GetFromPool(entity->m_Ragdoll.Get());
    // The expectation has to stand before Die is called, as the error is logged during that call.
    ExpectError("Current ragdoll for object");
    entity->Die();
    EXPECT_TRUE(entity->Dead);
    EXPECT_FALSE(entity->CurrentRagdoll());
    // A death without a body must still give the entity back, or each such death would keep one
    // copy of it in use for good.
    EXPECT_FALSE(pool->IsInUse(entity->GetGameObject()));
}

// ---------------------------------------------------------------- body parts and get-up

class LyingBody : public RagdollTest {
protected:
    // Leaves a knocked-down entity at the origin with its driver and status at hand. There is no
    // ground, and the bodies have no gravity, so it stays where the model stood until a test moves
    // it.
    void SetUp() override {
        RagdollTest::SetUp();
        entity = Spawn(DummyTemplate(true, 0));
        entity->ReplaceOnRagdoll(true);
        driver = entity->CurrentWakeUper();
        ASSERT_TRUE(driver);
        status = driver->rdStatus.Get();
        ASSERT_TRUE(status);
    }
    // Null covers both a missing bone and a bone without a receiver. It may be called only while
    // the body lies, because the current ragdoll is dereferenced.
    RagdollDamageReciever* Reciever(const char* bone) {
        Engine::Transform* t = RagdollWakeUper::FindBone(&entity->CurrentRagdoll()->transform(), bone);
        return t ? t->GetComponent<RagdollDamageReciever>() : nullptr;
    }
    RagdollableHitEntity* entity = nullptr;
    RagdollWakeUper* driver = nullptr;
    RagdollStatus* status = nullptr;
};

TEST_F(LyingBody, SevenSourcedBonesGetReceiversHeadTimesFive) {
    EXPECT_EQ(status->damageRecievers.size(), 7u);
    EXPECT_FALSE(Reciever("foot.L"));
    struct Case {
        const char* bone;
        float reaches;
    };
    // The two hits together cost 60 of the 100 health, so the body survives the whole loop.
    for (Case c : {Case{"head", 50}, Case{"chest", 10}}) {
        SCOPED_TRACE(c.bone);
        float before = status->Health.Current;
        Reciever(c.bone)->OnHit(DamageType::Bullet, nullptr, 10, Vector3(), Vector3(1, 0, 0), 0);
        EXPECT_NEAR(before - status->Health.Current, c.reaches, 1e-4f);
    }
}

TEST_F(LyingBody, AHitPushesTheHitBoneHarderAndCapsTheForce) {
    struct Case {
        float damage;
        float push;  // the other bones' speed change
    };
    // Ten times the damage raises the push only from 0.5 to 0.75, which is the cap at work. The
    // hit bone moves 1.5 times as fast as the rest: 0.75 in the first case and 1.125 in the
    // second.
    for (Case c : {Case{10, 0.5f}, Case{100, 0.75f}}) {
        SCOPED_TRACE(c.damage);
        // Speeds are cleared because the second push would otherwise add to the first, and the
        // health is raised so that 100 damage does not kill the body.
        for (const auto& body : status->rigidbodies) body->SetVelocity(Vector3());
        status->Health.Current = 1000;
        Reciever("chest")->OnHit(DamageType::Bullet, nullptr, c.damage, Vector3(), Vector3(2, 0, 0), 0);
        Frame(Step);  // velocity changes act in the next step
        EXPECT_NEAR(Reciever("chest")->BodyPartRigidbody()->Velocity().x, c.push * 1.5f, 1e-3f);
        EXPECT_NEAR(Reciever("head")->BodyPartRigidbody()->Velocity().x, c.push, 1e-3f);
    }
}

TEST_F(LyingBody, BoneContactsCountByStrengthStateAndLayer) {
    int terrain = Engine::LayerMask::NameToLayer("Terrain");
    // An unknown layer name gives a negative number, which would make the ground cases
    // meaningless.
    ASSERT_GE(terrain, 0);
    struct Case {
        const char* name;
        float speed;
        int layer;
        RagdollState state;
        float damage;
    };
    // Damage equals the speed without its sign once it is high enough: 5 costs nothing, 7 costs 7.
    // While blending, the ground no longer hurts, but a contact on another layer still does.
    const Case cases[] = {
        {"5 on the ground", 5, terrain, RagdollState::Ragdolled, 0},
        {"7 on the ground", 7, terrain, RagdollState::Ragdolled, 7},
        {"-7 parting", -7, terrain, RagdollState::Ragdolled, 7},
        {"7 on the ground while blending", 7, terrain, RagdollState::BlendToAnim, 0},
        {"7 by a moving body while blending", 7, 0, RagdollState::BlendToAnim, 7},
        {"7 on layer 13", 7, 13, RagdollState::Ragdolled, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is written directly, so only the receiver's rule is tested and not the way the
        // driver gets there.
        driver->CurrentState = c.state;
        status->Health.Current = 100;
        Reciever("hips")->OnCollisionEnter(Contact(Vector3(0, 1, 0), c.speed, c.layer));
        EXPECT_NEAR(100 - status->Health.Current, c.damage, 1e-4f);
    }
    // A player's body ignores layer 13.
    driver->CurrentState = RagdollState::Ragdolled;
    // The same contact on layer 13 cost 7 in the table above; the faction is the one thing that
    // differs now.
    status->Faction = Faction::Player;
    status->Health.Current = 100;
    Reciever("hips")->OnCollisionEnter(Contact(Vector3(0, 1, 0), 7, 13));
    EXPECT_FLOAT_EQ(status->Health.Current, 100);
}

TEST_F(LyingBody, AStillBodyGetsUpOnItsBackAndHandsBackTheEntity) {
    // Lying on its back: the hips' forward points up.
    Engine::Transform& root = entity->CurrentRagdoll()->transform();
    Engine::Transform* hips = root.Find("hips");
    hips->SetRotation(Quaternion::Euler(-90, 0, 0));
    // Noted before any frame runs, to be compared with the position the driver stores when the
    // blend starts.
    Vector3 lyingHips = hips->Position();
    Engine::GameObject* ground = Make("Ground");
    ground->AddComponent<Engine::BoxCollider>()->SetSize({50, 1, 50});
    // The box is 1 high and centred at -0.5, so its top is at y = 0. The hips still float at
    // height 1, so the root's height has to come from the ground below them.
    ground->transform().SetPosition({0, -0.5f, 0});
    int ends = 0;
    driver->OnDeInit.Add([&](RagdollWakeUper*) { ++ends; });

    Seconds(0.98);
    EXPECT_EQ(driver->CurrentState, RagdollState::Ragdolled) << "the first check comes 1 s after the knock-down";
    // Two more frames bring the time to 1.02 s, just past the first check.
    Seconds(0.04);
    ASSERT_EQ(driver->CurrentState, RagdollState::BlendToAnim);
    EXPECT_FLOAT_EQ(driver->currentReplaceTime, 1.5f) << "the back's get-up";
    EXPECT_TRUE(driver->anim->GetBool("GetUpFromBack"));
    EXPECT_NEAR((driver->rdHipPosition - lyingHips).Magnitude(), 0, 1e-4f);
    EXPECT_NEAR(root.Position().y, 0, 1e-3f) << "the root stands on the ground under the hips";
    for (float e : {root.Rotation().x, root.Rotation().y, root.Rotation().z, root.Rotation().w})
        EXPECT_FALSE(std::isnan(e)) << "an upright body's feet-to-head direction has no yaw: identity";

    Seconds(0.56);
    EXPECT_EQ(driver->CurrentState, RagdollState::Animated) << "b reaches 0 at 0.05 s + the blend time";
    EXPECT_FALSE(driver->anim->GetBool("GetUpFromBack"));
    // The hips were turned by 90 degrees while lying, so an angle near 0 shows that the blend has
    // run to its end.
    EXPECT_LT(Quaternion::Angle(hips->LocalRotation(), Quaternion::Identity()), 0.5f) << "the bind pose";
    // Slightly longer than the back's 1.5 s, so the hand-back is due even when counted from the
    // end of the blend. The count of 1 also rules out a second end.
    Seconds(1.52);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(entity->gameObject().ActiveSelf()) << "the entity stands again";
    EXPECT_NEAR(entity->transform().Position().y, 0, 1e-3f);
    EXPECT_FALSE(entity->CurrentRagdoll()) << "the ragdoll went back to its pool";
}

TEST_F(LyingBody, AHitWhileAnimatedFallsBackWhileBlendingNot) {
    // Starts the get-up directly, without the second of lying still that the driver would wait
    // for.
    driver->SetRagdollWakeUpStatus(true);
    status->OnHit(DamageType::Bullet, nullptr, 1, Vector3(), Vector3(), 0);
    EXPECT_EQ(driver->CurrentState, RagdollState::BlendToAnim);
    // Long enough for the blend to finish, but well short of the shorter get-up length, so the
    // hand-back is still pending when the second hit lands.
    Seconds(0.6);
    ASSERT_EQ(driver->CurrentState, RagdollState::Animated);
    status->OnHit(DamageType::Bullet, nullptr, 1, Vector3(), Vector3(), 0);
    EXPECT_EQ(driver->CurrentState, RagdollState::Ragdolled);
    EXPECT_FALSE(driver->anim->Enabled());
    // Longer than either get-up length, so a hand-back left over from before the fall would have
    // come by now. A much longer wait could let the still body get up anew and hand itself back.
    Seconds(3);
    EXPECT_TRUE(entity->CurrentRagdoll()) << "the fall stopped the pending hand-back";
}

TEST_F(LyingBody, ASlidingBodyNeverGetsUp) {
    // 300 frames are 6 s and so span several rest checks. The speed is renewed before each frame,
    // so every check finds the body moving.
    for (int i = 0; i < 300; ++i) {
        for (const auto& body : status->rigidbodies) body->SetVelocity(Vector3(1, 0, 0));
        Frame(Step);
    }
    EXPECT_EQ(driver->CurrentState, RagdollState::Ragdolled);
    EXPECT_FLOAT_EQ(status->Health.Current, 100) << "only the player's stuck body is hurt";
}

TEST_F(LyingBody, TheRegistryClearingEndsTheDriverOnce) {
    int ends = 0;
    driver->OnDeInit.Add([&](RagdollWakeUper*) { ++ends; });
    // The body lies at the origin, well inside the radius of 10.
    EntityManager::Instance().ReturnAllLivingRagdollsAroundPoint(Vector3(), 10);
    // Frames run after the clearing so that a late second end of the driver would be counted too.
    Seconds(0.3);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(entity->Dead);
    EXPECT_FALSE(driver->gameObject().ActiveSelf());
}

// ---------------------------------------------------------------- the delayed return

TEST_F(RagdollTest, ADelayedReturnActsOnlyOnItsOwnTake) {
    Engine::GameObject* tmpl = RagdollTemplate("Body");
    Engine::GameObject* copy = pool->GetFromPool(tmpl);
    // This timer is still pending when the copy is returned by hand and taken again below.
    ASSERT_TRUE(pool->ReturnToPoolWithDelay(copy, 1));
    pool->ReturnToPool(copy);
    Engine::GameObject* again = pool->GetFromPool(tmpl);
    // If the pool gave out another copy, the wait below would prove nothing, so the test stops
    // here.
    ASSERT_EQ(again, copy) << "the same copy, taken again";
    Seconds(1.1);
    EXPECT_TRUE(pool->IsInUse(again)) << "the old take's timer leaves the new user's copy alone";
    // The counterpart: a delay started by the current take does return the copy, so the old timer
    // was ignored for belonging to an earlier take and not because delays had stopped working.
    pool->ReturnToPoolWithDelay(again, 0.5);
    Seconds(0.6);
    EXPECT_FALSE(pool->IsInUse(again));
}

}  // namespace
