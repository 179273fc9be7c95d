// Building quests from their assets.
#include "quest_fixture.h"

using namespace QuestTesting;
using Code::Managers::QuestsManager::Tasks::RaceTask;

namespace {

class BuilderTest : public QuestTest {
protected:
    QuestSO* Asset(const std::string& name) {
        auto so = std::make_unique<QuestSO>();
        so->SetName(name);
        so->questName = name;
        assets.push_back(std::move(so));
        return assets.back().get();
    }
    QuestHandler* Handler(std::vector<QuestSO*> main, std::vector<QuestSO*> raceCity = {}) {
        auto* handler = Make("Quests")->AddComponent<QuestHandler>();
        for (QuestSO* so : main) handler->mainQuests.emplace_back(so);
        for (QuestSO* so : raceCity) handler->quests.emplace_back(so);
        return handler;
    }
    std::vector<std::unique_ptr<QuestSO>> assets;
};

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
    std::unique_ptr<Quest> quest = NewLevels().GetQwest(0);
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
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i]->PrevTask, i ? t[i - 1] : nullptr);
        EXPECT_EQ(t[i]->NextTask, i + 1 < t.size() ? t[i + 1] : nullptr);
    }
    EXPECT_EQ(quest->GetCurrentTask(), t[0]);
    EXPECT_EQ(quest->QwestTitle, "The chain");
    EXPECT_EQ(quest->Rewards.MoneyReward, 200);
    EXPECT_TRUE(quest->IsTimeQwest());
    EXPECT_EQ(quest->MMMarkId, 3);
    EXPECT_EQ(quest->StartPosition, Vector3(1, 2, 3));
}

TEST_F(BuilderTest, AnAssetWithoutTaskRecordsBuildsAQuestWithoutTasks) {
    Handler({Asset("Empty")});
    std::unique_ptr<Quest> quest = NewLevels().GetQwest(0);
    EXPECT_TRUE(quest->TasksList.empty());
    EXPECT_EQ(quest->GetCurrentTask(), nullptr);
}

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
    b->questToTree = {Engine::Ref<QuestSO>(a)};
    try {
        NewLevels().GetQwest(0);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "QuestSO 'A': its child quests run in a cycle (A -> B -> A)");
    }
    // The hub reports it and starts with no quests.
    ExpectError("its child quests run in a cycle");
    MakeHub();
    EXPECT_TRUE(hub->allQwests.empty());
    (void)handler;
}

TEST_F(BuilderTest, TheRaceCityBuildsItsOwnListOfVehicleTasksOnly) {
    QuestSO* main = Asset("Main");
    QuestSO* city = Asset("City");
    city->stealVehicleTaskAttributes.push_back({});
    city->driveToPointTaskAttributes.push_back({});
    city->reachPointTaskAttributes.push_back({});
    city->questToTree.emplace_back(main);
    Handler({main}, {city});
    Engine::SceneManager::SetActiveScene(Rt().CreateScene("RaceCity"));
    MakeHub();
    ASSERT_EQ(hub->allQwests.size(), 1u);
    Quest* quest = hub->allQwests[0];
    EXPECT_EQ(quest->Name, "City");
    EXPECT_EQ(quest->TasksList.size(), 2u);
    EXPECT_TRUE(quest->QwestTree.empty());
    EXPECT_EQ(quest->ParentQwest, nullptr);
}

TEST_F(BuilderTest, TheHierarchyOfAListLinksChildrenToTheirParents) {
    Quest parent, child, stranger, outside;
    child.ParentQwest = &parent;
    stranger.ParentQwest = &outside;
    NewLevels::ConstructQuestHierarchy({&parent, &child, &stranger});
    EXPECT_EQ(parent.QwestTree, std::vector<Quest*>{&child});
    EXPECT_TRUE(outside.QwestTree.empty());
}

}  // namespace
