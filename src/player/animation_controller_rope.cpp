// The rope stage of the hero's locomotion: a shot from the wrist through the
// rope crosshair flies the hero to a climbable wall, pulls a movable target
// (a prop, a person, an NPC, a body) towards the hero, or misses. Each shot
// costs stamina and one saved rope.
#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/smart_humanoid_controller.h"
#include "camera/camera_manager.h"
#include "combat/target_manager.h"
#include "combat/weapon_controller.h"
#include "core/point_sound_manager.h"
#include "platform/rendering.h"
#include "player/animation_controller.h"
#include "player/human.h"
#include "player/player.h"
#include "player/rope.h"
#include "player/rope_manager.h"
#include "player/surface_sensor.h"
#include "world/pseudo_dynamic_object.h"
#include "world/rope_activable.h"

#include <algorithm>
#include <cmath>

namespace Mathf = Engine::Mathf;
using Engine::Quaternion;
using Engine::Vector3;
using Game::Character::CameraManager;

namespace {
// Gives null both when the collider has gone and when its object is inactive in the hierarchy, so
// a caller has one pointer to test.
Engine::GameObject* ActiveObject(const Engine::RaycastHit& hit) {
    Engine::Collider* c = hit.collider.Get();
    if (!c || !c->gameObject().ActiveInHierarchy()) return nullptr;
    return &c->gameObject();
}
}  // namespace

// Measured from the Rigidbody when there is one, because the rope's forces act on it; the
// transform serves only when it is absent. TargetDistance uses the same origin, so the two agree.
Vector3 AnimationController::TargetDirection() const {
    const Engine::Rigidbody* body = rbody.Get();
    Vector3 from = body ? body->Position() : transform().Position();
    return (target.point - from).Normalized();
}

float AnimationController::TargetDistance() const {
    const Engine::Rigidbody* body = rbody.Get();
    Vector3 from = body ? body->Position() : transform().Position();
    return Vector3::Distance(target.point, from);
}

::Rope* AnimationController::Rope() const { return rope.Get(); }

// Rises with distance, peaks at 50 and falls off beyond, never below zero. At d = 10 it gives 10 -
// 1 - 1 = 8, at d = 50 it gives 50 - 25 - 1 = 24, and at d = 1 the raw -0.01 becomes 0, so a very
// near target is not pushed away.
float AnimationController::PullSpeed(float d) { return std::max(0.0f, d - 0.01f * d * d - 1); }

// The state goes back to Default first because BeginFlyStage and BeginDragStage return at once
// from any other state. ShootRope still applies the cooldown itself.
void AnimationController::RopeFlyReshoot() {
    ropeState = RopeShootState::Default;
    ShootRope();
}

void AnimationController::RopeSound() {
    if (auto* sounds = Game::GlobalComponent::PointSoundManager::InstanceOrNull())
        sounds->PlaySoundAtPoint(transform().Position(), Game::GlobalComponent::TypeOfSound::RopeShoot);
}

void AnimationController::SpendRopeStamina() {
    // Without the change blink.
    if (::Player* hero = player.Get()) hero->stats.stamina.SetAmount(-staminaCost);
}

// One step of the rope's state machine. ropeActive says a shot is in progress and ropeState says
// which phase it is in. A new request sets ropeActive and falls into the Default case in the same
// call, so the shot leaves without waiting a step; later calls run the delay, flight or pull.
void AnimationController::RopeStage() {
    RopeManager* ropes = RopeManager::Instance();
    // Without enough ropes the request is erased here, before the code below or ShootRope can read
    // it.
    if (input.shootRope && ropes && !ropes->IsRopesEnough()) {
        if (ropes->DecreaseRope()) ropes->ShowThePanel();
        input.shootRope = false;
    }
    if (!gliding)
        if (Engine::GameObject* model = characterModel.Get())
            model->transform().SetLocalRotation(Quaternion::Identity());
    // A phase left over from an ended shot would otherwise be resumed by the next request, instead
    // of the Default case that fires the rope.
    if (!ropeActive) ropeState = RopeShootState::Default;
    // Undoes the fly camera set by RopeFlightStart once the hero has landed or clings to a wall.
    // The flag makes this happen once per flight. The wall configuration comes after the reset
    // because it applies to whichever mode the reset leaves current.
    if (flyCameraEnabled && (animOnGround || animState == AnimState::WallClimb)) {
        if (CameraManager* cameras = CameraManager::Instance()) {
            cameras->ResetCameraMode();
            if (hasWall)
                if (CameraMode* mode = cameras->GetCurrentCameraMode()) mode->SetCameraConfigMode("WallClimb");
        }
        flyCameraEnabled = false;
    }
    // Called ahead of the early return, so the buttons keep following stamina and aiming while no
    // rope is out.
    HideShowButtons();
    float now = Engine::Time::TimeSinceStart();
    // The cooldown runs from the last shot that went ahead, since ShootRope sets
    // cooldownStartTime.
    bool request = input.shootRope && now - cooldownStartTime > cooldownTime;
    if (request && !ropeActive) {
        if (animState == AnimState::WallClimb) JumpOffTheWall();
        ropeActive = true;
    }
    // An active shot goes on without a new request, so the delayed start, the flight and the pull
    // do not depend on the button being held.
    if (!request && !ropeActive) return;
    switch (ropeState) {
    case RopeShootState::FlyStarting: RopeFlightStart(); break;
    case RopeShootState::DragStarting: Pull(); break;
    case RopeShootState::Flying: RopeFlying(); break;
    case RopeShootState::Default:
        if (animState == AnimState::WallClimb) CancelRopeFlight();
        if (input.shootRope) ShootRope();
        break;
    }
}

// Fires one shot: it checks the animation and the cooldown, pays a rope, aims, turns the hero,
// then goes through the hits until one qualifies as a wall or a draggable target. The code after
// the loop is the miss.
void AnimationController::ShootRope() {
    Engine::Animator* a = mainAnimator.Get();
    if (a) {
        const auto& state = a->GetCurrentAnimatorStateInfo(BaseLayer);
        // While a drag or a failed shot is still being animated, the new shot is dropped. This
        // comes before the cooldown and TakeRope, so a refused shot costs nothing.
        if (state.IsName("RopeDrag") || state.IsName("Fail")) {
            ropeState = RopeShootState::Default;
            ropeActive = false;
            return;
        }
    }
    float now = Engine::Time::TimeSinceStart();
    // Repeated from RopeStage because RopeFlyReshoot calls in without a check of its own.
    if (!(now - cooldownStartTime > cooldownTime)) return;
    cooldownStartTime = now;
    // Taken once the shot goes ahead; a miss costs one too.
    if (RopeManager* ropes = RopeManager::Instance()) ropes->TakeRope();

    // Used as it stands only when there is no camera: from one unit above the hero's position,
    // straight ahead.
    Engine::Ray ray{transform().Position() + Vector3::Up(), transform().Forward()};
    if (auto* cameras = CameraManager::Existing())
        if (Engine::Camera* camera = cameras->VantorCamera.Get()) {
            auto* targets = ::TargetManager::Instance();
            // Without a target manager the shot goes through the middle of the screen.
            Vector3 screen = targets ? targets->RopeAimPosition()
                                     : Vector3(camera->PixelWidth() * 0.5f, camera->PixelHeight() * 0.5f, 0);
            ray = camera->ScreenPointToRay(screen);
        }
    // The horizontal reach is the rope's; straight up or down it is capped.
    float cosine = std::cos(std::asin(Mathf::Clamp(Vector3::Dot(ray.direction, Vector3::Up()), -1.0f, 1.0f)));
    // The cosine is the horizontal share of the ray. With maxRopeXzDistance 30 and MaxRopeDistance
    // 60, a ray 45 degrees up (0.707) is 42.4 long and reaches 30 across, while one at 70 degrees
    // (0.342) is held to 60. The comparison also keeps a near-vertical ray from dividing by almost
    // zero.
    float length = cosine > maxRopeXzDistance / MaxRopeDistance ? maxRopeXzDistance / cosine : MaxRopeDistance;
    // The blocking layers have to be in the mask too, or the loop below would never see the
    // obstacle that should stop the rope.
    int mask = wallsLayerMask | dragLayerMask | doNotShootThroughThisLayerMask;
    Engine::Physics::RaycastAll(ray, ropeHits_, length, mask);
    Vector3 flat(ray.direction.x, 0, ray.direction.z);
    // The hero turns to the aim but stays upright, so the vertical part is dropped. A ray straight
    // up or down has no heading left and keeps the old rotation. The Rigidbody gets the same
    // rotation to stay in step with the transform.
    if (flat != Vector3()) {
        transform().SetRotation(Quaternion::LookRotation(flat.Normalized()));
        if (Engine::Rigidbody* body = rbody.Get()) body->SetRotation(transform().Rotation());
    }
    ::Rope* line = rope.Get();
    for (const Engine::RaycastHit& hit : ropeHits_) {
        if (!hit.collider) continue;
        int bit = 1 << hit.collider->gameObject().Layer();
        // Tested before the other layers, so an object that is both blocking and climbable or
        // draggable still ends the search as a miss.
        if (doNotShootThroughThisLayerMask & bit) break;
        // Colliders tagged "Player" and anything within one unit are passed over; they neither
        // catch the rope nor stop it.
        if (hit.collider->gameObject().CompareTag("Player") || hit.distance <= 1) continue;
        // A wall that fails one of these conditions does not end the search: it may still qualify
        // as draggable below, and otherwise the next hit is tried.
        if (!isSuperFlying && (wallsLayerMask & bit) && IsClimbAngle(hit.normal) && enableClimbWalls) {
            target = hit;
            // The flight aims at the shifted point while the rope is drawn to the real one. The
            // rest of the hit is kept because FinishRopeFlight needs its normal.
            target.point = hit.point - targetOffset;
            if (line) line->ShootTarget(hit.point, ropeExpandTime, ropeStraighteningTime, false);
            BeginFlyStage();
            RopeSound();
            return;
        }
        // On a wall or while gliding the hero cannot drag, so such a target is skipped.
        if ((dragLayerMask & bit) && animState != AnimState::WallClimb && !gliding) {
            RopeSound();
            target = hit;
            Engine::Transform& pulled = hit.collider->transform();
            // Where on the object the rope caught, relative to its origin, so that the rope can
            // follow it as it moves. Pull uses the offset again in its last case.
            movingTargetOffset = hit.point - pulled.Position();
            if (line)
                line->ShootMovingTarget(&pulled, movingTargetOffset, ropeExpandTime, ropeStraighteningTime, false);
            BeginDragStage();
            return;
        }
    }
    // Reached with no hits, with none that qualified, or after a blocker. The rope and the
    // cooldown are already spent, but stamina is not, because only the two Begin methods charge
    // it.
    RopeSound();
    if (line) line->ShootFail(ray.direction, length, ropeExpandTime, ropeStraighteningTime, false);
    if ((animOnGround || isSuperFlying) && a) a->SetTrigger("RopeFail");
    ropeState = RopeShootState::Default;
    ropeActive = false;
}

// Starts the wait before the flight. RopeFlightStart takes over once flyStartDelay has passed
// since startTime.
void AnimationController::BeginFlyStage() {
    // Keeps a second call from charging stamina and setting the trigger again while a shot is
    // under way.
    if (ropeState != RopeShootState::Default) return;
    if (Engine::Rigidbody* body = rbody.Get()) body->SetUseGravity(false);
    SpendRopeStamina();
    startTime = Engine::Time::TimeSinceStart();
    ropeState = RopeShootState::FlyStarting;
    if (Engine::Animator* a = mainAnimator.Get()) a->SetTrigger("ShootRopeFly");
    // A standing hero gets an upward speed and counts as airborne at once; RopeFlying cancels the
    // flight whenever animOnGround is set.
    if (animOnGround) {
        velocity.y = 10;
        animOnGround = false;
        JumpEvent.Raise();
    }
}

// The counterpart of BeginFlyStage for a pulled target: the hero keeps his gravity and velocity,
// and startTime now times dragDelay for Pull.
void AnimationController::BeginDragStage() {
    if (ropeState != RopeShootState::Default) return;
    SpendRopeStamina();
    startTime = Engine::Time::TimeSinceStart();
    ropeState = RopeShootState::DragStarting;
    if (Engine::Animator* a = mainAnimator.Get()) a->SetTrigger("ShootRopeDrag");
}

void AnimationController::RopeFlightStart() {
    if (Engine::Time::TimeSinceStart() - startTime < flyStartDelay) return;
    Engine::Rigidbody* body = rbody.Get();
    // The hero met a wall during the delay, so he clings to it and the flight is skipped.
    // Resetting the trigger keeps an unused one from starting the fly animation later.
    if (hasWall) {
        if (Engine::Animator* a = mainAnimator.Get()) a->ResetTrigger("ShootRopeFly");
        animState = AnimState::WallClimb;
        if (::Rope* line = rope.Get()) line->Disable();
        ropeActive = false;
        ropeState = RopeShootState::Default;
        return;
    }
    // Earlier motion, including the hop given by BeginFlyStage, is cleared so that the impulse
    // below alone sets the course.
    velocity = Vector3();
    if (body) {
        body->SetVelocity(Vector3());
        body->SetAngularVelocity(Vector3());
    }
    if (CameraManager* cameras = CameraManager::Instance()) cameras->SetMode(CameraManager::ModeType::Fly, true);
    flyCameraEnabled = true;
    if (body) body->AddForce(TargetDirection() * ropeStartForce, Engine::ForceMode::Impulse);
    ropeState = RopeShootState::Flying;
}

// Steers and accelerates first, then tests for the end: cancelling comes before arrival, and
// arrival before a new shot.
void AnimationController::RopeFlying() {
    Engine::Rigidbody* body = rbody.Get();
    if (!body) return;
    transform().LookAt(target.point);
    body->SetRotation(transform().Rotation());
    body->AddForce(TargetDirection() * ropeForce);
    if (auto* weapons = weaponController.Get()) {
        // Selected once: switching to the fists again every step would redo the weapon's set-up.
        Game::Weapons::WeaponSlot* fists = weapons->WeaponSet.GetFirstSlotOfType(Game::Weapons::WeaponSlotTypes::None);
        if (!fists || weapons->CurrentWeapon() != fists->WeaponInstance.Get()) weapons->ActivateFists();
    }
    // Copies the physical speed back into the controller's own field, which the forces above do
    // not touch.
    velocity = body->Velocity();
    if (animOnGround || hasWall || input.jump) {
        CancelRopeFlight();
        return;
    }
    float dt = Engine::Time::DeltaTime();
    // Arrival means being within ten frames of travel: at 30 units per second and a 0.02 s frame
    // that is 6 units. The margin grows with speed, so a fast hero does not shoot past the target
    // between two steps.
    if (TargetDistance() < body->Velocity().Magnitude() * dt * 10) {
        FinishRopeFlight();
        return;
    }
    if (input.shootRope && Engine::Time::TimeSinceStart() - cooldownStartTime > cooldownTime) {
        // ropeActive stays set, so if the new shot catches something RopeStage carries on with its
        // phase in the next call.
        ropeState = RopeShootState::Default;
        ShootRope();
    }
}

// Places the hero on the wall at the end of a flight and hands him over to climbing.
void AnimationController::FinishRopeFlight() {
    Engine::Rigidbody* body = rbody.Get();
    velocity = Vector3();
    if (body) {
        body->SetVelocity(Vector3());
        body->SetAngularVelocity(Vector3());
    }
    ropeState = RopeShootState::Default;
    animState = AnimState::WallClimb;
    ropeActive = false;
    // Half a unit out from the wall, facing it. For a target at (0, 5, 10) with normal (0, 0, -1),
    // the place is (0, 5, 9.5) and the facing (0, 0, 1).
    Vector3 place = target.point + target.normal * 0.5f;
    Vector3 face(-target.normal.x, 0, -target.normal.z);
    transform().SetPosition(place);
    // A level surface has no horizontal normal to face, so the rotation is then left alone.
    if (face != Vector3()) transform().SetRotation(Quaternion::LookRotation(face.Normalized()));
    if (body) {
        body->SetPosition(place);
        body->SetRotation(transform().Rotation());
    }
    if (::Rope* line = rope.Get()) line->Disable();
}

// Ends the flight where the hero is, without stopping him. RopeFlying tilts him towards the target
// with LookAt, so the pitch is removed here to stand him upright again.
void AnimationController::CancelRopeFlight() {
    Vector3 flat = transform().Forward();
    flat.y = 0;
    if (flat != Vector3()) {
        transform().SetRotation(Quaternion::LookRotation(flat.Normalized()));
        if (Engine::Rigidbody* body = rbody.Get()) body->SetRotation(transform().Rotation());
    }
    ropeState = RopeShootState::Default;
    ropeActive = false;
    if (::Rope* line = rope.Get()) line->Disable();
}

// Clearing the old velocity makes the pull independent of how the body was moving, and
// VelocityChange makes it independent of mass. At distance 10 PullSpeed is 8, so along = 6 gives
// 48 units per second towards the hero.
void AnimationController::PushBody(Engine::Rigidbody& r, float along, float up, Vector3 offset) {
    r.SetVelocity(Vector3());
    float s = PullSpeed(TargetDistance());
    Vector3 change = Vector3::Up() * dragVerticalSpeedComponent * up - TargetDirection() * s * along;
    r.AddForceAtPosition(change, r.Position() + offset, Engine::ForceMode::VelocityChange);
}

// Carries out the drag once dragDelay is over. The kinds of target are tried from the most
// specific to any Rigidbody, and the first that matches ends the method.
void AnimationController::Pull() {
    if (Engine::Time::TimeSinceStart() - startTime < dragDelay) return;
    if (::Rope* line = rope.Get()) line->Decrease();
    // Cleared before the target is examined, so each of the returns below leaves the stage ready
    // for another shot.
    ropeActive = false;
    ropeState = RopeShootState::Default;
    // A target replaced by its ragdoll, pooled or destroyed in the delay is not pulled.
    Engine::GameObject* go = ActiveObject(target);
    if (!go) return;
    constexpr float BodyPull = 6;

    if (auto* prop = go->GetComponent<PseudoDynamicObject>()) {
        prop->ReplaceOnDynamic(Vector3(), Vector3());
        // Looked up after the replacement, so that a Rigidbody supplied by it is found.
        if (Engine::Rigidbody* r = go->GetComponent<Engine::Rigidbody>()) {
            Vector3 change =
                Vector3::Up() * dragVerticalSpeedComponent - TargetDirection() * PullSpeed(TargetDistance());
            // Applied where the rope struck and not at the centre, so an off-centre hit also spins
            // the prop.
            r->AddForceAtPosition(change, target.point, Engine::ForceMode::VelocityChange);
        }
        return;
    }
    if (auto* human = go->GetComponent<Human>()) {
        // Starts as null, so when no ragdoll is handed back there is nothing to push.
        Engine::GameObject* ragdoll = nullptr;
        human->ReplaceOnRagdoll(true, ragdoll, false);
        if (ragdoll)
            if (auto* r = ragdoll->GetComponentInChildren<Engine::Rigidbody>()) PushBody(*r, BodyPull, BodyPull, {});
        return;
    }
    if (auto* npc = go->GetComponent<HumanoidStatusNPC>()) {
        // Such an NPC is left entirely alone: its controller is not changed either.
        if (!npc->Ragdollable) return;
        if (BaseNPC* base = npc->BaseNPC.Get()) {
            BaseControllerNPC* controller = nullptr;
            base->ChangeController(BaseNPC::NPCControllerType::Smart, controller);
            // A null or different controller fails the cast, and the NPC is then pulled without
            // being set on the hero.
            if (auto* smart = dynamic_cast<SmartHumanoidController*>(controller)) {
                smart->AddPersonalTarget(player.Get());
                smart->InitBackToDummyLogic();
            }
        }
        Engine::GameObject* ragdoll = nullptr;
        npc->ReplaceOnRagdoll(true, ragdoll);
        if (Engine::Transform* hips = npc->GetRagdollHips())
            if (auto* r = hips->GetComponent<Engine::Rigidbody>()) PushBody(*r, BodyPull, BodyPull, {});
        return;
    }
    if (Engine::Rigidbody* own = go->GetComponent<Engine::Rigidbody>(); own && go->Layer() == smallDynamicLayer_) {
        // A limb of a body: the pull takes it by the hips.
        Engine::Rigidbody* pushed = own;
        Vector3 offset;
        Engine::Transform* t = &go->transform();
        // Climbs from the struck limb itself through at most 20 levels. If no "hips" is found, or
        // it has no Rigidbody, the struck body takes the push.
        for (int level = 0; t && level < 20; ++level, t = t->Parent()) {
            if (t->gameObject().Name() != "hips") continue;
            offset = t->Position() - own->Position();
            if (auto* hips = t->GetComponent<Engine::Rigidbody>()) pushed = hips;
            break;
        }
        PushBody(*pushed, BodyPull, BodyPull, offset);
        return;
    }
    bool activated = false;
    for (IRopeActivable* activable : IRopeActivable::On(*go)) {
        activable->Activate(&gameObject());
        activated = true;
    }
    // An object that reacts to the rope has had its effect and gets no physical pull as well.
    if (activated) return;
    if (Engine::Rigidbody* r = go->GetComponentInParent<Engine::Rigidbody>()) {
        // Braked wheels would hold the vehicle against the pull.
        for (Engine::WheelCollider* wheel : r->GetComponentsInChildren<Engine::WheelCollider>())
            wheel->SetBrakeTorque(0);
        // Much gentler than for bodies: at distance 10 this is 12 units per second towards the
        // hero instead of 48.
        PushBody(*r, 1.5f, 1, movingTargetOffset);
    }
}

void AnimationController::HideShowButtons() {
    if (Engine::GameObject* sprint = sprintButton.Get())
        sprint->SetActive(!ropeActive && animState != AnimState::WallClimb && !hasGun);
    ::Player* hero = player.Get();
    // A missing hero counts as having no stamina, which leads to the disabled buttons.
    float stamina = hero ? hero->stats.stamina.Current : 0;
    // Skips objects that are gone or already in the wanted state, so running this on every step
    // causes no needless switching.
    auto setAll = [](std::vector<Engine::Ref<Engine::GameObject>>& list, bool on) {
        for (auto& item : list)
            if (Engine::GameObject* go = item.Get(); go && go->ActiveSelf() != on) go->SetActive(on);
    };
    if (stamina >= staminaCost && !isAiming) {
        // Counts the time for which a shot has been affordable without aiming. The buttons come
        // back only after RopeButtonDelay, which keeps them from flickering when stamina hovers
        // around the cost.
        activateTimer += Engine::Time::FixedDeltaTime();
        for (auto& item : shootRopeButtons) {
            Engine::GameObject* button = item.Get();
            if (!button || button->ActiveSelf() || activateTimer < RopeButtonDelay) continue;
            button->SetActive(true);
            Engine::Debug::Log("Here its coming");
        }
        if (Engine::GameObject* warning = LowStaminaText.Get(); warning && warning->ActiveSelf()) {
            warning->SetActive(false);
            // A hide still pending from this warning would otherwise cut the next one short.
            CancelInvoke("HideLowStamina");
        }
        once = false;
        setAll(disabledShootButtons, false);
    } else if (stamina <= staminaCost) {
        setAll(shootRopeButtons, false);
        setAll(disabledShootButtons, true);
        activateTimer = 0;
        // Shows the warning once per spell of low stamina; the flag is rearmed only in the branch
        // above.
        if (!once) {
            once = true;
            if (Engine::GameObject* warning = LowStaminaText.Get()) {
                warning->SetActive(true);
                Invoke("HideLowStamina", LowStaminaWarningTime);
            }
        }
    } else {
        // Aiming with stamina to spare: the buttons go without a warning, and the delay starts
        // afresh afterwards.
        setAll(shootRopeButtons, false);
        activateTimer = 0;
    }
}
