/*
 * Turns a tree of scene nodes into quest objects with linked tasks, in two passes per quest. The
 * first pass walks a quest node's direct children and lets each task node create its matching task
 * with the settings copied over; the second turns references between nodes into pointers between
 * the finished tasks, which works only once all of them exist. Two lists kept in step, one of
 * nodes and one of tasks, connect the passes. Nested quest nodes are then converted the same way
 * and attached to their parent quest, and the finished list goes to the caller. A reference that
 * leaves its quest ends the conversion with an exception.
 */
#include "quests/quest_nodes.h"

#include "platform/text.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "quests/qwest_tasks.h"
#include "world/mark_for_mini_map.h"

#include <algorithm>
#include <stdexcept>

namespace Game::GlobalComponent::Qwest {

using Code::Managers::QuestsManager::Tasks::RaceTask;

// ---------------------------------------------------------------- task nodes

void TaskNode::Fields(Engine::FieldVisitor& v) {
    v.Field("TaskText", TaskText);
    v.Field("PrevTask", PrevTask);
    v.Field("NextTask", NextTask);
    v.Field("AdditionalTimer", AdditionalTimer);
    v.Field("DialogData", DialogData);
    v.Field("EndDialogData", EndDialogData);
    v.Field("IsDebug", IsDebug);
}

// Covers the settings that need no lookup. PrevTask and NextTask are left out because they refer
// to nodes and can be resolved only in ProceedTaskLinks; IsDebug stays on the node. Each ToPo has
// to call this itself, as overrides do not go through the base version.
void TaskNode::CopyCommon(BaseTask& task) const {
    task.TaskText = TaskText;
    task.AdditionalTimer = AdditionalTimer;
    task.DialogData = DialogData;
    task.EndDialogData = EndDialogData;
}

// An unset point falls back to where the node itself stands, so a node placed at the goal needs no
// separate marker. The position is read at conversion time; moving the marker afterwards does not
// change the task.
Engine::Vector3 TaskNode::PositionOf(const Engine::Ref<Engine::Transform>& point) const {
    if (const Engine::Transform* t = point.Get()) return t->Position();
    return transform().Position();
}

std::unique_ptr<BaseTask> TaskNode::ToPo() {
    auto task = std::make_unique<BaseTask>();
    CopyCommon(*task);
    return task;
}

// The lookup is by index: a node found at place 2 in `nodes` yields `tasks[2]`, so both lists must
// have the same length and order. A null node is a valid "no link" and gives null.
BaseTask* TaskNode::TaskOf(const TaskNode* node, const std::vector<BaseTask*>& tasks,
                           const std::vector<TaskNode*>& nodes) const {
    if (!node) return nullptr;
    auto it = std::find(nodes.begin(), nodes.end(), node);
    if (it != nodes.end()) return tasks[static_cast<size_t>(it - nodes.begin())];
    const TaskNode* next = NextTask.Get();
    const Engine::Transform* up = transform().Parent();
    // The order of these arguments is fixed by the numbered placeholders in LinkError. A node "A"
    // with id 12 under "Q" whose NextTask is the outside node "B" with id 30 reads
    // "Q->A(12)-B(30)". The parent name is empty for a node at the root.
    const Engine::TextFormat::FormatArg args[] = {Name(), GetInstanceID(), next ? next->Name() : std::string("null"),
                                                  next ? next->GetInstanceID() : 0, up ? up->Name() : std::string()};
    throw std::invalid_argument(Engine::TextFormat::FormatList(LinkError, args));
}

void TaskNode::ProceedTaskLinks(BaseTask& task, const std::vector<BaseTask*>& tasks,
                                const std::vector<TaskNode*>& nodes) {
    // Both links are assigned even when the reference is empty, which replaces the neighbour links
    // set in QwestNode::ToPo. An empty NextTask therefore ends the chain here, even if another
    // task node follows among the siblings.
    task.NextTask = TaskOf(NextTask.Get(), tasks, nodes);
    task.PrevTask = TaskOf(PrevTask.Get(), tasks, nodes);
}

void ReachPointTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("PointPosition", PointPosition);
    v.Field("AdditionalPointRadius", AdditionalPointRadius);
}

std::unique_ptr<BaseTask> ReachPointTaskNode::ToPo() {
    auto task = std::make_unique<ReachPointTask>();
    CopyCommon(*task);
    task->PointPosition = PositionOf(PointPosition);
    task->AdditionalPointRadius = AdditionalPointRadius;
    return task;
}

void EnterArenaTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("HighlightPoint", HighlightPoint);
    v.Field("AdditionalPointRadius", AdditionalPointRadius);
}

std::unique_ptr<BaseTask> EnterArenaTaskNode::ToPo() {
    auto task = std::make_unique<EnterArenaTask>();
    CopyCommon(*task);
    task->HighlightPoint = PositionOf(HighlightPoint);
    task->AdditionalPointRadius = AdditionalPointRadius;
    return task;
}

void DriveToPointTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("PointPosition", PointPosition);
    v.Field("VehicleName", VehicleName);
    v.Field("PointRadius", PointRadius);
    v.Field("VehicleType", VehicleType);
}

std::unique_ptr<BaseTask> DriveToPointTaskNode::ToPo() {
    auto task = std::make_unique<DriveToPointTask>();
    CopyCommon(*task);
    task->PointPosition = PositionOf(PointPosition);
    task->SpecificVehicleName = VehicleName;
    task->PointRadius = PointRadius;
    task->VehicleType = VehicleType;
    return task;
}

// Calls the DriveToPointTaskNode version, which in turn calls the TaskNode one, so the fields of
// all three levels are visited, base first.
void LeaveACarAtPointTaskNode::Fields(Engine::FieldVisitor& v) {
    DriveToPointTaskNode::Fields(v);
    v.Field("AtPointDialog", AtPointDialog);
    v.Field("LeaveRange", LeaveRange);
}

// Cannot reuse the parent's ToPo, because that one creates a DriveToPointTask. The inherited
// settings are copied again here, so a field added to DriveToPointTaskNode has to be carried over
// in both places.
std::unique_ptr<BaseTask> LeaveACarAtPointTaskNode::ToPo() {
    auto task = std::make_unique<LeaveACarAtPointTask>();
    CopyCommon(*task);
    task->PointPosition = PositionOf(PointPosition);
    task->SpecificVehicleName = VehicleName;
    task->PointRadius = PointRadius;
    task->VehicleType = VehicleType;
    task->AtPointDialog = AtPointDialog;
    task->Range = LeaveRange;
    return task;
}

void StealAVehicleTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("VehicleName", VehicleName);
    v.Field("VehicleType", VehicleType);
    v.Field("MarksCount", MarksCount);
    v.Field("MarksType", MarksType);
}

std::unique_ptr<BaseTask> StealAVehicleTaskNode::ToPo() {
    auto task = std::make_unique<StealAVehicleTask>();
    CopyCommon(*task);
    task->SpecificVehicleName = VehicleName;
    task->VehicleType = VehicleType;
    task->countVisualMarks = MarksCount;
    task->markVisualType = MarksType;
    return task;
}

void CollectItemTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("ItemCount", ItemCount);
    v.Field("QwestPickupType", QwestPickupType);
    v.Field("TagetFaction", TagetFaction);
    v.Field("MarksCount", MarksCount);
    v.Field("MarksTypeNPC", MarksTypeNPC);
    v.Field("MarksTypePickUp", MarksTypePickUp);
}

std::unique_ptr<BaseTask> CollectItemTaskNode::ToPo() {
    auto task = std::make_unique<CollectItemsTask>();
    CopyCommon(*task);
    task->InitialCountToCollect = ItemCount;
    // Within this class QwestPickupType means the member, which hides the enum type of the same
    // name.
    task->PickupType = QwestPickupType;
    task->TargetFaction = TagetFaction;
    task->MarksCount = MarksCount;
    task->MarksTypeNPC = MarksTypeNPC;
    task->MarksTypePickUp = MarksTypePickUp;
    return task;
}

void MassacreTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("WeaponItemID", WeaponItemID);
    v.Field("RequiredVictimsCount", RequiredVictimsCount);
    v.Field("MarksCount", MarksCount);
    v.Field("MarksTypeNPC", MarksTypeNPC);
}

std::unique_ptr<BaseTask> MassacreTaskNode::ToPo() {
    auto task = std::make_unique<MassacreTask>();
    CopyCommon(*task);
    task->WeaponItemID = WeaponItemID;
    task->RequiredVictimsCount = RequiredVictimsCount;
    task->MarksCount = MarksCount;
    task->MarksTypeNPC = MarksTypeNPC;
    return task;
}

void RaceTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("raceNumber", raceNumber);
}

std::unique_ptr<BaseTask> RaceTaskNode::ToPo() {
    auto task = std::make_unique<RaceTask>();
    CopyCommon(*task);
    task->RaceNumber = raceNumber;
    return task;
}

void CounterTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("Counts", Counts);
    v.Field("ReturnTask", ReturnTask);
}

// ReturnTask is not set here, since the task it points to may not have been created yet;
// ProceedTaskLinks fills it in during the second pass.
std::unique_ptr<BaseTask> CounterTaskNode::ToPo() {
    auto task = std::make_unique<CounterTask>();
    CopyCommon(*task);
    task->TaskChecksCount = Counts;
    return task;
}

void CounterTaskNode::ProceedTaskLinks(BaseTask& task, const std::vector<BaseTask*>& tasks,
                                       const std::vector<TaskNode*>& nodes) {
    // The base call keeps the ordinary previous and next links; without it a counter would keep
    // only its sibling links. ReturnTask follows the same rule as those: empty gives null, a node
    // outside the quest throws.
    TaskNode::ProceedTaskLinks(task, tasks, nodes);
    if (auto* counter = dynamic_cast<CounterTask*>(&task)) counter->ReturnTask = TaskOf(ReturnTask.Get(), tasks, nodes);
}

void ComboTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("WeaponDependent", WeaponDependent);
    v.Field("RequiredWeapon", RequiredWeapon);
    v.Field("RequiredComboCount", RequiredComboCount);
}

std::unique_ptr<BaseTask> ComboTaskNode::ToPo() {
    auto task = std::make_unique<ComboTask>();
    CopyCommon(*task);
    task->WeaponDependent = WeaponDependent;
    // Copied whether or not WeaponDependent is set, so the task receives both values as they stand
    // on the node.
    task->RequiredWeapon = RequiredWeapon;
    task->RequiredComboCount = RequiredComboCount;
    return task;
}

void BuyGameItemTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("AddMoneyBeforeStartTask", AddMoneyBeforeStartTask);
    v.Field("ItemID", ItemID);
    v.Field("InGems", InGems);
}

std::unique_ptr<BaseTask> BuyGameItemTaskNode::ToPo() {
    auto task = std::make_unique<BuyGameItemTask>();
    CopyCommon(*task);
    task->AddMoneyBeforeStartTask = AddMoneyBeforeStartTask;
    task->ItemID = ItemID;
    task->InGems = InGems;
    return task;
}

void TeleportPlayerToPositionTaskNode::Fields(Engine::FieldVisitor& v) {
    TaskNode::Fields(v);
    v.Field("m_LoadPositionFromTargetTransform", m_LoadPositionFromTargetTransform);
    v.Field("m_TargetPoint", m_TargetPoint);
    v.Field("m_TargetPositon", m_TargetPositon);
    v.Field("m_TargetRotation", m_TargetRotation);
}

// Overwrites the pose stored on the node. With no target set nothing changes, and the last stored
// pose stays in use.
void TeleportPlayerToPositionTaskNode::UpdatePostions() {
    if (const Engine::Transform* point = m_TargetPoint.Get()) {
        m_TargetPositon = point->Position();
        m_TargetRotation = point->Rotation();
    }
}

std::unique_ptr<BaseTask> TeleportPlayerToPositionTaskNode::ToPo() {
    // With the flag set, converting also changes the node: the refreshed pose remains there and is
    // used again if the flag is later cleared. With the flag off, m_TargetPoint is ignored and the
    // stored values count.
    if (m_LoadPositionFromTargetTransform) UpdatePostions();
    auto task = std::make_unique<TeleportPlayerToPositionTask>();
    CopyCommon(*task);
    task->targetPosition = m_TargetPositon;
    task->targetRotarion = m_TargetRotation;
    return task;
}

// ---------------------------------------------------------------- quest nodes

void QwestNode::Fields(Engine::FieldVisitor& v) {
    v.Field("QwestTitle", QwestTitle);
    v.Field("Rewards", Rewards);
    v.Field("ShowQwestCompletePanel", ShowQwestCompletePanel);
    v.Field("TimerValue", TimerValue);
    v.Field("RepeatableQuest", RepeatableQuest);
    v.Field("MMMark", MMMark);
    v.Field("StartDialog", StartDialog);
    v.Field("EndDialog", EndDialog);
    v.Field("StartPosition", StartPosition);
    v.Field("AdditionalPointRadius", AdditionalPointRadius);
    v.Field("IsDebug", IsDebug);
}

std::unique_ptr<Qwest> QwestNode::ToPo() {
    auto quest = std::make_unique<Qwest>();
    quest->Name = gameObject().Name();
    quest->QwestTitle = QwestTitle;
    quest->Rewards = Rewards;
    quest->ShowQwestCompletePanel = ShowQwestCompletePanel;
    quest->TimerValue = TimerValue;
    quest->RepeatableQuest = RepeatableQuest;
    // The mark is identified by its place among its siblings, so the third child gives 2 and no
    // mark gives -1. Reordering the marks in the scene changes the id.
    quest->MMMarkId = MMMark ? MMMark->transform().GetSiblingIndex() : -1;
    quest->StartDialog = StartDialog;
    quest->EndDialog = EndDialog;
    quest->StartPosition = StartPosition ? StartPosition->Position() : transform().Position();
    quest->AdditionalStartPointRadius = AdditionalPointRadius;

    std::vector<TaskNode*> nodes;
    std::vector<BaseTask*> tasks;
    BaseTask* previous = nullptr;
    // Only direct children are considered, and one without a TaskNode is skipped, which lets child
    // quest nodes sit among the tasks. Unlike quest nodes, task nodes are not tested for being
    // active, so a disabled one still becomes a task.
    for (Engine::Transform* child : transform().Children()) {
        TaskNode* node = child->GetComponent<TaskNode>();
        if (!node) continue;
        BaseTask* task = quest->AddTask(node->ToPo());
        task->PrevTask = previous;
        if (previous) previous->NextTask = task;
        previous = task;
        // Both lists grow together and only for children that have a task node; TaskOf depends on
        // this matching order.
        nodes.push_back(node);
        tasks.push_back(task);
    }
    // Needs its own loop, because a node may refer to one further down whose task did not exist
    // during the first loop.
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->ProceedTaskLinks(*tasks[i], tasks, nodes);
    // The quest begins at the front of its task list, whatever the links say. Without tasks,
    // currentTask keeps its initial value.
    if (!quest->TasksList.empty()) quest->currentTask = quest->TasksList.front();
    return quest;
}

namespace {

// Every active quest node below a quest node is a child quest of it.
void QwestNodeBypass(QwestNode& node, Qwest& quest) {
    // Goes down only through active quest nodes. A plain object or an inactive quest node in
    // between cuts off everything below it, including active quest nodes.
    for (Engine::Transform* child : node.transform().Children()) {
        QwestNode* inner = child->GetComponent<QwestNode>();
        if (!inner || !inner->IsActiveAndEnabled()) continue;
        Qwest* made = quest.AddChild(inner->ToPo());
        made->ParentQwest = &quest;
        QwestNodeBypass(*inner, *made);
    }
}

}  // namespace

std::vector<std::unique_ptr<Qwest>> QwestMaker::Rebuild() {
    std::vector<std::unique_ptr<Qwest>> quests;
    // The child count is tested before GetChild(0) is used below. Only that first child is
    // searched; further children of the maker are ignored.
    if (!GetComponentInParent<GameEventManager>() || transform().ChildCount() == 0) return quests;
    for (Engine::Transform* child : transform().GetChild(0)->Children()) {
        QwestNode* node = child->GetComponent<QwestNode>();
        if (!node || !node->IsActiveAndEnabled()) continue;
        // A bad task link throws out of ToPo and is not caught here, so a single one abandons the
        // whole rebuild and the quests made so far are destroyed.
        quests.push_back(node->ToPo());
        // The parent pointers set in here stay valid when the vector grows, since it moves the
        // owning pointers and not the quests themselves.
        QwestNodeBypass(*node, *quests.back());
    }
    return quests;
}

// TaskNode is registered alongside its subclasses because it is usable by itself, as a plain task.
ENGINE_REGISTER(TaskNode);
ENGINE_REGISTER(ReachPointTaskNode);
ENGINE_REGISTER(EnterArenaTaskNode);
ENGINE_REGISTER(DriveToPointTaskNode);
ENGINE_REGISTER(LeaveACarAtPointTaskNode);
ENGINE_REGISTER(StealAVehicleTaskNode);
ENGINE_REGISTER(CollectItemTaskNode);
ENGINE_REGISTER(MassacreTaskNode);
ENGINE_REGISTER(RaceTaskNode);
ENGINE_REGISTER(CounterTaskNode);
ENGINE_REGISTER(ComboTaskNode);
ENGINE_REGISTER(BuyGameItemTaskNode);
ENGINE_REGISTER(TeleportPlayerToPositionTaskNode);
ENGINE_REGISTER(QwestNode);
ENGINE_REGISTER(QwestMaker);

}  // namespace Game::GlobalComponent::Qwest
