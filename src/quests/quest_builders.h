// Quests as data assets: one QuestSO per quest with its settings, one array
// of attribute records per task kind and its links to child and parent
// quests; the long-lived QuestHandler holds the main and the race-city lists;
// the builders turn a list into Qwest objects with their task chains.
#pragma once

#include "ai/faction.h"
#include "core/singleton.h"
#include "platform/engine.h"
#include "quests/qwest_pickup_type.h"
#include "quests/qwest_profile.h"
#include "vehicles/drivable_vehicle.h"

#include <memory>
#include <string>
#include <vector>

class MarkForMiniMap;

namespace Game::GlobalComponent::Qwest {

class Qwest;

// The fields every task record carries after its own.
struct TaskAttributesCommon {
    int taskIndex = 0;
    std::string taskText;
    float additionalTimer = 0;
    std::string dialogData;
    std::string endDialogData;

    void CommonFields(Engine::FieldVisitor& v) {
        v.Field("taskText", taskText);
        v.Field("additionalTimer", additionalTimer);
        v.Field("dialogData", dialogData);
        v.Field("endDialogData", endDialogData);
    }
};

struct StealVehicleTaskAttributes : TaskAttributesCommon {
    Game::Vehicle::VehicleList vehicleList = Game::Vehicle::VehicleList::None;
    Game::Vehicle::VehicleType vehicleType = Game::Vehicle::VehicleType::Any;
    int countVisualMarks = 0;
    std::string markVisualType;
    void Fields(Engine::FieldVisitor& v);
};

struct DriveToPointTaskAttributes : TaskAttributesCommon {
    Engine::Vector3 pointPosition;
    Game::Vehicle::VehicleList vehicleList = Game::Vehicle::VehicleList::None;
    float pointRadius = 2;
    Game::Vehicle::VehicleType vehicleType = Game::Vehicle::VehicleType::Any;
    void Fields(Engine::FieldVisitor& v);
};

struct ReachPointTaskAttributes : TaskAttributesCommon {
    Engine::Vector3 pointPosition;
    float additionalPointRadius = 0;
    void Fields(Engine::FieldVisitor& v);
};

struct CollectItemsTaskAttributes : TaskAttributesCommon {
    int initialCountToCollect = 0;
    QwestPickupType pickupType = QwestPickupType::Phone;
    Faction targetFaction = Faction::NoneFaction;
    int marksCount = 2;
    std::string marksTypeNPC = "Kill";
    std::string marksTypePickup = "Pickup";
    void Fields(Engine::FieldVisitor& v);
};

struct MassacreTaskAttributes : TaskAttributesCommon {
    int weaponItemID = 0;
    int requiredVictimsCount = 50;
    std::string marksTypeNPC = "Kill";
    int marksCount = 5;
    void Fields(Engine::FieldVisitor& v);
};

struct LeaveACarAtPointTaskAttributes : TaskAttributesCommon {
    Engine::Vector3 pointPosition;
    Game::Vehicle::VehicleList vehicleList = Game::Vehicle::VehicleList::None;
    Game::Vehicle::VehicleType vehicleType = Game::Vehicle::VehicleType::Any;
    float range = 10;
    float pointRadius = 2;
    std::string atPointDialog;
    void Fields(Engine::FieldVisitor& v);
};

struct EnterArenaTaskAttributes : TaskAttributesCommon {
    Engine::Vector3 highlightPoint;
    float additionalPointRadius = 0;
    void Fields(Engine::FieldVisitor& v);
};

struct RaceTaskAttributes : TaskAttributesCommon {
    int raceNumber = 0;
    void Fields(Engine::FieldVisitor& v);
};

struct ArenaTutorialTaskAttributes : TaskAttributesCommon {
    ArenaTutorial::TutorialState state = ArenaTutorial::TutorialState::None;
    void Fields(Engine::FieldVisitor& v);
};

class QuestSO : public Engine::Asset {
public:
    std::string questName;
    std::string questTitle;
    int experienceReward = 0;
    int moneyReward = 0;
    bool rewardInGems = false;
    int itemRewardID = 0;
    bool showQwestCompletePanel = false;
    float timerValue = 0;
    bool repeatableQuest = false;
    int mMMarkID = -1;
    Engine::Ref<::MarkForMiniMap> markForMiniMap;
    float additionalStartPointRadius = 0;
    std::string startDialogue;
    std::string endDialogue;
    Engine::Vector3 startPosition;
    std::vector<StealVehicleTaskAttributes> stealVehicleTaskAttributes;
    std::vector<DriveToPointTaskAttributes> driveToPointTaskAttributes;
    std::vector<ReachPointTaskAttributes> reachPointTaskAttributes;
    std::vector<CollectItemsTaskAttributes> collectItemsTaskAttributes;
    std::vector<MassacreTaskAttributes> massacreTaskAttributes;
    std::vector<LeaveACarAtPointTaskAttributes> leaveACarAtPointTaskAttributes;
    std::vector<EnterArenaTaskAttributes> enterArenaTaskAttributes;
    std::vector<ArenaTutorialTaskAttributes> arenaTutorialTaskAttributes;
    std::vector<RaceTaskAttributes> raceTaskAttributes;
    // The child quests; the parent quest or none.
    std::vector<Engine::Ref<QuestSO>> questToTree;
    Engine::Ref<QuestSO> questToParent;

    void Fields(Engine::FieldVisitor& v) override;
};

// Kept across scene loads: the race-city quests and the main quests.
class QuestHandler : public Engine::Component, public Singleton<QuestHandler> {
public:
    std::vector<Engine::Ref<QuestSO>> quests;
    std::vector<Engine::Ref<QuestSO>> mainQuests;

    static QuestHandler* instance() { return InstanceOrNull(); }

    void Awake() override { ClaimInstance(this, true); }
    void Fields(Engine::FieldVisitor& v) override;
};

// Builds the main quests: each with its child quests (new objects, built
// recursively) and its parent (built without children or parent). A link to
// an asset outside the main list, or a cycle of child links, is an error that
// names the asset.
class NewLevels {
public:
    std::vector<std::unique_ptr<Qwest>> GetNewLevels();
    std::unique_ptr<Qwest> GetQwest(int i);
    std::unique_ptr<Qwest> GetParent(int i);

    // Appends every quest of the list whose parent is in the same list to that parent's tree.
    static void ConstructQuestHierarchy(const std::vector<Qwest*>& quests);

private:
    std::unique_ptr<Qwest> Build(int i, std::vector<int>& path);
    int PositionOf(const QuestSO* asset, const QuestSO& from, const char* link) const;
};

// Builds the race-city quests: steal-a-vehicle and drive-to-point tasks only,
// no tree and no parent.
class NewLevelsRaceCars {
public:
    static std::vector<std::unique_ptr<Qwest>> GetNewLevels();
    static std::unique_ptr<Qwest> GetQwest(int i);
};

class NewLevelsOld {};

}  // namespace Game::GlobalComponent::Qwest
