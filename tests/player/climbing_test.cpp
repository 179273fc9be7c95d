// Wall climbing and vaults: the sensors' wall and top decisions with their
// grace, the obstacle measure, the tweener, and the hero grabbing, lifting
// over, jumping off walls and vaulting obstacles.
#include "camera/tweener.h"
#include "player/climbing_sensors.h"
#include "player/obstacle_helper.h"
#include "support/hero_fixture.h"

#include <string>
#include <vector>

using Engine::Vector3;

namespace {

class Climbing : public TestSupport::HeroTest {
protected:
    // Held for two frames: the slot takes it in the frame, the step after reads it.
    void Press(const char* button) {
        Hold(button);
        Steps(2);
        Hold(button, false);
    }
    // Sensors on a still body at the origin looking along +z: rays from 0.5
    // and 1.5 m up, 1 m long.
    ClimbingSensors* MakeSensors() {
        Engine::GameObject* bodyObject = Make("Body");
        Engine::GameObject* go = Make("Sensors", &bodyObject->transform());
        auto* s = go->AddComponent<ClimbingSensors>();
        s->playerTransform = &bodyObject->transform();
        s->TopPoint = &Make("Top", &go->transform())->transform();
        s->TopPoint->SetLocalPosition({0, 1.5f, 0});
        s->BottomPoint = &Make("Bottom", &go->transform())->transform();
        s->BottomPoint->SetLocalPosition({0, 0.5f, 0});
        return s;
    }
    // A hero with the climbing sensors at its origin, as the game's template lays them out.
    Player* MakeClimber(Vector3 at) {
        return MakeHero(at, [this](Player& p, AnimationController& c) {
            c.enableClimbWalls = true;
            Engine::GameObject* go = Make("ClimbingSensors", &p.transform());
            auto* s = go->AddComponent<ClimbingSensors>();
            s->playerTransform = &p.transform();
            s->HookLayerMask = 1 << 0;
            s->TopPoint = &Make("Top", &go->transform())->transform();
            s->TopPoint->SetLocalPosition({0, 1.6f, 0});
            s->BottomPoint = &Make("Bottom", &go->transform())->transform();
            s->BottomPoint->SetLocalPosition({0, 0.4f, 0});
        });
    }
};

// Each step: is the wall there for the upper ray, the lower ray; then the results.
struct SensorStep {
    bool upper, lower;
    bool hasWall, top;
};

TEST_F(Climbing, SensorsDecideWallAndTopWithOneGraceBudget) {
    ClimbingSensors* s = MakeSensors();
    Engine::GameObject* high = Box("High", {0, 1.5f, 0.8f}, {4, 0.4f, 0.2f});
    Engine::GameObject* low = Box("Low", {0, 0.5f, 0.8f}, {4, 0.4f, 0.2f});
    std::vector<SensorStep> steps = {
        {false, true, false, true},  // the lower ray alone is the top edge, no wall
        {true, true, true, false},
    };
    // A gap of 9 checks is bridged; the budget is shared with the next gap.
    for (int i = 0; i < 5; ++i) steps.push_back({false, false, true, false});
    steps.push_back({true, true, true, false});
    for (int i = 0; i < 4; ++i) steps.push_back({false, false, true, false});
    steps.push_back({false, false, false, false});  // the tenth lost check
    steps.push_back({false, true, false, true});
    for (size_t i = 0; i < steps.size(); ++i) {
        high->SetActive(steps[i].upper);
        low->SetActive(steps[i].lower);
        Frame(Step);
        bool wall = false, top = false;
        s->CheckWall(wall, top);
        EXPECT_EQ(wall, steps[i].hasWall) << "check " << i;
        EXPECT_EQ(top, steps[i].top) << "check " << i;
    }
}

TEST_F(Climbing, ALateCheckHasNoGraceAndAJumpOffBlindsTheSensorsForASecond) {
    ClimbingSensors* s = MakeSensors();
    Engine::GameObject* wall = Box("Wall", {0, 1, 0.8f}, {4, 3, 0.2f});
    bool has = false, top = false;
    Frame(Step);
    s->CheckWall(has, top);
    ASSERT_TRUE(has);
    wall->SetActive(false);
    Steps(26);  // 0.52 s
    s->CheckWall(has, top);
    EXPECT_FALSE(has);

    wall->SetActive(true);
    s->DisableSensorsForJumpOffTheWall();
    Steps(48);
    s->CheckWall(has, top);
    EXPECT_FALSE(has);
    Steps(4);
    s->CheckWall(has, top);
    EXPECT_TRUE(has);
}

struct ObstacleCase {
    const char* name;
    float height;
    float roomAbove;  // height of a ceiling over the top; 0 for none
    ObstacleType type;
};

TEST_F(Climbing, ObstaclesAreTypedByHeightAndHeadroom) {
    const ObstacleCase cases[] = {
        {"low", 0.9f, 0, ObstacleType::ObstacleLow},     {"medium", 1.2f, 0, ObstacleType::ObstacleMedium},
        {"high", 2.0f, 0, ObstacleType::ObstacleHigh},   {"too high", 3.5f, 0, ObstacleType::None},
        {"no headroom", 0.9f, 1.6f, ObstacleType::None}, {"room", 0.9f, 2.1f, ObstacleType::ObstacleLow},
    };
    float x = 0;
    for (const ObstacleCase& c : cases) {
        SCOPED_TRACE(c.name);
        x += 10;
        Box("Block", {x, c.height / 2, 2}, {1, c.height, 1});
        // The ceiling reaches past where the downward probe starts (3.5 m), so
        // the probe finds the block's top and the headroom check the ceiling.
        if (c.roomAbove > 0) {
            float bottom = c.height + c.roomAbove;
            Box("Ceiling", {x, (bottom + 3.7f) / 2, 2}, {1, 3.7f - bottom, 1});
        }
        Engine::Physics::SyncTransforms();
        Obstacle o = ObstacleHelper::FindObstacle({x, 0, 0}, {0, 0, 1}, 3, 3, Engine::Physics::DefaultRaycastLayers);
        EXPECT_EQ(o.Type, c.type);
        if (c.type != ObstacleType::None) {
            EXPECT_NEAR(o.WallPoint.y, c.height, 1e-3f);
            EXPECT_NEAR(o.Distance, 1.5f, 1e-3f);
            EXPECT_NEAR(o.WallNormal.z, -1, 1e-3f);
            EXPECT_NEAR(o.Height, 3 - (c.height - 0.5f), 1e-3f);
        }
    }
}

TEST_F(Climbing, AFloorLikeFaceOrAMissIsNoObstacle) {
    // A ramp whose face normal points 30 degrees above the horizon: up component 0.5.
    Engine::GameObject* ramp = Box("Ramp", {0, 0, 2}, {4, 2, 1});
    ramp->transform().SetRotation(Engine::Quaternion::Euler(30, 0, 0));
    Engine::Physics::SyncTransforms();
    Obstacle o = ObstacleHelper::FindObstacle({0, 0, 0}, {0, 0, 1}, 3, 3, Engine::Physics::DefaultRaycastLayers);
    EXPECT_EQ(o.Type, ObstacleType::None);
    EXPECT_EQ(o.WallPoint, Vector3());
    o = ObstacleHelper::FindObstacle({20, 0, 0}, {0, 0, 1}, 3, 3, Engine::Physics::DefaultRaycastLayers);
    EXPECT_EQ(o.Type, ObstacleType::None);
    EXPECT_EQ(o.Distance, 0);
}

TEST_F(Climbing, TheTweenerFinishesAFifthOfASecondOnTheEleventhStep) {
    Engine::GameObject* go = Make("Moved");
    Engine::GameObject* gone = Make("Gone");
    auto* tweener = Game::Character::Utils::Tweener::Instance();
    EXPECT_EQ(tweener->gameObject().Name(), "Tweener");
    EXPECT_EQ(tweener->transform().Parent()->gameObject().Name(), "GameCamera");
    EXPECT_EQ(Game::Character::Utils::Tweener::Instance(), tweener);
    int steps = 0;
    bool done = false;
    tweener->MoveTo(&go->transform(), {0, 2, 0}, 0.2f, [&] { done = true; });
    tweener->RotateTo(&gone->transform(), Engine::Quaternion::Euler(0, 90, 0), 0.2f, [] { FAIL(); });
    Engine::Destroy(gone);
    // In float, ten 0.02 s steps add up to just under 0.2.
    while (!done && steps < 20) {
        Frame(Step);
        ++steps;
    }
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(go->transform().Position(), Vector3(0, 2, 0));
    EXPECT_TRUE(tweener->tweens.empty());
}

TEST_F(Climbing, TheHeroGrabsAWallFacesItAndJumpsOff) {
    MakeClimber({0, 4, 0});
    Box("Wall", {0, 6, 0.6f}, {6, 12, 0.2f});
    for (int i = 0; i < 30 && controller->animState != AnimState::WallClimb; ++i) Frame(Step);
    ASSERT_EQ(controller->animState, AnimState::WallClimb);
    EXPECT_TRUE(controller->HasWall());
    EXPECT_FALSE(body->UseGravity());
    EXPECT_EQ(thirdPerson->named.back(), "WallClimb");
    // Pushed into the wall by the climbing speed, it faces the wall.
    Steps(10);
    EXPECT_NEAR(Vector3::Distance(controller->wallNormal, Vector3(0, 0, -1)), 0, 1e-3f);
    EXPECT_NEAR(player->transform().Forward().z, 1, 1e-3f);
    float y = player->transform().Position().y;
    EXPECT_NEAR(y, 4, 0.5f);  // no gravity on the wall

    Press("Jump");
    EXPECT_NE(controller->animState, AnimState::WallClimb);
    Frame(Step);
    // The step's climbing speed of 3 into the wall, less 500 / 80 kg off it.
    EXPECT_NEAR(body->Velocity().z, 3 - 6.25f, 0.3f);
    // For the sensors' second off the wall, the wall is not grabbed again.
    for (int i = 0; i < 40; ++i) {
        Frame(Step);
        ASSERT_NE(controller->animState, AnimState::WallClimb) << i;
    }
}

TEST_F(Climbing, TheTopEdgeLiftsTheHeroOverInElevenSteps) {
    MakeClimber({0, 4, 0});
    Box("Wall", {0, 2.5f, 0.6f}, {6, 5, 0.2f});
    Engine::GameObject* upper = Box("Upper", {0, 7, 0.6f}, {6, 4, 0.2f});
    for (int i = 0; i < 30 && controller->animState != AnimState::WallClimb; ++i) Frame(Step);
    ASSERT_EQ(controller->animState, AnimState::WallClimb);
    upper->SetActive(false);  // the wall now ends between the two rays
    Vector3 start = player->transform().Position();
    Frame(Step);
    ASSERT_TRUE(controller->tweening);
    Vector3 goal = start + Vector3(0, 1.6f, 1 / 1.5f);
    int steps = 1;
    while (controller->tweening && steps < 30) {
        Frame(Step);
        ++steps;
    }
    EXPECT_EQ(steps, 12);  // the starting step and the tween's eleven
    EXPECT_NEAR(Vector3::Distance(player->transform().Position(), goal), 0, 0.05f);
}

TEST_F(Climbing, AJumpInFrontOfALowBlockVaults) {
    MakeHero({0, 0, 0});
    Box("Low", {0, 0.45f, 1.5f}, {2, 0.9f, 1});
    Steps(20);
    Press("Jump");
    EXPECT_EQ(controller->animState, AnimState::Obstacle);
    EXPECT_EQ(controller->obstacle.Type, ObstacleType::ObstacleLow);
    Steps(5);
    EXPECT_EQ(controller->animState, AnimState::Obstacle);  // only the clip's end leaves it
    controller->ClimbEnd();
    EXPECT_EQ(controller->animState, AnimState::Move);
    EXPECT_TRUE(body->UseGravity());
}

TEST_F(Climbing, AJumpBeforeATwoMetreBlockIsAnOrdinaryJump) {
    MakeHero({0, 0, 0});
    Box("High", {0, 1, 1.5f}, {2, 2, 1});
    Steps(20);
    Press("Jump");
    EXPECT_EQ(controller->obstacle.Type, ObstacleType::ObstacleHigh);
    EXPECT_EQ(controller->animState, AnimState::Jump);
}

}  // namespace
