/*
 * Turns quest assets into playable quests: a QuestSO's settings and its per-kind task records
 * become a Qwest with one linked chain of tasks. BuildBase does this for both builders. NewLevels
 * reads QuestHandler's mainQuests and also builds child quests and a parent; NewLevelsRaceCars
 * reads quests and takes over race, steal and drive records alone. Quests are addressed by their
 * index in the handler's list, so a QuestHandler must exist before a single quest is built. Bad
 * indices, missing links and cycles among child quests are reported by exceptions.
 */
#include "quests/quest_builders.h"

#include "quests/qwest.h"
#include "quests/qwest_tasks.h"
#include "world/mark_for_mini_map.h"

#include <algorithm>
#include <stdexcept>

namespace Game::GlobalComponent::Qwest {

using Code::Managers::QuestsManager::Tasks::RaceTask;

// ---------------------------------------------------------------- records

void StealVehicleTaskAttributes::Fields(Engine::FieldVisitor& v) {
    // The record types follow one pattern: taskIndex, the fields of the task's kind, then the
    // shared ones through CommonFields. A field added to a record also has to be copied in the
    // matching AddEach call below to reach the task.
    v.Field("taskIndex", taskIndex);
    v.Field("vehicleList", vehicleList);
    v.Field("vehicleType", vehicleType);
    v.Field("countVisualMarks", countVisualMarks);
    v.Field("markVisualType", markVisualType);
    CommonFields(v);
}

void DriveToPointTaskAttributes::Fields(Engine::FieldVisitor& v) {
    v.Field("taskIndex", taskIndex);
    v.Field("pointPosition", pointPosition);
    v.Field("vehicleList", vehicleList);
    v.Field("pointRadius", pointRadius);
    v.Field("vehicleType", vehicleType);
    CommonFields(v);
}

void ReachPointTaskAttributes::Fields(Engine::FieldVisitor& v) {
    v.Field("taskIndex", taskIndex);
    v.Field("pointPosition", pointPosition);
    v.Field("additionalPointRadius", additionalPointRadius);
    CommonFields(v);
}

void CollectItemsTaskAttributes::Fields(Engine::FieldVisitor& v) {
    v.Field("taskIndex", taskIndex);
    v.Field("initialCountToCollect", initialCountToCollect);
    v.Field("pickupType", pickupType);
    v.Field("targetFaction", targetFaction);
    v.Field("marksCount", marksCount);
    v.Field("marksTypeNPC", marksTypeNPC);
    v.Field("marksTypePickup", marksTypePickup);
    CommonFields(v);
}

void MassacreTaskAttributes::Fields(Engine::FieldVisitor& v) {
    v.Field("taskIndex", taskIndex);
    v.Field("weaponItemID", weaponItemID);
    v.Field("requiredVictimsCount", requiredVictimsCount);
    v.Field("marksTypeNPC", marksTypeNPC);
    v.Field("marksCount", marksCount);
    CommonFields(v);
}

void LeaveACarAtPointTaskAttributes::Fields(Engine::FieldVisitor& v) {
    v.Field("taskIndex", taskIndex);
    v.Field("pointPosition", pointPosition);
    v.Field("vehicleList", vehicleList);
    v.Field("vehicleType", vehicleType);
    v.Field("range", range);
    v.Field("pointRadius", pointRadius);
    v.Field("atPointDialog", atPointDialog);
    CommonFields(v);
}

void EnterArenaTaskAttributes::Fields(Engine::FieldVisitor& v) {
    v.Field("taskIndex", taskIndex);
    v.Field("highlightPoint", highlightPoint);
    v.Field("additionalPointRadius", additionalPointRadius);
    CommonFields(v);
}

void RaceTaskAttributes::Fields(Engine::FieldVisitor& v) {
    v.Field("taskIndex", taskIndex);
    v.Field("raceNumber", raceNumber);
    CommonFields(v);
}

void ArenaTutorialTaskAttributes::Fields(Engine::FieldVisitor& v) {
    v.Field("taskIndex", taskIndex);
    v.Field("state", state);
    CommonFields(v);
}

void QuestSO::Fields(Engine::FieldVisitor& v) {
    v.Field("questName", questName);
    v.Field("questTitle", questTitle);
    v.Field("experienceReward", experienceReward);
    v.Field("moneyReward", moneyReward);
    v.Field("rewardInGems", rewardInGems);
    v.Field("itemRewardID", itemRewardID);
    v.Field("showQwestCompletePanel", showQwestCompletePanel);
    v.Field("timerValue", timerValue);
    v.Field("repeatableQuest", repeatableQuest);
    v.Field("mMMarkID", mMMarkID);
    v.Field("markForMiniMap", markForMiniMap);
    v.Field("additionalStartPointRadius", additionalStartPointRadius);
    v.Field("startDialogue", startDialogue);
    v.Field("endDialogue", endDialogue);
    v.Field("startPosition", startPosition);
    // One list for each kind of task. The order of tasks across the lists is carried by taskIndex,
    // except for ties, which the order of the Add calls decides.
    v.Field("stealVehicleTaskAttributes", stealVehicleTaskAttributes);
    v.Field("driveToPointTaskAttributes", driveToPointTaskAttributes);
    v.Field("reachPointTaskAttributes", reachPointTaskAttributes);
    v.Field("collectItemsTaskAttributes", collectItemsTaskAttributes);
    v.Field("massacreTaskAttributes", massacreTaskAttributes);
    v.Field("leaveACarAtPointTaskAttributes", leaveACarAtPointTaskAttributes);
    v.Field("enterArenaTaskAttributes", enterArenaTaskAttributes);
    v.Field("arenaTutorialTaskAttributes", arenaTutorialTaskAttributes);
    v.Field("raceTaskAttributes", raceTaskAttributes);
    v.Field("questToTree", questToTree);
    v.Field("questToParent", questToParent);
}

void QuestHandler::Fields(Engine::FieldVisitor& v) {
    v.Field("quests", quests);
    v.Field("mainQuests", mainQuests);
}

// ---------------------------------------------------------------- building

namespace {

// A task waiting to be sorted. The index is held beside it since not every task kind has an index
// member to sort by.
struct Made {
    int index;
    std::unique_ptr<BaseTask> task;
};

// A task of the record's kind with the fields every record carries. The
// arena-tutorial task has no sort key of its own; the record's index orders it.
template <class Task>
Task& Common(std::vector<Made>& made, const TaskAttributesCommon& a) {
    auto task = std::make_unique<Task>();
    // The reference stays valid after the push, even if the vector grows: the task lives on the
    // heap and only its pointer moves.
    Task& t = *task;
    // Decided at compile time for each Task: the assignment is left out for a kind without an
    // index member.
    if constexpr (requires { t.index; }) t.index = a.taskIndex;
    t.TaskText = a.taskText;
    t.AdditionalTimer = a.additionalTimer;
    t.DialogData = a.dialogData;
    t.EndDialogData = a.endDialogData;
    made.push_back(Made{a.taskIndex, std::move(task)});
    return t;
}

// One task a record of the list, each filled with its kind's own fields.
template <class Task, class Record, class Fill>
void AddEach(std::vector<Made>& made, const std::vector<Record>& records, Fill fill) {
    for (const Record& a : records) fill(Common<Task>(made, a), a);
}

// Kept apart from AddTasks, as are AddDrive and AddRace, because the race city's quests use these
// three without the rest.
void AddSteal(std::vector<Made>& made, const QuestSO& so) {
    AddEach<StealAVehicleTask>(made, so.stealVehicleTaskAttributes, [](auto& t, const auto& a) {
        t.SpecificVehicleName = a.vehicleList;
        t.VehicleType = a.vehicleType;
        t.countVisualMarks = a.countVisualMarks;
        t.markVisualType = a.markVisualType;
    });
}

void AddDrive(std::vector<Made>& made, const QuestSO& so) {
    AddEach<DriveToPointTask>(made, so.driveToPointTaskAttributes, [](auto& t, const auto& a) {
        t.PointPosition = a.pointPosition;
        t.SpecificVehicleName = a.vehicleList;
        t.PointRadius = a.pointRadius;
        t.VehicleType = a.vehicleType;
    });
}

void AddRace(std::vector<Made>& made, const QuestSO& so) {
    AddEach<RaceTask>(made, so.raceTaskAttributes, [](auto& t, const auto& a) { t.RaceNumber = a.raceNumber; });
}

// The order of these calls breaks ties in the sort of BuildBase: with a steal record and a reach
// record both at taskIndex 1, the steal task comes first.
void AddTasks(std::vector<Made>& made, const QuestSO& so) {
    AddRace(made, so);
    AddSteal(made, so);
    AddDrive(made, so);
    AddEach<ReachPointTask>(made, so.reachPointTaskAttributes, [](auto& t, const auto& a) {
        t.PointPosition = a.pointPosition;
        t.AdditionalPointRadius = a.additionalPointRadius;
    });
    AddEach<CollectItemsTask>(made, so.collectItemsTaskAttributes, [](auto& t, const auto& a) {
        t.InitialCountToCollect = a.initialCountToCollect;
        t.PickupType = a.pickupType;
        t.TargetFaction = a.targetFaction;
        t.MarksCount = a.marksCount;
        t.MarksTypeNPC = a.marksTypeNPC;
        t.MarksTypePickUp = a.marksTypePickup;
    });
    AddEach<MassacreTask>(made, so.massacreTaskAttributes, [](auto& t, const auto& a) {
        t.WeaponItemID = a.weaponItemID;
        t.RequiredVictimsCount = a.requiredVictimsCount;
        t.MarksTypeNPC = a.marksTypeNPC;
        t.MarksCount = a.marksCount;
    });
    AddEach<LeaveACarAtPointTask>(made, so.leaveACarAtPointTaskAttributes, [](auto& t, const auto& a) {
        t.PointPosition = a.pointPosition;
        t.SpecificVehicleName = a.vehicleList;
        t.VehicleType = a.vehicleType;
        t.Range = a.range;
        t.PointRadius = a.pointRadius;
        t.AtPointDialog = a.atPointDialog;
    });
    AddEach<EnterArenaTask>(made, so.enterArenaTaskAttributes, [](auto& t, const auto& a) {
        t.HighlightPoint = a.highlightPoint;
        t.AdditionalPointRadius = a.additionalPointRadius;
    });
    AddEach<ArenaTutorialTask>(made, so.arenaTutorialTaskAttributes, [](auto& t, const auto& a) { t.State = a.state; });
}

// Steps 1 to 6: the quest's settings, its tasks sorted by index (kind order
// kept among equal indices) and linked into a chain.
std::unique_ptr<Qwest> BuildBase(const QuestSO& so, bool raceCity) {
    auto quest = std::make_unique<Qwest>();
    quest->Name = so.questName;
    quest->QwestTitle = so.questTitle;
    quest->Rewards.ExperienceReward = so.experienceReward;
    quest->Rewards.MoneyReward = so.moneyReward;
    quest->Rewards.RewardInGems = so.rewardInGems;
    quest->Rewards.ItemRewardID = so.itemRewardID;
    quest->Rewards.RelationRewards.clear();
    quest->ShowQwestCompletePanel = so.showQwestCompletePanel;
    quest->TimerValue = so.timerValue;
    quest->RepeatableQuest = so.repeatableQuest;
    quest->MMMarkId = so.mMMarkID;
    quest->MarkForMiniMap = so.markForMiniMap;
    quest->AdditionalStartPointRadius = so.additionalStartPointRadius;
    quest->StartDialog = so.startDialogue;
    quest->EndDialog = so.endDialogue;
    quest->StartPosition = so.startPosition;

    std::vector<Made> made;
    if (raceCity) {
        // The race city's quests end with its races: their race records are
        // built too, ahead of the vehicle tasks as in the main list.
        AddRace(made, so);
        AddSteal(made, so);
        AddDrive(made, so);
    } else {
        AddTasks(made, so);
    }
    // Indices need be neither unique nor without gaps. A steal task at 2, a drive task at 0 and a
    // reach task at 2 come out as drive, steal, reach; a plain sort could swap the last two.
    std::stable_sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.index < b.index; });
    BaseTask* previous = nullptr;
    // Links each task both ways. The first keeps a null PrevTask, which VehicleTask::FallBack
    // reads as having nothing to go back to. AddTask takes over the ownership, so the chain itself
    // uses raw pointers.
    for (Made& m : made) {
        BaseTask* task = quest->AddTask(std::move(m.task));
        task->PrevTask = previous;
        if (previous) previous->NextTask = task;
        previous = task;
    }
    if (!quest->TasksList.empty()) quest->currentTask = quest->TasksList.front();
    return quest;
}

std::string NameOf(const QuestSO& so) { return so.questName.empty() ? so.Name() : so.questName; }

// Throws where AllOf returns an empty list: asking for one quest without a handler is an error,
// asking for all of them is not.
QuestHandler& Handler() {
    QuestHandler* handler = QuestHandler::instance();
    if (!handler) throw std::logic_error("QuestHandler is not initialized");
    return *handler;
}

// Every quest of the handler's list, built by its index; none without a handler.
template <class Get>
std::vector<std::unique_ptr<Qwest>> AllOf(std::vector<Engine::Ref<QuestSO>> QuestHandler::*list, Get get) {
    // The pointer to member picks which of the handler's lists to walk. An exception from get for
    // one index ends the whole call, and the quests built until then are freed.
    std::vector<std::unique_ptr<Qwest>> result;
    QuestHandler* handler = QuestHandler::instance();
    if (!handler) return result;
    for (size_t i = 0; i < (handler->*list).size(); ++i) result.push_back(get(static_cast<int>(i)));
    return result;
}

const QuestSO& Asset(const std::vector<Engine::Ref<QuestSO>>& list, int i, const char* listName) {
    // The bounds are tested on the signed index before the cast, since a negative one would turn
    // into a huge size_t. An empty slot throws as well, with its place in the message, such as
    // mainQuests[3].
    if (i < 0 || i >= static_cast<int>(list.size()) || !list[static_cast<size_t>(i)])
        throw std::out_of_range(std::string("QuestHandler: no quest asset at ") + listName + "[" + std::to_string(i) +
                                "]");
    return *list[static_cast<size_t>(i)];
}

}  // namespace

std::vector<std::unique_ptr<Qwest>> NewLevels::GetNewLevels() {
    // Each index is built on its own, so a quest that is also a child appears more than once: as
    // an entry here and as a separate copy under its parent.
    return AllOf(&QuestHandler::mainQuests, [this](int i) { return GetQwest(i); });
}

// Finds an asset by identity, not by name; the first of duplicates wins. Handler() must have
// succeeded before, as in Build, since a missing handler is not checked here.
int NewLevels::PositionOf(const QuestSO* asset, const QuestSO& from, const char* link) const {
    const auto& list = QuestHandler::instance()->mainQuests;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Get() == asset) return static_cast<int>(i);
    throw std::invalid_argument("QuestSO '" + NameOf(from) + "': its " + link + " '" +
                                (asset ? NameOf(*asset) : std::string("none")) +
                                "' is not in QuestHandler's mainQuests");
}

std::unique_ptr<Qwest> NewLevels::GetQwest(int i) {
    std::vector<int> path;
    return Build(i, path);
}

// Builds the quest and, depth first, its children. path holds the indices from the top quest down
// to the one that lists this one, so only a quest among its own ancestors counts as a cycle; the
// same child under two branches is built twice. If A lists B and B lists A, the third call finds A
// in the path and reports A -> B -> A.
std::unique_ptr<Qwest> NewLevels::Build(int i, std::vector<int>& path) {
    const QuestHandler& handler = Handler();
    const QuestSO& so = Asset(handler.mainQuests, i, "mainQuests");
    if (std::find(path.begin(), path.end(), i) != path.end()) {
        std::string cycle;
        for (int p : path) cycle += NameOf(Asset(handler.mainQuests, p, "mainQuests")) + " -> ";
        throw std::invalid_argument("QuestSO '" + NameOf(so) + "': its child quests run in a cycle (" + cycle +
                                    NameOf(so) + ")");
    }
    std::unique_ptr<Qwest> quest = BuildBase(so, false);
    path.push_back(i);
    for (const auto& child : so.questToTree) quest->AddChild(Build(PositionOf(child.Get(), so, "child quest"), path));
    // Removed again so that siblings do not see this quest as an ancestor.
    path.pop_back();
    // The parent is a fresh copy built without children or a parent of its own, so it neither
    // contains this quest nor leads the build back into it.
    if (so.questToParent) quest->SetParent(GetParent(PositionOf(so.questToParent.Get(), so, "parent quest")));
    return quest;
}

std::unique_ptr<Qwest> NewLevels::GetParent(int i) {
    return BuildBase(Asset(Handler().mainQuests, i, "mainQuests"), false);
}

// Fills QwestTree from the parent pointers, for parents that are in the list themselves. The test
// compares pointers, so a parent copy made by GetParent does not count unless it was put in the
// list. Entries must not be null, and a second call would append the children again.
void NewLevels::ConstructQuestHierarchy(const std::vector<Qwest*>& quests) {
    for (Qwest* quest : quests)
        if (quest->ParentQwest && std::find(quests.begin(), quests.end(), quest->ParentQwest) != quests.end())
            quest->ParentQwest->QwestTree.push_back(quest);
}

std::vector<std::unique_ptr<Qwest>> NewLevelsRaceCars::GetNewLevels() { return AllOf(&QuestHandler::quests, GetQwest); }

// Child and parent links are not followed here; a race city quest stands alone.
std::unique_ptr<Qwest> NewLevelsRaceCars::GetQwest(int i) {
    return BuildBase(Asset(Handler().quests, i, "quests"), true);
}

}  // namespace Game::GlobalComponent::Qwest

namespace Game::GlobalComponent::Qwest {

ENGINE_REGISTER(QuestSO);
ENGINE_REGISTER(QuestHandler);

}  // namespace Game::GlobalComponent::Qwest
