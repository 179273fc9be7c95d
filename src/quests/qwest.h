// A quest: an ordered chain of tasks with a title, a reward, an optional time
// limit, dialogs at its start and end, a start position and a place in a tree
// of parent and child quests. Tasks receive the game events the hub forwards
// and move their quest along the chain; the end of the chain completes it.
#pragma once

#include "platform/engine.h"
#include "quests/game_event_manager.h"
#include "quests/universal_reward.h"

#include <memory>
#include <string>
#include <vector>

class MarkForMiniMap;

namespace Game::GlobalComponent::Qwest {

class Qwest;

// The base of every task kind; its defaults start and end the task's dialogs.
class BaseTask : public IEvent {
public:
    // The task's line in the quest list.
    std::string TaskText;
    // The links of the chain; null at the ends.
    BaseTask* NextTask = nullptr;
    BaseTask* PrevTask = nullptr;
    // Seconds added to a running quest timer when this task starts.
    float AdditionalTimer = 0;
    std::string DialogData;
    std::string EndDialogData;
    // What the arrow and the marks point at while this task is current.
    Engine::Ref<Engine::Transform> Target;
    Qwest* CurrentQwest = nullptr;

    virtual void TaskStart();
    virtual void Init(Qwest* q);
    // The quest stops without completing the task: what the task made goes,
    // without its end dialog.
    virtual void Cancel();
    // The quest moves away from the task.
    virtual void Finished();
    virtual void BuyItemEvent(GameItem* item);
    virtual std::string TaskStatus();
    virtual Engine::Transform* TaskTarget();

    // Starts the dialog when its text is longer than Qwest::MinCharDialogLength.
    void StartDialog(const std::string& dialog);

protected:
    // Moves the owning quest to the task; none completes it.
    void MoveQuestTo(BaseTask* task);
};

class Qwest {
public:
    // Longer dialog texts than this are started.
    static constexpr size_t MinCharDialogLength = 2;

    // Invoked when the player closes the completion panel of this quest.
    Engine::Event<> OnCompleted;
    // Unique; the key of the quest in the saved "QwestStatus".
    std::string Name;
    std::string QwestTitle;
    UniversalReward Rewards;
    bool ShowQwestCompletePanel = false;
    // Above 0: a timed quest with this limit in seconds.
    float TimerValue = 0;
    // Placed again after completion and never saved as done.
    bool RepeatableQuest = false;
    // The quest's mark among the children of the hub's mark list; -1 for none.
    int MMMarkId = -1;
    Engine::Ref<::MarkForMiniMap> MarkForMiniMap;
    std::vector<BaseTask*> TasksList;
    // The quest that must be done first; null for a root quest.
    Qwest* ParentQwest = nullptr;
    // The child quests placed when this quest is done.
    std::vector<Qwest*> QwestTree;
    Engine::Vector3 StartPosition;
    // The start marker's scale is this plus 1 on every axis.
    float AdditionalStartPointRadius = 0;
    std::string StartDialog;
    std::string EndDialog;
    // The task that receives events; it stays on the last task after completion.
    BaseTask* currentTask = nullptr;

    Qwest() = default;
    // Makes the first task current; an empty list is an argument-out-of-range error.
    explicit Qwest(std::vector<BaseTask*> tasks);
    Qwest(const Qwest&) = delete;
    Qwest& operator=(const Qwest&) = delete;

    bool IsTimeQwest() const { return TimerValue > 0; }

    // The hub's start: start dialog, every task's Init, the timer (or the
    // cancel button's quest), the start message, then the first task.
    void Init();
    // Finishes the current task and starts `task`; null completes the quest.
    void MoveToTask(BaseTask* task);
    BaseTask* GetCurrentTask() const { return currentTask; }
    std::string GetQwestStatus() const;
    Engine::Transform* GetQwestTarget() const;
    void StartSelectedDialog(const std::string& dialog) const;

    // The quest owns what it is given: tasks appended to the chain, child
    // quests appended to the tree, and its parent.
    BaseTask* AddTask(std::unique_ptr<BaseTask> task);
    Qwest* AddChild(std::unique_ptr<Qwest> child);
    void SetParent(std::unique_ptr<Qwest> parent);

private:
    std::vector<std::unique_ptr<BaseTask>> ownedTasks;
    std::vector<std::unique_ptr<Qwest>> ownedChildren;
    std::unique_ptr<Qwest> ownedParent;
};

}  // namespace Game::GlobalComponent::Qwest
