// The NPC root and its exchangeable calm controllers: switching, alarms and
// hits, the sector check, the walker's turn and the pedestrian's route.
#include "ai/base_npc.h"

#include "npc_fixture.h"
#include "platform/rendering.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/traffic_manager.h"
#include "world/sector_manager.h"

#include <cmath>

using namespace NpcTesting;
using NPCControllerType = BaseNPC::NPCControllerType;

namespace {

// Offers two kinds of NPC, a civilian coward and an aggressive gangster, so a test can pick a
// friendly or a hostile partner by template.
class ControllersTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        civilian = NpcTemplate("Civilian", Faction::Civilian, ActionType::Coward);
        gangster = NpcTemplate("Gangster", Faction::Gang, ActionType::Agressive);
    }
    Engine::GameObject* civilian = nullptr;
    Engine::GameObject* gangster = nullptr;
};

TEST_F(ControllersTest, AnNpcStartsQuietAndChangingToTheActiveKindKeepsItsController) {
    HumanoidStatusNPC* npc = Spawn(civilian, Vector3());
    HumanoidNPC* root = Root(npc);
    ASSERT_EQ(root->CurrentControllerType(), NPCControllerType::Simple);
    BaseControllerNPC* walker = root->CurrentController();
    ASSERT_TRUE(dynamic_cast<SimpleHumanoidController*>(walker));
    // The controller is a pooled object of its own, hung under the NPC's root while it serves that
    // NPC.
    EXPECT_EQ(walker->transform().Parent(), &root->transform());
    BaseControllerNPC* yielded = nullptr;
    // Asking for the kind that is already active hands back the same controller, still
    // initialised; its running state is not reset.
    root->ChangeController(NPCControllerType::Simple, yielded);
    EXPECT_EQ(yielded, walker);
    EXPECT_TRUE(walker->IsInited());
    // A kind without a template: the error names both, and the NPC is left without one.
    EXPECT_THROW(
        {
            try {
                root->ChangeController(NPCControllerType::Pedestrian);
            } catch (const std::runtime_error& e) {
                // The name in the message is that of the spawned copy, hence the ending (Clone).
                EXPECT_STREQ(e.what(), "Controller type 'Pedestrian' for NPC 'Civilian(Clone)' not assigned!");
                // Thrown again so that EXPECT_THROW still sees it; swallowed here, the outer check
                // would fail.
                throw;
            }
        },
        std::runtime_error);
    // The old controller is released before the new one is looked up. After the error the walker
    // is therefore back in the pool and the NPC has the kind None.
    EXPECT_EQ(root->CurrentControllerType(), NPCControllerType::None);
    EXPECT_FALSE(walker->IsInited());
    EXPECT_FALSE(pool->IsInUse(walker->GetGameObject()));
}

// An alarm is weighed by the relation to the one who caused it, and two civilians are friends, so
// it changes nothing. A hit is not weighed: even one point from a friend brings the fighter.
TEST_F(ControllersTest, AFriendlyAlarmLeavesTheWalkerButAnyHitMakesAFighter) {
    HumanoidStatusNPC* npc = Spawn(civilian, Vector3());
    HumanoidStatusNPC* friendOfCivilians = Spawn(civilian, Vector3(0, 0, 4));
    Root(npc)->OnAlarm(friendOfCivilians);
    EXPECT_EQ(Root(npc)->CurrentControllerType(), NPCControllerType::Simple);
    npc->OnHit(DamageType::MeleeHit, friendOfCivilians, 1, Vector3(), Vector3(), 0);
    EXPECT_EQ(Root(npc)->CurrentControllerType(), NPCControllerType::Smart);
    SmartHumanoidController* smart = Fighter(npc);
    ASSERT_TRUE(smart);
    // The fighter has nobody to fight, as the only one who hit it is a friend, and it reports the
    // change to its dummy.
    EXPECT_TRUE(smart->ChangeOnDummy());
    EXPECT_TRUE(smart->PersonalTargets().empty()) << "a friend is never a target";
}

// The opposite of the friendly alarm: one call makes the fighter and enters the gangster both as
// its personal target and in its sight sensor, with no frame in between.
TEST_F(ControllersTest, AHostileAlarmMakesAFighterWithTheDisturberAsTarget) {
    HumanoidStatusNPC* npc = Spawn(civilian, Vector3());
    HumanoidStatusNPC* thug = Spawn(gangster, Vector3(0, 0, 4));
    npc->OnStatusAlarm(thug);
    SmartHumanoidController* smart = Fighter(npc);
    ASSERT_TRUE(smart);
    ASSERT_EQ(smart->PersonalTargets().size(), 1u);
    EXPECT_EQ(smart->PersonalTargets()[0].Get(), thug);
    EXPECT_EQ(smart->TargetInSightSensor().size(), 1u);
}

// Controllers are pooled apart from their NPCs, so a walker can pass from one NPC to another. It
// has to drop its subscriptions when it is returned.
TEST_F(ControllersTest, AReusedWalkerKeepsNoSubscriptionOfItsFormerNpc) {
    HumanoidStatusNPC* first = Spawn(civilian, Vector3());
    Engine::GameObject* walkerCopy = Root(first)->CurrentController()->GetGameObject();
    pool->ReturnToPool(first->GetGameObject());
    // Another NPC (of another template) gets the pooled walker copy.
    HumanoidStatusNPC* second = Spawn(gangster, Vector3(10, 0, 0));
    ASSERT_NE(second, first);
    // If the second NPC had got a fresh walker, the check below would pass without testing
    // anything.
    ASSERT_EQ(Root(second)->CurrentController()->GetGameObject(), walkerCopy) << "the same pooled copy";
    // A hit event of the first NPC's status reaches nobody's walker.
    first->OnHitEvent.Raise(hero);
    EXPECT_EQ(Root(second)->CurrentControllerType(), NPCControllerType::Simple);
}

// Only a fighter can smash; for a quiet NPC the call must neither fail nor switch the controller.
TEST_F(ControllersTest, SmashIsIgnoredWithoutAFighter) {
    HumanoidStatusNPC* npc = Spawn(civilian, Vector3());
    Root(npc)->Smash();
    EXPECT_EQ(Root(npc)->CurrentControllerType(), NPCControllerType::Simple);
}

TEST_F(ControllersTest, TheSectorCheckPoolsNpcsOutsideOneSecondAfterInit) {
    Engine::GameObject* camera = Make("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Engine::Camera>();
    Make("Sectors")->AddComponent<SectorManager>();
    // Lets the camera and the sector manager run one frame before the NPCs appear and are judged
    // by their position.
    Frame(0.02);
    HumanoidStatusNPC* near = Spawn(civilian, Vector3(10, 0, 10));
    HumanoidStatusNPC* far = Spawn(civilian, Vector3(400, 0, 400));
    // Still short of one second, so even the NPC 400 units away has to be left alone.
    Seconds(0.9);
    EXPECT_TRUE(pool->IsInUse(far->GetGameObject())) << "no check in the first second";
    // Brings the total to 2.1 seconds, past the first check: the far NPC is pooled while the one
    // close to the origin stays.
    Seconds(1.2);
    EXPECT_FALSE(pool->IsInUse(far->GetGameObject()));
    EXPECT_TRUE(pool->IsInUse(near->GetGameObject()));
}

// Turning and walking are decided separately: a point that is too close to walk to still gives the
// direction to face.
TEST_F(ControllersTest, AWalkerWithinStoppingDistanceTurnsButDoesNotWalk) {
    HumanoidStatusNPC* npc = Spawn(civilian, Vector3());
    // Kinematic, so neither gravity nor a contact moves or turns the body, and a turn can only
    // come from the controller.
    npc->GetComponent<Engine::Rigidbody>()->SetIsKinematic(true);
    auto* walker = dynamic_cast<SimpleHumanoidController*>(Root(npc)->CurrentController());
    ASSERT_TRUE(walker);
    walker->SetMovePoint(Vector3(0.7f, 0, 0));
    Seconds(1, 1.0 / 30);
    EXPECT_FALSE(walker->IsMoving());
    Engine::Vector3 forward = npc->transform().Forward();
    // The point lies along +x, and a forward x above 0.9 means that the NPC faces it within about
    // 26 degrees.
    EXPECT_GT(forward.x, 0.9f) << "it turned towards the point";
    // Five units are beyond the stopping distance, where 0.7 was not, so the same walker sets off
    // within one frame.
    walker->SetMovePoint(Vector3(5, 0, 0));
    Frame();
    EXPECT_TRUE(walker->IsMoving());
}

// Adds a pedestrian template and the smallest possible route: two points ten units apart.
class PedestrianTest : public ControllersTest {
protected:
    void SetUp() override {
        ControllersTest::SetUp();
        // Registered first, because the NPC template below refers to it by name as
        // @TestPedestrian.
        Template(R"({"name": "TestPedestrian", "components": [{"type": "PedestrianHumanoidController"}]})");
        pedestrian = Template(R"({"name": "Pedestrian", "components": [
            {"type": "Rigidbody", "isKinematic": true},
            {"type": "HumanoidStatusNPC", "Faction": 2},
            {"type": "HumanoidNPC", "QuietControllerType": 2, "StatusNpc": ".",
             "Controllers": [{"ControllerType": 2, "Controller": "@TestPedestrian"},
                             {"ControllerType": 1, "Controller": "@TestFighter"}]}]})");
        traffic = Make("Traffic")->AddComponent<Game::Traffic::TrafficManager>();
        a = traffic->AddPedestrianPoint(Vector3(0, 0, 0), 2);
        b = traffic->AddPedestrianPoint(Vector3(0, 0, 10), 2);
        // Linked in both directions, so a pedestrian that reaches either end or turns round has a
        // way on.
        Game::Traffic::TrafficManager::Link(a, b);
        Game::Traffic::TrafficManager::Link(b, a);
    }
    // Null if the NPC currently has a controller of another kind, so callers check the result
    // before using it.
    PedestrianHumanoidController* Controller(HitEntity* npc) {
        return dynamic_cast<PedestrianHumanoidController*>(Root(npc)->CurrentController());
    }
    Engine::GameObject* pedestrian = nullptr;
    Game::Traffic::TrafficManager* traffic = nullptr;
    Game::Traffic::RoadPoint* a = nullptr;
    Game::Traffic::RoadPoint* b = nullptr;
};

TEST_F(PedestrianTest, APedestrianFindsTheClosestSidewalkPointAndWalksItsLane) {
    HumanoidStatusNPC* npc = Spawn(pedestrian, Vector3(1, 0, 1));
    PedestrianHumanoidController* walker = Controller(npc);
    ASSERT_TRUE(walker);
    // From (1, 0, 1) point a is about 1.4 away and b about 9.1, so the route starts at a and leads
    // to its only neighbour b.
    EXPECT_EQ(walker->CurrentFromPoint(), a);
    EXPECT_EQ(walker->CurrentToPoint(), b);
    // Lanes count from 1, and the points were made with two; which one is taken is left open here.
    EXPECT_GE(walker->CurrentLine(), 1);
    EXPECT_LE(walker->CurrentLine(), 2);
    // The lane's end lies right of the direction of travel, 0.3 per lane.
    float offset = 0.3f * (static_cast<float>(walker->CurrentLine()) - 0.5f);
    // The lane's end is level with b at z = 10 and set off sideways: 0.15 for lane 1 and 0.45 for
    // lane 2. The absolute value leaves the side unchecked.
    EXPECT_NEAR(walker->MovePoint.z, 10, 1e-4f);
    EXPECT_NEAR(std::fabs(walker->MovePoint.x), offset, 1e-4f);
}

// A route set from outside must survive the controller's start, which would otherwise search for
// the closest point.
TEST_F(PedestrianTest, ARouteGivenBeforeInitIsKept) {
    Engine::GameObject* copy = pool->GetFromPool(pedestrian);
    // Taking and returning an NPC once leaves a controller copy in the pool that can be given a
    // route before anyone uses it.
    pool->ReturnToPool(copy);
    // The next take reuses this controller copy: give it the route first.
    Engine::GameObject* controllerCopy = nullptr;
    // Takes the last child of the controller's pool, the copy that is handed out next.
    for (Engine::Transform* child : pool->transform().Children())
        if (child->GetGameObject()->Name() == "TestPedestrian_Pool")
            controllerCopy = child->Children().back()->GetGameObject();
    ASSERT_TRUE(controllerCopy);
    // From b to a is the reverse of what the search would choose for an NPC beside a, so the
    // result shows which of the two was used.
    controllerCopy->GetComponent<PedestrianHumanoidController>()->InitPedestrianPath(b, a, 2);
    HumanoidStatusNPC* npc = Spawn(pedestrian, Vector3(1, 0, 1));
    PedestrianHumanoidController* walker = Controller(npc);
    // Makes sure that the prepared copy is the one in use; with another copy the route checks
    // would say nothing about it.
    ASSERT_EQ(walker->GetGameObject(), controllerCopy);
    EXPECT_EQ(walker->CurrentFromPoint(), b);
    EXPECT_EQ(walker->CurrentToPoint(), a);
    EXPECT_EQ(walker->CurrentLine(), 2);
}

TEST_F(PedestrianTest, WithoutASidewalkPointInItsSectorAPedestrianStandsForGood) {
    Engine::GameObject* camera = Make("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Engine::Camera>();
    Make("Sectors")->AddComponent<SectorManager>();
    // Both points were filed before the grid existed; a new NPC's sector has none.
    HumanoidStatusNPC* npc = Spawn(pedestrian, Vector3(30, 0, 30));
    PedestrianHumanoidController* walker = Controller(npc);
    ASSERT_TRUE(walker);
    EXPECT_EQ(walker->CurrentFromPoint(), nullptr);
    // Three seconds leave time for a later try; the pedestrian still has no route and keeps its
    // own position as its move point.
    Seconds(3);
    EXPECT_FALSE(walker->IsMoving());
    EXPECT_TRUE(Engine::Vector3::Approximately(walker->MovePoint, Vector3(30, 0, 30)));
}

// It stands on a and heads for b; after the blocked time the two ends are swapped, and it is on
// its way from b back to a.
TEST_F(PedestrianTest, ABlockedPedestrianTurnsBackAfterFourSeconds) {
    HumanoidStatusNPC* npc = Spawn(pedestrian, Vector3(0, 0, 0));
    PedestrianHumanoidController* walker = Controller(npc);
    auto* sensor = Make("Sensor")->AddComponent<DummyNPCSensor>();
    walker->ObstacleSensor = sensor;
    // Blocked for good.
    for (int i = 0; i < 5 * 50; ++i) {
        // Set anew before each frame, so the way counts as blocked throughout, whatever the sensor
        // does to its counter meanwhile.
        sensor->counter = 1;
        Frame(0.02);
    }
    EXPECT_EQ(walker->CurrentFromPoint(), b);
    EXPECT_EQ(walker->CurrentToPoint(), a);
}

}  // namespace
