// The hero's body and vehicles: the walk to the door, the switch between
// walking and riding, boarding without the animation, the forced exit, the
// jump out of a moving vehicle, and the driver status that stands for him at
// the wheel.
#include "camera/camera_manager.h"
#include "combat/weapon_controller.h"
#include "core/pool_manager.h"
#include "player/animation_controller.h"
#include "player/character_sensor.h"
#include "player/dont_go_through_things.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"

using Engine::Quaternion;
using Engine::Vector2;
using Engine::Vector3;
using Game::GlobalComponent::PoolEventProcessor;
using Game::GlobalComponent::PoolManager;
using Game::Vehicle::DrivableVehicle;

namespace {

PlayerInteractionsManager* Access(const Engine::Ref<PlayerInteractionsManager>& cached) {
    // The cached reference goes first and the shared instance stands in once it is empty; callers
    // still check the result for null.
    if (PlayerInteractionsManager* access = cached.Get()) return access;
    return PlayerInteractionsManager::Instance();
}

}  // namespace

void Player::SetAgent(bool on) {
    if (Engine::NavMeshAgent* a = agent.Get()) a->SetEnabled(on);
}

void Player::AbortMoveToCar() {
    // Read before it is cleared, so the agent and the obstacles are undone only for a walk that
    // was under way, and a repeated call does nothing more.
    bool walking = MoveToCar;
    MoveToCar = false;
    if (!walking) return;
    SetAgent(false);
    if (PlayerInteractionsManager* access = Access(playerInteractionsManager)) access->RemoveObstacles();
}

// ---------------------------------------------------------------- the walk to the door

void Player::MoveToCarFunction(Vector2 moveInput) {
    // Without a walk under way, the input becomes a direction seen from the camera. On foot the
    // pitch is taken out: a view along (0, -0.6, 0.8) becomes (0, 0, 1), so looking down does not
    // slow the hero. In flight the pitch stays and he can climb or dive.
    if (!MoveToCar) {
        MoveToCarTimer = 0;
        SetAgent(false);
        const Engine::Transform* camera = cam.Get();
        Vector3 forward = camera ? camera->Forward() : transform().Forward();
        Vector3 right = camera ? camera->Right() : transform().Right();
        if (IsFlying()) {
            camForward = forward;
        } else {
            forward.y = 0;
            camForward = forward.Normalized();
        }
        move = camForward * moveInput.y + right * moveInput.x;
        return;
    }
    PlayerInteractionsManager* access = Access(playerInteractionsManager);
    DrivableVehicle* vehicle = access ? access->LastDrivableVehicle.Get() : nullptr;
    const Engine::Transform* door = CarToMove.Get();
    // Tested on each call, because the vehicle or its door can go away during the walk.
    if (!access || !vehicle || !door) {
        AbortMoveToCar();
        return;
    }
    auto board = [&] {
        SetAgent(false);
        MoveToCar = false;
        access->InteractionWithVehicle();
    };
    // Adds up the time the vehicle has been slow enough to board; a faster one starts the count
    // again. At the time-out the hero boards from where he stands, and the timer keeps its value
    // because GetInOutVehicle reads it to skip the door animation.
    MoveToCarTimer += Engine::Time::DeltaTime();
    // Signed: a vehicle reversing away does not hold the timer back.
    if (vehicle->Speed() > MoveToCarSlowSpeed) {
        MoveToCarTimer = 0;
    } else if (MoveToCarTimer >= MoveToCarTimeOut && access->IsAbleToInteractWithVehicle()) {
        board();
        return;
    }
    if (Vector3::Distance(transform().Position(), vehicle->transform().Position()) > MoveToCarMaxDistance)
        AbortMoveToCar();
    if (moveInput != Vector2()) {
        AbortMoveToCar();
        return;
    }
    Engine::NavMeshAgent* steering = agent.Get();
    // The destination is set again on each call, since the door moves with the vehicle.
    if (steering) {
        steering->SetEnabled(true);
        steering->SetDestination(door->Position());
    }
    Vector3 offset;
    // MoveToCarReachSqr is compared with a squared distance, so a reach of 2 would be stored as 4.
    // The door test stands last and runs only when the hero is near and allowed in.
    if ((transform().Position() - door->Position()).SqrMagnitude() <= MoveToCarReachSqr &&
        access->IsAbleToInteractWithVehicle() &&
        !vehicle->IsDoorBlockedOffset(BlockedLayerMask, &transform(), offset, true)) {
        board();
    }
    // Heads for the agent's steering point, or straight for the door without an agent. Only x and
    // z go through the filter, and the result is normalized again because smoothing can shorten
    // it: the mean of (1, 0) and (0, 1) is about 0.71 long.
    Vector3 towards = (steering ? steering->SteeringTarget() : door->Position()) - transform().Position();
    towards = towards.Normalized();
    velocityFilter.AddSample(Vector2(towards.x, towards.z));
    Vector2 smoothed = velocityFilter.GetValue();
    move = Vector3(smoothed.x, 0, smoothed.y).Normalized();
}

// ---------------------------------------------------------------- the body switch

void Player::GetInOutVehicle(bool isInOut, bool force, DrivableVehicle* vehicle, bool crash) {
    if (!vehicle) return;
    AnimationController* controller = animController.Get();
    // isInOut is true for getting in and false for getting out. Getting in switches off the parts
    // that serve the walking body and getting out switches them back on, except the Player
    // component itself, which ForcedOutOfTheVehicle and JumpOut enable.
    if (controller) controller->SetEnabled(!isInOut);
    if (Engine::Collider* collider = _collider.Get()) collider->SetEnabled(!isInOut);
    if (Engine::Rigidbody* body = _rigidbody ? _rigidbody.Get() : MainRigidbody())
        body->SetIsKinematic(isInOut && !IsTransformer);
    if (::DontGoThroughThings* guard = dontGoThroughThings.Get()) guard->SetEnabled(!isInOut);
    if (::CharacterSensor* sensor = CharacterSensor.Get()) sensor->gameObject().SetActive(!isInOut);
    auto* animator = GetComponent<Engine::Animator>();
    Game::Weapons::WeaponController* holder = WeaponController();
    if (isInOut) {
        SetEnabled(false);
        if (holder) holder->HideWeapon();
    } else {
        if (animator) animator->SetEnabled(true);
        // With an exit animation to play, the weapon is not shown here yet; a crash or a missing
        // animation brings it back at once.
        if ((!vehicle->HasExitAnimation() || crash) && holder) holder->ShowWeapon();
    }
    bool animated = true;
    if (isInOut) {
        // A timer at or past MoveToCarTimeOut means the walk to the door timed out, so the hero is
        // put straight into the seat. It is zeroed afterwards so that a later entry can be
        // animated again.
        if (MoveToCarTimer >= MoveToCarTimeOut || !vehicle->HasEnterAnimation()) {
            EnterToVehicleInstantly(vehicle);
            MoveToCarTimer = 0;
            animated = false;
        }
    } else {
        Vector3 offset;
        if (vehicle->IsDoorBlockedOffset(BlockedLayerMask, &transform(), offset, false) || crash ||
            !vehicle->HasExitAnimation()) {
            // A blocked door puts the hero at the vehicle's own origin.
            ForcedOutOfTheVehicle(Vector3::Zero(), vehicle);
            vehicle->ResetDriver();
            animated = false;
        }
    }
    if (animated) {
        vehicle->AnimateGetInOut = true;
        // Worked out before SetPosition moves the hero, so the exit point and the animation agree
        // on the side.
        bool left = vehicle->PointOnTheLeft(transform().Position());
        if (!isInOut && !IsTransformer) transform().SetPosition(vehicle->GetExitPosition(left));
        if (controller) controller->GetInOutVehicle(vehicle->GetVehicleType(), isInOut, force, left, false, false);
        if (!isInOut) vehicle->ResetDriver();
    }
    CheckReloadOnWakeUp();
    if (PlayerGetInOutVehicleEvent.HasListeners()) PlayerGetInOutVehicleEvent.Raise(isInOut);
}

void Player::EnterToVehicleInstantly(DrivableVehicle* vehicle) {
    vehicle->AnimateGetInOut = false;
    if (auto* animator = GetComponent<Engine::Animator>()) animator->SetEnabled(false);
    if (!IsTransformer) {
        Engine::Transform* seat = vehicle->EnterFromPoint(0);
        transform().SetPositionAndRotation(seat ? seat->Position() : vehicle->transform().Position(),
                                           Quaternion::Identity());
    }
    // A vehicle that controls the hero's animations needs nothing more. For the others the main
    // animator is switched off and the sitting pose comes from fitting the character's hips to the
    // driver's.
    if (vehicle->IsControlsPlayerAnimations()) return;
    AnimationController* controller = animController.Get();
    if (controller) {
        controller->SetGetInTrigger(vehicle);
        if (Engine::Animator* main = controller->MainAnimator()) main->SetEnabled(false);
    }
    if (PlayerInteractionsManager* access = Access(playerInteractionsManager)) {
        PlayerInteractionsManager::MoveCharacterToSitPosition(access->CharacterHips(), access->DriverHips(), 1);
        access->TweakingSkeleton(access->CharacterHips(), access->DriverHips(), 1);
    }
}

void Player::ForcedOutOfTheVehicle(Vector3 offset, DrivableVehicle* vehicle) {
    transform().SetParent(nullptr);
    if (auto* animator = GetComponent<Engine::Animator>()) animator->Rebind();
    vehicle->AnimateGetInOut = false;
    SetEnabled(true);
    // The offset is added along the world axes, not turned with the vehicle.
    transform().SetPosition(vehicle->transform().Position() + offset);
    // Both ends of the exit run back to back, so the controller passes through the same two steps
    // as in JumpOut, with no time between them.
    if (AnimationController* controller = animController.Get()) {
        controller->ExitAnimStart();
        controller->ExitAnimEnd();
    }
}

// ---------------------------------------------------------------- the jump out

void Player::JumpOutFromVehicle(bool canWakeUp, float animationTimeLength, bool isReplaceOnRagdoll, bool,
                                bool jumpInAir, bool revertYRotateOnFinish, DrivableVehicle* vehicle) {
    if (IsTransformer) return;
    // Two jump-outs would both end the exit; the second to end could wake a dead hero's ragdoll.
    if (jumpOut_.IsRunning()) StopRoutine(jumpOut_);
    jumpOut_ =
        StartRoutine(JumpOut(canWakeUp, animationTimeLength, isReplaceOnRagdoll, jumpInAir, revertYRotateOnFinish));
    // The vehicle passed in serves only to reset its driver; the routine takes its own from
    // LastDrivableVehicle.
    if (vehicle) vehicle->ResetDriver();
}

Engine::Routine Player::JumpOut(bool canWakeUp, float length, bool ragdoll, bool jumpInAir,
                                bool revertYRotateOnFinish) {
    PlayerInteractionsManager* access = Access(playerInteractionsManager);
    // Held as a reference and looked up again after the waits, since the vehicle may be gone
    // before the jump ends.
    Engine::Ref<DrivableVehicle> vehicle(access ? access->LastDrivableVehicle.Get() : nullptr);
    AnimationController* controller = animController.Get();
    if (controller) {
        controller->tweakStart = false;
        controller->SetEnabled(true);
        controller->ExitAnimStart();
    }
    if (auto* animator = GetComponent<Engine::Animator>()) animator->SetEnabled(true);
    if (controller && vehicle)
        controller->GetInOutVehicle(vehicle->GetVehicleType(), false, false, true, true, jumpInAir);
    co_await Engine::WaitForFixedUpdate();

    auto* cameras = Game::Character::CameraManager::Instance();
    if (DrivableVehicle* v = vehicle.Get())
        if (Engine::Transform* jumpPoint = v->VehiclePoints.JumpOutPosition.Get(); jumpPoint && !Dead)
            transform().SetPosition(jumpPoint->Position());
    if (cameras)
        if (Engine::Transform* hips = access ? access->CharacterHips() : nullptr) cameras->SetCameraTarget(hips);
    // The collider and the dynamic body, switched off on getting in, come back only after this
    // wait, so the hero does not collide with the vehicle while the jump plays.
    co_await Engine::WaitForSeconds(length);

    transform().SetParent(nullptr);
    if (Engine::Collider* collider = _collider.Get()) collider->SetEnabled(true);
    if (Engine::Rigidbody* body = _rigidbody ? _rigidbody.Get() : MainRigidbody()) body->SetIsKinematic(false);
    SetEnabled(true);
    if (::CharacterSensor* sensor = CharacterSensor.Get()) sensor->gameObject().SetActive(true);
    if (controller) controller->ExitAnimEnd();
    if (ragdoll) {
        ReplaceOnRagdoll(canWakeUp, false);
        if (Engine::Transform* hips = GetRagdollHips()) {
            if (cameras) cameras->SetCameraTarget(hips);
            Engine::Rigidbody* hipsBody = hips->GetComponent<Engine::Rigidbody>();
            Engine::Rigidbody* carBody = vehicle ? vehicle->MainRigidbody() : nullptr;
            // VelocityChange ignores the mass: a vehicle moving at (10, 0, 0) adds (30, 0.2, 0) to
            // the hips. The velocity is read now, at the end of the jump, not at its start.
            if (hipsBody && carBody)
                hipsBody->AddForce(carBody->Velocity() * 3 + Vector3::Up() * 0.2f, Engine::ForceMode::VelocityChange);
        }
    }
    if (revertYRotateOnFinish) {
        // Turns the hero half round, from (0, 0, 1) to (0, 0, -1), and lines the camera up with
        // him, as walking input is taken relative to the camera.
        transform().SetForward(-transform().Forward());
        if (Engine::Transform* camera = cam.Get()) camera->SetForward(transform().Forward());
    }
    if (::DontGoThroughThings* guard = dontGoThroughThings.Get()) guard->SetEnabled(true);
    ResetRotation();
}

// ---------------------------------------------------------------- the driver status

void Player::ProceedDriverStatus(DrivableVehicle* vehicle, bool isGettingIn, float delayedActivateTime) {
    PoolManager* pool = PoolManager::InstanceOrNull();
    if (!isGettingIn) {
        // Returning the status to the pool runs the callback added below, which clears both
        // fields, so they are not cleared here.
        if (Engine::GameObject* status = initiatedDriverStatusGO.Get(); status && pool) pool->ReturnToPool(status);
        return;
    }
    if (!vehicle || !pool || !DriverStatusPrefab) return;
    Engine::GameObject* made = pool->GetFromPool(DriverStatusPrefab.Get());
    initiatedDriverStatusGO = made;
    auto* status = made->GetComponent<Game::Enemy::DriverStatus>();
    Engine::Ref<Player> self(this);
    Engine::Ref<DrivableVehicle> owner(vehicle);
    Engine::Ref<Game::Enemy::DriverStatus> statusRef(status);
    // Undoes the binding made further down: without the Remove, damage to the status in its next
    // use would still reach this vehicle. It comes before the hero check, so it happens even when
    // the hero is gone, and the references make a late call harmless.
    pool->AddBeforeReturnEvent(made, PoolEventProcessor::PoolEvent([self, owner, statusRef](Engine::GameObject*) {
                                   if (Game::Enemy::DriverStatus* s = statusRef.Get())
                                       if (DrivableVehicle* v = owner.Get())
                                           s->DamageEvent.Remove(v, &DrivableVehicle::OnDriverStatusDamageEvent);
                                   Player* hero = self.Get();
                                   if (!hero) return;
                                   hero->initiatedDriverStatusGO = nullptr;
                                   // A pooled status may serve another driver next: heal this one no more.
                                   hero->InitiatedDriverStatus = nullptr;
                               }));
    made->transform().SetParent(vehicle->GetTransform(), false);
    // These values are relative to the vehicle, which is why the parent is set first. Without a
    // VehicleSpecific part the status sits at the vehicle's origin.
    if (const Game::Vehicle::VehicleSpecific* part = vehicle->VehicleSpecificPrefab.Get()) {
        made->transform().SetLocalPosition(part->PlayerDriverStatusPosition);
        made->transform().SetLocalEulerAngles(part->PlayerDriverStatusRotation);
    } else {
        made->transform().SetLocalPosition(Vector3::Zero());
        made->transform().SetLocalRotation(Quaternion::Identity());
    }
    InitiatedDriverStatus = status;
    if (status) {
        status->DamageEvent.Add(vehicle, &DrivableVehicle::OnDriverStatusDamageEvent);
        status->Init(&gameObject(), vehicle->DriverIsVulnerable());
    }
    vehicle->CurrentDriver = status;
    if (delayedActivateTime > 0) {
        // The status stays inactive until the delay runs out. Invoke is given the method by name,
        // so a rename has to change the string too.
        made->SetActive(false);
        Invoke("DelayedDriverStatusActivator", delayedActivateTime);
    }
}

void Player::DelayedDriverStatusActivator() {
    // If the hero got out before the delay ended, the pool callback has emptied the reference and
    // nothing is activated.
    if (Engine::GameObject* status = initiatedDriverStatusGO.Get()) status->SetActive(true);
}
