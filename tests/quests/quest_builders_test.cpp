// Building quests from their assets.
#include "quest_fixture.h"
#include "quests/quest_nodes.h"
#include "world/mark_for_mini_map.h"

using namespace QuestTesting;
using Code::Managers::QuestsManager::Tasks::RaceTask;

namespace {

// Checks that quests come out the same from two sources, QuestSO assets and node objects in the
// scene. An asset reaches the builders through a QuestHandler: the fixture owns the asset, the
// handler lists it, and a NewLevels made afterwards turns the listed assets into Quest objects.
// NodeTest adds scene nodes on top of that, which a QwestMaker placed under the hub turns into
// quests. Bad links surface as std::invalid_argument with an exact text, so a change of wording in
// the builders breaks these tests.
class BuilderTest : public QuestTest {
protected:
    // Growing the vector moves the unique_ptr, not the asset, so pointers handed out earlier stay
    // valid until the test ends. The object name and questName get the same text, so one name
    // serves for both the built quest and the error messages.
    QuestSO* Asset(const std::string& name) {
        auto so = std::make_unique<QuestSO>();
        so->SetName(name);
        so->questName = name;
        assets.push_back(std::move(so));
        return assets.back().get();
    }
    // The first list goes to mainQuests and the second to quests, the one read in the race city.
    // NewLevels takes no handler argument and finds this one by itself, which is why most tests
    // drop the returned pointer.
    QuestHandler* Handler(std::vector<QuestSO*> main, std::vector<QuestSO*> raceCity = {}) {
        auto* handler = Make("Quests")->AddComponent<QuestHandler>();
        for (QuestSO* so : main) handler->mainQuests.emplace_back(so);
        for (QuestSO* so : raceCity) handler->quests.emplace_back(so);
        return handler;
    }
    std::vector<std::unique_ptr<QuestSO>> assets;
};

// Each kind of task has its own list in the asset, so the order of the assignments below carries
// no meaning. The indexes are drive 0, race 1, steal 1 and massacre 2, which gives drive, race,
// steal, massacre; the tie at 1 is settled by kind.
TEST_F(BuilderTest, TasksAreSortedByIndexKeepingTheKindOrderAndLinkedIntoAChain) {
    QuestSO* so = Asset("Chain");
    so->questTitle = "The chain";
    so->moneyReward = 200;
    so->timerValue = 90;
    so->mMMarkID = 3;
    so->startPosition = Vector3(1, 2, 3);
    StealVehicleTaskAttributes steal;
    steal.taskIndex = 1;
    steal.vehicleList = Game::Vehicle::VehicleList::Taxi;
    DriveToPointTaskAttributes drive;
    drive.taskIndex = 0;
    RaceTaskAttributes race;
    race.taskIndex = 1;
    race.raceNumber = 4;
    MassacreTaskAttributes massacre;
    massacre.taskIndex = 2;
    massacre.requiredVictimsCount = 7;
    massacre.taskText = "Kill seven";
    so->stealVehicleTaskAttributes = {steal};
    so->driveToPointTaskAttributes = {drive};
    so->raceTaskAttributes = {race};
    so->massacreTaskAttributes = {massacre};
    Handler({so});
    // The argument is a position in mainQuests, so 0 is the first asset given to Handler.
    std::unique_ptr<Quest> quest = NewLevels().GetQwest(0);
    // An assertion that stops the test, because the lines below index t[0] to t[3] without a
    // further check.
    ASSERT_EQ(quest->TasksList.size(), 4u);
    auto& t = quest->TasksList;
    EXPECT_NE(dynamic_cast<DriveToPointTask*>(t[0]), nullptr);
    EXPECT_NE(dynamic_cast<RaceTask*>(t[1]), nullptr);  // a race before a steal of the same index
    EXPECT_NE(dynamic_cast<StealAVehicleTask*>(t[2]), nullptr);
    auto* kill = dynamic_cast<MassacreTask*>(t[3]);
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(kill->RequiredVictimsCount, 7);
    EXPECT_EQ(kill->TaskText, "Kill seven");
    EXPECT_EQ(dynamic_cast<RaceTask*>(t[1])->RaceNumber, 4);
    EXPECT_EQ(dynamic_cast<StealAVehicleTask*>(t[2])->SpecificVehicleName, Game::Vehicle::VehicleList::Taxi);
    // Both ends of the chain must be null: with four tasks, t[0] has no PrevTask and t[3] has no
    // NextTask, while t[1] points back to t[0] and on to t[2].
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i]->PrevTask, i ? t[i - 1] : nullptr);
        EXPECT_EQ(t[i]->NextTask, i + 1 < t.size() ? t[i + 1] : nullptr);
    }
    EXPECT_EQ(quest->GetCurrentTask(), t[0]);
    EXPECT_EQ(quest->QwestTitle, "The chain");
    EXPECT_EQ(quest->Rewards.MoneyReward, 200);
    // Nothing but the timerValue of 90 was set for timing, and that is enough to make the quest a
    // timed one.
    EXPECT_TRUE(quest->IsTimeQwest());
    EXPECT_EQ(quest->MMMarkId, 3);
    EXPECT_EQ(quest->StartPosition, Vector3(1, 2, 3));
}

// No records is valid input: the quest is still built, and its current task is null instead of an
// error being thrown.
TEST_F(BuilderTest, AnAssetWithoutTaskRecordsBuildsAQuestWithoutTasks) {
    Handler({Asset("Empty")});
    std::unique_ptr<Quest> quest = NewLevels().GetQwest(0);
    EXPECT_TRUE(quest->TasksList.empty());
    EXPECT_EQ(quest->GetCurrentTask(), nullptr);
}

// The links first run A -> B -> Stray, with Stray left out of the handler, and then A -> B -> A.
// ADD_FAILURE records a missing exception without leaving the test, so the second case and the hub
// check still run.
TEST_F(BuilderTest, ALinkOutsideTheMainListOrACycleIsAClearError) {
    QuestSO* a = Asset("A");
    QuestSO* b = Asset("B");
    QuestSO* stray = Asset("Stray");
    a->questToTree.emplace_back(b);
    b->questToTree.emplace_back(stray);
    QuestHandler* handler = Handler({a, b});
    try {
        NewLevels().GetNewLevels();
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "QuestSO 'B': its child quest 'Stray' is not in QuestHandler's mainQuests");
    }
    // Assigning a new list removes the link to Stray, so the second build meets just the cycle and
    // not the first error again.
    b->questToTree = {Engine::Ref<QuestSO>(a)};
    try {
        NewLevels().GetQwest(0);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "QuestSO 'A': its child quests run in a cycle (A -> B -> A)");
    }
    // The hub reports it and starts with no quests.
    ExpectError("its child quests run in a cycle");
    // The assets still hold the cycle here. The expected error is announced before this call
    // because the hub builds its quests while it is being activated.
    MakeHub();
    EXPECT_TRUE(hub->allQwests.empty());
    (void)handler;
}

// The asset named City has one record of each of four kinds, and the quest is expected to hold
// three tasks, with the race in front. The active scene's name decides which list is read, so it
// is set before the hub is made.
TEST_F(BuilderTest, TheRaceCityBuildsItsOwnListOfRaceAndVehicleTasksOnly) {
    QuestSO* main = Asset("Main");
    QuestSO* city = Asset("City");
    city->raceTaskAttributes.push_back({});
    city->stealVehicleTaskAttributes.push_back({});
    city->driveToPointTaskAttributes.push_back({});
    city->reachPointTaskAttributes.push_back({});
    // This link points to a quest of the main list. In the race city it must neither raise an
    // error nor give the quest a child.
    city->questToTree.emplace_back(main);
    Handler({main}, {city});
    Engine::SceneManager::SetActiveScene(Rt().CreateScene("RaceCity"));
    MakeHub();
    ASSERT_EQ(hub->allQwests.size(), 1u);
    Quest* quest = hub->allQwests[0];
    EXPECT_EQ(quest->Name, "City");
    ASSERT_EQ(quest->TasksList.size(), 3u);
    EXPECT_TRUE(dynamic_cast<RaceTask*>(quest->TasksList.front()));
    EXPECT_TRUE(quest->QwestTree.empty());
    EXPECT_EQ(quest->ParentQwest, nullptr);
}

// The child's ParentQwest is the input and the parent's QwestTree the result. A parent that is not
// in the list itself, like outside, is left untouched even though a listed quest names it.
TEST_F(BuilderTest, TheHierarchyOfAListLinksChildrenToTheirParents) {
    Quest parent, child, stranger, outside;
    child.ParentQwest = &parent;
    stranger.ParentQwest = &outside;
    NewLevels::ConstructQuestHierarchy({&parent, &child, &stranger});
    EXPECT_EQ(parent.QwestTree, std::vector<Quest*>{&child});
    EXPECT_TRUE(outside.QwestTree.empty());
}

// ---------------------------------------------------------------- node graph

class NodeTest : public BuilderTest {
protected:
    template <class T>
    T* Node(const std::string& name, Engine::Transform* parent) {
        return Make(name, parent)->AddComponent<T>();
    }
};

// Describes one quest twice, as nodes and as an asset, then runs the same checks on both results.
// The hub comes first because the maker has to sit beneath it to build anything.
TEST_F(NodeTest, AQuestFromNodesEqualsOneFromTheSameAsset) {
    MakeHub();
    Engine::GameObject* marks = Make("Marks");
    // M0 takes the first place under Marks so that M1 sits at index 1, the number the asset gives
    // as mMMarkID.
    Make("M0", &marks->transform());
    auto* mark = Make("M1", &marks->transform())->AddComponent<MarkForMiniMap>();
    auto* maker = Node<QwestMaker>("Maker", &hub->transform());
    // Quest nodes hang under a child of the maker, not directly under the maker.
    Engine::GameObject* list = Make("List", &maker->transform());
    auto* node = Node<QwestNode>("Q", &list->transform());
    node->QwestTitle = "The job";
    node->Rewards.MoneyReward = 200;
    node->TimerValue = 90;
    node->MMMark = mark;
    Engine::GameObject* start = Make("Start");
    start->transform().SetPosition({1, 2, 3});
    node->StartPosition = &start->transform();
    auto* reach = Node<ReachPointTaskNode>("Reach", &node->transform());
    reach->transform().SetPosition({5, 0, 5});  // no position transform: the node's own
    reach->AdditionalPointRadius = 2;
    auto* kill = Node<MassacreTaskNode>("Kill", &node->transform());
    kill->RequiredVictimsCount = 7;
    kill->TaskText = "Kill seven";
    // Nodes state their order by explicit links in both directions, where the asset below uses
    // taskIndex, with the massacre at 1 to follow the reach task.
    reach->NextTask = kill;
    kill->PrevTask = reach;
    // Nesting one quest node in another makes it a child quest. Its own task Plain must not be
    // counted among the two tasks of Q.
    auto* child = Node<QwestNode>("Child", &node->transform());
    Node<TaskNode>("Plain", &child->transform());

    QuestSO* so = Asset("Q");
    so->questTitle = "The job";
    so->moneyReward = 200;
    so->timerValue = 90;
    so->mMMarkID = 1;
    so->startPosition = Vector3(1, 2, 3);
    ReachPointTaskAttributes r;
    r.pointPosition = Vector3(5, 0, 5);
    r.additionalPointRadius = 2;
    MassacreTaskAttributes m;
    m.taskIndex = 1;
    m.requiredVictimsCount = 7;
    m.taskText = "Kill seven";
    so->reachPointTaskAttributes = {r};
    so->massacreTaskAttributes = {m};
    Handler({so});

    std::vector<std::unique_ptr<Quest>> made = maker->Rebuild();
    // Two quest nodes give one entry, since the nested one is reached through its parent's
    // QwestTree.
    ASSERT_EQ(made.size(), 1u);
    std::unique_ptr<Quest> fromAsset = NewLevels().GetQwest(0);
    for (const Quest* q : {made[0].get(), fromAsset.get()}) {
        SCOPED_TRACE(q == fromAsset.get() ? "asset" : "nodes");
        EXPECT_EQ(q->Name, "Q");
        EXPECT_EQ(q->QwestTitle, "The job");
        EXPECT_EQ(q->Rewards.MoneyReward, 200);
        EXPECT_TRUE(q->IsTimeQwest());
        EXPECT_EQ(q->MMMarkId, 1);
        EXPECT_EQ(q->StartPosition, Vector3(1, 2, 3));
        ASSERT_EQ(q->TasksList.size(), 2u);
        auto* point = dynamic_cast<ReachPointTask*>(q->TasksList[0]);
        auto* massacre = dynamic_cast<MassacreTask*>(q->TasksList[1]);
        // Both casts must succeed before the checks below dereference the pointers.
        ASSERT_TRUE(point && massacre);
        EXPECT_EQ(point->PointPosition, Vector3(5, 0, 5));
        EXPECT_EQ(point->AdditionalPointRadius, 2);
        EXPECT_EQ(massacre->RequiredVictimsCount, 7);
        EXPECT_EQ(massacre->TaskText, "Kill seven");
        EXPECT_EQ(point->NextTask, massacre);
        EXPECT_EQ(massacre->PrevTask, point);
        EXPECT_EQ(point->PrevTask, nullptr);
        EXPECT_EQ(massacre->NextTask, nullptr);
        EXPECT_EQ(q->GetCurrentTask(), point);
    }
    // Only the node version is checked for a child, as the asset was given no questToTree.
    ASSERT_EQ(made[0]->QwestTree.size(), 1u);
    EXPECT_EQ(made[0]->QwestTree[0]->Name, "Child");
    EXPECT_EQ(made[0]->QwestTree[0]->ParentQwest, made[0].get());
}

// Elsewhere hangs under List beside Q, so it is not one of Q's tasks and First may not link to it.
TEST_F(NodeTest, ALinkOutsideTheQuestNamesBothNodesAndTheQuest) {
    MakeHub();
    auto* maker = Node<QwestMaker>("Maker", &hub->transform());
    Engine::GameObject* list = Make("List", &maker->transform());
    auto* node = Node<QwestNode>("Q", &list->transform());
    auto* task = Node<TaskNode>("First", &node->transform());
    auto* other = Node<TaskNode>("Elsewhere", &list->transform());
    task->NextTask = other;
    // Instance ids are known only at run time, so the text is put together here. The trailing
    // space is part of the expected message.
    std::string expected = "TaskNode-Task corresponding failed Q->First(" + std::to_string(task->GetInstanceID()) +
                           ")-Elsewhere(" + std::to_string(other->GetInstanceID()) + ") ";
    try {
        maker->Rebuild();
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    // Away from a hub the maker builds nothing.
    auto* lone = Node<QwestMaker>("Lone", nullptr);
    Make("Empty", &lone->transform());
    EXPECT_TRUE(lone->Rebuild().empty());
}

}  // namespace
