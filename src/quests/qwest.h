// A quest as a chain of tasks that moves along the chain.
#pragma once

namespace Game::GlobalComponent::Qwest {

class BaseTask {
public:
    virtual ~BaseTask() = default;
    // The links of the chain; null at the ends.
    BaseTask* NextTask = nullptr;
    BaseTask* PrevTask = nullptr;

    virtual void TaskStart() {}
    virtual void Finished() {}
};

// Quests and their tasks are plain objects the hub owns for the life of the scene.
class Qwest {
public:
    Qwest() = default;
    explicit Qwest(BaseTask* first) : currentTask(first) {}

    // Finishes the current task and starts `task`; null completes the quest.
    void MoveToTask(BaseTask* task);
    BaseTask* GetCurrentTask() const { return currentTask; }

private:
    // Stays on the last task after completion.
    BaseTask* currentTask = nullptr;
};

}  // namespace Game::GlobalComponent::Qwest
