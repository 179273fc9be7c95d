#include "quests/qwest.h"

namespace Game::GlobalComponent::Qwest {

void Qwest::MoveToTask(BaseTask* task) {
    if (currentTask) currentTask->Finished();
    if (!task) return;
    currentTask = task;
    task->TaskStart();
}

}  // namespace Game::GlobalComponent::Qwest
