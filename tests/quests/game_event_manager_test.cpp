// The hub: placing quests at scene start, the lifecycle of a quest, the
// receiver's delivery, and the saved record of what is done.
#include "ai/entity_manager.h"
#include "core/base_profile.h"
#include "core/persistant_data.h"
#include "platform/ads.h"
#include "platform/storage.h"
#include "quest_fixture.h"
#include "services/ads_controller.h"
#include "services/files_ads_manager.h"
#include "world/closed_room.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace QuestTesting;
using Game::GlobalComponent::BaseProfile;

namespace {

// Quests get into the hub in two ways. Placement tests make assets and a QuestHandler before
// MakeHub, since the hub reads them as it starts. Lifecycle tests start with an empty hub and add
// quests with AddQuest, often with Probe tasks that record what they heard and how they ended.
class HubTest : public QuestTest {
protected:
    // A quest asset with one reach-point task.
    QuestSO* Asset(const std::string& name, bool repeatable = false, float timer = 0) {
        auto so = std::make_unique<QuestSO>();
        so->SetName(name);
        so->questName = name;
        so->questTitle = name + " title";
        so->repeatableQuest = repeatable;
        so->timerValue = timer;
        so->reachPointTaskAttributes.push_back(ReachPointTaskAttributes{});
        // Moving the owner into the vector does not move the asset itself, so the returned pointer
        // stays valid until assets is cleared.
        assets.push_back(std::move(so));
        return assets.back().get();
    }
    QuestHandler* Handler(std::vector<QuestSO*> main) {
        auto* handler = Make("Quests")->AddComponent<QuestHandler>();
        for (QuestSO* so : main) handler->mainQuests.emplace_back(so);
        return handler;
    }
    // Sorted, so that the tests do not depend on the order in which the hub places quests.
    static std::vector<std::string> Names(const std::vector<Quest*>& quests) {
        std::vector<std::string> names;
        for (const Quest* q : quests) names.push_back(q->Name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Searches the hub's own list, where a child appears as its separately listed quest and not as
    // the copy under its parent. Gives null for an unknown name.
    Quest* Built(const std::string& name) {
        for (Quest* q : hub->allQwests)
            if (q->Name == name) return q;
        return nullptr;
    }
    // Reads the file from disk, to show that a value was really saved and not just held in memory.
    // A missing file gives an empty string.
    std::string SaveFile() const {
        std::ifstream in(DataFolder() + "/AppPreferences.json");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::unique_ptr<QuestSO>> assets;
};

// A quest with no parent is placed until it is done. A child waits for its parent: with Root done,
// Root leaves the map and Child appears, and with both done only Solo remains.
TEST_F(HubTest, PlacesAtStartTheQuestsNotDoneWhoseParentIsDone) {
    struct Case {
        std::vector<std::string> done;
        std::vector<std::string> placed;
    } cases[] = {
        {{}, {"Root", "Solo"}},
        {{"Root"}, {"Child", "Solo"}},
        {{"Root", "Child"}, {"Solo"}},
        {{"Child"}, {"Root", "Solo"}},  // a done child stays off the map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done.size());
        // Safe to drop only because the hub and handler of the previous case are destroyed at the
        // end of the loop body.
        assets.clear();
        QuestSO* root = Asset("Root");
        QuestSO* child = Asset("Child");
        QuestSO* solo = Asset("Solo", true, 60);
        root->questToTree.emplace_back(child);
        child->questToParent = root;
        QuestHandler* handler = Handler({root, child, solo});
        QwestProfile::StatusDictionary status;
        for (const auto& n : c.done) status[n] = true;
        // Stored before the hub is made, since placement happens once at its start.
        QwestProfile::SetQwestStatus(status);
        MakeHub();
        EXPECT_EQ(Names(hub->availableQwests), c.placed);
        // Each placed quest has one marker on the map.
        EXPECT_EQ(Markers(), c.placed.size());
        // The built child under its parent is a copy of its own, with the same name.
        ASSERT_EQ(Built("Root")->QwestTree.size(), 1u);
        EXPECT_NE(Built("Root")->QwestTree[0], Built("Child"));
        EXPECT_EQ(Built("Child")->ParentQwest->Name, "Root");
        Engine::DestroyImmediate(hub->GetGameObject());
        Engine::DestroyImmediate(handler->GetGameObject());
    }
}

TEST_F(HubTest, AnUnreadableStatusReadsAndIsStoredAsEmpty) {
    // Written past BaseProfile with the full key, so that the text arrives there as it is and
    // cannot be read as a status.
    Game::GlobalComponent::PersistantData::SetString(BaseProfile::FullKey("QwestStatus"), "not json");
    QuestSO* root = Asset("Root");
    Handler({root});
    MakeHub();
    EXPECT_EQ(Names(hub->availableQwests), std::vector<std::string>{"Root"});
    EXPECT_TRUE(QwestProfile::QwestStatus().empty());
    // The start wrote the status back, so the next run finds a readable one.
    EXPECT_NE(SaveFile().find("v1_3_QwestStatus"), std::string::npos);
}

TEST_F(HubTest, ResolvingStoresTheNameOncePlacesTheChildrenAndAsksForAnInterstitial) {
    // The facade asks through the controller, which needs the advert manager.
    Make("AdsController")->AddComponent<AdsController>();
    Make("Ads")->AddComponent<FilesAdsManager>();
    Engine::Ads::Shared().LoadInterstitial();
    Frames(60);  // the simulated interstitial loads
    ASSERT_TRUE(Engine::Ads::Shared().IsInterstitialReady());
    QuestSO* root = Asset("Root");
    QuestSO* child = Asset("Child");
    QuestSO* again = Asset("Again", true);
    root->questToTree.emplace_back(child);
    child->questToParent = root;
    Handler({root, child, again});
    MakeHub();
    Hero();

    // Moving to no task ends the quest as completed. Its name is then stored, its child takes its
    // place on the map, and one interstitial is shown.
    Quest* quest = Built("Root");
    hub->StartQwest(quest);
    quest->MoveToTask(nullptr);
    EXPECT_EQ(QwestProfile::QwestStatus(), (QwestProfile::StatusDictionary{{"Root", true}}));
    EXPECT_NE(SaveFile().find("v1_3_QwestStatus"), std::string::npos);
    EXPECT_EQ(Names(hub->availableQwests), (std::vector<std::string>{"Again", "Child"}));
    EXPECT_EQ(Engine::Ads::Shared().ShowCount(Engine::AdUnit::Interstitial, "Hub"), 1);

    // The save count is the evidence that a repeatable quest writes nothing at all, not even an
    // unchanged status.
    uint64_t saves = Game::GlobalComponent::PersistantData::SaveCount();
    Quest* repeatable = Built("Again");
    hub->StartQwest(repeatable);
    repeatable->MoveToTask(nullptr);
    EXPECT_EQ(Game::GlobalComponent::PersistantData::SaveCount(), saves);  // nothing stored
    // It is back on the map at once and can be started again.
    EXPECT_TRUE(hub->IsAvailable(repeatable));
    EXPECT_EQ(QwestProfile::QwestStatus().count("Again"), 0u);
}

TEST_F(HubTest, WhileATimedQuestRunsOnlyItsTaskHearsAndNoOtherQuestStarts) {
    MakeHub();
    auto& plainTask = Task<Probe>();
    auto& timedTask = Task<Probe>();
    auto& laterTask = Task<Probe>();
    Quest* plain = AddQuest("Plain", {&plainTask});
    Quest* timed = AddQuest("Timed", {&timedTask}, 90);
    Quest* later = AddQuest("Later", {&laterTask});
    hub->StartQwest(plain);
    // Raised before the timed quest starts, so this is the one kill the plain task should hear.
    hub->Event().NpcKilledEvent(Vector3(), Faction::Civilian, nullptr, nullptr);
    hub->StartQwest(timed);
    EXPECT_EQ(hub->CurrentTimeQwest, timed);
    // A timed quest also takes over the mark from the one already running.
    EXPECT_EQ(hub->MarkedQwest, timed);
    // Refused while the timed quest runs, and the quest stays available instead of being lost.
    hub->StartQwest(later);
    EXPECT_FALSE(hub->IsActive(later));
    EXPECT_TRUE(hub->IsAvailable(later));
    hub->Event().NpcKilledEvent(Vector3(), Faction::Civilian, nullptr, nullptr);
    hub->Event().PlayerDeadEvent(SuicideAchievment::DethType::Falling);
    // The events of collections, levels, shop and sinking vehicles reach no task.
    hub->Event().GetLevelEvent(3);
    hub->Event().GetShopEvent();
    // The second kill went to the timed task alone, and the plain quest kept its single entry
    // although it is still active.
    EXPECT_EQ(plainTask.heard, std::vector<std::string>{"kill"});
    EXPECT_EQ(timedTask.heard, (std::vector<std::string>{"kill", "dead"}));
    EXPECT_TRUE(laterTask.heard.empty());
}

TEST_F(HubTest, FailingTheMarkedQuestMarksTheFirstRemainingAndThenNone) {
    Engine::GameObject* view = Make("StaticMark");
    auto* marks = Make("Marks")->AddComponent<UIMarkManager>();
    marks->m_StaticMark.mark = view->AddComponent<UIMarkViewBase>();
    MakeHub();
    Hero();
    auto& first = Task<ReachPointTask>();
    auto& second = Task<ReachPointTask>();
    Quest* a = AddQuest("A", {&first});
    Quest* b = AddQuest("B", {&second});
    hub->StartQwest(a);
    hub->StartQwest(b);
    // The quest started last is the marked one, and the static mark points at the target of its
    // task.
    EXPECT_EQ(hub->MarkedQwest, b);
    EXPECT_TRUE(marks->StaticMarkActive());
    EXPECT_EQ(marks->TargetStaticMark(), second.Target.Get());

    // The arrow setting off hides the static mark even with a marked quest.
    auto* toggle = Make("ArrowToggle")->AddComponent<QwestArrowToggle>();
    toggle->Toggle(false);
    EXPECT_FALSE(marks->StaticMarkActive());
    // Turned on again, so that the checks below see the mark follow the quests and not the
    // setting.
    toggle->Toggle(true);

    hub->QwestFailed(b);
    // The mark falls back to the quest that is still active. When that one fails too, none is left
    // and the static mark goes.
    EXPECT_EQ(hub->MarkedQwest, a);
    EXPECT_EQ(marks->TargetStaticMark(), first.Target.Get());
    EXPECT_TRUE(Logged("'B' failed!"));
    hub->QwestFailed(a);
    EXPECT_EQ(hub->MarkedQwest, nullptr);
    EXPECT_FALSE(marks->StaticMarkActive());
}

TEST_F(HubTest, AFailedQuestReturnsAtOnceACancelledOneAfterTenSeconds) {
    MakeHub();
    auto& failedTask = Task<Probe>();
    auto& cancelledTask = Task<Probe>();
    Quest* failed = AddQuest("Failed", {&failedTask});
    Quest* cancelled = AddQuest("Cancelled", {&cancelledTask});
    hub->StartQwest(failed);
    hub->StartQwest(cancelled);
    hub->QwestFailed(failed);
    EXPECT_TRUE(hub->IsAvailable(failed));
    // Failing finishes the task, while cancelling calls its cancel handling and not the finish.
    EXPECT_EQ(failedTask.finished, 1);
    hub->HardQuestFailed(cancelled);
    EXPECT_EQ(cancelledTask.cancelled, 1);
    EXPECT_EQ(cancelledTask.finished, 0);
    EXPECT_TRUE(Logged("Cancelled canceled"));
    // At 30 frames a second this is 9 seconds. The 31 frames after it pass the tenth second by one
    // frame.
    Frames(9 * 30);
    EXPECT_FALSE(hub->IsAvailable(cancelled));
    Frames(31);
    EXPECT_TRUE(hub->IsAvailable(cancelled));
    // Ending a quest that is not active does nothing.
    hub->QwestFailed(failed);
    hub->HardQuestFailed(failed);
    // Still 1: the quest was back on the map, so ending it again did not reach its task.
    EXPECT_EQ(failedTask.finished, 1);
}

TEST_F(HubTest, AQuestIsPlacedOnceByItsName) {
    MakeHub();
    auto& task = Task<Probe>();
    auto& copyTask = Task<Probe>();
    Quest* quest = AddQuest("Q", {&task});
    hub->PlaceQuestOnMap(quest);
    // A different object with the same name is refused too, so the check goes by name and not by
    // pointer.
    Quest copy({&copyTask});
    copy.Name = "Q";
    hub->PlaceQuestOnMap(&copy);
    EXPECT_EQ(hub->availableQwests.size(), 1u);
    EXPECT_EQ(Markers(), 1u);
    hub->StartQwest(quest);
    hub->PlaceQuestOnMap(quest);  // active: stays off the map
    EXPECT_TRUE(hub->availableQwests.empty());
}

TEST_F(HubTest, AQuestThatEndsInsideItsStartIsNeitherMarkedNorTimed) {
    MakeHub();
    Hero();
    auto& teleport = Task<TeleportPlayerToPositionTask>();
    teleport.targetPosition = Vector3(5, 0, 5);
    // This task is over as soon as it begins, so the quest is already resolved before StartQwest
    // returns. Marking it or starting its 30 second timer after that would point at a finished
    // quest.
    Quest* quick = AddQuest("Quick", {&teleport}, 30);
    hub->StartQwest(quick);
    EXPECT_FALSE(hub->IsActive(quick));
    EXPECT_EQ(hub->CurrentTimeQwest, nullptr);
    EXPECT_EQ(hub->MarkedQwest, nullptr);
    EXPECT_FALSE(timer->countdown);
    auto& task = Task<Probe>();
    Quest* next = AddQuest("Next", {&task});
    // A timed quest left behind would block every other start, so this one shows that nothing was.
    hub->StartQwest(next);
    EXPECT_TRUE(hub->IsActive(next));
}

TEST_F(HubTest, AStartThatThrowsPutsTheQuestBackOnTheMap) {
    MakeHub();
    struct Case {
        std::string name;
        std::vector<BaseTask*> tasks;
        std::string startDialog;
    };
    auto& task = Task<Probe>();
    // Two ways to fail: a quest with no task to begin, and a start dialog that cannot be parsed.
    Case cases[] = {{"NoTasks", {}, ""}, {"BadDialog", {&task}, "{not a dialog"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quest* quest = AddQuest(c.name, c.tasks, 20);
        quest->StartDialog = c.startDialog;
        EXPECT_ANY_THROW(hub->StartQwest(quest));
        // The quest was already on its way to being active when the error came, so its place on
        // the map, its activity and its 20 second timer are all checked.
        EXPECT_FALSE(hub->IsActive(quest));
        EXPECT_TRUE(hub->IsAvailable(quest));
        EXPECT_FALSE(timer->countdown);
        // An event after the failed start has to pass through the hub without meeting a half
        // started quest.
        hub->Event().NpcKilledEvent(Vector3(), Faction::Civilian, nullptr, nullptr);
    }
}

TEST_F(HubTest, AQuestCompletedBesideARunningTimedQuestIsResolvedOnce) {
    Engine::GameObject* button = Make("CancelButton");
    MakeHub([&](GameEventManager& h) { h.QuestCancelBtn = button; });
    Hero();
    auto& plainTask = Task<Probe>();
    auto& timedTask = Task<Probe>();
    Quest* plain = AddQuest("Plain", {&plainTask});
    plain->Rewards.MoneyReward = 10;
    Quest* timed = AddQuest("Timed", {&timedTask}, 90);
    hub->StartQwest(plain);
    hub->StartQwest(timed);
    // The plain quest completes although events currently reach the timed one only. It must
    // resolve without clearing the timer, the cancel button or the current timed quest.
    plain->MoveToTask(nullptr);  // as the developers' panel does
    EXPECT_FALSE(hub->IsActive(plain));
    EXPECT_EQ(QwestProfile::QwestStatus().count("Plain"), 1u);
    EXPECT_EQ(hub->CurrentTimeQwest, timed);
    EXPECT_TRUE(timer->countdown);
    EXPECT_TRUE(button->ActiveSelf());
    // A completion handled twice would pay 20.
    EXPECT_EQ(PlayerInfoManager::Money(), 10);
}

TEST_F(HubTest, TheHubGoingWithItsSceneReleasesTheTasksSubscriptions) {
    MakeHub();
    Hero();
    auto& massacre = Task<MassacreTask>();
    auto& arena = Task<EnterArenaTask>();
    Quest* kills = AddQuest("Kills", {&massacre});
    Quest* room = AddQuest("Room", {&arena});
    // Counted after the quests are added but before they start, so the difference of one below
    // comes from starting the task.
    size_t killListeners = EntityManager::Instance().PlayerKillEvent.ListenerCount();
    size_t roomListeners = ClosedRoom::OnChangeCurrent().ListenerCount();
    hub->StartQwest(kills);
    hub->StartQwest(room);
    EXPECT_TRUE(hub->MassacreTaskActive);
    EXPECT_EQ(EntityManager::Instance().PlayerKillEvent.ListenerCount(), killListeners + 1);
    Engine::DestroyImmediate(hub->GetGameObject());
    // The entity manager and the room event outlive the hub, so a listener left behind would call
    // into a task that is gone.
    EXPECT_EQ(EntityManager::Instance().PlayerKillEvent.ListenerCount(), killListeners);
    EXPECT_EQ(ClosedRoom::OnChangeCurrent().ListenerCount(), roomListeners);
    // A kill and a room after the hub is gone reach no task.
    EntityManager::Instance().PlayerKillEvent.Raise(nullptr);
    ClosedRoom::SetCurrent(Make("Arena")->AddComponent<ClosedRoom>());
}

}  // namespace
