// The editor's authoring form of quests: a tree of scene nodes under the
// quest hub. A QwestMaker converts the QwestNodes below its first child into
// quests (child quest nodes into child quests), each quest node's TaskNode
// children into its task chain, linked by the nodes' own references. The
// running game builds its quests from the quest assets; this form converts to
// the same objects.
#pragma once

#include "ai/faction.h"
#include "combat/weapon_name_list.h"
#include "platform/engine.h"
#include "quests/qwest_pickup_type.h"
#include "quests/universal_reward.h"
#include "vehicles/drivable_vehicle.h"

#include <memory>
#include <string>
#include <vector>

class MarkForMiniMap;

namespace Game::GlobalComponent::Qwest {

class BaseTask;
class Qwest;

// The base of the task nodes: a plain task by default.
class TaskNode : public Engine::Component {
public:
    std::string TaskText;
    Engine::Ref<TaskNode> PrevTask;
    Engine::Ref<TaskNode> NextTask;
    float AdditionalTimer = 0;
    std::string DialogData;
    std::string EndDialogData;
    bool IsDebug = false;

    void Fields(Engine::FieldVisitor& v) override;

    // The task this node stands for.
    virtual std::unique_ptr<BaseTask> ToPo();
    // Links the task to the tasks of the node's own references (none: null);
    // `tasks` and `nodes` are the quest's, in the same order. A reference to
    // a node outside the quest raises.
    virtual void ProceedTaskLinks(BaseTask& task, const std::vector<BaseTask*>& tasks,
                                  const std::vector<TaskNode*>& nodes);

    // The text of the error a link outside the quest raises; the trailing space is the game's.
    static constexpr const char* LinkError = "TaskNode-Task corresponding failed {4}->{0}({1})-{2}({3}) ";

protected:
    // The task fields every node carries.
    void CopyCommon(BaseTask& task) const;
    // The node's position transform's position, or the node's own.
    Engine::Vector3 PositionOf(const Engine::Ref<Engine::Transform>& point) const;
    BaseTask* TaskOf(const TaskNode* node, const std::vector<BaseTask*>& tasks,
                     const std::vector<TaskNode*>& nodes) const;
};

class ReachPointTaskNode : public TaskNode {
public:
    Engine::Ref<Engine::Transform> PointPosition;
    float AdditionalPointRadius = 0;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class EnterArenaTaskNode : public TaskNode {
public:
    Engine::Ref<Engine::Transform> HighlightPoint;
    float AdditionalPointRadius = 0;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class DriveToPointTaskNode : public TaskNode {
public:
    Engine::Ref<Engine::Transform> PointPosition;
    Game::Vehicle::VehicleList VehicleName = Game::Vehicle::VehicleList::None;
    float PointRadius = 2;
    Game::Vehicle::VehicleType VehicleType = Game::Vehicle::VehicleType::Any;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class LeaveACarAtPointTaskNode : public DriveToPointTaskNode {
public:
    std::string AtPointDialog;
    float LeaveRange = 10;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class StealAVehicleTaskNode : public TaskNode {
public:
    Game::Vehicle::VehicleList VehicleName = Game::Vehicle::VehicleList::None;
    Game::Vehicle::VehicleType VehicleType = Game::Vehicle::VehicleType::Any;
    int MarksCount = 0;
    std::string MarksType;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class CollectItemTaskNode : public TaskNode {
public:
    int ItemCount = 0;
    ::Game::GlobalComponent::Qwest::QwestPickupType QwestPickupType = QwestPickupType::Phone;
    Faction TagetFaction = Faction::NoneFaction;
    int MarksCount = 2;
    std::string MarksTypeNPC = "Kill";
    std::string MarksTypePickUp = "Pickup";
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class MassacreTaskNode : public TaskNode {
public:
    int WeaponItemID = 0;
    int RequiredVictimsCount = 50;
    int MarksCount = 5;
    std::string MarksTypeNPC = "Kill";
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class RaceTaskNode : public TaskNode {
public:
    int raceNumber = 0;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class CounterTaskNode : public TaskNode {
public:
    int Counts = 0;
    Engine::Ref<TaskNode> ReturnTask;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
    void ProceedTaskLinks(BaseTask& task, const std::vector<BaseTask*>& tasks,
                          const std::vector<TaskNode*>& nodes) override;
};

class ComboTaskNode : public TaskNode {
public:
    bool WeaponDependent = true;
    Game::Weapons::WeaponNameList RequiredWeapon = Game::Weapons::WeaponNameList::Any;
    int RequiredComboCount = 10;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class BuyGameItemTaskNode : public TaskNode {
public:
    int AddMoneyBeforeStartTask = 0;
    int ItemID = 0;
    bool InGems = false;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
};

class TeleportPlayerToPositionTaskNode : public TaskNode {
public:
    bool m_LoadPositionFromTargetTransform = false;
    Engine::Ref<Engine::Transform> m_TargetPoint;
    Engine::Vector3 m_TargetPositon;
    Engine::Quaternion m_TargetRotation;
    void Fields(Engine::FieldVisitor& v) override;
    std::unique_ptr<BaseTask> ToPo() override;
    // Copies the target transform's position and rotation into the node.
    void UpdatePostions();
};

// A quest of the authoring form; its TaskNode children are its tasks.
class QwestNode : public Engine::Component {
public:
    std::string QwestTitle;
    UniversalReward Rewards;
    bool ShowQwestCompletePanel = false;
    float TimerValue = 0;
    bool RepeatableQuest = false;
    Engine::Ref<::MarkForMiniMap> MMMark;
    std::string StartDialog;
    std::string EndDialog;
    Engine::Ref<Engine::Transform> StartPosition;
    float AdditionalPointRadius = 0;
    bool IsDebug = false;

    void Fields(Engine::FieldVisitor& v) override;
    // The quest, named after the node's object, with its task chain.
    std::unique_ptr<Qwest> ToPo();
};

// Converts the authoring tree below its first child into quests.
class QwestMaker : public Engine::Component {
public:
    // Nothing (an empty list) unless a quest hub is among the maker's parents.
    // The list is handed over, not kept.
    std::vector<std::unique_ptr<Qwest>> Rebuild();
};

}  // namespace Game::GlobalComponent::Qwest
