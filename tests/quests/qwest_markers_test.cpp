// The start marker's question and the target points' events.
#include "core/gameplay_utils.h"
#include "quest_fixture.h"
#include "vehicles/drivable_vehicle.h"

using namespace QuestTesting;

namespace {

class MarkerTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        Engine::GameObject* panelObject = Make("Permission");
        panelObject->SetActive(false);
        permission = panelObject->AddComponent<PermissionPanel>();
        permission->PermissionPanelObj = Make("PermissionWindow");
        permission->PermissionPanelObj->SetActive(false);
        permission->MessageText = Make("Question")->AddComponent<Engine::Text>();
        panelObject->SetActive(true);
        MakeHub();
        hero = Hero();
        sensor = hero->GetComponent<Engine::Collider>();
    }
    QwestStart* MarkerOf(const Quest* quest) {
        for (QwestStart* s : Engine::FindObjectsOfType<QwestStart>())
            if (s->Qwest == quest) return s;
        return nullptr;
    }
    PermissionPanel* permission = nullptr;
    Player* hero = nullptr;
    Engine::Collider* sensor = nullptr;
};

TEST_F(MarkerTest, WalkingInAsksAndYesStartsTheQuest) {
    auto& task = Task<Probe>();
    Quest* quest = AddQuest("Q", {&task});
    QwestStart* marker = MarkerOf(quest);
    ASSERT_NE(marker, nullptr);
    marker->OnTriggerEnter(*sensor);
    EXPECT_TRUE(permission->Shown());
    EXPECT_EQ(permission->MessageText->GetText(), "Do you want to start this quest?");
    EXPECT_TRUE(Game::GlobalComponent::GameplayUtils::OnPause());
    marker->OnTriggerStay(*sensor);  // asked again, still one panel
    permission->Yes();
    EXPECT_FALSE(permission->Shown());
    EXPECT_FALSE(Game::GlobalComponent::GameplayUtils::OnPause());
    EXPECT_TRUE(hub->IsActive(quest));
    EXPECT_EQ(task.started, 1);
    EXPECT_FALSE(marker->gameObject().ActiveSelf());
    EXPECT_EQ(marker->Qwest, nullptr);
}

TEST_F(MarkerTest, NoHidesTheMarkerForTwentySeconds) {
    auto& task = Task<Probe>();
    Quest* quest = AddQuest("Q", {&task});
    QwestStart* marker = MarkerOf(quest);
    marker->OnTriggerEnter(*sensor);
    permission->No();
    EXPECT_FALSE(hub->IsActive(quest));
    EXPECT_FALSE(marker->gameObject().ActiveSelf());
    Frames(19 * 30);
    EXPECT_FALSE(marker->gameObject().ActiveSelf());
    Frames(31);
    EXPECT_TRUE(marker->gameObject().ActiveSelf());
    marker->OnTriggerEnter(*sensor);
    EXPECT_TRUE(permission->Shown());
}

TEST_F(MarkerTest, OnlyTheSensorOrACarCarryingThePlayerForAStealQuestIsAsked) {
    auto& steal = Task<StealAVehicleTask>();
    auto& walk = Task<Probe>();
    Quest* stealQuest = AddQuest("Steal", {&steal});
    Quest* walkQuest = AddQuest("Walk", {&walk});
    Engine::GameObject* car = Make("Car");
    car->AddComponent<Engine::Rigidbody>();
    auto* body = car->AddComponent<Engine::BoxCollider>();
    hero->transform().SetParent(&car->transform());
    MarkerOf(walkQuest)->OnTriggerEnter(*body);
    EXPECT_FALSE(permission->Shown());
    MarkerOf(stealQuest)->OnTriggerEnter(*body);
    EXPECT_TRUE(permission->Shown());
    permission->Yes();
    EXPECT_TRUE(hub->IsActive(stealQuest));
}

TEST_F(MarkerTest, NothingIsAskedWhileATimedQuestRuns) {
    auto& timedTask = Task<Probe>();
    auto& task = Task<Probe>();
    hub->StartQwest(AddQuest("Timed", {&timedTask}, 60));
    Quest* quest = AddQuest("Q", {&task});
    MarkerOf(quest)->OnTriggerEnter(*sensor);
    EXPECT_FALSE(permission->Shown());
}

TEST_F(MarkerTest, AVehiclePointAnswersOnlyADrivingPlayer) {
    struct Heard : BaseTask {
        int reached = 0;
        void PointReachedByVehicleEvent(Vector3, BaseTask*, DrivableVehicle*) override { ++reached; }
    };
    auto& task = Task<Heard>();
    hub->StartQwest(AddQuest("Drive", {&task}));
    Engine::GameObject* go = Make("Point");
    auto* point = go->AddComponent<QwestVehiclePoint>();
    point->Task = &task;
    auto* source = Make("Source");
    source->AddComponent<CharacterSource>();
    auto* sourceCollider = source->AddComponent<Engine::SphereCollider>();
    point->OnTriggerEnter(*sourceCollider);
    EXPECT_EQ(task.reached, 0);
    auto* car = Make("Car")->AddComponent<DrivableVehicle>();
    car->controller = car->GetGameObject()->AddComponent<Game::Vehicle::VehicleController>();
    PlayerInteractionsManager::Instance()->LastDrivableVehicle = car;
    point->OnTriggerEnter(*sensor);  // the on-foot sensor is not the source
    EXPECT_EQ(task.reached, 0);
    point->OnTriggerEnter(*sourceCollider);
    EXPECT_EQ(task.reached, 1);
}

}  // namespace
