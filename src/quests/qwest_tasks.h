// The task kinds. Each becomes current when its quest moves to it
// (TaskStart), listens to the events the hub forwards to the current task, and
// moves its quest on, back, or fails it. Finished and Cancel release what
// TaskStart made: points, search objects and subscriptions.
#pragma once

#include "ai/faction.h"
#include "combat/weapon_name_list.h"
#include "platform/engine.h"
#include "player/combo_manager.h"
#include "quests/qwest.h"
#include "quests/qwest_pickup_type.h"
#include "quests/qwest_profile.h"
#include "ui/game_item_fwd.h"
#include "vehicles/drivable_vehicle.h"

#include <cstdint>
#include <string>

// Pointers to these classes are enough here; a source file that uses their members has to include
// the full definitions.
class ClosedRoom;
class HitEntity;

namespace Code::Game::Race::Utils {
// The fixed underlying type makes this a complete type, so RaceTask can hold a RaceState by value.
// The full definition must name the same type, int32_t.
enum class RaceState : int32_t;
}

namespace Game::GlobalComponent::Qwest {

class QwestPoint;
class QwestVehiclePoint;

using Game::Vehicle::VehicleList;
using Game::Vehicle::VehicleType;

// Whether the vehicle is of the model (None: any) and, when asked, of the kind (Any: any).
bool VehicleMatches(VehicleList name, VehicleType type, DrivableVehicle* vehicle, bool checkType);

class ReachPointTask : public BaseTask {
public:
    Engine::Vector3 PointPosition;
    float AdditionalPointRadius = 0;
    // Made for the time the task is current. The point carries a pointer back to a task, so it has
    // to be released before that task goes away.
    Engine::Ref<QwestPoint> point;
    int index = 0;

    void TaskStart() override;
    void PointReachedEvent(Engine::Vector3 position, BaseTask* task) override;
    void Cancel() override;
    void Finished() override;
};

class EnterArenaTask : public BaseTask {
public:
    Engine::Vector3 HighlightPoint;
    float AdditionalPointRadius = 0;
    Engine::Ref<QwestPoint> point;
    int index = 0;

    void TaskStart() override;
    void Cancel() override;
    void Finished() override;

private:
    void OnRoomChanged(ClosedRoom* room);
    void Unsubscribe();
    // The event removes a listener by its id, so this has to be kept for as long as the
    // subscription lasts.
    Engine::ListenerId roomListener = 0;
};

// A task of the player's vehicle: without one it falls back to the previous
// task; the first task of a chain waits for the player to get in instead.
class VehicleTask : public BaseTask {
public:
    // Neither DriveToPointTask nor LeaveACarAtPointTask overrides this, so a change here alters
    // how both react when the player gets in.
    void GetIntoVehicleEvent(DrivableVehicle* vehicle) override;
    bool Waiting() const { return waiting; }

protected:
    void FallBack();
    // The base class holds no point of its own. Each derived task keeps one in its own field and
    // gives the shared code this way to release it.
    virtual void ReleasePoint() = 0;
    bool waiting = false;
};

class DriveToPointTask : public VehicleTask {
public:
    Engine::Vector3 PointPosition;
    // None accepts any model, as Any below accepts any kind. The type of the next field is written
    // out in full because the field has the same name and hides it inside the class.
    VehicleList SpecificVehicleName = VehicleList::None;
    float PointRadius = 2;
    ::Game::Vehicle::VehicleType VehicleType = ::Game::Vehicle::VehicleType::Any;
    Engine::Ref<QwestVehiclePoint> point;
    int index = 0;

    void TaskStart() override;
    void PointReachedByVehicleEvent(Engine::Vector3 position, BaseTask* task, DrivableVehicle* vehicle) override;
    void PlayerDeadEvent(SuicideAchievment::DethType type) override;
    // The counterpart of the inherited GetIntoVehicleEvent: getting in is handled once in
    // VehicleTask, while each derived task decides for itself what getting out means.
    void GetOutVehicleEvent(DrivableVehicle* vehicle) override;
    void Cancel() override;
    void Finished() override;

protected:
    void ReleasePoint() override;
};

class LeaveACarAtPointTask : public VehicleTask {
public:
    Engine::Vector3 PointPosition;
    VehicleList SpecificVehicleName = VehicleList::None;
    ::Game::Vehicle::VehicleType VehicleType = ::Game::Vehicle::VehicleType::Any;
    // Separate from PointRadius and five times as large by default (10 against 2), so tuning one
    // leaves the other unchanged.
    float Range = 10;
    float PointRadius = 2;
    std::string AtPointDialog;
    Engine::Ref<QwestVehiclePoint> point;
    int index = 0;

    void TaskStart() override;
    void PointReachedByVehicleEvent(Engine::Vector3 position, BaseTask* task, DrivableVehicle* vehicle) override;
    void GetOutVehicleEvent(DrivableVehicle* vehicle) override;
    void PlayerDeadEvent(SuicideAchievment::DethType type) override;
    void Cancel() override;
    void Finished() override;

protected:
    void ReleasePoint() override;
};

// Derives from BaseTask and not VehicleTask, because here the player starts without the vehicle,
// and having none is no reason to fall back to the previous task.
class StealAVehicleTask : public BaseTask {
public:
    VehicleList SpecificVehicleName = VehicleList::None;
    ::Game::Vehicle::VehicleType VehicleType = ::Game::Vehicle::VehicleType::Any;
    int countVisualMarks = 0;
    std::string markVisualType;
    // Holds a single search object, so an earlier one has to be destroyed before this is
    // overwritten, or nothing here would refer to it any more.
    Engine::Ref<Engine::GameObject> searchGo;
    int index = 0;

    void TaskStart() override;
    void GetIntoVehicleEvent(DrivableVehicle* vehicle) override;
    void Cancel() override;
    void Finished() override;
};

// Handles kills as well as pickups, and so has two mark types, one for NPCs and one for the items.
class CollectItemsTask : public BaseTask {
public:
    int InitialCountToCollect = 0;
    QwestPickupType PickupType = QwestPickupType::Phone;
    Faction TargetFaction = Faction::NoneFaction;
    // Progress is kept apart from InitialCountToCollect, so counting doesn't alter the configured
    // goal.
    int itemsCollected = 0;
    int MarksCount = 2;
    std::string MarksTypeNPC = "Kill";
    std::string MarksTypePickUp = "Pickup";
    Engine::Ref<Engine::GameObject> searchGo;
    int index = 0;

    void TaskStart() override;
    void NpcKilledEvent(Engine::Vector3 position, Faction npcFaction, HitEntity* victim, HitEntity* killer) override;
    void PickedQwestItemEvent(Engine::Vector3 position, QwestPickupType pickupType, BaseTask* relatedTask) override;
    void PlayerDeadEvent(SuicideAchievment::DethType type) override;
    std::string TaskStatus() override;
    void Cancel() override;
    void Finished() override;
};

// Unlike CollectItemsTask it doesn't override NpcKilledEvent; kills are handled by PlayerKill,
// with killListener holding the subscription.
class MassacreTask : public BaseTask {
public:
    int WeaponItemID = 0;
    int RequiredVictimsCount = 50;
    int currVictimsCount = 0;
    int defaultWeaponID = 0;
    std::string MarksTypeNPC = "Kill";
    int MarksCount = 5;
    Engine::Ref<Engine::GameObject> searchGo;
    int index = 0;

    void TaskStart() override;
    std::string TaskStatus() override;
    void Cancel() override;
    void Finished() override;

    // TaskStart took effect (the player was the default character).
    bool Running() const { return running; }

private:
    void PlayerKill(HitEntity* enemy);
    // Undoes what TaskStart did, and only that.
    void Release();
    // Separate from weaponLent, so that Release can tell a task that took effect from one that
    // also handed out a weapon, and undo just the parts that happened.
    bool running = false;
    bool weaponLent = false;
    // Starts at -1 because 0 could be a real slot index.
    int lentSlot = -1;
    Engine::ListenerId killListener = 0;
};

// Overrides no event handler, so its own work is done in Init and when it becomes current; it
// doesn't wait for anything the player does.
class CounterTask : public BaseTask {
public:
    int TaskChecksCount = 0;
    // A plain pointer without ownership: the class has no destructor that deletes it, so the task
    // it points to must be kept alive elsewhere.
    BaseTask* ReturnTask = nullptr;
    int checkedCount = 0;

    void Init(Qwest* q) override;
    void TaskStart() override;
};

class ComboTask : public BaseTask {
public:
    bool WeaponDependent = true;
    Game::Weapons::WeaponNameList RequiredWeapon = Game::Weapons::WeaponNameList::Any;
    int RequiredComboCount = 10;
    int maxComboAchieved = 0;

    void TaskStart() override;
    std::string TaskStatus() override;
    void Cancel() override;
    void Finished() override;
    void CheckForComplite(const ComboManager::ComboInfo& info);

private:
    void Unsubscribe();
    // Remembers which manager the listener was added to. The id below means something only to that
    // manager's event, so the two have to be set and cleared together.
    Engine::Ref<ComboManager> subscribed;
    Engine::ListenerId comboListener = 0;
};

class BuyGameItemTask : public BaseTask {
public:
    int ItemID = 0;
    int AddMoneyBeforeStartTask = 0;
    bool InGems = false;
    Engine::Ref<GameItem> targetItem;

    void TaskStart() override;
    void BuyItemEvent(GameItem* item) override;
    void Cancel() override;
    void Finished() override;

private:
    void HighlightsOff();
};

// Adds only TaskStart: it awaits no event and has nothing of its own to release in Cancel or
// Finished.
class TeleportPlayerToPositionTask : public BaseTask {
public:
    Engine::Vector3 targetPosition;
    Engine::Quaternion targetRotarion;

    void TaskStart() override;
};

// Completes when the arena tutorial reaches its state.
class ArenaTutorialTask : public BaseTask {
public:
    // ArenaTutorial::SetState announces changed values only, so a state that was set before this
    // task subscribed brings no further event.
    ArenaTutorial::TutorialState State = ArenaTutorial::TutorialState::None;

    void TaskStart() override;
    void Cancel() override;
    void Finished() override;

private:
    void Unsubscribe();
    Engine::ListenerId stateListener = 0;
};

}  // namespace Game::GlobalComponent::Qwest

namespace Code::Managers::QuestsManager::Tasks {

// Two listeners drive it: one records the player's place, the other moves the quest on when the
// race finishes. The vehicle events run a countdown while the player is out of the racing car.
class RaceTask : public ::Game::GlobalComponent::Qwest::BaseTask {
public:
    int RaceNumber = 0;
    Code::Game::Race::Utils::RaceState raceState{};
    Engine::Ref<Engine::GameObject> searchGo;
    // Places count from 1; 0 means the player has no place yet.
    int playerPlace = 0;
    int index = 0;

    void TaskStart() override;
    void GetOutVehicleEvent(::Game::Vehicle::DrivableVehicle* vehicle) override;
    void GetIntoVehicleEvent(::Game::Vehicle::DrivableVehicle* vehicle) override;
    void PlayerDeadEvent(::Game::GlobalComponent::Qwest::SuicideAchievment::DethType type) override;
    void Cancel() override;
    void Finished() override;

    // The second parameter has the same name as the field; the definition calls it place so that
    // the assignment reaches the field.
    void OnRacerFinished(int opponentPlace, int playerPlace);
    void OnRaceStateChanged(Code::Game::Race::Utils::RaceState state);

private:
    void Unsubscribe();
    void DestroySearch();
    Engine::ListenerId stateListener = 0;
    Engine::ListenerId finishListener = 0;
};

}  // namespace Code::Managers::QuestsManager::Tasks
