/*
 * Lends pooled target points to tasks and takes them back, and makes and destroys the objects that
 * host searches. Placing a point links it three ways: the point knows its task, the task's Target
 * is the point's transform, and the caller's slot holds the point. A callback registered with the
 * pool undoes these links just before the point goes back.
 */
#include "quests/task_support.h"

#include "core/pool_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "quests/qwest_markers.h"

namespace Game::GlobalComponent::Qwest::TaskSupport {

namespace {
template <class Point>
Point* Place(BaseTask& task, Engine::Ref<Point>& slot, Point* sample, Engine::Vector3 position) {
    GameEventManager& hub = GameEventManager::Instance();
    PoolManager& pool = PoolManager::Instance();
    Point* point = pool.GetFromPool(sample);
    BaseTask* owner = &task;
    Engine::Ref<Point>* held = &slot;
    Engine::Ref<Point> self(point);
    // The callback keeps the task and the slot as raw pointers, so both must stay at the same
    // address until the point has gone back.
    pool.AddBeforeReturnEvent(point, PoolEventProcessor::PoolEvent([owner, held, self](Engine::GameObject*) {
                                  Point* p = self.Get();
                                  // A point that returns after its task placed another (a chain that
                                  // loops back to the task) leaves the new point's target alone.
                                  if (!p || owner->Target.Get() == &p->transform()) owner->Target = nullptr;
                                  // A slot that meanwhile holds another point keeps it, together
                                  // with that point's link to the task.
                                  if (p && held->Get() == p) {
                                      p->Task = nullptr;
                                      *held = nullptr;
                                  }
                              }));
    point->Task = &task;
    // Being the hub's child is what lets Return leave the point alone while the hub is releasing.
    point->transform().SetParent(&hub.transform());
    point->transform().SetPosition(position);
    slot = point;
    task.Target = &point->transform();
    return point;
}

template <class Point>
void Return(Engine::Ref<Point>& slot) {
    Point* point = slot.Get();
    if (!point) return;
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    if (hub && hub->Releasing()) {
        // The point is the hub's child and goes with it.
        point->Task = nullptr;
        slot = nullptr;
        return;
    }
    PoolManager* pool = PoolManager::InstanceOrNull();
    // With no pool, or when it refuses the point, the callback cannot be relied on, so the task
    // link is cut by hand and the object destroyed.
    if (!pool || !pool->ReturnToPool(point)) {
        point->Task = nullptr;
        Engine::Destroy(point->GetGameObject());
    }
    slot = nullptr;
}
}  // namespace

QwestPoint* PlaceFootPoint(BaseTask& task, Engine::Ref<QwestPoint>& slot, Engine::Vector3 position,
                           float additionalRadius) {
    QwestPoint* point = Place(task, slot, GameEventManager::Instance().QwestPointPrefab.Get(), position);
    float s = additionalRadius + 1;
    // Replaces the scale a reused point brings from its last placement: a radius of 2.5 gives 3.5,
    // 0 gives 1.
    point->transform().SetLocalScale(Engine::Vector3(s, s, s));
    return point;
}

QwestVehiclePoint* PlaceVehiclePoint(BaseTask& task, Engine::Ref<QwestVehiclePoint>& slot, Engine::Vector3 position,
                                     float triggerRadius) {
    QwestVehiclePoint* point = Place(task, slot, GameEventManager::Instance().QwestVehiclePointPrefab.Get(), position);
    point->SetRadius(triggerRadius);
    return point;
}

void ReturnPoint(Engine::Ref<QwestPoint>& slot) { Return(slot); }
void ReturnPoint(Engine::Ref<QwestVehiclePoint>& slot) { Return(slot); }

Engine::GameObject* MakeSearchObject(const std::string& kind) {
    return Engine::GameObject::Create("SearchProcessing_" + kind);
}

void DestroySearchObject(Engine::Ref<Engine::GameObject>& slot) {
    if (Engine::GameObject* search = slot.Get()) Engine::Destroy(search);
    slot = nullptr;
}

}  // namespace Game::GlobalComponent::Qwest::TaskSupport
