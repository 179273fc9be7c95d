// The hero's vehicle and attack animation hooks: the get-in, get-out and
// start-in-car parameters with the delayed end of a get-out, the attack
// parameters written at the end of every animation update, the ground smash,
// the pick-up gesture, and the idle-variant hook "RandomAnimations".
#include "combat/explosion.h"
#include "combat/target_manager.h"
#include "combat/weapon_controller.h"
#include "core/pool_manager.h"
#include "platform/log.h"
#include "platform/text.h"
#include "player/animation_controller.h"
#include "player/player.h"
#include "vehicles/drivable_vehicle.h"

#include <algorithm>

using Engine::Vector3;

namespace {

// Which idle variant plays: a melee hero with time to spare before the wall
// he flies at gets the first; anyone else none.
class RandomAnimations : public Engine::StateMachineBehaviour {
public:
    void OnStateMachineEnter(Engine::Animator& animator, int) override { Find(animator); }
    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int) override {
        Find(animator);
        AnimationController* controller = animationController.Get();
        if (!controller) return;
        // Plain IEEE division: standing still gives +inf, and 0/0 NaN, which no test passes.
        float timeToWall = controller->TargetDistance() / controller->Velocity().Magnitude();
        // The time to the wall is distance over speed, so 40 units at 5 units per second give 8
        // seconds.
        Engine::Debug::Log("Time to wall - " + Engine::TextFormat::ToString(timeToWall));
        Engine::Debug::Log("Animation Time - " + Engine::TextFormat::ToString(info.length));
        const Game::Weapons::WeaponController* weapons = weaponController.Get();
        const Game::Weapons::Weapon* weapon = weapons ? weapons->CurrentWeapon() : nullptr;
        bool melee = weapon && weapon->Type == Game::Weapons::WeaponTypes::Melee;
        // The wall must be more than three clip lengths away. With a 2 second clip, 8 seconds
        // passes and gives 0 for a melee weapon, while 4 seconds gives -1. A NaN fails the
        // comparison and also gives -1.
        animator.SetInteger("IdleIndex", timeToWall > 3 * info.length && melee ? 0 : -1);
    }

    int count = 0;
    Engine::Ref<AnimationController> animationController;
    Engine::Ref<Game::Weapons::WeaponController> weaponController;

private:
    // Each reference is searched for among the animator's parents only while it is unset, so both
    // hooks can call this freely.
    void Find(Engine::Animator& animator) {
        if (!animationController) animationController = animator.GetComponentInParent<AnimationController>();
        if (!weaponController) weaponController = animator.GetComponentInParent<Game::Weapons::WeaponController>();
    }
};

// The comma expression registers the factory during static initialization and then yields true.
// The variable exists only to make that happen, and each call of the factory builds a separate
// behaviour.
[[maybe_unused]] const bool randomAnimationsRegistered =
    (Engine::StateMachineBehaviour::Register("RandomAnimations", [] { return std::make_unique<RandomAnimations>(); }),
     true);

}  // namespace

// ---------------------------------------------------------------- vehicles

float AnimationController::ExitDelay() const {
    // The delay is the length of the first clip now playing on the base layer, scaled by
    // ExitTimeMultipler. With no initialized animator or no clip it falls back to a single frame,
    // so the get-out still ends.
    const Engine::Animator* a = mainAnimator.Get();
    if (a && a->IsInitialized()) {
        std::vector<Engine::AnimatorClipInfo> clips = a->GetCurrentAnimatorClipInfo(BaseLayer);
        if (!clips.empty() && clips.front().clip) return clips.front().clip->length * ExitTimeMultipler;
    }
    return Engine::Time::DeltaTime();
}

// Writes the parameters that choose the animation and fires its trigger. Only getting out also
// schedules ExitAnimEnd; getting in schedules nothing here.
void AnimationController::GetInOutVehicle(Game::Vehicle::VehicleType vehicleType, bool isGettingIn, bool force,
                                          bool isLeft, bool jump, bool jumpInAir) {
    Engine::Animator* a = mainAnimator.Get();
    if (!a) return;
    a->SetInteger("VehicleType", static_cast<int>(vehicleType));
    a->SetBool("CharacterLeftFromVehicle", isLeft);
    a->SetBool("JumpOut", jump);
    if (isGettingIn) {
        a->SetTrigger("GetIn");
        a->SetBool("ForceGet", force);
    } else {
        a->SetTrigger("GetOut");
        // A jump leaves ForceGet as it was. One made in the air also clears OnGround, so the
        // animator does not take the hero for standing.
        if (!jump) a->SetBool("ForceGet", force);
        if (jump && jumpInAir) a->SetBool("OnGround", false);
    }
    // Read now: the trigger moves the state only in the next update.
    float delay = ExitDelay();
    if (!isGettingIn && a->gameObject().ActiveInHierarchy()) {
        // The flag has to be set, because ExitAnimEnd returns at once without it and the hero
        // would not be restored.
        isGetinOutState = true;
        ExitAnimEndDelay(delay);
    }
}

// Shares the flag and the delayed ExitAnimEnd with getting out, so the hero is restored the same
// way once the delay is over.
void AnimationController::StartInCar(Game::Vehicle::VehicleType vehicleType, bool force, bool driverDead) {
    Engine::Animator* a = mainAnimator.Get();
    if (!a) return;
    a->SetInteger("VehicleType", static_cast<int>(vehicleType));
    a->SetBool("ForceGet", force);
    a->SetBool("DeadInCar", driverDead);
    a->SetTrigger("StartInCar");
    isGetinOutState = true;
    ExitAnimEndDelay(ExitDelay());
}

// Only drives the animator: unlike GetInOutVehicle it neither sets the flag nor schedules an end.
void AnimationController::SetGetInTrigger(Game::Vehicle::DrivableVehicle* vehicle) {
    Engine::Animator* a = mainAnimator.Get();
    if (!a || !vehicle) return;
    a->SetTrigger("GetIn");
    a->SetInteger("VehicleType", static_cast<int>(vehicle->GetVehicleType()));
}

// The sense is inverted: the object is hidden while on is true and shown again when it is false.
void AnimationController::NotAnimatedGetInOutVehicle(bool on, Engine::GameObject* hidedObject) {
    if (hidedObject) hidedObject->SetActive(!on);
}

// Switches the Player component off until ExitAnimEnd switches it on again. If a get-out is
// already marked as running, nothing is done.
void AnimationController::ExitAnimStart() {
    if (isGetinOutState) return;
    if (::Player* hero = GetComponent<::Player>()) hero->SetEnabled(false);
    isGetinOutState = true;
}

void AnimationController::ExitAnimEndDelay(float delay) { Invoke("ExitAnimEnd", delay); }

void AnimationController::ExitAnimEnd() {
    ::Player* hero = GetComponent<::Player>();
    // The flag is cleared at the end, so when several delayed calls are pending the first does the
    // work and later ones return here, unless a new get-out has begun.
    if (!isGetinOutState || !hero) return;
    hero->SetEnabled(true);
    // Prefers the collider the hero has stored and searches his object only when none is set.
    if (Engine::Collider* collider = hero->_collider ? hero->_collider.Get() : hero->GetComponent<Engine::Collider>())
        collider->SetEnabled(true);
    hero->ShowWeapon();
    // Detached so that he no longer moves with whatever he was attached to. A transformer keeps
    // his parent.
    if (!hero->IsTransformer) hero->transform().SetParent(nullptr);
    hero->ResetRotation();
    isGetinOutState = false;
}

// Plays the state directly by name, so no animator parameter or transition is involved.
void AnimationController::pickup() {
    if (Engine::Animator* a = mainAnimator.Get()) a->Play("Unarmed Grab Torch From Floor");
}

// ---------------------------------------------------------------- attacks

bool AnimationController::HasParameter(int hash) const {
    const Engine::Animator* a = mainAnimator.Get();
    if (!a || !a->IsInitialized()) return false;
    const auto& parameters = a->Parameters();
    // Matches by name hash, as the ids in ids_ are hashes too. An animator that is not initialized
    // counts as having no parameters.
    return std::any_of(parameters.begin(), parameters.end(),
                       [hash](const Engine::AnimatorControllerParameter& p) { return p.nameHash == hash; });
}

bool AnimationController::HasRobotInFront() const {
    const ::Player* hero = player.Get();
    // Only the length of the offset is used, as a height: (0.3, 1.2, 0.4) raises the ray by 1.3.
    float raise = hero ? hero->NPCShootVectorOffset().Magnitude() : 0;
    const TargetManager* targets = TargetManager::Instance();
    int mask = targets ? targets->ShootingLayerMask : Engine::Physics::DefaultRaycastLayers;
    Engine::RaycastHit hit;
    if (!Engine::Physics::Raycast(transform().Position() + Vector3::Up() * raise, transform().Forward(), hit,
                                  RobotAheadDistance, mask))
        return false;
    const Engine::Collider* collider = hit.collider.Get();
    // The ray reports only the nearest collider, so a robot behind a wall or another object does
    // not count.
    return collider && (collider->CompareTag("Player") || collider->CompareTag("Robot"));
}

// Written at the end of every animation update: the melee request becomes a
// strike (or a ground smash), the ranged one the shooting and reloading
// states, whose hooks start the attacks.
void AnimationController::AttackAnimation() {
    Engine::Animator* a = mainAnimator.Get();
    const Game::Weapons::AttackState* attack = input.AttackState;
    if (!a || !attack) return;
    using Game::Weapons::MeleeAttackState;
    using Game::Weapons::RangedAttackState;
    // Parameters the current animator controller lacks are skipped, so the same code can serve
    // controllers with different sets.
    auto setBool = [&](int id, bool v) {
        if (HasParameter(id)) a->SetBool(id, v);
    };
    auto setInt = [&](int id, int v) {
        if (HasParameter(id)) a->SetInteger(id, v);
    };
    TargetManager* targets = TargetManager::Instance();
    useIkLook = true;
    // Lowered on each update and raised again below only while a smash is requested, so it cannot
    // stay on after the request ends.
    setBool(ids_.DoSmash, false);
    if (attack->MeleeAttackState == MeleeAttackState::None) {
        // The end of a strike takes two updates: the first lowers DoMelee, and the next brings
        // back the crosshair and follows the weapon type again.
        if (meleePerformed) {
            setBool(ids_.DoMelee, false);
            meleePerformed = false;
        } else {
            if (targets) targets->HideCrosshair = false;
            setInt(ids_.MeleeWeaponType, static_cast<int>(attack->MeleeWeaponType));
        }
    } else {
        // A smash needs its prefab and no robot within reach ahead; otherwise the request becomes
        // an ordinary strike.
        if (!smashPrefab || HasRobotInFront()) {
            meleePerformed = true;
            setBool(ids_.DoMelee, true);
            if (HasParameter(ids_.MeleeWeaponAttackSpeed))
                a->SetFloat(ids_.MeleeWeaponAttackSpeed, meleeWeaponAttackSpeedMultipler);
            setInt(ids_.Melee, static_cast<int>(attack->MeleeAttackState));
            setInt(ids_.MeleeWeaponType, static_cast<int>(attack->MeleeWeaponType));
        } else {
            useIkLook = false;
            // Strike and smash exclude each other, so a strike still raised from an earlier update
            // is lowered before the smash starts.
            setBool(ids_.DoMelee, false);
            setBool(ids_.DoSmash, true);
        }
        if (targets) targets->HideCrosshair = true;
    }
    // Written whichever melee branch ran, so shooting and reloading end as soon as the attack
    // state leaves them.
    setBool(ids_.RangedWeaponShoot, attack->RangedAttackState == RangedAttackState::Shoot);
    setInt(ids_.RangedWeaponType, static_cast<int>(attack->RangedWeaponType));
    setBool(ids_.RangedWeaponRecharge, attack->RangedAttackState == RangedAttackState::Recharge);
}

void AnimationController::Smash() {
    Engine::GameObject* prefab = smashPrefab.Get();
    Game::GlobalComponent::PoolManager* pool = Game::GlobalComponent::PoolManager::InstanceOrNull();
    if (!prefab || !pool) return;
    const Engine::Transform& t = transform();
    // The offset is taken along the hero's own axes: (0, 0, 2) is two units ahead of him whichever
    // way he faces.
    Vector3 at = t.Position() + t.Right() * smashOffset.x + t.Up() * smashOffset.y + t.Forward() * smashOffset.z;
    Engine::GameObject* made = pool->GetFromPool(prefab, at, Engine::Quaternion::Identity());
    // Covers both a pool that returns nothing and a prefab without an Explosion; in either case no
    // explosion is started.
    if (auto* explosion = made ? made->GetComponent<Game::Weapons::Explosion>() : nullptr)
        explosion->Init(player.Get(), std::vector<Engine::GameObject*>{&gameObject()});
}
