/*
 * Carries a quest from its start to its completion. Init ties the tasks to the quest, arms the
 * timer and starts the first task; after that a task calls MoveQuestTo, which leads to MoveToTask,
 * the one place where the chain advances or ends. The next task is the caller's choice, so the
 * order of TasksList decides only which task comes first. TasksList and QwestTree hold plain
 * pointers, while the private owned members keep alive what was handed over.
 */
#include "quests/qwest.h"

#include "platform/event_record.h"
#include "quests/dialog_manager.h"
#include "quests/qwest_hud.h"
#include "ui/in_game_log_manager.h"

#include <stdexcept>

namespace Game::GlobalComponent::Qwest {

// ---------------------------------------------------------------- task defaults

void BaseTask::TaskStart() { StartDialog(DialogData); }
void BaseTask::Init(Qwest* q) { CurrentQwest = q; }
void BaseTask::Cancel() { Target = nullptr; }
void BaseTask::Finished() {
    StartDialog(EndDialogData);
    Target = nullptr;
}
void BaseTask::BuyItemEvent(GameItem*) {}
std::string BaseTask::TaskStatus() { return TaskText; }
Engine::Transform* BaseTask::TaskTarget() { return Target.Get(); }

void BaseTask::StartDialog(const std::string& dialog) {
    // The comparison is strict: with a limit of 2, a two-character text is skipped and a
    // three-character one starts.
    if (dialog.size() > Qwest::MinCharDialogLength) Game::DialogSystem::DialogManager::Instance().StartDialog(dialog);
}

void BaseTask::MoveQuestTo(BaseTask* task) {
    // CurrentQwest is null until Init has run, and a move asked for before that is ignored.
    if (CurrentQwest) CurrentQwest->MoveToTask(task);
}

// ---------------------------------------------------------------- quest

Qwest::Qwest(std::vector<BaseTask*> tasks) : TasksList(std::move(tasks)) {
    if (TasksList.empty()) throw std::out_of_range("Qwest: the task list is empty");
    currentTask = TasksList.front();
}

void Qwest::Init() {
    StartSelectedDialog(StartDialog);
    // Every task gets its quest before the first one starts, so a task can already move the quest
    // from within its TaskStart.
    for (BaseTask* task : TasksList) task->Init(this);
    if (TimerValue > 0)
        QwestTimerManager::Instance().StartCountdown(TimerValue, this);
    else
        QwestTimerManager::Instance().StartQuest(this);
    InGameLogManager::Instance().RegisterNewMessage(MessageType::QuestStart, QwestTitle);
    if (TasksList.empty()) throw std::out_of_range("Qwest '" + Name + "': the task list is empty");
    currentTask = TasksList.front();
    if (Engine::EventRecord::Enabled())
        Engine::EventRecord::Add("quest", {{"quest", Name}, {"started", true}, {"task", currentTask->TaskText}});
    currentTask->TaskStart();
}

void Qwest::MoveToTask(BaseTask* task) {
    // The old task finishes while it is still current, so its end dialog is requested before the
    // next task's start dialog.
    if (currentTask) currentTask->Finished();
    if (task) {
        // Set before TaskStart: a task that moves on at once then finishes itself and not its
        // predecessor.
        currentTask = task;
        if (Engine::EventRecord::Enabled())
            Engine::EventRecord::Add("quest", {{"quest", Name}, {"task", task->TaskText}});
        // A quest without a time limit ignores the extra seconds of its tasks.
        if (IsTimeQwest() && task->AdditionalTimer > 0) {
            QwestTimerManager::Instance().AddAdditionalTime(task->AdditionalTimer);
            InGameLogManager::Instance().RegisterNewMessage(MessageType::AddQuestTime,
                                                            std::to_string(static_cast<int>(task->AdditionalTimer)));
        }
        task->TaskStart();
        if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->RefreshQwestArrow();
        return;
    }
    if (Engine::EventRecord::Enabled()) Engine::EventRecord::Add("quest", {{"quest", Name}, {"completed", true}});
    StartSelectedDialog(EndDialog);
    InGameLogManager::Instance().RegisterNewMessage(MessageType::QuestFinished, QwestTitle);
    // The countdown stops before the hub hears of the completion, so a finished quest can't run
    // out of time.
    if (IsTimeQwest()) QwestTimerManager::Instance().EndCountdown();
    Rewards.GiveReward();
    if (ShowQwestCompletePanel) {
        QwestCompletePanel& panel = QwestCompletePanel::Instance();
        // The panel needs the quest first, because closing it raises the event of the quest set
        // here.
        panel.SetMission(this);
        panel.ShowCompletedQwestInfo("Mission complete", Rewards);
    }
    GameEventManager::Instance().QwestResolved(this);
}

std::string Qwest::GetQwestStatus() const {
    return QwestTitle + ": " + (currentTask ? currentTask->TaskStatus() : std::string());
}

Engine::Transform* Qwest::GetQwestTarget() const { return currentTask ? currentTask->TaskTarget() : nullptr; }

void Qwest::StartSelectedDialog(const std::string& dialog) const {
    if (dialog.size() > MinCharDialogLength) Game::DialogSystem::DialogManager::Instance().StartDialog(dialog);
}

BaseTask* Qwest::AddTask(std::unique_ptr<BaseTask> task) {
    // Taken before the move, which leaves the unique pointer empty. The links NextTask and
    // PrevTask are left to the caller.
    BaseTask* raw = task.get();
    ownedTasks.push_back(std::move(task));
    TasksList.push_back(raw);
    return raw;
}

Qwest* Qwest::AddChild(std::unique_ptr<Qwest> child) {
    Qwest* raw = child.get();
    ownedChildren.push_back(std::move(child));
    QwestTree.push_back(raw);
    return raw;
}

void Qwest::SetParent(std::unique_ptr<Qwest> parent) {
    ownedParent = std::move(parent);
    ParentQwest = ownedParent.get();
}

}  // namespace Game::GlobalComponent::Qwest
