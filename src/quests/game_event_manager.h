// The quest hub of a game scene: the single receiver of the game events every
// subsystem raises, which passes them to the current task of the active
// quests; the listener lists the raisers call right after it (the
// achievements listen there); and the quests' lifecycle: placing them on the
// map, starting, resolving, failing and cancelling them, the marked quest and
// the one timed quest, and the saved record of what is done.
#pragma once

#include "ai/faction.h"
#include "core/singleton.h"
#include "platform/engine.h"
#include "quests/achievement.h"
#include "quests/qwest_pickup_type.h"
#include "ui/game_item_fwd.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class HitEntity;
class MarkForMiniMap;
class QuestPickUp;

namespace Game::Vehicle {
class DrivableVehicle;
}

namespace Game::GlobalComponent::Qwest {

class BaseTask;
class Qwest;
class QwestStart;
class QwestPoint;
class QwestVehiclePoint;

using Game::Vehicle::DrivableVehicle;

// The game events; the quests' tasks implement them. Every operation does
// nothing unless a kind overrides it.
class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void PlayerDeadEvent(SuicideAchievment::DethType type);
    virtual void NpcKilledEvent(Engine::Vector3 position, Faction npcFaction, HitEntity* victim, HitEntity* killer);
    virtual void PickedQwestItemEvent(Engine::Vector3 position, QwestPickupType pickupType, BaseTask* relatedTask);
    virtual void PointReachedEvent(Engine::Vector3 position, BaseTask* task);
    virtual void PointReachedByVehicleEvent(Engine::Vector3 position, BaseTask* task, DrivableVehicle* vehicle);
    virtual void GetIntoVehicleEvent(DrivableVehicle* vehicle);
    virtual void GetOutVehicleEvent(DrivableVehicle* vehicle);
    virtual void PickUpCollectionEvent(const std::string& collectionName);
    virtual void GetLevelEvent(int level);
    virtual void GetShopEvent();
    virtual void VehicleDrawingEvent(DrivableVehicle* vehicle);
};

class GameEventManager : public Engine::Component, public Singleton<GameEventManager> {
public:
    // The receiver the manager creates: it forwards to the current task of each
    // active quest (only the timed quest's while one runs). The collection,
    // level, shop and sinking-vehicle events reach no task.
    class GameEvent : public IEvent {
    public:
        explicit GameEvent(GameEventManager& hub) : hub_(hub) {}
        void PlayerDeadEvent(SuicideAchievment::DethType type) override;
        void NpcKilledEvent(Engine::Vector3 position, Faction npcFaction, HitEntity* victim,
                            HitEntity* killer) override;
        void PickedQwestItemEvent(Engine::Vector3 position, QwestPickupType pickupType, BaseTask* relatedTask) override;
        void PointReachedEvent(Engine::Vector3 position, BaseTask* task) override;
        void PointReachedByVehicleEvent(Engine::Vector3 position, BaseTask* task, DrivableVehicle* vehicle) override;
        void GetIntoVehicleEvent(DrivableVehicle* vehicle) override;
        void GetOutVehicleEvent(DrivableVehicle* vehicle) override;
        void PickUpCollectionEvent(const std::string&) override {}
        void GetLevelEvent(int) override {}
        void GetShopEvent() override {}
        void VehicleDrawingEvent(DrivableVehicle*) override {}
        // Not part of the interface: a bought item reaches the buy-item tasks.
        void BuyItemEvent(GameItem* item);

    private:
        GameEventManager& hub_;
    };

    GameEventManager();
    ~GameEventManager() override;

    static GameEventManager& Instance() { return RequireInstance("GameEventManager is not initialized"); }

    IEvent& Event() { return *receiver; }
    // The manager's own receiver, with the operation beyond the interface.
    GameEvent& GameEvents() { return ownReceiver; }
    // Tests and tools put another receiver in place; null restores the manager's own.
    void SetEvent(IEvent* value) { receiver = value ? value : &ownReceiver; }

    // Raised after the receiver's operation of the same name.
    Engine::Event<SuicideAchievment::DethType> PlayerDeadEvent;
    Engine::Event<Engine::Vector3, Faction, HitEntity*, HitEntity*> NpcKilledEvent;
    Engine::Event<DrivableVehicle*> GetIntoVehicle;
    Engine::Event<DrivableVehicle*> GetOutVehicleEvent;
    Engine::Event<const std::string&> PickUpCollectionEvent;
    Engine::Event<int> GetLevelEvent;
    Engine::Event<> GetShopEvent;
    Engine::Event<DrivableVehicle*> VehicleDrawingEvent;

    // Designer values.
    Engine::Ref<Engine::GameObject> _MissionAnalyticsObj;
    // Follows the marked quest's target on the mini-map.
    Engine::Ref<::MarkForMiniMap> MMMark;
    // Parent of one mini-map mark per quest start (child MMMarkId).
    Engine::Ref<Engine::Transform> MapMarksListTransform;
    // The quest items collect-items tasks drop.
    std::vector<Engine::Ref<QuestPickUp>> questPickUps;
    Engine::Ref<QwestStart> QwestStartPrefab;
    Engine::Ref<QwestPoint> QwestPointPrefab;
    Engine::Ref<QwestVehiclePoint> QwestVehiclePointPrefab;
    // Save every achievement once right after they are prepared.
    bool AchievmentsReset = false;
    Engine::Ref<AchievementData> achievementData;
    // The HUD button that cancels the current quest; may be empty.
    Engine::Ref<Engine::GameObject> QuestCancelBtn;

    // The quest whose target the screen arrow and the marks show; null when none.
    Qwest* MarkedQwest = nullptr;
    // The running timed quest; null when none.
    Qwest* CurrentTimeQwest = nullptr;
    // A massacre task runs: vehicle interactions and quest selection are blocked.
    bool MassacreTaskActive = false;

    std::vector<Achievement*> activeAchievements;
    std::vector<Achievement*> allAchievements;
    // Started quests in start order; placed, not started; every built quest.
    std::vector<Qwest*> ActiveQwests;
    std::vector<Qwest*> availableQwests;
    std::vector<Qwest*> allQwests;
    std::vector<Qwest*> nextQuests;
    std::vector<Qwest*>& testQwests() { return allQwests; }

    bool TaskSelectionAvailable() const { return !MassacreTaskActive; }
    bool TimeQwestActive() const { return CurrentTimeQwest != nullptr; }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // Takes a quest built elsewhere (tests, tools) into the hub's care.
    Qwest* AddQwest(std::unique_ptr<Qwest> quest);

    void StartQwest(Qwest* quest);
    void QwestResolved(Qwest* quest);
    // Back on the map at once.
    void QwestFailed(Qwest* quest);
    // Back on the map after 10 s.
    void HardQuestFailed(Qwest* quest);
    // Not placed again until ResetQwestCancel.
    void QwestCancel(Qwest* quest);
    void ResetQwestCancel(Qwest* quest) { PlaceQuestOnMap(quest); }
    // Nothing for a quest whose name is already placed or active.
    void PlaceQuestOnMap(Qwest* quest);
    void ToggleQwestMark(Qwest* quest, bool on);
    void RefreshQwestArrow();
    void SaveAchievements();

    // True while the hub goes with its scene: the tasks' points go with it.
    bool Releasing() const { return releasing; }

    bool IsActive(const Qwest* quest) const;
    bool IsAvailable(const Qwest* quest) const;

    static constexpr float HardFailReplaceDelay = 10;

private:
    template <class Call>
    void Forward(const Call& call);
    void MoveMarkOff(const Qwest* quest);
    void EndTimedQuest(const Qwest* quest);
    void PutBackAfterFailedStart(Qwest* quest);
    Engine::Routine PlaceLater(Qwest* quest, float delay);

    GameEvent ownReceiver;
    IEvent* receiver = &ownReceiver;
    std::vector<std::unique_ptr<Qwest>> ownedQwests;
    // One snapshot of the active quests per nesting level of event delivery,
    // kept between deliveries so that a delivery allocates nothing.
    std::deque<std::vector<Qwest*>> snapshots;
    size_t deliveryDepth = 0;
    bool releasing = false;
};

}  // namespace Game::GlobalComponent::Qwest
