// The two access singletons: the player holder and the interactions manager,
// their look-ups, lines of sight, positions and the teleport.
#include "player/ragdoll_status.h"
#include "support/hero_fixture.h"

#include <vector>

using Engine::Vector3;

namespace {

// Asks for the player holder in its own creation hook.
struct EarlyCaller : Engine::Component {
    // Static because the scene loader creates the component and the test holds no pointer to it.
    // It outlives a test, so it is cleared before use.
    static inline PlayerManager* seen = nullptr;
    void Awake() override { seen = PlayerManager::Instance(); }
};
// The scene text below names the component by a string, which the loader can resolve only for a
// registered type.
ENGINE_REGISTER(EarlyCaller);

class PlayerAccess : public TestSupport::HeroTest {
protected:
    // Builds the metarig/hips path under which the lying body's position is looked up. The hips
    // sit 0.9 above the root, so a position taken from the wrong object would show. The template
    // stays inactive, as it serves only to be put in the hero's place.
    Engine::GameObject* HeroRagdoll() {
        Engine::GameObject* r = Make("HeroRagdoll");
        Engine::GameObject* metarig = Make("metarig", &r->transform());
        Make("hips", &metarig->transform())->transform().SetLocalPosition({0, 0.9f, 0});
        r->AddComponent<RagdollStatus>();
        r->SetActive(false);
        return r;
    }
    // An ASSERT leaves just the function it stands in, so after a refused request the calling test
    // still runs on.
    void Teleport(Vector3 to) { ASSERT_TRUE(access->TeleportPlayerToPosition(to)); }
};

TEST_F(PlayerAccess, AnEarlyCallerFindsTheHolderWhichKeepsItsPlace) {
    EarlyCaller::seen = nullptr;
    // The caller stands before the holder in the scene, so its Awake can ask for the instance
    // before the holder's own Awake has run.
    Rt().LoadSceneFromJson(Engine::Json::Parse(R"({"name": "Early", "roots": [
        {"name": "Caller", "components": {"EarlyCaller": {}}},
        {"name": "Managers", "components": {"PlayerManager": {}}}]})"),
                           "test", Engine::LoadSceneMode::Additive);
    ASSERT_NE(EarlyCaller::seen, nullptr);
    EXPECT_EQ(EarlyCaller::seen->gameObject().Name(), "Managers");
    EXPECT_EQ(PlayerManager::Instance(), EarlyCaller::seen);
}

TEST_F(PlayerAccess, TheInstancesReadAsNoneOnceGone) {
    MakeHero();
    Steps(2);
    EXPECT_EQ(PlayerInteractionsManager::Instance(), access);
    EXPECT_EQ(access->Player(), player);
    EXPECT_EQ(access->animationController(), controller);
    EXPECT_EQ(AnimationController::instance(), controller);
    Engine::Destroy(&access->gameObject());
    Engine::Destroy(&player->gameObject());
    // Destroy takes effect when the frame runs, so the instances are read after it.
    Frame(Step);
    EXPECT_EQ(PlayerInteractionsManager::Instance(), nullptr);
    EXPECT_EQ(PlayerManager::Instance(), nullptr);
    EXPECT_EQ(AnimationController::instance(), nullptr);
}

TEST_F(PlayerAccess, TheShortenedRayOfTheLineOfSight) {
    MakeHero();
    manager->PlayerSignlineMask = 1;  // the default layer
    // The wall stands around z = 15, between the origin and the entity at z = 20. A range of 10
    // ends in front of it and leaves the view clear, while with 30 the ray runs the full 20 and
    // meets the wall.
    Box("Wall", {0, 1, 15}, {10, 4, 1});
    Engine::GameObject* far = Make("Far");
    far->transform().SetPosition({0, 0, 20});
    auto* target = far->AddComponent<HitEntity>();
    // The ray stops at the shorter of the distance and the range: a wall
    // beyond the range does not hide the entity.
    EXPECT_TRUE(manager->OnPlayerSignline(target, 10));
    EXPECT_FALSE(manager->OnPlayerSignline(target, 30));
    // The overload without a range checks the whole way to the target.
    EXPECT_FALSE(manager->OnPlayerSignline(far->transform()));
}

TEST_F(PlayerAccess, InteractionsWaitForTheReloadAndTheMassacre) {
    MakeHero();
    auto* gun = Make("Gun", &player->transform())->AddComponent<Game::Weapons::RangedWeapon>();
    holder->currentWeapon = gun;
    EXPECT_TRUE(access->InteractionsAllowed());
    gun->IsRecharging = true;
    EXPECT_TRUE(manager->WeaponIsRecharging());
    EXPECT_FALSE(access->InteractionsAllowed());
    // The reload flag is cleared first, so the last refusal can come from the massacre task alone.
    gun->IsRecharging = false;
    Game::GlobalComponent::Qwest::GameEventManager::Instance().MassacreTaskActive = true;
    EXPECT_FALSE(access->InteractionsAllowed());
}

TEST_F(PlayerAccess, ATeleportWaitsForTheHeroOnFootAndTheLastRequestWins) {
    MakeHero();
    Steps(5);
    access->inVehicle = true;
    Teleport({30, 0, 0});
    // Replaces the waiting request, so the hero must end at (40, 0, 5) and never pass through (30,
    // 0, 0).
    Teleport({40, 0, 5});
    Steps(30);
    EXPECT_NEAR(player->transform().Position().x, 0, 1e-4f);
    EXPECT_TRUE(access->IsTeleporting());
    access->inVehicle = false;
    int frames = 0;
    // The frame limit turns a teleport that never finishes into a failed expectation instead of an
    // endless loop.
    while (access->IsTeleporting() && frames < 60) {
        Frame(Step);
        ++frames;
    }
    // With steps of 0.02 s, 0.25 s takes 13 frames; one more for the move makes 14.
    EXPECT_LE(frames, 15);  // the next 0.25 s check, then one frame
    EXPECT_NEAR(player->transform().Position().x, 40, 1e-3f);
    EXPECT_NEAR(player->transform().Position().z, 5, 1e-3f);
    EXPECT_TRUE(player->gameObject().ActiveSelf());
}

TEST_F(PlayerAccess, AFarTeleportNeverKnocksDown) {
    MakeHero();
    // The speed check runs only while a get-in or get-out plays; the teleport waits it out.
    controller->isGetinOutState = true;
    // Lets more than three seconds pass, so that a start-up grace period cannot be what hides a
    // knock-down later.
    Steps(160);
    Teleport({500, 0, 0});
    Steps(30);
    EXPECT_NEAR(player->transform().Position().x, 0, 1e-3f);
    controller->isGetinOutState = false;
    // 0.4 s is longer than the 0.25 s between two checks, so the waiting teleport has been carried
    // out by then.
    Steps(20);
    ASSERT_NEAR(player->transform().Position().x, 500, 1e-3f);
    controller->isGetinOutState = true;  // the re-enable reset the last position and the grace
    // A jump of 500 units would look like an enormous speed to a check that still held the old
    // position. Four seconds give that check ample time to run.
    Steps(200);
    EXPECT_EQ(player->CurrentRagdoll(), nullptr);
    EXPECT_TRUE(player->gameObject().ActiveSelf());
}

TEST_F(PlayerAccess, ATeleportOutOfWaterLeavesTheWater) {
    MakeHero();
    Water({0, 3, 10}, {10, 6, 10});
    body->SetPosition({0, 0.5f, 10});
    Steps(30);
    ASSERT_TRUE(player->IsSwiming);
    Teleport({0, 0, -20});
    Steps(20);
    EXPECT_FALSE(sensor->InWater());
    EXPECT_FALSE(player->IsInWater);
    EXPECT_FALSE(player->IsSwiming);
    // The hero leaves without walking out through the edge of the volume. A count left over from
    // here would make the second entry below read 2 instead of 1.
    EXPECT_EQ(sensor->waterTriggersCount, 0);
    // Into water, the volume is entered afresh.
    Teleport({0, 0.5f, 10});
    Steps(20);
    EXPECT_TRUE(player->IsInWater);
    EXPECT_EQ(sensor->waterTriggersCount, 1);
}

TEST_F(PlayerAccess, ThePositionAndTheTargetFollowTheLyingBody) {
    Engine::GameObject* ragdoll = HeroRagdoll();
    // The ragdoll is assigned in the hook that runs while the hero is being made, before its first
    // steps.
    MakeHero({}, [&](Player& p, AnimationController&) { p.Ragdoll = ragdoll; });
    Steps(3);
    EXPECT_EQ(manager->PlayerAsTarget(), player);
    player->ReplaceOnRagdoll(false, false);
    Engine::GameObject* lying = player->CurrentRagdoll();
    ASSERT_NE(lying, nullptr);
    EXPECT_EQ(lying, manager->PlayerRagdoll());
    // The position comes from the hips, which move with the body, and not from the root of the
    // ragdoll.
    EXPECT_EQ(access->GetPlayerPosition(), lying->transform().Find("metarig/hips")->Position());
    EXPECT_EQ(manager->PlayerAsTarget(), lying->GetComponent<RagdollStatus>());
    // Lying on the ground is not a change of character, so the player still counts as the default
    // one.
    EXPECT_TRUE(manager->PlayerIsDefault());
    EXPECT_TRUE(manager->IsOriginalPlayer());
}

}  // namespace
