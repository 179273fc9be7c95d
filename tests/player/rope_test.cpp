// The hero's rope: shots by what they hit, their cooldown and rope cost, the
// flight to a wall, pulls by kind, and the saved rope count with its
// rewarded-video refill.
#include "player/rope.h"
#include "core/gameplay_utils.h"
#include "platform/analytics.h"
#include "player/climbing_sensors.h"
#include "player/rope_manager.h"
#include "services/files_ads_manager.h"
#include "support/hero_fixture.h"
#include "world/pseudo_dynamic_object.h"

#include <cmath>

using Engine::Vector3;

namespace {

constexpr int WallLayer = 16;  // SimpleStaticObject
constexpr int StopLayer = 15;  // ComplexStaticObject
constexpr int PropLayer = 10;  // BigDynamic
constexpr int LimbLayer = 11;  // SmallDynamic

class RopeShots : public TestSupport::HeroTest {
protected:
    // The hero with its rope line, the game's rope manager holding `ropes`
    // (none saved when negative), the flight camera and a camera 1.5 m up.
    void MakeRoper(int ropes = 10, Vector3 at = {}) {
        if (ropes >= 0) Engine::Preferences::SetInt(RopeManager::QuantityKey, ropes);
        manager = Make("RopeManager")->AddComponent<RopeManager>();
        panel = Make("NotEnoughRopes");
        panel->SetActive(false);
        manager->m_notEnoughRopesPanel = panel;
        MakeHero(at, [this](Player& p, AnimationController& c) {
            Engine::GameObject* sensors = Make("ClimbingSensors", &p.transform());
            auto* s = sensors->AddComponent<ClimbingSensors>();
            s->playerTransform = &p.transform();
            s->HookLayerMask = 1 << WallLayer;
            s->TopPoint = &Make("Top", &sensors->transform())->transform();
            s->TopPoint->SetLocalPosition({0, 1.6f, 0});
            s->BottomPoint = &Make("Bottom", &sensors->transform())->transform();
            s->BottomPoint->SetLocalPosition({0, 0.4f, 0});
            c.useRope = true;
            c.enableClimbWalls = true;
            c.wallsLayerMask = 1 << WallLayer;
            c.dragLayerMask = (1 << PropLayer) | (1 << LimbLayer);
            c.doNotShootThroughThisLayerMask = 1 << StopLayer;
            Engine::GameObject* go = Make("Rope", &p.transform());
            go->AddComponent<Engine::LineRenderer>();
            c.rope = go->AddComponent<Rope>();
            c.rope->HookPlaceholder = &p.transform();
        });
        flyMode = cameras->GetCameraModeByType(Game::Character::Modes::Type::Fly);
        cameras->VantorCamera->transform().SetPosition({0, 1.5f, -2});
        Steps(5);
    }
    void Shoot() {
        Hold("ShootRope");
        Steps(2);  // the slot takes it in the frame, the step after reads it
        Hold("ShootRope", false);
    }
    Engine::GameObject* Wall(float z, int layer = WallLayer) { return Box("Wall", {0, 3, z}, {10, 10, 0.2f}, layer); }
    int Saved() const { return Engine::Preferences::GetInt(RopeManager::QuantityKey, -1); }

    RopeManager* manager = nullptr;
    Engine::GameObject* panel = nullptr;
    CameraMode* flyMode = nullptr;
};

struct ShotCase {
    const char* name;
    float wallAt;  // 0 for none
    float propAt;  // 0 for none
    float stopAt;  // 0 for none
    RopeShootState state;
    bool active;
};
// The test list names each case by this: the default print shows the
// case's bytes, pointers and padding included, which differ between runs.
void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }

class RopeShotTable : public RopeShots, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(RopeShotTable, AShotTakesTheNearestUsableHitAndCostsOneRope) {
    ShotCase c = GetParam();
    MakeRoper(10);
    if (c.wallAt != 0) Wall(c.wallAt);
    if (c.propAt > 0) Box("Prop", {0, 1.5f, c.propAt}, {1, 1, 1}, PropLayer);
    if (c.stopAt > 0) Box("Glass", {0, 2, c.stopAt}, {10, 10, 0.2f}, StopLayer);
    Shoot();
    EXPECT_EQ(controller->ropeState, c.state);
    EXPECT_EQ(controller->IsRopeFlying(), c.active);
    // Every shot that goes ahead costs one rope, a miss too.
    EXPECT_EQ(manager->RopesQuantity(), 9);
    EXPECT_EQ(Saved(), 9);
    EXPECT_TRUE(controller->Rope()->RopeEnabled());
    EXPECT_EQ(controller->Rope()->failShoot, !c.active);
}

INSTANTIATE_TEST_SUITE_P(Hits, RopeShotTable,
                         ::testing::Values(ShotCase{"wall", 12, 0, 0, RopeShootState::FlyStarting, true},
                                           ShotCase{"prop", 0, 8, 0, RopeShootState::DragStarting, true},
                                           ShotCase{"prop before wall", 12, 8, 0, RopeShootState::DragStarting, true},
                                           ShotCase{"wall within a metre of the camera", -1.2f, 0, 0,
                                                    RopeShootState::Default, false},
                                           ShotCase{"stopped", 12, 0, 6, RopeShootState::Default, false},
                                           ShotCase{"nothing", 0, 0, 0, RopeShootState::Default, false},
                                           ShotCase{"wall past the reach", 101, 0, 0, RopeShootState::Default, false}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST_F(RopeShots, PressesWithinTheCooldownFireOnceAndTheFreeWindowCostsOneRope) {
    MakeRoper(10);
    Shoot();
    EXPECT_EQ(manager->RopesQuantity(), 9);
    float first = controller->cooldownStartTime;
    Steps(10);
    Shoot();  // 0.22 s later: cooled down
    EXPECT_EQ(controller->cooldownStartTime, first);
    Steps(45);
    Shoot();  // 1.1 s after the first: fires, free within 2 s
    EXPECT_GT(controller->cooldownStartTime, first);
    EXPECT_EQ(manager->RopesQuantity(), 9);
    Steps(60);
    Shoot();  // past the window: paid
    EXPECT_EQ(manager->RopesQuantity(), 8);
}

TEST_F(RopeShots, AnEmptyCountDropsThePressAndOffersThePanel) {
    MakeRoper(0);
    Wall(12);
    Shoot();
    EXPECT_EQ(controller->ropeState, RopeShootState::Default);
    EXPECT_FALSE(controller->IsRopeFlying());
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(Game::GlobalComponent::GameplayUtils::OnPause());
    EXPECT_EQ(manager->RopesQuantity(), 0);
    manager->ClosePanel();
    EXPECT_FALSE(Game::GlobalComponent::GameplayUtils::OnPause());
}

TEST_F(RopeShots, TheReshootAtZeroNeverGoesBelowZero) {
    MakeRoper(1);
    Shoot();
    ASSERT_EQ(manager->RopesQuantity(), 0);
    Steps(120);
    controller->RopeFlyReshoot();
    EXPECT_EQ(manager->RopesQuantity(), 0);
    EXPECT_EQ(Saved(), 0);
}

TEST_F(RopeShots, ARopeFlightEndsClingingHalfAMetreFromTheWall) {
    MakeRoper(10);
    Wall(15);
    controller->staminaCost = 10;
    player->StaminaRefillDelay = 1000;  // no refill during the test
    Shoot();
    ASSERT_EQ(controller->ropeState, RopeShootState::FlyStarting);
    // The shot's cost, and the hop's jump.
    EXPECT_NEAR(player->stats.stamina.Current, player->stats.stamina.Max - 10 - player->StaminaPerJump, 1e-3f);
    EXPECT_FALSE(controller->AnimOnGround());  // a hop off the ground
    Steps(21);
    EXPECT_EQ(controller->ropeState, RopeShootState::Flying);
    EXPECT_EQ(cameras->GetCurrentCameraMode(), flyMode);
    for (int i = 0; i < 200 && controller->ropeState == RopeShootState::Flying; ++i) Frame(Step);
    EXPECT_EQ(controller->ropeState, RopeShootState::Default);
    EXPECT_EQ(controller->animState, AnimState::WallClimb);
    EXPECT_FALSE(controller->IsRopeFlying());
    EXPECT_FALSE(controller->Rope()->RopeEnabled());
    // The wall's face is at z = 14.9.
    EXPECT_NEAR(player->transform().Position().z, 14.4f, 0.05f);
    EXPECT_NEAR(player->transform().Forward().z, 1, 1e-3f);
    // Clinging to the wall resets the flight camera.
    Steps(2);
    EXPECT_EQ(cameras->GetCurrentCameraMode(), thirdPerson);
}

TEST_F(RopeShots, LandingDuringARopeFlightCancelsIt) {
    MakeRoper(10);
    Wall(60);
    Shoot();
    for (int i = 0; i < 40 && controller->ropeState != RopeShootState::Flying; ++i) Frame(Step);
    ASSERT_EQ(controller->ropeState, RopeShootState::Flying);
    // Set down on the ground mid-flight.
    body->SetPosition({0, 0.05f, body->Position().z});
    body->SetVelocity({});
    Steps(3);
    EXPECT_EQ(controller->ropeState, RopeShootState::Default);
    EXPECT_NE(controller->animState, AnimState::WallClimb);
    EXPECT_FALSE(controller->IsRopeFlying());
    EXPECT_FALSE(controller->Rope()->RopeEnabled());
}

TEST(RopePull, TheSpeedFollowsTheCurveAndStopsAtItsReach) {
    struct Case {
        float d, s;
    };
    for (Case c : {Case{10, 8}, Case{50, 24}, Case{99, 0}, Case{150, 0}}) {
        SCOPED_TRACE(c.d);
        EXPECT_NEAR(AnimationController::PullSpeed(c.d), c.s, 1e-4f);
    }
}

TEST_F(RopeShots, PullsByKind) {
    struct Case {
        const char* name;
        int layer;
        bool prop;
        float along, up;  // multipliers of the pull towards the hero and of the lift
    };
    // About 10 m to the hit point. A limb on the small-dynamic layer gets 6
    // and 6 times the pull, another rigid body 1.5 towards the hero and 1 up,
    // a prop the plain pull at the hit point.
    const Case cases[] = {
        {"limb", LimbLayer, false, 6, 6},
        {"body", PropLayer, false, 1.5f, 1},
        {"prop", PropLayer, true, 1, 1},
    };
    MakeRoper(10);
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 30;
        player->transform().SetPosition({x, 0, 0});
        body->SetPosition({x, 0, 0});
        Engine::GameObject* go = Box(c.name, {x, 1.5f, 10.5f}, {1, 1, 1}, c.layer);
        Engine::Rigidbody* r = nullptr;
        if (c.prop) {
            go->AddComponent<PseudoDynamicObject>()->BodyMass = 50;
        } else {
            r = go->AddComponent<Engine::Rigidbody>();
            r->SetUseGravity(false);
        }
        cameras->VantorCamera->transform().SetPosition({x, 1.5f, -2});
        Steps(60);
        Shoot();
        ASSERT_EQ(controller->ropeState, RopeShootState::DragStarting);
        // The pull comes after the drag delay, from where the hero stands then.
        Vector3 targetPoint = controller->target.point;
        float d = controller->TargetDistance();
        ASSERT_NEAR(d, Vector3::Distance(targetPoint, body->Position()), 1e-4f);
        for (int i = 0; i < 40 && controller->ropeState == RopeShootState::DragStarting; ++i) Frame(Step);
        ASSERT_EQ(controller->ropeState, RopeShootState::Default);
        if (!r) r = go->GetComponent<Engine::Rigidbody>();
        ASSERT_NE(r, nullptr);
        Frame(Step);
        Vector3 v = r->Velocity();
        // The pull is along the line from the hero's body to the hit point.
        Vector3 dir = (targetPoint - body->Position()).Normalized();
        float s = AnimationController::PullSpeed(d);
        Vector3 expected = Vector3(0, 5 * c.up, 0) - dir * s * c.along;
        EXPECT_NEAR(v.y, expected.y, 0.5f);  // the prop falls for the step
        EXPECT_NEAR(v.z, expected.z, 0.05f);
        Engine::Destroy(go);
    }
}

TEST_F(RopeShots, ATargetGoneBeforeThePullIsNotPulled) {
    MakeRoper(10);
    Engine::GameObject* go = Box("Prop", {0, 1.5f, 8}, {1, 1, 1}, PropLayer);
    go->AddComponent<Engine::Rigidbody>();
    Shoot();
    ASSERT_EQ(controller->ropeState, RopeShootState::DragStarting);
    Engine::Destroy(go);
    Steps(30);
    EXPECT_EQ(controller->ropeState, RopeShootState::Default);
    EXPECT_FALSE(controller->IsRopeFlying());
}

// ---------------------------------------------------------------- the saved count

class RopeCount : public TestSupport::GameTest {
protected:
    RopeManager* MakeManager() {
        auto* m = Make("RopeManager")->AddComponent<RopeManager>();
        m->m_watchButtonText = Make("WatchText")->AddComponent<Engine::Text>();
        m->m_ropesCounters = {Make("Counter")->AddComponent<Engine::Text>()};
        m->m_notEnoughRopesPanel = Make("Panel");
        Frame(0.02);
        return m;
    }
    void Remote(double base, double reward) {
        Engine::Json::Value defaults = Engine::Json::Value::object();
        defaults[RopeManager::BaseQuantityKey] = base;
        defaults[RopeManager::RewardedQuantityKey] = reward;
        Engine::Analytics::Shared().SetDefaults(defaults, {});
    }
};

TEST_F(RopeCount, UnsetTheStartIsTheRemoteBaseTruncatedAndNothingIsWritten) {
    struct Case {
        double base;
        int start;
    };
    for (Case c : {Case{10.7, 10}, Case{-3, 0}, Case{1e12, 99}}) {
        SCOPED_TRACE(c.base);
        Remote(c.base, 5);
        Engine::Preferences::DeleteKey(RopeManager::QuantityKey);
        RopeManager* m = MakeManager();
        EXPECT_EQ(m->RopesQuantity(), c.start);
        EXPECT_FALSE(Engine::Preferences::HasKey(RopeManager::QuantityKey));
        Engine::Destroy(&m->gameObject());
    }
}

TEST_F(RopeCount, TheCountSurvivesARestartAndShowsOnTheCounters) {
    Remote(10, 5);
    RopeManager* m = MakeManager();
    EXPECT_EQ(m->m_watchButtonText->GetText(), "Watch an ad to get 5 ropes");
    m->TakeRope();
    EXPECT_EQ(m->m_ropesCounters[0]->GetText(), "9");
    Engine::Destroy(&m->gameObject());
    Frame(0.02);
    RopeManager* again = MakeManager();
    EXPECT_EQ(again->RopesQuantity(), 9);
    again->AddRopes(200);
    EXPECT_EQ(again->RopesQuantity(), 99);
    again->AddRopes(-500);
    EXPECT_EQ(again->RopesQuantity(), 0);
}

TEST_F(RopeCount, OnlyTheRopeVideoPaysRopes) {
    Remote(95, 10);
    RopeManager* m = MakeManager();
    m->ShowThePanel();
    // No video could be shown: a later reward of another button pays nothing.
    m->WatchVideo();
    FilesAdsManager::onRewardedAdCompleted().Raise();
    EXPECT_EQ(m->RopesQuantity(), 95);
    // Marked, then closed unrewarded: the same.
    m->m_watchingRewaredVideo = true;
    m->ClosePanel();
    FilesAdsManager::onRewardedAdCompleted().Raise();
    EXPECT_EQ(m->RopesQuantity(), 95);
    // The rope video's reward: capped at 99, panel closed, game resumed.
    m->ShowThePanel();
    m->m_watchingRewaredVideo = true;
    FilesAdsManager::onRewardedAdCompleted().Raise();
    EXPECT_EQ(m->RopesQuantity(), 99);
    EXPECT_FALSE(m->m_notEnoughRopesPanel->ActiveSelf());
    EXPECT_FALSE(Game::GlobalComponent::GameplayUtils::OnPause());
}

TEST_F(RopeCount, ThePanelResumesOnlyAGameItPaused) {
    Remote(0, 5);
    RopeManager* m = MakeManager();
    Game::GlobalComponent::GameplayUtils::PauseGame();
    m->ShowThePanel();
    m->ClosePanel();
    EXPECT_TRUE(Game::GlobalComponent::GameplayUtils::OnPause());
    Game::GlobalComponent::GameplayUtils::ResumeGame();
}

}  // namespace
