/*
 * Takes quests from map marker to completion and passes game events to their current tasks. Awake
 * builds and owns the quests and places those that are not done and whose parent, if any, is.
 * StartQwest moves a quest from availableQwests to ActiveQwests; completing it offers its children
 * or, if repeatable, itself again, and failing puts it back. A running timed quest is the one that
 * hears events, and it blocks other starts. The ways out check IsActive first, so a second call
 * for the same quest does nothing. Achievements are set up in Awake, loaded in Start and saved at
 * pauses and exits.
 */
#include "quests/game_event_manager.h"

#include "core/point_sound_manager.h"
#include "core/pool_manager.h"
#include "quests/quest_builders.h"
#include "quests/qwest.h"
#include "quests/qwest_hud.h"
#include "quests/qwest_markers.h"
#include "quests/qwest_profile.h"
#include "services/ads_manager.h"
#include "services/mission_complete_analytics.h"
#include "ui/in_game_log_manager.h"
#include "ui/ui_game.h"
#include "world/collection_pick_ups_manager.h"
#include "world/mark_for_mini_map.h"
#include "world/quest_pick_up.h"
#include "world/ui_mark_manager.h"

#include <algorithm>

namespace Game::GlobalComponent::Qwest {

// ---------------------------------------------------------------- the interface's defaults

void IEvent::PlayerDeadEvent(SuicideAchievment::DethType) {}
// Empty bodies let a listener override just the events it waits for.
void IEvent::NpcKilledEvent(Engine::Vector3, Faction, HitEntity*, HitEntity*) {}
void IEvent::PickedQwestItemEvent(Engine::Vector3, QwestPickupType, BaseTask*) {}
void IEvent::PointReachedEvent(Engine::Vector3, BaseTask*) {}
void IEvent::PointReachedByVehicleEvent(Engine::Vector3, BaseTask*, DrivableVehicle*) {}
void IEvent::GetIntoVehicleEvent(DrivableVehicle*) {}
void IEvent::GetOutVehicleEvent(DrivableVehicle*) {}
void IEvent::PickUpCollectionEvent(const std::string&) {}
void IEvent::GetLevelEvent(int) {}
void IEvent::GetShopEvent() {}
void IEvent::VehicleDrawingEvent(DrivableVehicle*) {}

// ---------------------------------------------------------------- the receiver

template <class Call>
void GameEventManager::Forward(const Call& call) {
    // Quests started or ended by a task during the delivery do not change it.
    if (deliveryDepth == snapshots.size()) snapshots.emplace_back();
    // One list per nesting level. If a task raises an event while another is being delivered, the
    // outer loop uses snapshots[0] and the inner one snapshots[1], so the inner delivery does not
    // overwrite the list being walked.
    std::vector<Qwest*>& snapshot = snapshots[deliveryDepth];
    snapshot.assign(ActiveQwests.begin(), ActiveQwests.end());
    ++deliveryDepth;
    // Lowers the depth even when a task throws; otherwise later deliveries would keep taking
    // deeper slots.
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{deliveryDepth};
    for (Qwest* quest : snapshot) {
        // Checked per quest and not once before the loop, so a timed quest started by one task
        // silences the rest of this delivery.
        if (TimeQwestActive() && quest != CurrentTimeQwest) continue;
        // A quest whose start failed has no task to hear.
        if (BaseTask* task = quest->currentTask) call(*task);
    }
}

// The receiver's methods hold no logic of their own: the timed-quest filter and the test for a
// missing task are in Forward.
void GameEventManager::GameEvent::PlayerDeadEvent(SuicideAchievment::DethType type) {
    hub_.Forward([type](BaseTask& t) { t.PlayerDeadEvent(type); });
}
void GameEventManager::GameEvent::NpcKilledEvent(Engine::Vector3 position, Faction npcFaction, HitEntity* victim,
                                                 HitEntity* killer) {
    // Capturing by reference works because Forward runs the lambda before it returns and does not
    // keep it.
    hub_.Forward([&](BaseTask& t) { t.NpcKilledEvent(position, npcFaction, victim, killer); });
}
void GameEventManager::GameEvent::PickedQwestItemEvent(Engine::Vector3 position, QwestPickupType pickupType,
                                                       BaseTask* relatedTask) {
    hub_.Forward([&](BaseTask& t) { t.PickedQwestItemEvent(position, pickupType, relatedTask); });
}
void GameEventManager::GameEvent::PointReachedEvent(Engine::Vector3 position, BaseTask* task) {
    hub_.Forward([&](BaseTask& t) { t.PointReachedEvent(position, task); });
}
void GameEventManager::GameEvent::PointReachedByVehicleEvent(Engine::Vector3 position, BaseTask* task,
                                                             DrivableVehicle* vehicle) {
    hub_.Forward([&](BaseTask& t) { t.PointReachedByVehicleEvent(position, task, vehicle); });
}
void GameEventManager::GameEvent::GetIntoVehicleEvent(DrivableVehicle* vehicle) {
    hub_.Forward([vehicle](BaseTask& t) { t.GetIntoVehicleEvent(vehicle); });
}
void GameEventManager::GameEvent::GetOutVehicleEvent(DrivableVehicle* vehicle) {
    hub_.Forward([vehicle](BaseTask& t) { t.GetOutVehicleEvent(vehicle); });
}
void GameEventManager::GameEvent::BuyItemEvent(GameItem* item) {
    hub_.Forward([item](BaseTask& t) { t.BuyItemEvent(item); });
}

// ---------------------------------------------------------------- creation and frames

GameEventManager::GameEventManager() : ownReceiver(*this) {}
GameEventManager::~GameEventManager() = default;

void GameEventManager::Fields(Engine::FieldVisitor& v) {
    v.Field("_MissionAnalyticsObj", _MissionAnalyticsObj);
    v.Field("MMMark", MMMark);
    v.Field("MapMarksListTransform", MapMarksListTransform);
    v.Field("questPickUps", questPickUps);
    v.Field("QwestStartPrefab", QwestStartPrefab);
    v.Field("QwestPointPrefab", QwestPointPrefab);
    v.Field("QwestVehiclePointPrefab", QwestVehiclePointPrefab);
    v.Field("AchievmentsReset", AchievmentsReset);
    v.Field("achievementData", achievementData);
    v.Field("QuestCancelBtn", QuestCancelBtn);
}

void GameEventManager::Awake() {
    // The analytics object and the HUD listeners are set up by the object that claims the
    // instance, so a duplicate does not add them a second time.
    if (ClaimInstance(this, false, Duplicate::Keep)) {
        if (Engine::GameObject* analytics = _MissionAnalyticsObj.Get()) Engine::Instantiate(analytics);
        if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) {
            hud->OnExitInMenu.AddFor(this, [this] { SaveAchievements(); });
            hud->OnPausePanelOpen.AddFor(this, [this] { SaveAchievements(); });
        }
    }
    if (Engine::Transform* marks = MapMarksListTransform.Get())
        for (MarkForMiniMap* mark : marks->GetComponentsInChildren<MarkForMiniMap>()) mark->HideIcon();

    std::vector<std::unique_ptr<Qwest>> built;
    try {
        // The race city has its own set of quests.
        if (Engine::SceneManager::GetActiveScene().Name() == "RaceCity")
            built = NewLevelsRaceCars::GetNewLevels();
        else
            built = NewLevels().GetNewLevels();
    } catch (const std::exception& e) {
        // A failure while building leaves the scene without quests but lets Awake go on to the
        // achievements.
        Engine::Debug::LogError(std::string("GameEventManager: the quests cannot be built: ") + e.what());
        built.clear();
    }
    for (auto& quest : built) AddQwest(std::move(quest));
    for (Qwest* quest : allQwests) {
        // The title is copied into the listener, which then does not reach back into the quest.
        std::string title = quest->QwestTitle;
        quest->OnCompleted.Add([title] {
            if (MissionCompleteAnalytics* analytics = MissionCompleteAnalytics::Instance())
                analytics->OnComplete(title);
        });
    }
    if (!allQwests.empty()) {
        QwestProfile::StatusDictionary status = QwestProfile::QwestStatus();
        for (Qwest* quest : allQwests) {
            // The status lists finished quests by name. In a chain A, B, C with A done, A is
            // skipped, B is placed, and C waits because B is not listed. A repeatable quest is not
            // written there by QwestResolved, so it is offered again in the next session.
            if (status.count(quest->Name)) continue;
            if (quest->ParentQwest && !status.count(quest->ParentQwest->Name)) continue;
            PlaceQuestOnMap(quest);
        }
    }

    allAchievements.clear();
    activeAchievements.clear();
    if (AchievementData* data = achievementData.Get())
        for (const auto& ref : data->achievements)
            if (Achievement* achievement = ref.Get()) {
                achievement->Init();
                allAchievements.push_back(achievement);
            }
    // Saves before Start has loaded anything, so that the freshly initialised state is what gets
    // stored.
    if (AchievmentsReset) SaveAchievements();
}

// Whether an achievement is done is known after loading, so the active list is filled here and not
// in Awake.
void GameEventManager::Start() {
    for (Achievement* achievement : allAchievements) achievement->LoadAchiev();
    for (Achievement* achievement : allAchievements)
        if (!achievement->achiveParams.isDone) activeAchievements.push_back(achievement);
}

void GameEventManager::Update() {
    MarkForMiniMap* mark = MMMark.Get();
    if (!mark) return;
    // Something else may have switched the mark off; it is brought back before being moved, and a
    // missing target hides its icon, not the object.
    if (!mark->gameObject().ActiveInHierarchy() || !mark->Enabled()) {
        mark->gameObject().SetActive(true);
        mark->SetEnabled(true);
    }
    // Asked again each frame, since the target changes as the quest moves from task to task.
    Engine::Transform* target = MarkedQwest ? MarkedQwest->GetQwestTarget() : nullptr;
    if (target) {
        mark->transform().SetPosition(target->Position());
        mark->ShowIcon();
    } else {
        mark->HideIcon();
    }
}

void GameEventManager::OnApplicationPause(bool paused) {
    // On mobile platforms a paused application may be ended without a further notice, so progress
    // is saved now.
    if (paused) SaveAchievements();
}

void GameEventManager::OnApplicationQuit() { SaveAchievements(); }

void GameEventManager::OnDestroy() {
    // Tasks listen to long-lived and static events (the registry's kills,
    // rooms, races, combos); none may be called once the scene is gone.
    releasing = true;
    // The list is copied and emptied before the tasks are cancelled: a task that reports back
    // finds its quest inactive, and the loop does not walk a changing list.
    std::vector<Qwest*> active = ActiveQwests;
    ActiveQwests.clear();
    for (Qwest* quest : active) {
        if (BaseTask* task = quest->currentTask) {
            try {
                task->Cancel();
            } catch (const std::exception& e) {
                // One task that throws must not keep the others from dropping their listeners.
                Engine::Debug::LogWarning(std::string("GameEventManager: releasing a task: ") + e.what());
            }
        }
    }
    MarkedQwest = CurrentTimeQwest = nullptr;
}

// ownedQwests keeps the quest alive; the other lists hold plain pointers, so erasing a quest from
// them does not destroy it.
Qwest* GameEventManager::AddQwest(std::unique_ptr<Qwest> quest) {
    Qwest* raw = quest.get();
    ownedQwests.push_back(std::move(quest));
    allQwests.push_back(raw);
    return raw;
}

void GameEventManager::SaveAchievements() {
    for (Achievement* achievement : allAchievements) achievement->SaveAchiev();
    if (CollectionPickUpsManager* collections = CollectionPickUpsManager::Instance()) collections->SaveCollections();
}

// ---------------------------------------------------------------- placing and marks

bool GameEventManager::IsActive(const Qwest* quest) const {
    // Compares pointers, so a copy with the same name does not count as active. PlaceQuestOnMap
    // compares names instead.
    return std::find(ActiveQwests.begin(), ActiveQwests.end(), quest) != ActiveQwests.end();
}

bool GameEventManager::IsAvailable(const Qwest* quest) const {
    return std::find(availableQwests.begin(), availableQwests.end(), quest) != availableQwests.end();
}

namespace {
bool HasName(const std::vector<Qwest*>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const Qwest* q) { return q->Name == name; });
}
}  // namespace

void GameEventManager::PlaceQuestOnMap(Qwest* quest) {
    // The tree's child quests are copies of the top-level ones: names tell them apart.
    if (!quest || HasName(availableQwests, quest->Name) || HasName(ActiveQwests, quest->Name)) return;
    availableQwests.push_back(quest);
    PoolManager& pool = PoolManager::Instance();
    QwestStart* marker = pool.GetFromPool(QwestStartPrefab.Get());
    Engine::Ref<QwestStart> self(marker);
    // Markers are reused, so the quest is cleared before one goes back to the pool; otherwise the
    // next user would get a marker still tied to the old quest.
    pool.AddBeforeReturnEvent(marker, PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
                                  if (QwestStart* m = self.Get()) m->Qwest = nullptr;
                              }));
    marker->Qwest = quest;
    // The parent is set first, since the local scale below is relative to it.
    marker->transform().SetParent(&transform());
    marker->transform().SetPosition(quest->StartPosition);
    // The added 1 keeps the marker at normal size without an extra radius: 0 gives scale 1, and 4
    // gives scale 5.
    float s = quest->AdditionalStartPointRadius + 1;
    marker->transform().SetLocalScale(Engine::Vector3(s, s, s));
    ToggleQwestMark(quest, true);
}

void GameEventManager::ToggleQwestMark(Qwest* quest, bool on) {
    // An id of -1 means the quest has no mark of its own on the map.
    if (!quest || quest->MMMarkId == -1) return;
    if (!quest->MarkForMiniMap) {
        Engine::Transform* list = MapMarksListTransform.Get();
        // The id is a child index in the marks list: with 6 children, 0 to 5 are valid and others
        // are ignored. The mark found is kept in the quest, so the lookup is not repeated.
        if (!list || quest->MMMarkId < 0 || quest->MMMarkId >= list->ChildCount()) return;
        quest->MarkForMiniMap = list->GetChild(quest->MMMarkId)->GetGameObject()->GetComponent<::MarkForMiniMap>();
    }
    ::MarkForMiniMap* mark = quest->MarkForMiniMap.Get();
    if (!mark) return;
    if (on) {
        mark->transform().SetPosition(quest->StartPosition);
        mark->gameObject().SetActive(true);
        mark->ShowIcon();
    } else {
        mark->HideIcon();
        mark->gameObject().SetActive(false);
    }
}

void GameEventManager::RefreshQwestArrow() {
    if (!UIMarkManager::InstanceExist()) return;
    UIMarkManager& marks = UIMarkManager::Instance();
    Engine::Transform* target = MarkedQwest ? MarkedQwest->GetQwestTarget() : nullptr;
    // The arrow needs both a target and the player's setting. Call this after MarkedQwest changes,
    // or the arrow keeps pointing at the old target.
    if (target && QwestProfile::QwestArrow()) {
        marks.SetTargetStaticMark(target);
        marks.ActivateStaticMark(true);
    } else {
        marks.ActivateStaticMark(false);
    }
}

// Call it after the quest has left ActiveQwests. With A and B active and A marked, erasing A first
// lets the mark pass to B; otherwise the front could be A again.
void GameEventManager::MoveMarkOff(const Qwest* quest) {
    if (quest != MarkedQwest) return;
    MarkedQwest = ActiveQwests.empty() ? nullptr : ActiveQwests.front();
    RefreshQwestArrow();
}

void GameEventManager::EndTimedQuest(const Qwest* quest) {
    // A countdown left running for an ended quest would fail it again after
    // it is started anew.
    if (QwestTimerManager* timer = QwestTimerManager::InstanceOrNull(); timer && timer->currentQwest == quest)
        timer->QwestCanceled(const_cast<Qwest*>(quest));
    // The clip and CurrentTimeQwest belong to the timed quest; the end of any other quest leaves
    // them as they are.
    if (quest != CurrentTimeQwest) return;
    CurrentTimeQwest = nullptr;
    if (BackgroundMusic* music = BackgroundMusic::instance()) music->StopTimeQuestClip();
}

// ---------------------------------------------------------------- the lifecycle

void GameEventManager::StartQwest(Qwest* quest) {
    // Just a quest waiting on the map can start, and none while a timed one runs.
    if (TimeQwestActive() || !IsAvailable(quest)) return;
    // Off the map before the first task starts: a quest may end inside Init.
    std::erase(availableQwests, quest);
    ToggleQwestMark(quest, false);
    ActiveQwests.push_back(quest);
    try {
        quest->Init();
    } catch (...) {
        // Undoes the steps above so the player can try again, then lets the caller see the error.
        PutBackAfterFailedStart(quest);
        throw;
    }
    // Init may already have completed or failed the quest, and an ended quest must not take the
    // mark, the clip or the timed state.
    if (!IsActive(quest)) return;
    MarkedQwest = quest;
    RefreshQwestArrow();
    if (quest->IsTimeQwest()) {
        MarkedQwest = CurrentTimeQwest = quest;
        if (BackgroundMusic* music = BackgroundMusic::instance()) music->PlayTimeQuestClip();
    }
}

void GameEventManager::PutBackAfterFailedStart(Qwest* quest) {
    // Erased before the task is cancelled, so that a call back from the task finds the quest
    // inactive and does not end it a second time.
    std::erase(ActiveQwests, quest);
    if (BaseTask* task = quest->currentTask) {
        try {
            // An error here is swallowed, because StartQwest is about to rethrow the one that made
            // the start fail.
            task->Cancel();
        } catch (const std::exception&) {}
    }
    // Forward skips a quest without a current task.
    quest->currentTask = nullptr;
    // Init may have started the countdown before it threw, so it is stopped here along with the
    // cancel button.
    if (QwestTimerManager* timer = QwestTimerManager::InstanceOrNull(); timer && timer->currentQwest == quest) {
        timer->EndCountdown();
        if (Engine::GameObject* button = QuestCancelBtn.Get()) button->SetActive(false);
    }
    MoveMarkOff(quest);
    PlaceQuestOnMap(quest);
}

void GameEventManager::QwestResolved(Qwest* quest) {
    if (!IsActive(quest)) return;
    // A quest completed while another runs timed is resolved too; the timed
    // quest keeps its state, clip and cancel button.
    bool otherTimed = TimeQwestActive() && CurrentTimeQwest != quest;
    // otherTimed has to be worked out before this call, which may clear CurrentTimeQwest.
    EndTimedQuest(quest);
    if (!otherTimed)
        if (Engine::GameObject* button = QuestCancelBtn.Get()) button->SetActive(false);
    nextQuests.clear();
    std::erase(ActiveQwests, quest);
    // A repeatable quest offers itself again and is not recorded as done, so its children are not
    // offered from here.
    if (quest->RepeatableQuest) {
        nextQuests.push_back(quest);
    } else {
        QwestProfile::StatusDictionary status = QwestProfile::QwestStatus();
        if (!status.count(quest->Name)) {
            status[quest->Name] = true;
            QwestProfile::SetQwestStatus(status);
        }
        // A child already done (listed under two parents) is not offered again.
        for (Qwest* child : quest->QwestTree)
            if (child->RepeatableQuest || !status.count(child->Name)) nextQuests.push_back(child);
    }
    // Runs after the quest has left ActiveQwests, because PlaceQuestOnMap refuses a name that is
    // still active; a repeatable quest would otherwise not return.
    for (Qwest* next : nextQuests) PlaceQuestOnMap(next);
    MoveMarkOff(quest);
    AdsManager::ShowFullscreenAd(gameObject().Name());
}

void GameEventManager::QwestFailed(Qwest* quest) {
    if (!IsActive(quest)) return;
    // A failed quest closes its task through Finished, while HardQuestFailed and QwestCancel use
    // Cancel.
    if (BaseTask* task = quest->currentTask) task->Finished();
    std::erase(ActiveQwests, quest);
    MoveMarkOff(quest);
    // Back on the map at once, unlike after HardQuestFailed, and after the erase, since an active
    // name would be refused.
    PlaceQuestOnMap(quest);
    InGameLogManager::Instance().RegisterNewMessage(MessageType::QuestFailed, quest->QwestTitle);
    if (PointSoundManager* sounds = PointSoundManager::Instance())
        sounds->PlaySoundAtPoint(Engine::Vector3(), std::string("QwestFailed"));
    EndTimedQuest(quest);
    if (Engine::GameObject* button = QuestCancelBtn.Get()) button->SetActive(false);
}

void GameEventManager::HardQuestFailed(Qwest* quest) {
    if (!IsActive(quest)) return;
    if (BaseTask* task = quest->currentTask) task->Cancel();
    std::erase(ActiveQwests, quest);
    MoveMarkOff(quest);
    // During the delay the quest is in neither list, so it can be neither started nor ended.
    StartRoutine(PlaceLater(quest, HardFailReplaceDelay));
    InGameLogManager::Instance().RegisterNewMessage(MessageType::QuestItem, quest->QwestTitle + " canceled");
    if (PointSoundManager* sounds = PointSoundManager::Instance())
        sounds->PlaySoundAtPoint(Engine::Vector3(), std::string("QwestFailed"));
    EndTimedQuest(quest);
    // What the cancelled quest left placed (a point a task let go of) goes
    // back to the pool; the points of other quests stay.
    auto release = [quest](auto* point) {
        if (!point->Task || point->Task->CurrentQwest != quest) return;
        // Cleared before the point goes back to the pool, so its next user does not inherit the
        // old task.
        point->Task = nullptr;
        PoolManager* pool = PoolManager::InstanceOrNull();
        // A point the pool does not take back is destroyed, so that none is left in the scene.
        if (!pool || !pool->ReturnToPool(point)) Engine::Destroy(point->GetGameObject());
    };
    for (QwestPoint* point : Engine::FindObjectsOfType<QwestPoint>()) release(point);
    for (QwestVehiclePoint* point : Engine::FindObjectsOfType<QwestVehiclePoint>()) release(point);
}

Engine::Routine GameEventManager::PlaceLater(Qwest* quest, float delay) {
    co_await Engine::WaitForSeconds(delay);
    // If the quest was placed by another path during the wait, the name check in PlaceQuestOnMap
    // makes this call do nothing.
    PlaceQuestOnMap(quest);
}

void GameEventManager::QwestCancel(Qwest* quest) {
    if (!IsActive(quest)) return;
    if (BaseTask* task = quest->currentTask) task->Cancel();
    // Same order as the other ways out: the task lets go first, then the quest leaves the list,
    // and then the mark can pass to one of the rest.
    std::erase(ActiveQwests, quest);
    MoveMarkOff(quest);
    InGameLogManager::Instance().RegisterNewMessage(MessageType::QuestItem, quest->QwestTitle + " canceled");
    EndTimedQuest(quest);
}

ENGINE_REGISTER(GameEventManager);

}  // namespace Game::GlobalComponent::Qwest
