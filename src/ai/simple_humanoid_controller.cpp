/*
 * Steers a calm NPC by turning it towards MovePoint and switching the "Walk" animation on or off.
 * Init must bind the NPC before Update does anything, and DeInit releases it again. The pedestrian
 * adds a slower loop that watches isMoving, which Update maintains, and uses it to tell arrival
 * from blockage and to choose the next MovePoint on the sidewalk graph. A hit on the NPC's status
 * hands control to the smart controller, with the disturber as its personal target.
 */
#include "ai/simple_humanoid_controller.h"

#include "ai/base_status_npc.h"
#include "ai/smart_humanoid_controller.h"
#include "core/game_manager.h"
#include "platform/log.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/traffic_manager.h"

#include <limits>

using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficManager;

// ---------------------------------------------------------------- SimpleHumanoidController

void SimpleHumanoidController::Fields(Engine::FieldVisitor& v) {
    BaseControllerNPC::Fields(v);
    v.Field("DebugLog_SimpleHumanoidController", DebugLog_SimpleHumanoidController);
    v.Field("StoppingDistance", StoppingDistance);
    v.Field("RotateSpeed", RotateSpeed);
    v.Field("ObstacleSensor", ObstacleSensor);
}

// MovePoint starts at the NPC's own position, so the distance is zero and the NPC stands until it
// is given a destination. The status is remembered separately so that DeInit unsubscribes from the
// very object subscribed to here. An NPC without a status still walks but does not react to hits.
void SimpleHumanoidController::Init(BaseNPC* controlledNPC) {
    BaseControllerNPC::Init(controlledNPC);
    MovePoint = controlledNPC->transform().Position();
    BaseStatusNPC* status = controlledNPC->StatusNpc.Get();
    if (!status) return;
    status->OnHitEvent.Add(this, &SimpleHumanoidController::BecomeSmartOnHit);
    subscribedStatus = status;
}

void SimpleHumanoidController::DeInit() {
    // Also in the tower scene: a pooled copy that kept its NPC and its hit
    // subscription would, reused elsewhere, turn the first NPC aggressive.
    if (BaseStatusNPC* status = subscribedStatus.Get())
        status->OnHitEvent.Remove(this, &SimpleHumanoidController::BecomeSmartOnHit);
    subscribedStatus = nullptr;
    isMoving = false;
    BaseControllerNPC::DeInit();
}

// A missing obstacle sensor counts as a clear way. The NPC keeps turning towards the point even
// while it is blocked or has arrived; only the walk depends on isMoving.
void SimpleHumanoidController::Update() {
    BaseNPC* npc = currentControlledNpc.Get();
    if (!isInited || !npc) return;
    DummyNPCSensor* sensor = ObstacleSensor.Get();
    float distance = Engine::Vector3::Distance(npc->transform().Position(), MovePoint);
    isMoving = distance > StoppingDistance && (!sensor || sensor->CanMove());
    LerpLookToPoint(MovePoint);
    if (isMoving)
        MoveToPoint(MovePoint);
    else
        StayOnPosition();
}

void SimpleHumanoidController::MoveToPoint(Engine::Vector3 point) {
    MovePoint = point;
    BaseNPC* npc = currentControlledNpc.Get();
    if (Engine::Animator* animator = npc ? npc->NPCAnimator.Get() : nullptr) animator->SetBool("Walk", true);
}

void SimpleHumanoidController::StayOnPosition() {
    BaseNPC* npc = currentControlledNpc.Get();
    if (Engine::Animator* animator = npc ? npc->NPCAnimator.Get() : nullptr) animator->SetBool("Walk", false);
}

// Turns by a share of the remaining angle that grows as the angle shrinks, so the turn finishes
// instead of creeping towards its end.
void SimpleHumanoidController::LerpLookToPoint(Engine::Vector3 point) {
    BaseNPC* npc = currentControlledNpc.Get();
    if (!npc) return;
    Engine::Transform& t = npc->transform();
    Engine::Vector3 d = (point - t.Position()).Normalized();
    Engine::Vector3 forward = t.Forward();
    // Maps the angle to 0 when facing the point, 0.5 at a right angle and 1 when facing away. With
    // RotateSpeed 1 and a frame of 0.02 s, a right angle gives a step of 0.02 / 0.5 = 0.04, or 3.6
    // of the 90 degrees.
    float k = (1 - Engine::Vector3::Dot(d, forward)) / 2;
    // Already facing the point: the division below would be by zero.
    if (k <= std::numeric_limits<float>::denorm_min()) return;
    float step = Engine::Mathf::Min(1.0f, RotateSpeed * Engine::Time::DeltaTime() / k);
    Engine::Vector3 next = Engine::Vector3::Slerp(forward, d, step);
    if (next.SqrMagnitude() > 0) t.SetRotation(Engine::Quaternion::LookRotation(next));
}

// ChangeController hands the new controller back through its second argument. If that is not a
// SmartHumanoidController, the cast yields null and no target is set. The disturber may be null,
// which the log line allows for.
void SimpleHumanoidController::BecomeSmartOnHit(HitEntity* disturber) {
    BaseNPC* npc = currentControlledNpc.Get();
    if (!npc) return;
    BaseControllerNPC* controller = nullptr;
    npc->ChangeController(BaseNPC::NPCControllerType::Smart, controller);
    auto* smart = dynamic_cast<SmartHumanoidController*>(controller);
    if (!smart) return;
    smart->InitBackToDummyLogic();
    if (DebugLog_SimpleHumanoidController && Game::GlobalComponent::GameManager::ShowDebugs)
        Engine::Debug::Log("Disturber: " + (disturber ? disturber->gameObject().Name() : std::string("none")));
    smart->AddPersonalTarget(disturber);
}

// ---------------------------------------------------------------- PedestrianHumanoidController

void PedestrianHumanoidController::Awake() {
    slowUpdateProc.emplace([this] { SlowUpdate(); }, 0.5f);
}

void PedestrianHumanoidController::FixedUpdate() {
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
}

void PedestrianHumanoidController::Init(BaseNPC* controlledNPC) {
    SimpleHumanoidController::Init(controlledNPC);
    // A route set earlier through InitPedestrianPath is kept; only a pedestrian without one
    // searches for its nearest point.
    if (currentFromPoint) return;
    TrafficManager* traffic = TrafficManager::InstanceOrNull();
    currentFromPoint = traffic ? traffic->FindClosestPedestrianPoint(controlledNPC->transform().Position()) : nullptr;
    // With no sidewalk point in its sector the pedestrian stands for good.
    if (!currentFromPoint) return;
    // Lanes count from 1, like the default of currentLine: a draw of 0 gives lane 1.
    currentLine = Engine::Random::Range(0, currentFromPoint->LineCount) + 1;
    currentToPoint = TrafficManager::BestDestinationPoint(currentFromPoint);
    // Both ends of the route are dropped together, because SlowUpdate tests only currentFromPoint
    // before using the pair.
    if (!currentToPoint) {
        currentFromPoint = nullptr;
        return;
    }
    RecalcMovePoint();
}

void PedestrianHumanoidController::InitPedestrianPath(const RoadPoint* from, const RoadPoint* to, int line) {
    currentFromPoint = from;
    currentToPoint = to;
    currentLine = line;
    RecalcMovePoint();
}

// Only the far end of the lane segment becomes the destination; the computed start is not used.
// The standing timer restarts with each call, so a new route gets the full timeout.
void PedestrianHumanoidController::RecalcMovePoint() {
    TrafficManager* traffic = TrafficManager::InstanceOrNull();
    if (traffic && currentFromPoint && currentToPoint) {
        Engine::Vector3 start, end;
        traffic->CalcTargetSidewalkPoint(currentFromPoint, currentToPoint, currentLine, start, end);
        MovePoint = end;
    }
    stayingTime = 0;
}

// Clearing the route makes the next Init look for a sidewalk point near the new position.
void PedestrianHumanoidController::DeInit() {
    currentFromPoint = nullptr;
    currentToPoint = nullptr;
    SimpleHumanoidController::DeInit();
}

void PedestrianHumanoidController::SlowUpdate() {
    if (!currentFromPoint || !isInited) return;
    DummyNPCSensor* sensor = ObstacleSensor.Get();
    bool sensorAllows = !sensor || sensor->CanMove();
    // Standing although the sensor reports a clear way means the point has been reached, so the
    // route moves on by one leg.
    if (!isMoving && sensorAllows) {
        TrafficManager::GetNextRoute(currentFromPoint, currentToPoint, currentLine);
        RecalcMovePoint();
    }
    // Reached when the way stays blocked: the pedestrian turns back along the same lane. With
    // steps of 0.5 s the timer holds 4.0 after eight blocked runs, which is not yet above
    // StayTimeout; the ninth makes it 4.5 and the tenth swaps the ends.
    if (stayingTime > StayTimeout) {
        std::swap(currentFromPoint, currentToPoint);
        RecalcMovePoint();
    }
    if (isMoving)
        stayingTime = 0;
    else
        stayingTime += slowUpdateProc->DeltaTime();
}

ENGINE_REGISTER(SimpleHumanoidController, {});
ENGINE_REGISTER(PedestrianHumanoidController, {});
