/*
 * Finds a vehicle to offer the player, puts the character into it, fits it to the seat and brings
 * it out again; it also teleports the player. A scan run from FixedUpdate points
 * LastDrivableVehicle at the vehicle on offer, and entry, seating and exit all work on that
 * reference. InteractionWithVehicle starts the drive and raises MovePlayerToVehicle, after which
 * Update slides the body to its entry point. While the animation controller's tweakStart is up,
 * LateUpdate bends the character's bones into the driver's pose. That fit hangs the hips under the
 * vehicle's rig, so the exits must hand them back to the character's own skeleton. TellSeated sets
 * inVehicle and the exits clear it.
 */
#include "player/player_interactions_manager.h"

#include "camera/camera_manager.h"
#include "camera/camera_mode.h"
#include "core/game_manager.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/ui.h"
#include "player/animation_controller.h"
#include "player/controls.h"
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_manager.h"
#include "player/ragdoll_status.h"
#include "player/super_kick.h"
#include "player/surface_sensor.h"
#include "quests/game_event_manager.h"
#include "ui/in_game_log_manager.h"
#include "vehicles/drivable_bike.h"
#include "vehicles/drivable_helicopter.h"
#include "vehicles/drivable_motorbike.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/dummy_driver.h"
#include "vehicles/radio_manager.h"
#include "vehicles/vehicle_list_names.h"
#include "world/mini_map.h"

#include <algorithm>
#include <stdexcept>
#include <string>

using Engine::Quaternion;
using Engine::Transform;
using Engine::Vector3;
using Game::GlobalComponent::Qwest::GameEventManager;
using Game::Vehicle::DrivableVehicle;
using Game::Vehicle::VehicleType;

namespace {

// Called after inVehicle has changed, on entry and on exit alike. Without an event manager it does
// nothing.
void RefreshQwestArrow() {
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->RefreshQwestArrow();
}

// A bone anywhere under the root, by name.
Transform* FindBone(Transform* root, std::string_view name) {
    // Depth first, with the root itself included: among bones of the same name, the one in the
    // earliest branch wins. A null root gives null, so lookups can be chained, as when the hips
    // are sought under a metarig that was not found.
    if (!root) return nullptr;
    if (root->Name() == name) return root;
    for (Transform* child : root->Children())
        if (Transform* found = FindBone(child, name)) return found;
    return nullptr;
}

// Asks the vehicle's own prefab part and not the bound controller, so the answer does not depend
// on anyone driving.
bool HasRadio(const DrivableVehicle& vehicle) {
    const Game::Vehicle::VehicleSpecific* part = vehicle.VehicleSpecificPrefab.Get();
    return part && part->HasRadio;
}

// A vehicle without a rigid body counts as standing still.
float BodySpeed(DrivableVehicle& vehicle) {
    Engine::Rigidbody* body = vehicle.MainRigidbody();
    return body ? body->Velocity().Magnitude() : 0;
}

}  // namespace

void SpritesForGetInButton::Fields(Engine::FieldVisitor& v) {
    v.Field("Car", Car);
    v.Field("Motorbike", Motorbike);
    v.Field("Bicycle", Bicycle);
    v.Field("Tank", Tank);
    v.Field("Copter", Copter);
    v.Field("Mech", Mech);
    v.Field("Boat", Boat);
}

// Null means there is no picture for the type; SwitchInOutVehicleButtons then leaves the button's
// present picture in place.
Engine::Sprite* SpritesForGetInButton::For(VehicleType type) const {
    switch (type) {
    case VehicleType::Car: return Car.Get();
    case VehicleType::Motorbike: return Motorbike.Get();
    case VehicleType::Bicycle: return Bicycle.Get();
    case VehicleType::Tank: return Tank.Get();
    case VehicleType::Copter: return Copter.Get();
    case VehicleType::Mech: return Mech.Get();
    case VehicleType::Boat: return Boat.Get();
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- set-up

void PlayerInteractionsManager::Awake() { ClaimInstance(this, false, Duplicate::Keep); }

// The bone references and TweakingTic are working state as well: entry looks the bones up again
// and FitIntoSeat overwrites the tic, so values supplied here hold only until then.
void PlayerInteractionsManager::Fields(Engine::FieldVisitor& v) {
    v.Field("MovePlayerToVehicleSpeed", MovePlayerToVehicleSpeed);
    v.Field("RotatePlayerToVehicleSpeed", RotatePlayerToVehicleSpeed);
    v.Field("GetInVehicleButton", GetInVehicleButton);
    v.Field("GetOutVehicleButton", GetOutVehicleButton);
    v.Field("GetInSprites", GetInSprites);
    v.Field("skeletonOfCharacter", skeletonOfCharacter);
    v.Field("characterHips", characterHips);
    v.Field("skeletonInVehicle", skeletonInVehicle);
    v.Field("driverHips", driverHips);
    v.Field("TweakingTic", TweakingTic);
    v.Field("GetInMetroButton", GetInMetroButton);
}

void PlayerInteractionsManager::Start() {
    // Keeps the configured value, since FitIntoSeat replaces TweakingTic with the one of the
    // current vehicle.
    defoultTic = TweakingTic;
    slowUpdateProc.emplace([this] { ChooseNearestVehicle(); }, 0.1f);
}

void PlayerInteractionsManager::FixedUpdate() {
    // The scan object is created in Start, so it can still be absent here.
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
}

void PlayerInteractionsManager::Update() {
    // Repeats each frame until SlideOntoSeat lowers the flag, on arrival or when something it
    // needs is missing.
    if (MovePlayerToVehicle) SlideOntoSeat();
}

void PlayerInteractionsManager::LateUpdate() {
    ::AnimationController* controller = animationController();
    // This class only ever lowers tweakStart: FitIntoSeat does so when its time is up,
    // StopTweakingSkeleton does so early. The test also guarantees FitIntoSeat a controller that
    // is not null.
    if (controller && controller->tweakStart) FitIntoSeat();
}

// Keeps the list free of nulls and duplicates, in order of arrival. ChooseNearestVehicle depends
// on that order, as it measures the others against the front entry, and it also drops entries that
// are destroyed or too far away.
void PlayerInteractionsManager::NewNearestVehicle(Game::Vehicle::DrivableVehicle* vehicle) {
    if (!vehicle) return;
    for (const auto& listed : nearestVehicles)
        if (listed.Get() == vehicle) return;
    nearestVehicles.emplace_back(vehicle);
}

::Player* PlayerInteractionsManager::Player() const {
    PlayerManager* manager = PlayerManager::Instance();
    return manager ? manager->Player() : nullptr;
}

::AnimationController* PlayerInteractionsManager::animationController() const {
    PlayerManager* manager = PlayerManager::Instance();
    return manager ? manager->AnimationController() : nullptr;
}

// Judged by the controller bound to the last vehicle and not by inVehicle. The two can differ in
// the middle of an entry, where Drive runs well before TellSeated sets the flag.
bool PlayerInteractionsManager::IsDrivingAVehicle() const {
    const Game::Vehicle::DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    return vehicle && vehicle->controller;
}

// A running massacre task or a recharging weapon forbids boarding; a missing manager forbids
// nothing. The scan asks this to hide the get-in button and InteractionWithVehicle asks again, so
// a walk begun while it was allowed can still end in a refusal.
bool PlayerInteractionsManager::InteractionsAllowed() const {
    using Game::GlobalComponent::Qwest::GameEventManager;
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    if (hub && hub->MassacreTaskActive) return false;
    PlayerManager* manager = PlayerManager::Instance();
    return !(manager && manager->WeaponIsRecharging());
}

// The vehicle's position comes first, then the hips of a current ragdoll, then the player's own
// transform. Without a player the result is a default vector.
Engine::Vector3 PlayerInteractionsManager::GetPlayerPosition() const {
    if (IsDrivingAVehicle()) return LastDrivableVehicle->transform().Position();
    ::Player* hero = Player();
    if (!hero) return {};
    if (Engine::Transform* hips = hero->GetRagdollHips(); hips && hero->CurrentRagdoll()) return hips->Position();
    return hero->transform().Position();
}

// True means the request was taken, not that the player has arrived: the routine may wait a long
// time for the player to be free. A newer request replaces one still running, so the last
// destination wins.
bool PlayerInteractionsManager::TeleportPlayerToPosition(Engine::Vector3 position, Engine::Quaternion rotation) {
    if (!Player()) return false;
    if (teleport_.IsRunning()) StopRoutine(teleport_);
    teleport_ = StartRoutine(Teleport(position, rotation));
    return true;
}

// ---------------------------------------------------------------- the vehicle to offer

void PlayerInteractionsManager::ChooseNearestVehicle() {
    ::Player* hero = Player();
    // Dead references go first, because everything below dereferences the entries without testing
    // them.
    std::erase_if(nearestVehicles, [](const auto& listed) { return !listed; });
    if (nearestVehicles.empty() || !InteractionsAllowed()) {
        if (inVehicle) {
            // The sensor is off at the wheel: the get-out button stays as it is.
            currentStateForGetInButton = false;
            if (Engine::GameObject* button = GetInVehicleButton.Get()) button->SetActive(false);
            return;
        }
        SwitchInOutVehicleButtons(false, false, false);
        return;
    }
    Vector3 at = hero ? hero->transform().Position() : Vector3();
    auto distance = [at](DrivableVehicle* vehicle) { return Vector3::Distance(at, vehicle->transform().Position()); };
    // A lone vehicle that cannot be entered falls through to the loop below, which may drop it for
    // distance but does not offer it.
    if (nearestVehicles.size() == 1 && nearestVehicles.front()->IsAbleToEnter()) {
        DrivableVehicle* only = nearestVehicles.front().Get();
        // The limit itself counts as too far, here and in the loop below.
        if (distance(only) < distanceForDisableGetIn) {
            LastDrivableVehicle = only;
            SwitchInOutVehicleButtons(true, false, false);
        } else {
            nearestVehicles.clear();
            SwitchInOutVehicleButtons(false, false, false);
        }
        return;
    }
    // Several vehicles may be in reach during a walk. InteractionWithVehicle boards whatever
    // LastDrivableVehicle names, so a new choice now could seat the player in a vehicle other than
    // the one walked to.
    if (hero && hero->MoveToCar) return;
    float first = distance(nearestVehicles.front().Get());
    std::vector<DrivableVehicle*> far;
    for (const auto& listed : nearestVehicles) {
        DrivableVehicle* vehicle = listed.Get();
        float d = distance(vehicle);
        if (d >= distanceForDisableGetIn) {
            // Collected now and erased after the loop, since erasing here would invalidate the
            // iteration.
            far.push_back(vehicle);
        } else if (d <= first && vehicle->IsAbleToEnter()) {
            LastDrivableVehicle = vehicle;
            SwitchInOutVehicleButtons(true, false, false);
        }
    }
    std::erase_if(nearestVehicles,
                  [&far](const auto& listed) { return std::find(far.begin(), far.end(), listed.Get()) != far.end(); });
}

// ---------------------------------------------------------------- the buttons

void PlayerInteractionsManager::SwitchInOutVehicleButtons(bool vehicleIn, bool vehicleOut, bool wait) {
    ::Player* hero = Player();
    // For a transformer nothing changes at all, neither the buttons nor the remembered state nor a
    // pending switch.
    if (hero && hero->IsTransformer) return;
    if (!GetInVehicleButton || !GetOutVehicleButton) {
        Engine::Debug::LogWarning(MissingButtonsWarning);
        return;
    }
    // Recorded at once even when the display waits: ButtonsAfterDelay reads this field at the end
    // of the delay, so the newest value is the one shown.
    currentStateForGetInButton = vehicleIn;
    if (DrivableVehicle* vehicle = LastDrivableVehicle.Get())
        if (Engine::Sprite* picture = GetInSprites.For(vehicle->GetVehicleType()))
            if (auto* image = GetInVehicleButton->GetComponent<Engine::Image>()) image->SetSprite(picture);
    // After an exit outFromCar makes every call wait, including the scan's own calls with wait
    // false. Say an exit asks for the get-in button and the next scan finds no vehicle: the scan
    // sets currentStateForGetInButton to false, the delay runs on, and at its end both buttons are
    // hidden.
    if (wait || outFromCar) {
        // One switch waits at a time: a later call gives it its values, not a new delay.
        bool waiting = pendingButtons_.has_value();
        pendingButtons_ = PendingButtons{vehicleOut};
        if (!waiting) buttons_ = StartRoutine(ButtonsAfterDelay());
        return;
    }
    ShowButtons(vehicleIn, vehicleOut);
}

Engine::Routine PlayerInteractionsManager::ButtonsAfterDelay() {
    co_await Engine::WaitForSeconds(waitingTimeForVehicleButtons);
    // Read after the wait, so calls made in the meantime count. Clearing the pending values then
    // lets the next delayed call start a routine of its own.
    bool getOut = pendingButtons_ ? pendingButtons_->getOut : false;
    pendingButtons_.reset();
    ShowButtons(currentStateForGetInButton, getOut);
    // From here on, calls without wait take effect immediately again.
    outFromCar = false;
}

void PlayerInteractionsManager::ShowButtons(bool getIn, bool getOut) {
    if (Engine::GameObject* button = GetInVehicleButton.Get()) button->SetActive(getIn);
    if (Engine::GameObject* button = GetOutVehicleButton.Get()) button->SetActive(getOut);
}

// Puts only the flags and the buttons into the state after an exit. The body, the camera and the
// vehicle are left as they are.
void PlayerInteractionsManager::ResetGetInOutButtons() {
    SwitchInOutVehicleButtons(true, false, true);
    outFromCar = true;
    inVehicle = false;
    sitInVehicle = false;
}

// ---------------------------------------------------------------- getting in

bool PlayerInteractionsManager::IsPossibleGetOut() const {
    // Leaving is refused while the body is still sliding or the bones are still being fitted, as
    // those steps would go on pulling the character towards the seat. DieInCar lowers both flags
    // first so as to pass this test. A missing animation controller does not block the exit.
    const ::AnimationController* controller = animationController();
    return LastDrivableVehicle && !(controller && controller->tweakStart) && inVehicle && !MovePlayerToVehicle;
}

bool PlayerInteractionsManager::IsAbleToInteractWithVehicle() const {
    DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    return vehicle && vehicle->IsAbleToEnter();
}

void PlayerInteractionsManager::GetIntoVehicle() {
    DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    ::Player* hero = Player();
    ::AnimationController* controller = animationController();
    if (!vehicle || !hero || !controller) return;
    // A second press during the slide, the fit or the ride is ignored.
    if (controller->tweakStart || inVehicle || MovePlayerToVehicle || !vehicle->IsAbleToEnter()) return;
    // Entry starts only from the ground and outside a super kick.
    if (SuperKick::isInKickState || !controller->AnimOnGround()) return;
    if (!hero->Enabled() || !hero->gameObject().ActiveInHierarchy()) return;
    switch (vehicle->GetVehicleType()) {
    case VehicleType::Car: CarEntry(vehicle); break;
    case VehicleType::Motorbike: MotorcycleEntry(vehicle); break;
    case VehicleType::Bicycle: BicycleEntry(vehicle); break;
    case VehicleType::Copter: {
        // A helicopter standing in water ignores the press; one without a sensor counts as dry.
        const ::WaterSensor* sensor = vehicle->WaterSensor.Get();
        if (!(sensor && sensor->InWater())) HelicopterEntry(vehicle);
        break;
    }
    case VehicleType::Tank:
    case VehicleType::Mech:
        // No walk and no visible rider here: the model is hidden and boarding happens on the spot.
        // ExitByType and the deep-water exit show the model again.
        if (Engine::GameObject* model = hero->rootModel.Get()) model->SetActive(false);
        InteractionWithVehicle();
        break;
    default: break;
    }
}

void PlayerInteractionsManager::StartWalk(DrivableVehicle* vehicle, int entryPoint) {
    ::Player* hero = Player();
    // Without an entry point there is no walk, and no obstacle is added either.
    Transform* point = vehicle ? vehicle->EnterFromPoint(entryPoint) : nullptr;
    if (!hero || !point) return;
    // These fields only give the player a goal; nothing here moves the body. The goal is a
    // transform and not a copied position.
    hero->MoveToCar = true;
    hero->CarToMove = point;
    // The limit for FitIntoSeat's timer, in the same unit as the frame times it adds up.
    tweakTimeOut = 3;
    // Only a walk carves the vehicle out of the navigation mesh.
    AddObstacle(vehicle);
}

void PlayerInteractionsManager::CarEntry(DrivableVehicle* vehicle) {
    ::Player* hero = Player();
    Vector3 offset;
    // With the door blocked there is nowhere to walk to, so the player boards from where he
    // stands. The player is not tested here: GetIntoVehicle has already done that.
    if (vehicle->IsDoorBlockedOffset(hero->BlockedLayerMask, &hero->transform(), offset, true)) {
        InteractionWithVehicle();
        return;
    }
    StartWalk(vehicle, 0);
    skeletonOfCharacter = FindBone(&hero->transform(), "metarig");
}

void PlayerInteractionsManager::BicycleEntry(DrivableVehicle* vehicle) {
    // Drops the roll and keeps pitch and heading: angles of (10, 90, 35) become (10, 90, 0).
    // Freezing rotation about Z then stops the bicycle from tipping over while the player walks
    // up.
    Vector3 e = vehicle->transform().EulerAngles();
    vehicle->transform().SetRotation(Quaternion::Euler(e.x, e.y, 0));
    if (Engine::Rigidbody* body = vehicle->MainRigidbody())
        body->SetConstraints(Engine::RigidbodyConstraints::FreezeRotationZ);
    StartWalk(vehicle, 0);
}

void PlayerInteractionsManager::MotorcycleEntry(DrivableVehicle* vehicle) {
    Transform& t = vehicle->transform();
    // 0.2 is the cosine of about 78 degrees. A motorcycle tilted that far or further counts as
    // lying down and is first moved one unit along its own up axis, to give it room to be righted.
    if (Vector3::Dot(t.Up(), Vector3::Up()) <= 0.2f) t.SetPosition(t.Position() + t.Up());
    for (auto* wheel : vehicle->GetComponentsInChildren<Game::Vehicle::SimpleWheelController>())
        wheel->ResetWheelCollider();
    // The target lies on its own forward line, so the heading stays and only the roll can change.
    t.LookAt(t.Position() + t.Forward() * 2);
    if (Engine::Rigidbody* body = vehicle->MainRigidbody()) {
        // Holds the motorcycle upright and still for the walk. A jump at speed lifts the
        // constraint again in ExitByType.
        body->SetConstraints(Engine::RigidbodyConstraints::FreezeRotationZ);
        body->SetVelocity(Vector3::Zero());
    }
    ::Player* hero = Player();
    // Entry point 0 is on the left and 1 on the right. SlideOntoSeat makes the same choice later,
    // so the two must stay in agreement.
    StartWalk(vehicle, vehicle->PointOnTheLeft(hero->transform().Position()) ? 0 : 1);
}

void PlayerInteractionsManager::HelicopterEntry(DrivableVehicle* vehicle) {
    StartWalk(vehicle, 0);
    Vector3 e = vehicle->transform().EulerAngles();
    vehicle->transform().SetRotation(Quaternion::Euler(e.x, e.y, 0));
}

// Only a vehicle that reports an obstacle added is listed, so RemoveObstacles undoes just what was
// done here.
void PlayerInteractionsManager::AddObstacle(DrivableVehicle* vehicle) {
    if (vehicle && vehicle->AddObstacle()) vehiclesWithObstacles.emplace_back(vehicle);
}

void PlayerInteractionsManager::RemoveObstacles() {
    for (const auto& listed : vehiclesWithObstacles)
        if (DrivableVehicle* vehicle = listed.Get()) vehicle->RemoveObstacle();
    // Emptied so that a later entry does not take the same obstacles away twice.
    vehiclesWithObstacles.clear();
}

// Finds the hips whose pose the character copies. For a bike it also stores the rig in
// skeletonInVehicle, which SwitchSkeletons uses. Other vehicles reach their skeleton through the
// bound controller, so Drive must have run before; any missing link gives null, and the fit is
// then skipped.
Transform* PlayerInteractionsManager::GetDriverHips(DrivableVehicle* vehicle) {
    if (!vehicle) return nullptr;
    if (auto* bike = dynamic_cast<Game::Vehicle::DrivableBike*>(vehicle)) {
        skeletonInVehicle = bike->metarig;
        Transform* rig = bike->metarig.Get();
        return rig ? rig->Find("hips") : nullptr;
    }
    const Game::Vehicle::VehicleController* bound = vehicle->controller.Get();
    const Game::Vehicle::VehicleSpecific* part = bound ? bound->VehicleSpecific.Get() : nullptr;
    Transform* skeleton = part ? part->PlayerSkeleton() : nullptr;
    Transform* rig = skeleton ? skeleton->Find("metarig") : nullptr;
    return rig ? rig->Find("hips") : nullptr;
}

// Boards LastDrivableVehicle. Everything that can refuse is tested before the first change, so a
// refusal leaves flags, obstacles and parents untouched.
void PlayerInteractionsManager::InteractionWithVehicle() {
    DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    ::Player* hero = Player();
    if (!InteractionsAllowed() || !vehicle || !hero) return;
    RemoveObstacles();
    Game::Vehicle::DummyDriver* dummy = vehicle->GetComponentInChildren<Game::Vehicle::DummyDriver>();
    // True only for a living driver in the seat. It is settled before Drive and before
    // InitOutOfVehicle, and SlideOntoSeat uses it later to pick the entry point.
    forceEnter = dummy && !dummy->DriverDead && dummy->HaveDriver();
    bool motorcycle = vehicle->GetVehicleType() == VehicleType::Motorbike;
    if (HasRadio(*vehicle))
        if (auto* radio = Game::GlobalComponent::RadioManager::Instance()) radio->EnableRadio();
    MovePlayerToVehicle = true;
    // Must come before GetDriverHips and Animate, as both depend on the controller bound to the
    // vehicle.
    vehicle->Drive(hero);
    skeletonOfCharacter = FindBone(&hero->transform(), "metarig");
    characterHips = FindBone(skeletonOfCharacter.Get(), "hips");
    driverHips = GetDriverHips(vehicle);
    // As a child of the vehicle the body moves along with it, during the slide too.
    hero->transform().SetParent(vehicle->GetTransform());
    hero->GetInOutVehicle(true, forceEnter, vehicle, false);
    if (Game::Vehicle::VehicleController* bound = vehicle->controller.Get()) bound->Animate(vehicle);
    hero->ProceedDriverStatus(vehicle, true, motorcycle && dummy ? GetInMotorcycleAnimationLength : 0);
    ClearNearestVehicle();
    // Hides the get-in button and shows the get-out one, both after the delay.
    SwitchInOutVehicleButtons(false, true, true);
    if (dummy) dummy->InitOutOfVehicle(forceEnter, hero, motorcycle);
    TellSeated(vehicle);
}

// Shared ending of both ways in. inVehicle is set before the quest arrow is refreshed, and from
// then on IsPossibleGetOut depends only on the slide and the fit being over. A vehicle without a
// part is logged as None.
void PlayerInteractionsManager::TellSeated(DrivableVehicle* vehicle) {
    const Game::Vehicle::VehicleSpecific* part = vehicle->VehicleSpecificPrefab.Get();
    if (auto* log = Game::GlobalComponent::InGameLogManager::InstanceOrNull())
        log->RegisterNewMessage(Game::GlobalComponent::MessageType::SitInCar,
                                Game::Vehicle::VehicleListName(part ? part->Name : Game::Vehicle::VehicleList::None));
    if (MiniMap* map = MiniMap::Instance()) map->SetTarget(vehicle->GetGameObject());
    inVehicle = true;
    RefreshQwestArrow();
}

// ---------------------------------------------------------------- the seat

void PlayerInteractionsManager::SlideOntoSeat() {
    DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    ::Player* hero = Player();
    // The flag has to fall here and below when no point is found: left up, it would bring Update
    // back each frame and keep IsPossibleGetOut false.
    if (!vehicle || !hero) {
        MovePlayerToVehicle = false;
        return;
    }
    bool motorcycle = vehicle->GetVehicleType() == VehicleType::Motorbike;
    // A motorcycle uses 0 from the left and 1 from the right, even when its rider is thrown off.
    // Any other vehicle uses 3 when a driver is being pulled out and 0 otherwise.
    int index = 0;
    if (forceEnter && !motorcycle)
        index = 3;
    else if (motorcycle && !vehicle->PointOnTheLeft(hero->transform().Position()))
        index = 1;
    Transform* point = vehicle->EnterFromPoint(index);
    if (!point) {
        MovePlayerToVehicle = false;
        return;
    }
    Transform& body = hero->transform();
    // A share of the distance still left, not of the whole way. With a speed of 5 and a frame of
    // 0.02 it is 0.1; a frame of 0.5 would give 2.5 and is clamped to 1, so the body cannot
    // overshoot.
    float share = Engine::Mathf::Clamp01(Engine::Time::DeltaTime() * MovePlayerToVehicleSpeed);
    body.SetPosition(Vector3::Lerp(body.Position(), point->Position(), share));
    body.SetRotation(Quaternion::Slerp(body.Rotation(), point->Rotation(), RotatePlayerToVehicleSpeed));
    // Ever smaller steps would approach the point without quite reaching it, so the rest is
    // jumped. The length is squared: 0.1 stands for about 0.32 units.
    if ((body.Position() - point->Position()).SqrMagnitude() < 0.1f) {
        MovePlayerToVehicle = false;
        body.SetPositionAndRotation(point->Position(), point->Rotation());
        // An active navigation agent would go on steering the transform against the seat.
        if (Engine::NavMeshAgent* agent = hero->agent.Get()) agent->SetEnabled(false);
    }
}

void PlayerInteractionsManager::FitIntoSeat() {
    ::AnimationController* controller = animationController();
    DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    // Switched off on every frame of the fit, because a running animator would write its own pose
    // over the bones set below.
    if (Engine::Animator* animator = controller->MainAnimator()) animator->SetEnabled(false);
    // The timer is compared before the frame is added. With a limit of 3 and frames of 0.5 it
    // reads 3.0 on the seventh call, which is not above the limit, and 3.5 on the eighth, which
    // ends the fit. That last call still moves the bones.
    if (tweakTimer > tweakTimeOut) {
        controller->tweakStart = false;
        tweakTimer = 0;
        sitInVehicle = true;
        SetEnabled(true);
    } else {
        tweakTimer += Engine::Time::DeltaTime();
    }
    if (vehicle) TweakingTic = vehicle->ToSitPositionLerpTic;
    // The hips go first, since every other bone hangs from them and is only rotated.
    MoveCharacterToSitPosition(characterHips.Get(), driverHips.Get(), TweakingTic);
    TweakingSkeleton(characterHips.Get(), driverHips.Get(), TweakingTic);
}

void PlayerInteractionsManager::MoveCharacterToSitPosition(Transform* character, Transform* sample, float tic) {
    if (!character || !sample) return;
    // Takes the hips out of the character's own skeleton so that they ride with the vehicle.
    // ResetCharacterHipsParent is the way back and has to run on exit.
    character->SetParent(sample->Parent());
    if (tic < 1) {
        // Each call covers a share of what is left: at a tic of 0.2, 0.8 of the distance remains
        // after one call and 0.64 after two. A tic of 1 or more puts the hips in place at once,
        // which InstantEnterVehicle relies on.
        character->SetPosition(Vector3::Lerp(character->Position(), sample->Position(), Engine::Mathf::Clamp01(tic)));
        character->SetRotation(Quaternion::Slerp(character->Rotation(), sample->Rotation(), tic));
    } else {
        character->SetPositionAndRotation(sample->Position(), sample->Rotation());
    }
}

namespace {

// Walks both skeletons in step, pairing children by name. Only rotations are copied, so the
// character keeps its own bone lengths. A bone with no namesake keeps its rotation relative to its
// parent, as does everything below it, and of several namesakes the first is used.
void FitBones(Transform* character, Transform* sample, float tic) {
    character->SetRotation(tic < 1 ? Quaternion::Slerp(character->Rotation(), sample->Rotation(), tic)
                                   : sample->Rotation());
    for (Transform* child : character->Children())
        for (Transform* namesake : sample->Children())
            if (namesake->Name() == child->Name()) {
                FitBones(child, namesake, tic);
                break;
            }
}

}  // namespace

void PlayerInteractionsManager::TweakingSkeleton(Transform* character, Transform* sample, float tic) {
    if (!character || !sample) return;
    FitBones(character, sample, tic);
    const DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    VehicleType type = vehicle ? vehicle->GetVehicleType() : VehicleType::None;
    // Riders of motorcycles and bicycles count as seated only when FitIntoSeat's time is up;
    // everyone else does from the first fitted frame.
    if (type != VehicleType::Motorbike && type != VehicleType::Bicycle) sitInVehicle = true;
}

// Breaks the fit off without marking the player as seated.
void PlayerInteractionsManager::StopTweakingSkeleton() {
    if (::AnimationController* controller = animationController()) controller->tweakStart = false;
}

// Undoes the reparenting of MoveCharacterToSitPosition. It does nothing until both bones have been
// found, so it can be called before any ride.
void PlayerInteractionsManager::ResetCharacterHipsParent() {
    Transform* hips = characterHips.Get();
    Transform* skeleton = skeletonOfCharacter.Get();
    if (hips && skeleton) hips->SetParent(skeleton);
}

// Works on the rider's hands of a motorcycle and ignores other vehicles, so FitIntoSeat can call
// it without testing the type.
void PlayerInteractionsManager::SetEnabled(bool on) {
    DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    if (!vehicle || vehicle->GetVehicleType() != VehicleType::Motorbike) return;
    if (auto* motorbike = dynamic_cast<Game::Vehicle::DrivableMotorbike*>(vehicle)) motorbike->SetRiderHandsEnabled(on);
}

// With on, the character's skeleton goes beside the bike's rig; otherwise it returns to the model,
// or to the player itself if there is no model. The animator is rebound after the move, so that it
// sees the bones where they now hang.
void PlayerInteractionsManager::SwitchSkeletons(bool on, bool rebind) {
    ::Player* hero = Player();
    Transform* skeleton = skeletonOfCharacter.Get();
    if (!hero || !skeleton) return;
    if (on) {
        Transform* bikeRig = skeletonInVehicle.Get();
        if (bikeRig) skeleton->SetParent(bikeRig->Parent());
        if (rebind && bikeRig)
            if (auto* animator = bikeRig->GetComponentInParent<Engine::Animator>()) animator->Rebind();
        return;
    }
    Engine::GameObject* model = hero->rootModel.Get();
    skeleton->SetParent(model ? model->GetTransform() : &hero->transform());
    if (rebind)
        if (auto* animator = model ? model->GetComponent<Engine::Animator>() : nullptr) animator->Rebind();
    // Clears the offset left over from the ride, so the skeleton sits at its new parent's origin.
    skeleton->SetLocalPosition(Vector3::Zero());
    skeleton->SetLocalRotation(Quaternion::Identity());
}

// ---------------------------------------------------------------- getting out

void PlayerInteractionsManager::GetOutFromVehicle(bool isRaggdol) {
    // This also guarantees that LastDrivableVehicle is set, which is why the vehicle is not tested
    // below.
    if (!IsPossibleGetOut()) return;
    DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    ::Player* hero = Player();
    if (!hero) return;
    // Deep water overrides the exits by type: no jump at speed and no stopping of the vehicle. The
    // model is shown whatever the type, since a tank or mech has hidden it.
    if (vehicle->DeepInWater) {
        hero->transform().SetParent(nullptr);
        ResetCharacterHipsParent();
        if (Engine::GameObject* model = hero->rootModel.Get()) model->SetActive(true);
        hero->GetInOutVehicle(false, false, vehicle, true);
        hero->ResetRotation();
    } else {
        ExitByType(vehicle, isRaggdol);
    }
    if (HasRadio(*vehicle))
        if (auto* radio = Game::GlobalComponent::RadioManager::Instance()) radio->DisableRadio();
    if (auto* cameras = Game::Character::CameraManager::Instance()) {
        cameras->ResetCameraMode();
        if (CameraMode* current = cameras->GetCurrentCameraMode()) current->SetCameraConfigMode("Default");
        // After a ragdoll exit the camera is not pointed at the player's own transform.
        if (!isRaggdol) cameras->SetCameraTarget(&hero->transform());
    }
    Controls::SetControlsSubPanel(ControlsType::Character, 0);
    if (MiniMap* map = MiniMap::Instance()) map->ResetTarget();
    // Comes after the exit by type, which still works with the bound controller.
    vehicle->GetOut();
    hero->ProceedDriverStatus(vehicle, false, 0);
    if (vehicle->IsAbleToEnter()) SwitchInOutVehicleButtons(true, false, true);
    // Set even when no button was asked for: the next scan then starts the delay instead of
    // changing the buttons at once.
    outFromCar = true;
    inVehicle = false;
    RefreshQwestArrow();
    sitInVehicle = false;
}

void PlayerInteractionsManager::ExitByType(DrivableVehicle* vehicle, bool isRaggdol) {
    ::Player* hero = Player();
    // Taken before any branch stops the vehicle, as the choice between stepping out and jumping
    // rests on it.
    float speed = BodySpeed(*vehicle);
    Game::Vehicle::VehicleController* bound = vehicle->controller.Get();
    switch (vehicle->GetVehicleType()) {
    case VehicleType::Car: {
        bool crash = bound && !bound->EnabledToExit();
        // A jump needs both the speed and an exit animation. A fast car without the animation
        // takes the ordinary way out, which stops the car first; the jump leaves it rolling.
        if (speed >= DropFromSpeedCar && vehicle->HasExitAnimation()) {
            ResetCharacterHipsParent();
            hero->JumpOutFromVehicle(true, JumpOutFromCarAnimationLenght, true, true, false, false, vehicle);
        } else {
            if (bound) bound->StopVehicle(true);
            ResetCharacterHipsParent();
            hero->GetInOutVehicle(false, false, vehicle, crash);
            hero->ResetRotation();
        }
        break;
    }
    case VehicleType::Motorbike:
        // A ragdoll exit takes the other branch at any speed and passes the flag on to
        // GetInOutVehicle.
        if (speed >= DropFromSpeedMoto && !isRaggdol) {
            hero->transform().SetParent(nullptr);
            ResetCharacterHipsParent();
            hero->ResetRotation();
            // Two thresholds apply: from DropFromSpeedMoto the rider jumps, and from
            // DropFromSpeedFastMoto the third argument turns true as well.
            hero->JumpOutFromVehicle(true, JumpOutFromMotoAnimationLenght, speed >= DropFromSpeedFastMoto, true, false,
                                     false, vehicle);
            // Lifts the constraint that MotorcycleEntry set, so the riderless motorcycle can fall
            // over.
            if (Engine::Rigidbody* body = vehicle->MainRigidbody())
                body->SetConstraints(Engine::RigidbodyConstraints::None);
        } else {
            ResetCharacterHipsParent();
            hero->ResetRotation();
            vehicle->StopVehicle();
            hero->GetInOutVehicle(false, false, vehicle, isRaggdol);
        }
        SetEnabled(false);
        break;
    case VehicleType::Bicycle:
        ResetCharacterHipsParent();
        SwitchSkeletons(false, true);
        hero->GetInOutVehicle(false, false, vehicle, false);
        break;
    case VehicleType::Tank:
    case VehicleType::Mech:
        ResetCharacterHipsParent();
        if (Engine::GameObject* model = hero->rootModel.Get()) model->SetActive(true);
        hero->GetInOutVehicle(false, false, vehicle, false);
        if (vehicle->GetVehicleType() == VehicleType::Mech)
            if (auto* cameras = Game::Character::CameraManager::Instance())
                if (CameraMode* current = cameras->GetCurrentCameraMode()) current->SetCameraConfigMode("Default");
        break;
    case VehicleType::Copter:
        ResetCharacterHipsParent();
        // In the air the player jumps out, on the ground he steps out. A copter that is not a
        // DrivableHelicopter is treated as grounded.
        if (auto* copter = dynamic_cast<Game::Vehicle::DrivableHelicopter*>(vehicle); !copter || copter->IsGrounded())
            hero->GetInOutVehicle(false, false, vehicle, false);
        else
            hero->JumpOutFromVehicle(true, JumpOutFromHelicopterAnimationLenght, false, false, true, true, vehicle);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- at once

void PlayerInteractionsManager::InstantEnterVehicle(DrivableVehicle* vehicle, bool isTransformer) {
    ::Player* hero = Player();
    if (!vehicle || !hero) return;
    LastDrivableVehicle = vehicle;
    // Nobody is dragged out of a vehicle entered at once.
    forceEnter = false;
    if (HasRadio(*vehicle))
        if (auto* radio = Game::GlobalComponent::RadioManager::Instance()) radio->EnableRadio();
    skeletonOfCharacter = FindBone(&hero->transform(), "metarig");
    characterHips = FindBone(skeletonOfCharacter.Get(), "hips");
    // The seat pose comes with the controller's vehicle part: it drives first.
    vehicle->Drive(hero);
    // A transformer is neither attached to the vehicle nor posed in a seat, and no slide is
    // started for it.
    if (!isTransformer) {
        driverHips = GetDriverHips(vehicle);
        hero->transform().SetParent(vehicle->GetTransform());
        MoveCharacterToSitPosition(characterHips.Get(), driverHips.Get(), 1);
        // The hips are already in place; the slide still brings the body to the entry point and
        // switches the navigation agent off.
        MovePlayerToVehicle = true;
    }
    hero->GetInOutVehicle(true, forceEnter, vehicle, false);
    hero->ProceedDriverStatus(vehicle, true, 0);
    ClearNearestVehicle();
    SwitchInOutVehicleButtons(false, true, true);
    TellSeated(vehicle);
}

void PlayerInteractionsManager::InstantExitVehicle() {
    ::Player* hero = Player();
    // A player without a parent is not attached to a vehicle, so there is nothing to leave.
    if (!hero || !hero->transform().Parent()) return;
    // The vehicle the player hangs under takes precedence over the remembered one; if none is
    // found, the remembered one is used.
    if (auto* vehicle = hero->transform().Parent()->GetComponentInParent<DrivableVehicle>())
        LastDrivableVehicle = vehicle;
    DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    if (vehicle)
        if (Game::Vehicle::VehicleController* bound = vehicle->controller.Get()) bound->StopVehicle(true);
    // The hips return to the skeleton before SwitchSkeletons moves that skeleton, so they travel
    // back with it.
    ResetCharacterHipsParent();
    hero->transform().SetParent(nullptr);
    SwitchSkeletons(false, true);
    if (vehicle) hero->GetInOutVehicle(false, false, vehicle, false);
    hero->ResetRotation();
    if (vehicle && HasRadio(*vehicle))
        if (auto* radio = Game::GlobalComponent::RadioManager::Instance()) radio->DisableRadio();
    if (auto* cameras = Game::Character::CameraManager::Instance()) {
        if (CameraMode* start = cameras->ActivateModeOnStart.Get()) cameras->SetMode(start);
        cameras->SetCameraTarget(&hero->transform());
    }
    Controls::SetControlsByType(ControlsType::Character);
    if (MiniMap* map = MiniMap::Instance()) map->ResetTarget();
    if (vehicle) {
        vehicle->GetOut();
        hero->ProceedDriverStatus(vehicle, false, 0);
    } else {
        // With no vehicle to report, the event is raised directly so that its listeners still
        // learn of the exit.
        hero->PlayerGetInOutVehicleEvent.Raise(false);
    }
    outFromCar = true;
    inVehicle = false;
    RefreshQwestArrow();
    sitInVehicle = false;
}

void PlayerInteractionsManager::DieInCar() {
    if (!inVehicle) return;
    ::Player* hero = Player();
    if (PlayerDieManager* deaths = PlayerDieManager::Instance()) {
        // Set before OnPlayerDie, so the flag is already up while the death is handled.
        deaths->dieInCar = true;
        deaths->OnPlayerDie();
    }
    if (auto* cameras = Game::Character::CameraManager::Instance()) {
        try {
            cameras->SetMode(Game::Character::Modes::Type::Dead);
        } catch (const std::out_of_range& e) {
            // The error is logged and goes no further, so the player is still taken out of the
            // vehicle below.
            Engine::Debug::LogError(e.what());
        }
    }
    // With either flag up, IsPossibleGetOut would turn down the GetOutFromVehicle call below.
    MovePlayerToVehicle = false;
    StopTweakingSkeleton();
    if (!hero) return;
    if (hero->IsTransformer) {
        InstantExitVehicle();
        return;
    }
    DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    // The ordinary exit runs first and undoes the seating; the switch then adds what death needs
    // for the type. A tank or mech gets nothing more.
    GetOutFromVehicle(false);
    if (!vehicle) return;
    switch (vehicle->GetVehicleType()) {
    case VehicleType::Car:
        ResetCharacterHipsParent();
        // Without an exit animation the length passed is 0.
        hero->JumpOutFromVehicle(false, vehicle->HasExitAnimation() ? JumpOutFromCarAnimationLenght : 0, true, false,
                                 false, false, vehicle);
        break;
    case VehicleType::Motorbike:
    case VehicleType::Copter:
        hero->transform().SetParent(nullptr);
        ResetCharacterHipsParent();
        hero->ReplaceOnRagdoll(false, false);
        break;
    case VehicleType::Bicycle:
        SwitchSkeletons(false, true);
        hero->ReplaceOnRagdoll(false, false);
        break;
    default: break;
    }
}

Engine::Routine PlayerInteractionsManager::Teleport(Engine::Vector3 position, Engine::Quaternion rotation) {
    // Asked again after each quarter of a second: moving a player who is seated, getting in or
    // out, or in a ragdoll would tear the body from what holds it. The player is fetched anew
    // afterwards, as the wait may have outlived the earlier one.
    auto busy = [this] {
        ::Player* hero = Player();
        PlayerManager* manager = PlayerManager::Instance();
        return inVehicle || (manager && manager->IsGettingInOrOut()) || (hero && hero->CurrentRagdoll());
    };
    while (busy()) co_await Engine::WaitForSeconds(0.25);
    ::Player* hero = Player();
    if (!hero) co_return;
    Engine::GameObject& body = hero->gameObject();
    // No suspension lies between switching the body off and on, so a newer request that stops this
    // routine cannot leave the player inactive.
    body.SetActive(false);
    body.transform().SetPositionAndRotation(position, rotation);
    // Leaving a volume by deactivation sends no exit: the sensor forgets the
    // water it was in, and the volumes at the new place are entered afresh.
    if (SurfaceSensor* sensor = hero->BodySurfaceSensor()) sensor->Reset();
    hero->IsInWater = false;
    body.SetActive(true);
    co_await Engine::NextFrame();
}

ENGINE_REGISTER(PlayerInteractionsManager, {
    t.methods["GetIntoVehicle"] = ENGINE_METHOD(PlayerInteractionsManager, GetIntoVehicle);
    // The get-out button's press: the rider leaves of his own will.
    t.methods["GetOutFromVehicle"] = [](Engine::Component& c) {
        static_cast<PlayerInteractionsManager&>(c).GetOutFromVehicle(false);
    };
});
