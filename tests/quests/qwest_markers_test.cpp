// The start marker's question and the target points' events.
#include "core/gameplay_utils.h"
#include "platform/event_record.h"
#include "quest_fixture.h"
#include "vehicles/drivable_vehicle.h"

using namespace QuestTesting;

namespace {

// Drives quest start markers and target points by handing colliders straight to their trigger
// handlers, then checks the question panel, the pause and the hub. SetUp builds the panel, the hub
// and the hero before a test adds its quests. The usual path is AddQuest, MarkerOf,
// OnTriggerEnter, then Yes or No on the shared panel: Yes starts the quest in the hub, No hides
// the marker for a while.
class MarkerTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        Engine::GameObject* panelObject = Make("Permission");
        // The object stays inactive until the window and the text are assigned, so the panel
        // component first becomes active with its references in place.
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
    // Matches by quest pointer and gives null when no marker holds the quest. Accepting a quest
    // clears the marker's Qwest, so look the marker up before answering yes and keep the pointer.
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
    // One Yes must close the panel and lift the pause; a second question stacked by the stay call
    // would leave one of them in place.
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
    // At the 30 frames a second these counts assume, 570 frames are 19 s. The next 31 bring the
    // total to 601, one frame past 20 s, so rounding in the summed steps cannot leave the wait
    // short.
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
    // Parenting the hero to the car is what makes the car carry the player; the collider passed
    // below is the car's, not the sensor.
    hero->transform().SetParent(&car->transform());
    // The walk quest is tried first, while the panel is still hidden, so the later Shown can come
    // from the steal marker alone.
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
    // Three calls vary the conditions: the source without a driven car, a driven car with the
    // wrong collider, then both met, which raises the event.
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

TEST_F(MarkerTest, EachNoRestoresTheMarkerItHidAfterTwentyScaledSeconds) {
    Quest* a = AddQuest("A", {&Task<Probe>()});
    Quest* b = AddQuest("B", {&Task<Probe>()});
    // The two refusals overlap, so each wait has to remember its own marker; a single shared one
    // would bring back the wrong marker or restart the first wait.
    QwestStart* first = MarkerOf(a);
    QwestStart* second = MarkerOf(b);
    first->OnTriggerEnter(*sensor);
    permission->No();
    Frames(250, 0.02);  // 5 s later the second is refused
    second->OnTriggerEnter(*sensor);
    permission->No();
    // 250 + 749 = 999 frames, or 19.98 s since the first refusal, one frame short of its return.
    Frames(749, 0.02);
    EXPECT_FALSE(first->gameObject().ActiveSelf());
    Frame(0.02);  // 1,000 frames of 0.02 s
    EXPECT_TRUE(first->gameObject().ActiveSelf());
    // The second has waited 750 frames, 15 s; the 250 below complete its own 20 s.
    EXPECT_FALSE(second->gameObject().ActiveSelf());
    Frames(250, 0.02);
    EXPECT_TRUE(second->gameObject().ActiveSelf());
}

TEST_F(MarkerTest, AStealQuestAcceptedOnFootStartsOnceAndReturnsItsMarkerOnce) {
    struct Steal : StealAVehicleTask {
        int started = 0;
        void TaskStart() override { ++started; }
    };
    hero->GetGameObject()->AddComponent<Engine::Rigidbody>();  // the sensor's body carries the player
    auto& task = Task<Steal>();
    Quest* quest = AddQuest("Steal", {&task});
    QwestStart* marker = MarkerOf(quest);
    marker->OnTriggerEnter(*sensor);
    // Asked again each physics step while the player stands in it: one panel.
    marker->OnTriggerStay(*sensor);
    marker->OnTriggerStay(*sensor);
    permission->Yes();
    EXPECT_EQ(task.started, 1);
    EXPECT_TRUE(hub->IsActive(quest));
    EXPECT_FALSE(pool->IsInUse(marker->GetGameObject()));
    EXPECT_FALSE(permission->Shown());
}

// A frame of two physics steps: the hero walks in on the first (the question
// pauses the game) and stays on the second, which the frame still takes. The
// question is set again there, but it is put to the player once: one record,
// one panel, one start.
TEST_F(MarkerTest, StayingInOnTheFramesSecondStepPutsTheQuestionOnce) {
    int questions = 0;
    // The comparison adds 1 for a question record and 0 for another kind. The lambda refers to the
    // local counter, which is why the sink is removed at the end.
    int sink = Engine::EventRecord::AddSink(
        [&](std::string_view kind, const Engine::Json::Value&) { questions += kind == "question"; });
    auto& task = Task<Probe>();
    Quest* quest = AddQuest("Q", {&task});
    QwestStart* marker = MarkerOf(quest);
    auto* body = hero->GetGameObject()->AddComponent<Engine::Rigidbody>();
    body->SetIsKinematic(true);
    // One frame spent 5 units away lets physics see the hero outside, so the move onto the marker
    // registers as an entry.
    hero->transform().SetPosition(marker->transform().Position() + Vector3(0, 0, 5));
    Frame(0.02);
    hero->transform().SetPosition(marker->transform().Position());
    Frame(0.04);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(permission->Shown());
    EXPECT_TRUE(Game::GlobalComponent::GameplayUtils::OnPause());
    // Reopened after a "no", the same question is put again.
    permission->No();
    // 601 frames outlast the 20 s wait with the hero still standing on the marker, so no new walk
    // is needed for the second question.
    Frames(20 * 30 + 1);
    ASSERT_TRUE(marker->gameObject().ActiveSelf());
    Frame(0.04);
    EXPECT_EQ(questions, 2);
    permission->Yes();
    EXPECT_EQ(task.started, 1);
    Engine::EventRecord::RemoveSink(sink);
}

TEST_F(MarkerTest, TheArrowHidesWithoutATargetAndComesBackOnceAQuestIsMarked) {
    Engine::GameObject* arrowObject = Make("Arrow");
    // The arrow hides this child and stays active itself, so its component keeps updating and can
    // show the child again once there is a target.
    Engine::GameObject* view = Make("View", &arrowObject->transform());
    auto* arrow = arrowObject->AddComponent<DirectionArrow>();
    arrow->Shift = {0, 2, 0};
    Frame(0.02);
    EXPECT_FALSE(view->ActiveSelf());
    EXPECT_TRUE(arrow->Enabled() && arrowObject->ActiveSelf());
    auto& reach = Task<ReachPointTask>();
    reach.PointPosition = {0, 0, 50};
    hub->StartQwest(AddQuest("Reach", {&reach}));
    ASSERT_NE(hub->MarkedQwest, nullptr);
    // Restarting the phase at 0 gives one 0.02 s frame a known result, 0.4, or 20 a second.
    arrow->animValue = 0;
    Frame(0.02);
    EXPECT_TRUE(view->ActiveSelf());
    // The player's place, the shift and the bob of 0.3 along its forward axis.
    Vector3 p = arrowObject->transform().Position() - hero->transform().Position();
    EXPECT_NEAR(p.y, 2, 0.31);
    EXPECT_NEAR((p - Vector3(0, 2, 0)).Magnitude(), 0.3f, 1e-3);
    EXPECT_NEAR(arrow->animValue, 0.4f, 1e-6);
    // Past pi the phase becomes -pi: after 8 steps 3.2 > pi.
    Frames(7, 0.02);
    // The phase is set to exactly -pi; carrying the overshoot would give 3.2 - 2 pi, about -3.08.
    EXPECT_FLOAT_EQ(arrow->animValue, -DirectionArrow::Pi);
}

}  // namespace
