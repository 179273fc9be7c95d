// The tasks of places and vehicles: reach a point, enter the arena, drive to a
// point, leave a car at a point, steal a vehicle.
#include "core/pool_manager.h"
#include "platform/physics.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "quests/qwest_markers.h"
#include "quests/qwest_tasks.h"
#include "quests/task_support.h"
#include "world/closed_room.h"

namespace Game::GlobalComponent::Qwest {

// A null vehicle does not match; otherwise None as name accepts any name, and VehicleType::Any or
// checkType false accepts any type. A vehicle without its VehicleSpecific part fails as soon as a
// name is asked for.
bool VehicleMatches(VehicleList name, VehicleType type, DrivableVehicle* vehicle, bool checkType) {
    if (!vehicle) return false;
    if (name != VehicleList::None) {
        const Game::Vehicle::VehicleSpecific* part = vehicle->VehicleSpecificPrefab.Get();
        if (!part || part->Name != name) return false;
    }
    return !checkType || type == VehicleType::Any || vehicle->GetVehicleType() == type;
}

namespace {
bool PlayerDrives() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    return access && access->IsDrivingAVehicle();
}

// Takes the vehicle away once the player is off it, unless the player is in
// transformer form.
Engine::Routine RemoveVehicle(Engine::Ref<DrivableVehicle> vehicle) {
    // Waits a frame at a time while the player's transform hangs under the vehicle's. Everything
    // is looked up anew each round, as player and vehicle may be gone after a wait.
    while (true) {
        PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
        Player* hero = access ? access->Player() : nullptr;
        DrivableVehicle* car = vehicle.Get();
        if (!car || !hero || hero->transform().Parent() != &car->transform()) break;
        co_await Engine::NextFrame();
    }
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    Player* hero = access ? access->Player() : nullptr;
    DrivableVehicle* car = vehicle.Get();
    if (!car || (hero && hero->IsTransformer)) co_return;
    PoolManager* pool = PoolManager::InstanceOrNull();
    if (!pool || !pool->ReturnToPool(car->GetGameObject())) Engine::Destroy(car->GetGameObject());
}
}  // namespace

// ---------------------------------------------------------------- reach a point

void ReachPointTask::TaskStart() {
    BaseTask::TaskStart();
    TaskSupport::PlaceFootPoint(*this, point, PointPosition, AdditionalPointRadius);
}

// Reacts only to its own point. The pointer is cleared before the quest moves on, so that Finished
// or Cancel does not return the point a second time.
void ReachPointTask::PointReachedEvent(Engine::Vector3, BaseTask* task) {
    if (task != this) return;
    // The point returns itself to the pool.
    point = nullptr;
    MoveQuestTo(NextTask);
}

void ReachPointTask::Cancel() {
    TaskSupport::ReturnPoint(point);
    BaseTask::Cancel();
}

void ReachPointTask::Finished() {
    TaskSupport::ReturnPoint(point);
    BaseTask::Finished();
}

// ---------------------------------------------------------------- enter the arena

void EnterArenaTask::TaskStart() {
    BaseTask::TaskStart();
    TaskSupport::PlaceFootPoint(*this, point, HighlightPoint, AdditionalPointRadius);
    // Drops a listener from an earlier start, so that one room change is not handled twice.
    Unsubscribe();
    roomListener = ClosedRoom::OnChangeCurrent().Add([this](ClosedRoom* room) { OnRoomChanged(room); });
}

// A null room is ignored. The listener goes before the quest moves on, so later room changes do
// not advance it again.
void EnterArenaTask::OnRoomChanged(ClosedRoom* room) {
    if (!room) return;
    // The point stays placed until the player walks into it.
    point = nullptr;
    Unsubscribe();
    ArenaTutorial::SetState(ArenaTutorial::TutorialState::ClickTutorial);
    MoveQuestTo(NextTask);
}

// An id of 0 means no listener, so repeated calls do nothing.
void EnterArenaTask::Unsubscribe() {
    if (roomListener) ClosedRoom::OnChangeCurrent().Remove(roomListener);
    roomListener = 0;
}

void EnterArenaTask::Cancel() {
    TaskSupport::ReturnPoint(point);
    Unsubscribe();
    BaseTask::Cancel();
}

void EnterArenaTask::Finished() {
    TaskSupport::ReturnPoint(point);
    Unsubscribe();
    BaseTask::Finished();
}

// ---------------------------------------------------------------- vehicle tasks

void VehicleTask::FallBack() {
    // In a chain of stealing and then driving, a player who loses the vehicle is sent back to the
    // stealing task here.
    if (PrevTask) {
        MoveQuestTo(PrevTask);
        return;
    }
    // The first task of its chain: it stays current and waits for the player
    // to get in, instead of running the quest into its end.
    ReleasePoint();
    waiting = true;
}

// Starts again from the top: TaskStart checks the driving once more and, if it still fails,
// FallBack sets waiting again.
void VehicleTask::GetIntoVehicleEvent(DrivableVehicle*) {
    if (!waiting) return;
    waiting = false;
    TaskStart();
}

void DriveToPointTask::TaskStart() {
    // Checked before the base start, so a player on foot does not start the task or place its
    // point.
    if (!PlayerDrives()) {
        FallBack();
        return;
    }
    waiting = false;
    BaseTask::TaskStart();
    TaskSupport::PlaceVehiclePoint(*this, point, PointPosition, PointRadius);
}

// The vehicle has to match by both name and type; another one leaves point and task as they are.
void DriveToPointTask::PointReachedByVehicleEvent(Engine::Vector3, BaseTask* task, DrivableVehicle* vehicle) {
    if (task != this || !VehicleMatches(SpecificVehicleName, VehicleType, vehicle, true)) return;
    TaskSupport::ReturnPoint(point);
    MoveQuestTo(NextTask);
}

// Death and getting out have the same effect: the quest steps back, or the first task releases its
// point and waits.
void DriveToPointTask::PlayerDeadEvent(SuicideAchievment::DethType) { FallBack(); }
void DriveToPointTask::GetOutVehicleEvent(DrivableVehicle*) { FallBack(); }
void DriveToPointTask::ReleasePoint() { TaskSupport::ReturnPoint(point); }

void DriveToPointTask::Cancel() {
    TaskSupport::ReturnPoint(point);
    // Otherwise getting into a vehicle later could restart a task that is no longer running.
    waiting = false;
    BaseTask::Cancel();
}

void DriveToPointTask::Finished() {
    TaskSupport::ReturnPoint(point);
    waiting = false;
    BaseTask::Finished();
}

void LeaveACarAtPointTask::TaskStart() {
    BaseTask::TaskStart();
    if (!PlayerDrives()) {
        FallBack();
        return;
    }
    waiting = false;
    TaskSupport::PlaceVehiclePoint(*this, point, PointPosition, PointRadius);
}

// Arriving only opens the dialog, for a vehicle matching by name whatever its type; the task is
// completed in GetOutVehicleEvent.
void LeaveACarAtPointTask::PointReachedByVehicleEvent(Engine::Vector3, BaseTask* task, DrivableVehicle* vehicle) {
    if (task == this && VehicleMatches(SpecificVehicleName, VehicleType, vehicle, false)) StartDialog(AtPointDialog);
}

void LeaveACarAtPointTask::GetOutVehicleEvent(DrivableVehicle* vehicle) {
    if (waiting) return;
    Engine::Rigidbody* body = vehicle ? vehicle->MainRigidbody() : nullptr;
    // Measured at the rigidbody if there is one, else at the transform. The bound is strict: with
    // Range 5, getting out at 4.9 completes the task and at 5 falls back.
    Engine::Vector3 at = body ? body->Position() : vehicle ? vehicle->transform().Position() : Engine::Vector3();
    if (vehicle && Engine::Vector3::Distance(at, PointPosition) < Range &&
        VehicleMatches(SpecificVehicleName, VehicleType, vehicle, true)) {
        // The routine runs on the interactions manager rather than on this task, which the quest
        // leaves in the next statement.
        if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance())
            access->StartRoutine(RemoveVehicle(vehicle));
        MoveQuestTo(NextTask);
        return;
    }
    FallBack();
}

void LeaveACarAtPointTask::PlayerDeadEvent(SuicideAchievment::DethType) { FallBack(); }
void LeaveACarAtPointTask::ReleasePoint() { TaskSupport::ReturnPoint(point); }

void LeaveACarAtPointTask::Cancel() {
    TaskSupport::ReturnPoint(point);
    waiting = false;
    BaseTask::Cancel();
}

void LeaveACarAtPointTask::Finished() {
    TaskSupport::ReturnPoint(point);
    waiting = false;
    BaseTask::Finished();
}

// ---------------------------------------------------------------- steal a vehicle

void StealAVehicleTask::TaskStart() {
    // A restart replaces the earlier search object instead of adding another.
    TaskSupport::DestroySearchObject(searchGo);
    Engine::GameObject* search = TaskSupport::MakeSearchObject("StealAVehicleTask");
    searchGo = search;
    // Copied so that the search predicate holds the values and not a pointer to this task.
    VehicleList name = SpecificVehicleName;
    Game::Vehicle::VehicleType type = VehicleType;
    TaskSupport::AddSearch<DrivableVehicle>(
        *search, [name, type](DrivableVehicle* v) { return VehicleMatches(name, type, v, true); }, countVisualMarks,
        markVisualType);
    // A player already in a vehicle is judged at once, since the event of getting in has passed.
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    if (access && access->inVehicle)
        GetIntoVehicleEvent(access->LastDrivableVehicle.Get());
    else
        BaseTask::TaskStart();
}

void StealAVehicleTask::GetIntoVehicleEvent(DrivableVehicle* vehicle) {
    if (VehicleMatches(SpecificVehicleName, VehicleType, vehicle, true)) MoveQuestTo(NextTask);
}

void StealAVehicleTask::Cancel() {
    TaskSupport::DestroySearchObject(searchGo);
    BaseTask::Cancel();
}

void StealAVehicleTask::Finished() {
    TaskSupport::DestroySearchObject(searchGo);
    BaseTask::Finished();
}

}  // namespace Game::GlobalComponent::Qwest
