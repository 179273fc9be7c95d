// What the task kinds share: placing and releasing their pooled target points
// and making and removing their search objects.
#pragma once

#include "platform/engine.h"
#include "world/ui_mark_manager.h"

#include <memory>
#include <string>

namespace Game::GlobalComponent::Qwest {

class BaseTask;
class QwestPoint;
class QwestVehiclePoint;

namespace TaskSupport {

// A pooled on-foot point for the task at the position, scaled to radius + 1.
QwestPoint* PlaceFootPoint(BaseTask& task, Engine::Ref<QwestPoint>& slot, Engine::Vector3 position,
                           float additionalRadius);
// A pooled by-vehicle point with the trigger radius.
QwestVehiclePoint* PlaceVehiclePoint(BaseTask& task, Engine::Ref<QwestVehiclePoint>& slot, Engine::Vector3 position,
                                     float triggerRadius);
// Returns the task's point to the pool when the task still holds one.
void ReturnPoint(Engine::Ref<QwestPoint>& slot);
void ReturnPoint(Engine::Ref<QwestVehiclePoint>& slot);

// A new object "SearchProcessing_" + kind hosting the processes (each on its own host).
Engine::GameObject* MakeSearchObject(const std::string& kind);
template <class T>
SearchProcess<T>* AddSearch(Engine::GameObject& host, std::function<bool(T*)> condition, int countMarks,
                            const std::string& markType) {
    auto process = std::make_unique<SearchProcess<T>>(std::move(condition));
    process->countMarks = countMarks;
    process->markType = markType;
    SearchProcess<T>* raw = process.get();
    SearchProcessing* processing = host.AddComponent<SearchProcessing>();
    processing->process = std::move(process);
    processing->Init();
    return raw;
}
// Destroys the search object when it still exists.
void DestroySearchObject(Engine::Ref<Engine::GameObject>& slot);

}  // namespace TaskSupport
}  // namespace Game::GlobalComponent::Qwest
