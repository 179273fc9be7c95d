// The humanoid body of the hero: landings, collision and speed knock-downs,
// the ragdoll that stands in, the invulnerability counters, death.
#include "camera/effect_manager.h"
#include "combat/explosion.h"
#include "player/ragdoll_status.h"
#include "support/hero_fixture.h"

#include <cmath>
#include <string>
#include <vector>

using Engine::Vector3;
namespace Effects = Game::Character::CameraEffects;

namespace {

// A get-up driver that records how it was started and ended.
struct RecordingWakeUper : RagdollWakeUper {
    // The counters tell whether a driver was started or ended and how often; the health values are
    // those handed over at the start.
    int inits = 0, ends = 0;
    float maxHp = 0, currentHp = 0;
    void Init(Engine::GameObject* root, float max, float current, const ::Defence& d, ::Faction f) override {
        // The base still runs, so the driver is really set up and its main object can be checked.
        RagdollWakeUper::Init(root, max, current, d, f);
        ++inits;
        maxHp = max;
        currentHp = current;
    }
    // Only counts and doesn't call the base, so the driver stays in place for the test to inspect
    // afterwards.
    void DeInitRagdoll(bool, bool, bool, int) override { ++ends; }
};

class Humanoid : public TestSupport::HeroTest {
protected:
    // A ragdoll "metarig/hips" with a body, standing ready as a template.
    Engine::GameObject* RagdollTemplate(const std::string& name = "HeroRagdoll") {
        // The names and nesting matter because the hips are looked up by the path "metarig/hips".
        // Gravity is off so that falling adds nothing to the push measured on the hips, and the
        // root is inactive because it serves as a template to copy.
        Engine::GameObject* r = Make(name);
        Engine::GameObject* metarig = Make("metarig", &r->transform());
        Engine::GameObject* hipsBone = Make("hips", &metarig->transform());
        hipsBone->AddComponent<Engine::Rigidbody>()->SetUseGravity(false);
        hipsBone->AddComponent<Engine::SphereCollider>()->SetRadius(0.2f);
        r->AddComponent<RagdollStatus>();
        r->SetActive(false);
        return r;
    }
    Engine::GameObject* WakeUperTemplate() {
        Engine::GameObject* w = Make("WakeUper");
        w->AddComponent<RecordingWakeUper>();
        // Inactive like the ragdoll, so the template itself doesn't act as a driver.
        w->SetActive(false);
        return w;
    }
    Player* KnockableHero() {
        // Both templates are made before the hero, because the set-up callback assigns them to it.
        // Without them a knock-down would have no body to show and no driver to raise.
        Engine::GameObject* ragdoll = RagdollTemplate();
        Engine::GameObject* wakeUper = WakeUperTemplate();
        return MakeHero({}, [&](Player& p, AnimationController&) {
            p.Ragdoll = ragdoll;
            p.RagdollWakeUper = wakeUper;
        });
    }
    // Time since the level loaded reaches `seconds`.
    void Until(float seconds) {
        while (Engine::Time::TimeSinceLevelLoad() < seconds) Frame(Step);
    }
    // Null when the effects object has no such component, so callers check the pointer before they
    // ask whether it plays.
    Effects::Fall* Fall() const { return effects->GetComponent<Effects::Fall>(); }
};

// ---------------------------------------------------------------- landings

struct LandingCase {
    const char* name;
    bool superhero;
    float speed;  // downwards, before the weights
    // Landing effects depend on the time since the level loaded, so the same fall can give a
    // different result early on.
    float at;     // seconds since the level loaded
    float damage;
    bool knockedDown;
    bool cameraDip;
    bool explosion;
};
// The test list names each case by this: the default print shows the
// case's bytes, pointers and padding included, which differ between runs.
void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.name; }

class Landings : public Humanoid, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(Landings, DamageKnockDownDipAndExplosion) {
    const LandingCase& c = GetParam();
    // An inactive template with no initiator, which tells it apart from the explosion a landing
    // places.
    Engine::GameObject* blast = Make("LandingBlast");
    blast->AddComponent<Game::Weapons::Explosion>();
    blast->SetActive(false);
    Engine::GameObject* ragdoll = RagdollTemplate();
    Engine::GameObject* wakeUper = WakeUperTemplate();
    MakeHero({}, [&](Player& p, AnimationController& a) {
        p.Ragdoll = ragdoll;
        p.RagdollWakeUper = wakeUper;
        a.useSuperheroLandings = c.superhero;
        p.UseSuperLandingExplosion = true;
        p.LandingExplosionPrefab = blast;
    });
    Until(c.at);
    // Read after the wait, so the difference below holds the damage of the landing alone.
    float before = player->Health.Current;
    // The controller hands the callback the fall velocity it sampled.
    controller->OnFallImpactCallback(Vector3(0.5f, -c.speed, 0.5f));

    // A fall at 12 costs 4 points scaled by the weight: 4 * 80 / 75 is about 4.27. At 10 it costs
    // nothing, and superhero landings cost nothing even at 30.
    EXPECT_NEAR(before - player->Health.Current, c.damage, 1e-3f);
    EXPECT_EQ(player->CurrentRagdoll() != nullptr, c.knockedDown);
    Effects::Fall* dip = Fall();
    // The camera dips at 6 seconds but not at 4.9 for a normal landing, and at 3 but not at 1.9
    // for a superhero one. The superhero trigger speed of 5 is inclusive: 4.9 gives neither dip
    // nor blast.
    EXPECT_EQ(dip && dip->Playing(), c.cameraDip);
    if (c.cameraDip) {
        EXPECT_FLOAT_EQ(dip->ImpactVelocity, c.speed);
    }
    std::vector<Game::Weapons::Explosion*> placed;
    // The search includes inactive objects, so it also meets the template; the initiator filters
    // that one out.
    for (auto* e : Engine::FindObjectsOfType<Game::Weapons::Explosion>(true))
        if (e->explosionInitiator.Get() == player) placed.push_back(e);
    // Stops the test here on a mismatch, because the checks below index the first entry.
    ASSERT_EQ(placed.size(), c.explosion ? 1u : 0u);
    if (c.explosion) {
        // At ground level under the hero, with the hero ignored.
        EXPECT_NEAR(placed[0]->center.y, 0.03f, 1e-4f);
        ASSERT_EQ(placed[0]->ignoredObjects.size(), 1u);
        EXPECT_EQ(placed[0]->ignoredObjects[0].Get(), &player->gameObject());
    }
}

// clang-format off
const LandingCase kLandingCases[] = {
    //name                     super  speed  at    damage            knocked dip    blast
    {"HardAt80Kilograms",      false, 12,    6,    4 * 80 / 75.0f,   true,   true,  false},
    {"TenMetresASecondIsSafe", false, 10,    6,    0,                false,  true,  false},
    {"NoDipInTheFirstFive",    false, 12,    4.9f, 4 * 80 / 75.0f,   true,   false, false},
    {"SuperheroBelowTrigger",  true,  4.9f,  3,    0,                false,  false, false},
    {"SuperheroAtTrigger",     true,  5,     3,    0,                false,  true,  true},
    {"SuperheroNeverHurts",    true,  30,    3,    0,                false,  true,  true},
    {"SuperheroInTheFirstTwo", true,  5,     1.9f, 0,                false,  false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Humanoid, Landings, ::testing::ValuesIn(kLandingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- collisions

struct CollisionCase {
    const char* name;
    // Chooses which body is hit, since the hero and other humanoids treat a big dynamic object
    // differently.
    bool hero;  // else a humanoid that is not the player
    Vector3 relativeVelocity;
    Vector3 normal;
    bool bigDynamic;
    bool inWater;
    float damage;
    bool knockedDown;
};
// Names the case in the test list, for the same reason as the landing cases.
void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.name; }

class Collisions : public Humanoid, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(Collisions, StrengthDamageAndKnockDown) {
    const CollisionCase& c = GetParam();
    KnockableHero();
    // Held as a Human so that the hero and the other humanoid go through the same steps and
    // checks.
    Human* target = player;
    if (!c.hero) {
        Engine::GameObject* npc = Make("Npc");
        // The humanoid is configured while inactive and then switched on. Initialization comes
        // after Max is set, since it fills health to that value.
        npc->SetActive(false);
        auto* human = npc->AddComponent<Human>();
        human->RagdollWakeUper = WakeUperTemplate();
        human->Health.Max = 100;
        npc->SetActive(true);
        human->Initialization(true);
        target = human;
    }
    Steps(3);
    target->IsInWater = c.inWater;
    Engine::GameObject* other = Box("Other", {0, 1, 2}, {1, 1, 1}, c.bigDynamic ? 10 : 0);
    // The collision is filled in by hand, so the velocity and normal are exactly those of the case
    // and don't depend on a simulated impact.
    Engine::Collision hit;
    hit.collider = other->GetComponent<Engine::Collider>();
    hit.gameObject = other;
    hit.transform = &other->transform();
    hit.relativeVelocity = c.relativeVelocity;
    hit.contacts.push_back({Vector3(0, 1, 0.3f), c.normal, 0, nullptr, hit.collider});
    float before = target->Health.Current;
    target->OnCollisionEnter(hit);
    // A blow of 8 from behind counts double and gives 16, while 8 from the front gives 0 and 12
    // gives 12. A big dynamic object triples a blow of 4 to 12, but not against the hero. Turning
    // the normal round changes nothing, so bodies moving apart hurt as well.
    EXPECT_NEAR(before - target->Health.Current, c.damage, 1e-4f);
    if (c.damage > 0) {
        EXPECT_EQ(target->LastDamageType, DamageType::Collision);
    }
    // A knocked-down body is switched off while its ragdoll stands in, so its active state answers
    // for both kinds of target.
    EXPECT_EQ(!target->gameObject().ActiveSelf(), c.knockedDown);
}

// The body faces +z: a relative velocity along +z is a blow from behind.
// clang-format off
const CollisionCase kCollisionCases[] = {
    //name                      hero   relative velocity   normal         big    water  damage knocked
    {"EightFromBehind",         true,  {0, 0, 8},          {0, 0, 1},     false, false, 16,    true},
    {"EightFromTheFront",       true,  {0, 0, -8},         {0, 0, -1},    false, false, 0,     false},
    {"TwelveFromTheFront",      true,  {0, 0, -12},        {0, 0, -1},    false, false, 12,    true},
    {"PartingBodiesHurtToo",    true,  {0, 0, -12},        {0, 0, 1},     false, false, 12,    true},
    {"BigDynamicNotForTheHero", true,  {0, 0, -4},         {0, 0, -1},    true,  false, 0,     false},
    {"BigDynamicTriples",       false, {0, 0, -4},         {0, 0, -1},    true,  false, 12,    true},
    {"InWaterIgnored",          true,  {0, 0, 30},         {0, 0, 1},     false, true,  0,     false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Humanoid, Collisions, ::testing::ValuesIn(kCollisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the ragdoll

TEST_F(Humanoid, AKnockDownHandsTheBodyToItsRagdollWithTheHitsPush) {
    KnockableHero();
    // The first row must be the health row. Raising its six values to 500 and updating the stats
    // lets the hero survive the hit of 100 with 400 left.
    player->stats.upgradeValues[0].values.assign(6, 500);
    player->UpdateStats();
    Steps(3);
    std::vector<RagdollWakeUper*> raised;
    // Must be added before the knock-down, which raises the event.
    player->OnRagdoll.Add([&raised](RagdollWakeUper* w) { raised.push_back(w); });
    // The hit's direction is the direction of the push, so the hips move along x: lowered to 35,
    // then 35 / 5 = 7.
    player->OnHit(DamageType::Bullet, nullptr, 100, Vector3(), Vector3(1, 0, 0), 0);
    player->ReplaceOnRagdoll(true, false);

    Engine::GameObject* ragdoll = player->CurrentRagdoll();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_TRUE(ragdoll->ActiveSelf());
    EXPECT_FALSE(player->gameObject().ActiveSelf());
    // A larger hit is lowered to 35 and pushes by 35 / 5.
    EXPECT_EQ(player->LastDamage, 35);
    auto* hipsBody = ragdoll->transform().Find("metarig/hips")->GetComponent<Engine::Rigidbody>();
    EXPECT_EQ(hipsBody->Velocity(), Vector3(7, 0, 0));
    // The get-up driver comes from the pool, under the hips, with the body's health.
    ASSERT_EQ(raised.size(), 1u);
    auto* driver = dynamic_cast<RecordingWakeUper*>(raised[0]);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->transform().Parent(), ragdoll->transform().Find("metarig/hips"));
    EXPECT_EQ(driver->mainObject.Get(), &player->gameObject());
    EXPECT_EQ(driver->maxHp, 500);
    EXPECT_EQ(driver->currentHp, 400);
    // The camera follows the hips and names the ragdoll view.
    EXPECT_EQ(cameras->CameraTarget.Get(), ragdoll->transform().Find("metarig/hips"));
    EXPECT_EQ(Configuration(), "Ragdoll");
    // Enemies aim at the body on the ground.
    EXPECT_EQ(manager->PlayerAsTarget(), ragdoll->GetComponent<RagdollStatus>());
}

TEST_F(Humanoid, AFinalKnockDownInWaterFloatsAndShowsTheDeadView) {
    KnockableHero();
    Steps(3);
    // The first argument being false makes the knock-down final, and the second being true says
    // that it happens in water, which puts the drowning component on the ragdoll.
    player->ReplaceOnRagdoll(false, true);
    Engine::GameObject* ragdoll = player->CurrentRagdoll();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_NE(ragdoll->GetComponent<RagdollDrowning>(), nullptr);
    // A final knock-down shows the dead view.
    EXPECT_EQ(cameras->GetCurrentCameraMode()->Type(), Game::Character::Modes::Type::Dead);
}

TEST_F(Humanoid, TheHeroDiesIntoHisRagdollAndIsNotPooled) {
    KnockableHero();
    Steps(3);
    player->Die();
    EXPECT_TRUE(player->IsDead());
    Engine::GameObject* ragdoll = player->CurrentRagdoll();
    ASSERT_NE(ragdoll, nullptr);
    // The hero's own object has to remain his: it must be neither moved under the pool nor counted
    // as one of its objects in use.
    EXPECT_FALSE(player->transform().IsChildOf(&Game::GlobalComponent::PoolManager::Instance().transform()));
    EXPECT_FALSE(Game::GlobalComponent::PoolManager::Instance().IsInUse(&player->gameObject()));
    // The hero's death must not go through the pickup drop of other humanoids, which would show in
    // the log.
    EXPECT_FALSE(Log().ContainsSubstring(Engine::LogLevel::Info, "Human pickup"));
}

TEST_F(Humanoid, DyingWhileAGetUpDriverStandsInEndsTheDriver) {
    KnockableHero();
    // With 500 health the knock-down leaves a living hero and a driver waiting to raise him; the
    // later hit of 1000 is then certain to kill.
    player->stats.upgradeValues[0].values.assign(6, 500);
    player->UpdateStats();
    Steps(3);
    player->ReplaceOnRagdoll(true, false);
    // The argument lets the search include inactive children.
    auto* driver = player->CurrentRagdoll()->GetComponentInChildren<RecordingWakeUper>(true);
    ASSERT_NE(driver, nullptr);
    player->OnHit(DamageType::Instant, nullptr, 1000, Vector3(), Vector3(), 0);
    EXPECT_EQ(driver->ends, 1);
}

TEST_F(Humanoid, InvulnerabilityCountersCountDownToZero) {
    Human* h = Make("Body")->AddComponent<Human>();
    // Requests are counted, not just switched: two calls with true need two with false before the
    // protection ends.
    h->SetRDCollInvul(true);
    h->SetRDCollInvul(true);
    h->SetRDCollInvul(false);
    EXPECT_TRUE(h->RDCollInvul());
    h->SetRDCollInvul(false);
    EXPECT_FALSE(h->RDCollInvul());
    h->SetRDCollInvul(false);
    h->SetRDCollInvul(true);
    EXPECT_TRUE(h->RDCollInvul());  // a decrement at 0 stayed at 0
    h->SetRDFullInvul(true);
    EXPECT_TRUE(h->RDFullInvul());
    // Full protection also answers the explosion question with yes, though nothing set that one
    // separately.
    EXPECT_TRUE(h->RDExpInvul());
}

TEST_F(Humanoid, AHumanoidDyingInsideThePoolDropsNothing) {
    auto& pool = Game::GlobalComponent::PoolManager::Instance();
    // Being a child of the pool's transform is what marks this body as already inside the pool
    // when it dies.
    Engine::GameObject* npc = Make("Npc", &pool.transform());
    auto* h = npc->AddComponent<Human>();
    h->Initialization(true);
    h->OnDie();
    EXPECT_TRUE(h->IsDead());
    EXPECT_FALSE(Log().ContainsSubstring(Engine::LogLevel::Info, "Human pickup"));
}

TEST_F(Humanoid, MovingTooFastKnocksDownAfterTheGrace) {
    KnockableHero();
    Engine::GameObject* npc = Make("Runner");
    npc->SetActive(false);
    auto* h = npc->AddComponent<Human>();
    npc->SetActive(true);
    h->Initialization(true);
    // A second of moving 25 m a second, within the first two seconds: nothing.
    for (int i = 0; i < 50; ++i) {
        npc->transform().SetPosition(npc->transform().Position() + Vector3(0.5f, 0, 0));
        Frame(Step);
    }
    EXPECT_TRUE(npc->ActiveSelf());
    // Stops at the knock-down, or after 150 more steps if none comes, so a failure ends the test
    // instead of hanging it.
    for (int i = 0; i < 150 && npc->ActiveSelf(); ++i) {
        npc->transform().SetPosition(npc->transform().Position() + Vector3(0.5f, 0, 0));
        Frame(Step);
    }
    EXPECT_FALSE(npc->ActiveSelf());
    // Confirms that the knock-down came after the two seconds of grace.
    EXPECT_GT(Engine::Time::TimeSinceStart(), 2.0f);
}

TEST_F(Humanoid, TheHerosSkippedSpeedChecksKeepTheLastPositionFresh) {
    KnockableHero();
    // A get-in long enough to spend the grace.
    controller->isGetinOutState = true;
    Steps(160);
    // Without a spent grace the final check would pass for the wrong reason, so the test stops
    // here if time is still left.
    ASSERT_LE(player->checkSpeedTimer, 0);
    controller->isGetinOutState = false;
    // A long walk while the check is skipped...
    for (int i = 0; i < 150; ++i) {
        // 150 steps of 0.3 metres add up to 45 metres. Measured from a position remembered before
        // the walk, that would look like one enormous leap.
        player->transform().SetPosition(player->transform().Position() + Vector3(0.3f, 0, 0));
        Frame(Step);
    }
    // ...is not counted as one second's run when the check comes back.
    controller->isGetinOutState = true;
    // Sixty steps are a little over a second, long enough for a one-second check to come round
    // while the hero stands still.
    Steps(60);
    EXPECT_TRUE(player->gameObject().ActiveSelf());
    EXPECT_EQ(player->CurrentRagdoll(), nullptr);
}

TEST_F(Humanoid, SetUpEndsAtFullHealthAndLogsAMissingAgent) {
    MakeHero();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Can't find agent"));
    EXPECT_FLOAT_EQ(controller->originalHeight, 1.8f);
    EXPECT_EQ(holder->Owner.Get(), player);
    EXPECT_TRUE(sensor->AboveGround());
    // Lowers health to 10 of 100 first. For the player even Initialization(false) ends at full
    // health, unlike a plain HitEntity, which keeps what it had.
    player->Health.Setup(10, 100);
    player->Initialization(false);
    EXPECT_EQ(player->Health.Current, 100);
    EXPECT_EQ(EntityManager::Instance().Player(), player);
}

}  // namespace
