// Explosions: falloff from the closest point, one hit per entity, walls,
// knock-downs and pushes by kind, the pooled copy's values, chains, and the
// damage-over-time area.
#include "combat/explosion.h"

#include "ai/body_part_damage_reciever.h"
#include "ai/npc_fixture.h"
#include "combat/effect_area.h"
#include "player/ragdoll_status.h"
#include "world/pseudo_dynamic_object.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NpcTesting;
using Game::Weapons::DamageOverTimeArea;
using Game::Weapons::EffectDyingHitEntity;
using Game::Weapons::Explosion;
using Game::Weapons::ExplosionSFX;

namespace {

constexpr int kTargets = 20;  // a free layer of the tests' content
constexpr int kWalls = 21;

// Tests take a pooled copy of one inactive blast template, set it off with Init and read the
// health lost or the velocity gained. Init does its damage and hands the copy back before it
// returns, so health can be checked at once; velocities are read after a frame.
class ExplosionTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        presenter = Make("ExplosionSFX")->AddComponent<ExplosionSFX>();
        blastTemplate = Make("Blast");
        // Switched off before the Explosion is added, so the template itself takes no part in the
        // scene and just the pooled copies go off.
        blastTemplate->SetActive(false);
        auto* blast = blastTemplate->AddComponent<Explosion>();
        // Targets sit on a layer that is hit but does not block, so they do not shield one
        // another; walls sit on the blocking layer and are not hit.
        blast->AffectedLayerMask = (1 << kTargets) | (1 << 0);
        blast->ExplosionBlockerLayerMask = 1 << kWalls;
        // Range 10 with damage 100 makes the falloff easy to work out: each unit of distance costs
        // 10 damage.
        blast->ExplosionRange = 10;
        blast->MaxDamage = 100;
        blast->MaxForce = 100;
    }
    Explosion* Template() { return blastTemplate->GetComponent<Explosion>(); }
    // A copy taken at `at`, not yet set off.
    Explosion* Take(Vector3 at = {}) { return pool->GetFromPool<Explosion>(blastTemplate, at); }
    void Blast(Vector3 at = {}, HitEntity* by = nullptr) { Take(at)->Init(by, {}); }

    HitEntity* Target(const char* name, Vector3 at, Vector3 size = {1, 1, 1}, float health = 100) {
        Engine::GameObject* go = Make(name);
        go->SetLayer(kTargets);
        go->transform().SetPosition(at);
        go->AddComponent<Engine::BoxCollider>()->SetSize(size);
        auto* entity = go->AddComponent<HitEntity>();
        // The stat is replaced before Initialization, so the entity starts from the health the
        // test chose.
        entity->Health = CharacterStat{"Health", health, 0};
        entity->Initialization(true);
        return entity;
    }
    Engine::Rigidbody* Body(const char* name, Vector3 at, float mass) {
        Engine::GameObject* go = Make(name);
        go->SetLayer(kTargets);
        go->transform().SetPosition(at);
        go->AddComponent<Engine::BoxCollider>();
        auto* body = go->AddComponent<Engine::Rigidbody>();
        body->SetMass(mass);
        // Without gravity, a velocity seen after a blast comes from the blast.
        body->SetUseGravity(false);
        return body;
    }
    static float Lost(const HitEntity* e) { return e->Health.Max - e->Health.Current; }
    size_t Warnings(std::string_view part) {
        size_t n = 0;
        // The comparison adds 0 or 1 per log entry, so the sum is the number of warnings that
        // contain the text.
        for (const Engine::LogEntry& e : Log().Entries())
            n += e.level == Engine::LogLevel::Warning && e.text.find(part) != std::string::npos;
        return n;
    }

    ExplosionSFX* presenter = nullptr;
    Engine::GameObject* blastTemplate = nullptr;
};

TEST_F(ExplosionTest, DamageFallsOffLinearlyFromTheClosestPointOfEachTarget) {
    struct Case {
        const char* name;
        Vector3 at, size;
        float lost;
    };
    // Distance runs to the nearest face, not to the centre. The box at 5.5 is 1 wide, so its face
    // is at 5 and it loses 50. The long box centred at -11 reaches to -9 and loses 10, although
    // its centre is out of range.
    const Case cases[] = {
        {"centre", {0, 0, 0}, {1, 1, 1}, 100},
        {"half range", {5.5f, 0, 0}, {1, 1, 1}, 50},
        {"edge", {0, 0, 10.5f}, {1, 1, 1}, 0},
        {"wide box centred out of range", {0, 0, -11}, {1, 1, 4}, 10},
    };
    std::vector<HitEntity*> targets;
    // With 1000 health no target can die of a blast of at most 100, so the loss is not cut short.
    for (const Case& c : cases) targets.push_back(Target(c.name, c.at, c.size, 1000));
    Blast();
    for (size_t i = 0; i < targets.size(); ++i) EXPECT_NEAR(Lost(targets[i]), cases[i].lost, 1e-3f) << cases[i].name;
    EXPECT_FALSE(pool->IsInUse(Template()->GetGameObject())) << "the copy is back in the pool";
}

TEST_F(ExplosionTest, AnEntityIsHurtOncePerBlastThroughAnyOfItsCollidersOrBodyParts) {
    // The entity's own box has its face at 2.5, which gives 75. The two extra boxes are slightly
    // farther off, so counting them too would take the loss above 200.
    HitEntity* three = Target("Three", {3, 0, 0}, {1, 1, 1}, 1000);
    for (float z : {1.0f, 2.0f}) {
        Engine::GameObject* extra = Make("Extra", &three->transform());
        extra->SetLayer(kTargets);
        extra->transform().SetLocalPosition({0, 0, z});
        extra->AddComponent<Engine::BoxCollider>();
    }
    // A status found first through a body part, then through its own collider.
    Engine::GameObject* arm = Make("Arm");
    arm->SetLayer(kTargets);
    arm->transform().SetPosition({-2, 0, 0});
    arm->AddComponent<Engine::BoxCollider>();
    // The arm's face is at 1.5 and gives 85. The owner's own box, with its face at 5.5, would add
    // 45 if the entity were hit again.
    HitEntity* owner = Target("PartOwner", {-6, 0, 0}, {1, 1, 1}, 1000);
    arm->AddComponent<BodyPartDamageReciever>()->RerouteEntity = owner;
    // Bones of one lying body.
    Engine::GameObject* lying = Make("Lying");
    auto* status = lying->AddComponent<RagdollStatus>();
    status->Health = CharacterStat{"Health", 1000, 0};
    status->Initialization(true);
    // The bones lie 3.9 to about 4 away, so one hit costs 60 to 61 whichever bone is found first.
    // Two hits would pass 120, hence the bound of 70 below.
    for (float x : {0.0f, 0.5f, 1.0f}) {
        Engine::GameObject* bone = Make("bone", &lying->transform());
        bone->SetLayer(kTargets);
        bone->transform().SetPosition({x, 0, 4});
        bone->AddComponent<Engine::BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
        bone->AddComponent<RagdollDamageReciever>()->RdStatus = status;
    }
    Blast();
    EXPECT_NEAR(Lost(three), 75, 1e-3f) << "the closest of its colliders, once";
    EXPECT_NEAR(Lost(owner), 85, 1e-3f) << "through the body part, not again by its own box";
    EXPECT_GT(Lost(status), 0);
    EXPECT_LT(Lost(status), 70) << "one hit for the body, not one per bone";
}

TEST_F(ExplosionTest, AWallShieldsAndIgnoredObjectsAreSpared) {
    HitEntity* behind = Target("Behind", {6, 0, 0});
    Engine::GameObject* wall = Make("Wall");
    wall->SetLayer(kWalls);
    wall->transform().SetPosition({3, 0, 0});
    wall->AddComponent<Engine::BoxCollider>()->SetSize({0.2f, 5, 5});
    Engine::Rigidbody* prop = Body("Prop", {6, 0, 2}, 10);
    // Stretches the wall to 15 along z, well across the line from the blast to the prop at z 2.
    wall->transform().SetLocalScale({1, 1, 3});
    HitEntity* spared = Target("Spared", {-2, 0, 0});
    // The ignore list names just the parent, so this collider on a child shows that the whole
    // entity is spared. Unshielded at 1.5, it would otherwise lose 85.
    Engine::GameObject* child = Make("SparedChild", &spared->transform());
    child->SetLayer(kTargets);
    child->AddComponent<Engine::BoxCollider>();
    // Marked and with a mass of 10 the prop is one that blasts push, so its zero velocity is the
    // wall's doing.
    prop->gameObject().AddComponent<RagdollMark>();
    Take()->Init(nullptr, {&spared->gameObject()});
    Frame(0.02);
    EXPECT_EQ(Lost(behind), 0);
    EXPECT_EQ(prop->Velocity().Magnitude(), 0) << "no push behind the wall";
    EXPECT_EQ(Lost(spared), 0);
}

TEST_F(ExplosionTest, MarkedBodiesArePushedFromTheMassThresholdEvenWithoutKnockDowns) {
    // Light and Heavy stand equally far from the blast and differ in mass alone: 4 is not pushed,
    // 4.5 is.
    Engine::Rigidbody* light = Body("Light", {0, 0, 3}, 4);
    Engine::Rigidbody* heavy = Body("Heavy", {0, 0, -3}, 4.5f);
    Engine::Rigidbody* plain = Body("Plain", {3, 0, 0}, 10);
    light->gameObject().AddComponent<RagdollMark>();
    // Plain gets no mark, so its mass of 10 does not help it to a push.
    heavy->gameObject().AddComponent<RagdollMark>();
    Engine::GameObject* propObject = Make("Prop");
    propObject->SetLayer(kTargets);
    propObject->transform().SetPosition({-3, 0, 0});
    propObject->AddComponent<Engine::BoxCollider>();
    auto* prop = propObject->AddComponent<PseudoDynamicObject>();
    prop->BodyMass = 20;
    prop->MaxVelocity = 100;
    Blast();
    Frame(0.02);
    EXPECT_EQ(light->Velocity().Magnitude(), 0);
    EXPECT_LT(heavy->Velocity().z, 0) << "pushed away from the centre";
    EXPECT_EQ(plain->Velocity().Magnitude(), 0) << "a plain body is never pushed";
    // Fatal, because the next line dereferences a Rigidbody that the test did not add itself.
    ASSERT_TRUE(prop->IsDynamic());
    EXPECT_LT(propObject->GetComponent<Engine::Rigidbody>()->Velocity().x, 0);
}

TEST_F(ExplosionTest, KnockDownsFollowTheSwitchAndTheEntityBehindABodyPart) {
    Engine::GameObject* npcTemplate = NpcTemplate("Gangster", Faction::Gang, ActionType::Agressive);
    for (bool knock : {false, true}) {
        SCOPED_TRACE(knock);
        HumanoidStatusNPC* npc = Spawn(npcTemplate, {0, 0, 4});
        npc->gameObject().SetLayer(kTargets);
        // Far more than one blast can take, so a ragdoll comes from the switch and not from death.
        npc->Health = CharacterStat{"Health", 1000, 0};
        npc->Initialization(true);
        Engine::GameObject* part = Make("Leg");
        part->SetLayer(kTargets);
        part->transform().SetPosition({0, 0, 2});
        part->AddComponent<Engine::BoxCollider>();
        part->AddComponent<BodyPartDamageReciever>()->RerouteEntity = npc;
        Explosion* blast = Take();
        // Set on the copy before Init, so the template keeps its own value for the next round.
        blast->ChangeHumanOnRagdoll = knock;
        blast->Init(hero, {});
        EXPECT_GT(Lost(npc), 0);
        EXPECT_EQ(npc->CurrentRagdoll() != nullptr, knock);
        // The leg still reroutes to this NPC, so it must be out of the way before the next round's
        // blast.
        part->SetActive(false);
        pool->ReturnToPool(npc->GetGameObject());
    }
}

TEST_F(ExplosionTest, ACopyStartsFromItsTemplateAndANoRangeBlastHurtsNothing) {
    HitEntity* target = Target("Target", {0, 0, 2}, {1, 1, 1}, 1000);
    Explosion* first = Take();
    // This blast has its own damage of 10 and range of 3. With the target's face at 1.5, half the
    // range, it costs 5.
    first->Init(nullptr, 10, 3, 5000, {});
    // Taken after the first blast has ended, so the pool hands out the same object and any value
    // left over from that blast would show here.
    Explosion* second = Take();
    EXPECT_EQ(second, first) << "the same copy again";
    EXPECT_EQ(second->MaxForce, 100);
    EXPECT_EQ(second->MaxDamage, 100);
    EXPECT_EQ(second->ExplosionRange, 10);
    second->Init(nullptr, 0, 0, {});
    EXPECT_EQ(Warnings("has no range"), 1u);
    EXPECT_NEAR(Lost(target), 10 * (1 - 1.5f / 3), 1e-3f) << "only the first blast hurt";
}

TEST_F(ExplosionTest, ABarrelsBlastSetsOffTheNextAndHurtsItsInitiator) {
    Engine::GameObject* barrelTemplate = Make("Barrel");
    barrelTemplate->SetActive(false);
    barrelTemplate->SetLayer(kTargets);
    barrelTemplate->AddComponent<Engine::BoxCollider>();
    auto* barrel = barrelTemplate->AddComponent<EffectDyingHitEntity>();
    // The second barrel's face is 7.5 from the first, so that blast deals it 25, enough for 20
    // health.
    barrel->Health = CharacterStat{"Health", 20, 0};
    barrel->m_DeadEffectPrefab = Template();
    auto* first = pool->GetFromPool<EffectDyingHitEntity>(barrelTemplate, {0, 0, 0});
    auto* second = pool->GetFromPool<EffectDyingHitEntity>(barrelTemplate, {0, 0, 8});
    // Out of reach of a blast at z 0, whose range ends at 10, but 7.5 from the second barrel.
    // Damage here proves the chain.
    HitEntity* far = Target("Far", {0, 0, 16}, {1, 1, 1}, 1000);
    HitEntity* shooter = Target("Shooter", {0, 0, -5}, {1, 1, 1}, 1000);
    first->OnHit(DamageType::Bullet, shooter, 50, {}, {}, 0);
    EXPECT_TRUE(first->IsDead());
    EXPECT_TRUE(second->IsDead()) << "the first blast reached the second barrel";
    EXPECT_GT(Lost(far), 0) << "and the second blast went off in turn";
    EXPECT_GT(Lost(shooter), 0) << "no owner test: it hurts who set it off";
    // The first barrel still names the shooter after both blasts.
    EXPECT_EQ(first->LastHitOwner.Get(), shooter);
    EXPECT_FALSE(pool->IsInUse(first->GetGameObject()));
    EXPECT_FALSE(pool->IsInUse(second->GetGameObject()));
}

TEST_F(ExplosionTest, WithoutAPresenterTheBlastStillWorksAndWarnsOnce) {
    presenter->gameObject().SetActive(false);
    Engine::Destroy(presenter->GetGameObject());
    // Destroy is deferred, so a frame has to pass before the presenter is really gone.
    Frame();
    HitEntity* target = Target("Target", {0, 0, 0});
    Blast();
    Blast();
    EXPECT_EQ(Warnings("No ExplosionSFX"), 1u);
    EXPECT_GT(Lost(target), 0);
}

TEST_F(ExplosionTest, ADamageAreaHurtsOncePerPeriodOnlyWhoIsStillInside) {
    Engine::GameObject* areaObject = Make("Area");
    // Inactive until the radius, layers and duration are set, so the area does not start up with
    // half of its settings.
    areaObject->SetActive(false);
    auto* sphere = areaObject->AddComponent<Engine::SphereCollider>();
    sphere->SetRadius(2);
    auto* area = areaObject->AddComponent<DamageOverTimeArea>();
    area->AffectedLayers = 1 << kTargets;
    area->EffectDuration = 10;
    area->MinRadius = area->MaxRadius = 2;
    areaObject->SetActive(true);
    HitEntity* inside = Target("Inside", {0, 0, 1}, {1, 1, 1}, 1000);
    HitEntity* leaves = Target("Leaves", {1, 0, 0}, {1, 1, 1}, 1000);
    Frame(0.02);
    area->Activate(hero);
    Frame(0.02);
    EXPECT_EQ(Lost(inside), 100) << "the first tick on the first physics step";
    // Now 0.92 s after activation and still one tick of 100; the 0.2 s further down carry the area
    // past the second tick.
    Seconds(0.9);
    EXPECT_EQ(Lost(inside), 100);
    // Pooled (or moved away) without an exit.
    leaves->gameObject().SetActive(false);
    leaves->transform().SetPosition({50, 0, 0});
    leaves->gameObject().SetActive(true);
    Seconds(0.2);
    EXPECT_EQ(Lost(inside), 200);
    EXPECT_EQ(Lost(leaves), 100);
    // Brings the total to 11.12 s, beyond the EffectDuration of 10.
    Seconds(10);
    EXPECT_FALSE(area->IsActive()) << "its duration ended";
}

}  // namespace
