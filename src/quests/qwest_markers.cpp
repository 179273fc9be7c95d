/*
 * Turns the player's position in the world into quest progress and points the way to the marked
 * quest's target. A start marker asks through the shared permission panel, and the answer runs one
 * of two callbacks: yes starts the quest and gives the marker up, no hides the marker for a while.
 * Target points report to the hub's event receiver together with the task they belong to. The
 * panel holds one question at a time and pauses the game until it is answered, while the arrow
 * looks up its target again on every physics step.
 */
#include "quests/qwest_markers.h"

#include "core/gameplay_utils.h"
#include "core/pool_manager.h"
#include "platform/event_record.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/character_sensor.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "quests/qwest_tasks.h"
#include "vehicles/drivable_vehicle.h"

#include <cmath>

namespace Game::GlobalComponent::Qwest {

namespace {
void ReturnOrDestroy(Engine::GameObject* object) {
    if (!object) return;
    PoolManager* pool = PoolManager::InstanceOrNull();
    // The object is destroyed when there is no pool or the pool doesn't take it, so it leaves the
    // scene either way.
    if (!pool || !pool->ReturnToPool(object)) Engine::Destroy(object);
}
}  // namespace

// ---------------------------------------------------------------- start marker

bool QwestStart::StartsWithSteal() const {
    // Only the first task counts; a later task of this kind doesn't let a car trigger the marker.
    return Qwest && !Qwest->TasksList.empty() && dynamic_cast<StealAVehicleTask*>(Qwest->TasksList.front());
}

void QwestStart::Check(Engine::Collider& other) {
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    // While a timed quest runs no other quest is offered, and the marker stays in place for later.
    if (!hub || hub->TimeQwestActive() || !Qwest) return;
    bool sensor = other.GetComponent<CharacterSensor>() != nullptr;
    Engine::Rigidbody* body = other.AttachedRigidbody();
    // A vehicle counts only for a quest that begins with stealing one, and only with the player
    // somewhere beneath its rigidbody, so passing traffic doesn't raise the question.
    bool driving = StartsWithSteal() && body && body->GetComponentInChildren<Player>();
    if (!sensor && !driving) return;
    if (!PermissionPanel::HasInstance()) return;
    // The callbacks hold this reference and not the bare pointer, since the marker may be gone by
    // the time the player answers; both look it up again.
    Engine::Ref<QwestStart> marker(this);
    // Taken now: the first start returns the marker, which clears its quest.
    ::Game::GlobalComponent::Qwest::Qwest* quest = Qwest;
    PermissionPanel::Instance().GetPermission(
        Question,
        [marker, quest] {
            GameEventManager* hub = GameEventManager::InstanceOrNull();
            if (!hub) return;
            // One start and one return whichever test applied (the car's
            // counts only when the sensor's did not).
            try {
                // An exception from the start is logged and goes no further. Otherwise it would
                // skip the return of the marker and the panel's Hide, and the game would stay
                // paused.
                hub->StartQwest(quest);
            } catch (const std::exception& e) {
                Engine::Debug::LogError(std::string("Exception: ") + e.what());
            }
            if (QwestStart* m = marker.Get()) ReturnOrDestroy(m->GetGameObject());
        },
        [marker] {
            if (QwestStart* m = marker.Get()) {
                PermissionPanel& panel = PermissionPanel::Instance();
                // ResetQuest reads QuestPoint, so it must be set first. The delay runs as a
                // routine of the panel and not of the marker, which is inactive during that time.
                panel.QuestPoint = m->GetGameObject();
                panel.ResetQuest();
            }
        });
}

// ---------------------------------------------------------------- target points

void QwestPoint::OnTriggerEnter(Engine::Collider& other) {
    if (!other.GetComponent<CharacterSensor>()) return;
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    if (!hub) return;
    // The task is passed on from a local copy, and the member is cleared before the object goes
    // back, so a point reused from the pool doesn't start with an old task.
    BaseTask* task = Task;
    hub->Event().PointReachedEvent(transform().Position(), task);
    Task = nullptr;
    ReturnOrDestroy(GetGameObject());
}

void QwestVehiclePoint::OnTriggerEnter(Engine::Collider& other) {
    if (!other.GetComponent<CharacterSource>()) return;
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    // Arriving on foot isn't reported. This point keeps its task and stays in place after a
    // report, unlike the one above, so a further entry reports again.
    if (!access || !hub || !access->IsDrivingAVehicle()) return;
    hub->Event().PointReachedByVehicleEvent(transform().Position(), Task, access->LastDrivableVehicle.Get());
}

void QwestVehiclePoint::SetRadius(float triggerRadius) {
    // Without a sphere collider the radius is ignored.
    if (auto* sphere = GetComponent<Engine::SphereCollider>()) sphere->SetRadius(triggerRadius);
}

// ---------------------------------------------------------------- permission panel

void PermissionPanel::Fields(Engine::FieldVisitor& v) {
    v.Field("MessageText", MessageText);
    v.Field("YesButton", YesButton);
    v.Field("NoButton", NoButton);
    v.Field("PermissionPanelObj", PermissionPanelObj);
}

void PermissionPanel::OnEnable() {
    // The returned handles are kept because OnDisable needs them to remove exactly these
    // listeners; without that, each new enabling would add another call per click.
    if (Engine::Button* yes = YesButton.Get()) yesListener = yes->onClick.AddListener([this] { Yes(); });
    if (Engine::Button* no = NoButton.Get()) noListener = no->onClick.AddListener([this] { No(); });
}

void PermissionPanel::OnDisable() {
    if (Engine::Button* yes = YesButton.Get()) yes->onClick.RemoveListener(yesListener);
    if (Engine::Button* no = NoButton.Get()) no->onClick.RemoveListener(noListener);
}

void PermissionPanel::GetPermission(const std::string& message, std::function<void()> onYesAction,
                                    std::function<void()> onNoAction) {
    if (Engine::Text* text = MessageText.Get()) text->SetText(message);
    // Replaced even when the same question is already open, so the answer goes to the latest
    // caller.
    YesAction = std::move(onYesAction);
    NoAction = std::move(onNoAction);
    // A start marker sets its question again on every physics step the player
    // stays in it, the frame's steps after the pause included: the question
    // already open is not put to the player a second time.
    const bool again = Shown() && asked_ == message;
    asked_ = message;
    if (!again && Engine::EventRecord::Enabled()) Engine::EventRecord::Add("question", {{"text", message}});
    Show();
}

void PermissionPanel::Show() {
    if (Engine::GameObject* panel = PermissionPanelObj.Get()) panel->SetActive(true);
    // Show may run again while the panel is open. The game is then already paused, so this branch
    // is skipped and timeWasFrozen keeps its value from the first call.
    if (!GameplayUtils::OnPause()) {
        GameplayUtils::PauseGame();
        timeWasFrozen = true;
    }
}

bool PermissionPanel::Shown() const {
    const Engine::GameObject* panel = PermissionPanelObj.Get();
    return panel && panel->ActiveSelf();
}

void PermissionPanel::Hide() {
    // Resumes only a pause taken by this panel; one that was there before the question stays.
    if (timeWasFrozen) GameplayUtils::ResumeGame();
    if (Engine::GameObject* panel = PermissionPanelObj.Get()) panel->SetActive(false);
    timeWasFrozen = false;
    YesAction = nullptr;
    NoAction = nullptr;
    // Forgotten on closing, so the same question counts as new the next time it is asked.
    asked_.clear();
}

void PermissionPanel::Yes() {
    if (Engine::EventRecord::Enabled()) Engine::EventRecord::Add("answer", {{"answer", "yes"}});
    // Run from a copy, because the action may lead to code that replaces or clears YesAction,
    // which would destroy the function while it runs. Hide comes last, so the quest starts while
    // the game is still paused.
    std::function<void()> action = YesAction;
    if (action) action();
    Hide();
}

void PermissionPanel::No() {
    if (Engine::EventRecord::Enabled()) Engine::EventRecord::Add("answer", {{"answer", "no"}});
    std::function<void()> action = NoAction;
    if (action) action();
    Hide();
}

void PermissionPanel::ResetQuest() {
    if (Engine::GameObject* point = QuestPoint.Get()) StartRoutine(HideQuestPoint(point));
}

Engine::Routine PermissionPanel::HideQuestPoint(Engine::Ref<Engine::GameObject> point) {
    // The point is looked up both before and after the wait, since it can be destroyed meanwhile.
    // Turned off, it can't ask again at once while the player still stands in it.
    if (Engine::GameObject* p = point.Get()) p->SetActive(false);
    co_await Engine::WaitForSeconds(HideTime);
    if (Engine::GameObject* p = point.Get()) p->SetActive(true);
}

// ---------------------------------------------------------------- direction arrow

void DirectionArrow::Fields(Engine::FieldVisitor& v) {
    v.Field("Shift", Shift);
    v.Field("AnimSpeed", AnimSpeed);
}

void DirectionArrow::Start() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    Player* hero = access ? access->Player() : nullptr;
    // Without a player the offset passed is zero.
    RefreshShift(hero ? hero->NPCShootVectorOffset() : Engine::Vector3());
}

void DirectionArrow::ShowView(bool show) {
    if (show == showing) return;
    showing = show;
    // Only the children are switched: turning off the arrow's own object would stop FixedUpdate,
    // and with it the check that shows the arrow again.
    for (Engine::Transform* child : transform().Children()) child->gameObject().SetActive(show);
}

void DirectionArrow::FixedUpdate() {
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    Engine::Transform* target = hub && hub->MarkedQwest ? hub->MarkedQwest->GetQwestTarget() : nullptr;
    // The arrow stays awake to come back for the next marked target.
    ShowView(target != nullptr);
    if (!target) return;
    // The arrow swings along its own forward axis: at animValue 0 it is AmpValue ahead, at half of
    // Pi in the middle, and at Pi the same distance behind.
    Engine::Vector3 bob = transform().Forward() * (std::cos(animValue) * AmpValue);
    PlayerInteractionsManager* access = PlayerInteractionsManager::InstanceOrNull();
    Player* hero = access ? access->Player() : nullptr;
    if (access && access->IsDrivingAVehicle()) {
        DrivableVehicle* vehicle = access->LastDrivableVehicle.Get();
        const Game::Vehicle::VehicleSpecific* part = vehicle->VehicleSpecificPrefab.Get();
        Engine::Vector3 offset = part ? part->ArrowPosOffset : Engine::Vector3();
        // The offset is in the vehicle's local space, so the arrow keeps its place on the car as
        // it turns.
        transform().SetPosition(vehicle->transform().TransformPoint(offset) + bob);
    } else if (Engine::Transform* hips = hero ? hero->GetRagdollHips() : nullptr) {
        // Eased toward the ragdoll, which can fling far in one step.
        Engine::Vector3 goal = hips->Position() + Shift + bob;
        // With a physics step of 0.02 seconds the rate is 0.1, a tenth of the remaining way per
        // step. The clamp keeps a long step from overshooting.
        float rate = Engine::Mathf::Clamp01(5 * Engine::Time::FixedDeltaTime());
        transform().SetPosition(Engine::Vector3::Lerp(transform().Position(), goal, rate));
    } else if (hero) {
        transform().SetPosition(hero->transform().Position() + currShift + bob);
    }
    // Turned after the move, because the direction depends on the new position.
    transform().LookAt(target->Position());
    animValue += AnimSpeed;
    // The cosine is -1 at both Pi and -Pi, so the wrap causes no visible jump.
    if (animValue > Pi) animValue = -Pi;
}

ENGINE_REGISTER(QwestStart);
ENGINE_REGISTER(QwestPoint);
ENGINE_REGISTER(QwestVehiclePoint);
ENGINE_REGISTER(DirectionArrow);
ENGINE_REGISTER(PermissionPanel, {
    t.methods["Yes"] = ENGINE_METHOD(PermissionPanel, Yes);
    t.methods["No"] = ENGINE_METHOD(PermissionPanel, No);
});

}  // namespace Game::GlobalComponent::Qwest
