/*
 * Picks one kickable target from a trigger volume and, on a button press, hits it after a short
 * delay. Trigger calls choose the target, FixedUpdate drops it when it is gone or too far and runs
 * the cooldown, and Update shows the button, takes the stamina and schedules Kick. Kick then works
 * out what the target is and damages, knocks down or pushes it. The static flag isInKickState is
 * raised at the press, and each way out of Kick, as well as Reset and OnDestroy, lowers it,
 * because vehicle entry waits on it.
 */
#include "player/super_kick.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/body_part_damage_reciever.h"
#include "ai/smart_humanoid_controller.h"
#include "core/point_sound_manager.h"
#include "platform/animation.h"
#include "player/animation_controller.h"
#include "player/controls.h"
#include "player/human.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "player/ragdoll_status.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/dummy_driver.h"
#include "world/pseudo_dynamic_object.h"

using Engine::Vector3;
using Game::GlobalComponent::TypeOfSound;
using Game::Weapons::WeaponNameList;

bool SuperKick::isInKickState = false;

namespace {
// The flag is static and outlives any one component, so a reset has to clear it or a new run could
// begin with a kick still pending.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { SuperKick::isInKickState = false; }), true);
}  // namespace

void SuperKick::Fields(Engine::FieldVisitor& v) {
    v.Field("SuperKickButton", SuperKickButton);
    v.Field("MainRigidbody", MainRigidbody);
    v.Field("KickableLayers", KickableLayers);
    v.Field("TimeOffsetForAnimation", TimeOffsetForAnimation);
    v.Field("kickDamage", kickDamage);
    v.Field("HorizontalPushForce", HorizontalPushForce);
    v.Field("VerticalPushForce", VerticalPushForce);
    v.Field("IgnoreMass", IgnoreMass);
    v.Field("staminaForKick", staminaForKick);
    v.Field("multipliers", multipliers);
    v.Field("debug", debug);
}

void SuperKick::Start() {
    animationController = GetComponentInParent<::AnimationController>();
    player = GetComponentInParent<::Player>();
    // A kick object that is not placed under the player falls back on the player manager's hero.
    if (!player)
        if (PlayerManager* manager = PlayerManager::Instance()) player = manager->Player();
}

::Player* SuperKick::Hero() const { return player.Get(); }

void SuperKick::OnTriggerStay(Engine::Collider& other) {
    // The first target is held until it leaves or is dropped. Because this is called again while a
    // collider stays inside, another one still standing there can take its place afterwards.
    if (lastTarget) return;
    // KickableLayers is a bit mask: a collider on layer 9 passes only if bit 9, value 512, is set.
    if (!(KickableLayers & (1 << other.gameObject().Layer()))) return;
    lastTarget = &other.gameObject();
    hitPosition = other.transform().Position();
    isAbleToKick = true;
}

void SuperKick::OnTriggerExit(Engine::Collider& other) {
    // Other colliders leaving the volume do not disturb the held target. Reset does not cancel a
    // scheduled Kick, which looks at whatever target is held when it runs.
    if (lastTarget.Get() == &other.gameObject()) Reset();
}

void SuperKick::Reset() {
    lastTarget.Reset();
    isAbleToKick = false;
    isInKickState = false;
    if (Engine::GameObject* button = SuperKickButton.Get()) button->SetActive(false);
}

void SuperKick::OnDestroy() {
    // A kick pending on a component that goes must not block vehicle entry.
    if (isInKickState) isInKickState = false;
}

void SuperKick::FixedUpdate() {
    ::Player* hero = Hero();
    ::AnimationController* c = animationController.Get();
    // A swimming hero does not count as grounded, whatever the animation controller reports.
    isGrounded = c && c->AnimOnGround() && !(hero && hero->IsSwiming);
    Engine::GameObject* target = lastTarget.Get();
    // A pooled target sends no exit: one gone or switched off is dropped.
    if (lastTarget && (!target || !target->ActiveInHierarchy())) {
        lastTarget.Reset();
        isAbleToKick = false;
        target = nullptr;
    }
    // Distance runs between the two objects' positions, not their surfaces, and exactly 5 is still
    // close enough. Without a target isEnoughClose keeps its last value, which does no harm since
    // isAbleToKick is false by then.
    if (target && hero) {
        distance = Vector3::Distance(target->transform().Position(), hero->transform().Position());
        isEnoughClose = distance <= MaxKickDistance;
        if (!isEnoughClose) {
            lastTarget.Reset();
            isAbleToKick = false;
        }
    }
    // Runs on below zero without a floor, since only its sign matters. From a cooldown of 3 it
    // turns negative after about three seconds of fixed steps.
    kickTimer -= Engine::Time::FixedDeltaTime();
}

bool SuperKick::KickConditions() const {
    ::Player* hero = Hero();
    // A hero who is disabled, switched off or on the way to a car cannot kick.
    if (!hero || !hero->Enabled() || !hero->gameObject().ActiveInHierarchy() || hero->MoveToCar) return false;
    return isAbleToKick && isGrounded && isEnoughStamina && isEnoughClose && kickTimer < 0;
}

void SuperKick::Update() {
    // The stamina flag read here was set at the end of the previous Update, so the first frame
    // never allows a kick.
    bool can = KickConditions();
    // The button is switched only when its state differs, not on each frame.
    if (Engine::GameObject* button = SuperKickButton.Get(); button && button->ActiveSelf() != can)
        button->SetActive(can);
    ::Player* hero = Hero();
    // A true result from KickConditions implies a hero, which is why the hero is used below
    // without a test.
    if (can && Controls::GetButtonDown(SuperKickAxisName)) {
        kickTimer = KickCooldown;
        isInKickState = true;
        if (::AnimationController* c = animationController.Get())
            if (Engine::Animator* a = c->MainAnimator()) a->SetTrigger("DoAbility");
        // The delay lets the animation reach the blow. Kick is found by its name, which the
        // registration at the end of the file provides.
        Invoke("Kick", TimeOffsetForAnimation);
        // Paid at the press, so a kick whose target is gone by the time of the blow still costs
        // stamina.
        hero->stats.stamina.SetAmount(-float(staminaForKick));  // without the change blink
    }
    isEnoughStamina = hero && hero->stats.stamina.Current >= float(staminaForKick);
}

void SuperKick::Sound(int kind) const {
    if (auto* sounds = Game::GlobalComponent::PointSoundManager::InstanceOrNull())
        sounds->PlaySoundAtPoint(Hero() ? Hero()->transform().Position() : transform().Position(), TypeOfSound(kind));
}

// Pushes a body along the kicker's forward and up directions. With IgnoreMass the force is
// multiplied by the mass, so light and heavy bodies gain the same speed: a mass of 10 at
// multiplier 1 and the default forces gets 7000 forward and 2500 up.
void SuperKick::Push(Engine::Rigidbody& r, float multiplier) {
    ::Player* hero = Hero();
    const Engine::Transform& kicker = hero ? hero->transform() : transform();
    Vector3 force = (kicker.Forward() * HorizontalPushForce + kicker.Up() * VerticalPushForce) *
                    (IgnoreMass ? r.Mass() : 1.0f) * multiplier;
    // The force acts at a point one unit above the kicker's position, not at the body's centre, so
    // it can also turn the body.
    r.AddForceAtPosition(force, kicker.Position() + Vector3::Up());
    r.AddTorque(-kicker.Up());
}

// Tries the kinds of target from the most specific to the most general: human, body part of an
// NPC, limb of a ragdoll, anything with a rigidbody, then a static prop. The order matters, since
// a limb also has a rigidbody and would otherwise be pushed like a loose object.
void SuperKick::Kick() {
    Engine::GameObject* target = lastTarget.Get();
    ::Player* hero = Hero();
    if (!target || !target->ActiveInHierarchy() || !hero) {
        isInKickState = false;
        return;
    }
    // Taken again because the target may have moved since it entered the volume.
    hitPosition = target->transform().Position();
    Vector3 forward = hero->transform().Forward();
    auto meleeHit = [&](HitEntity& entity, float damage) {
        entity.OnHit(DamageType::MeleeHit, hero, damage, hitPosition, forward, 0);
    };

    // May be null; the casts below then give null too and the target is treated as a plain object.
    HitEntity* entity = target->GetComponent<HitEntity>();
    bool kills = entity && entity->DeadByDamage(kickDamage);
    // Marked before any damage is dealt, so the mark is already in place if the hit kills.
    if (kills) entity->KilledByAbillity = WeaponNameList::SuperKick;

    if (auto* human = dynamic_cast<Human*>(entity)) {
        currentMultipler = multipliers.human;
        Engine::GameObject* ragdoll = nullptr;
        // The ragdoll is made before the hit and comes back through the second argument. It stays
        // null if none was made, and then there is nothing to push.
        human->ReplaceOnRagdoll(!kills, ragdoll, false);
        meleeHit(*human, kickDamage);
        if (ragdoll)
            if (auto* r = ragdoll->GetComponentInChildren<Engine::Rigidbody>()) Push(*r, currentMultipler);
        Sound(int(TypeOfSound::KickHumen));
        isInKickState = false;
        return;
    }
    if (auto* part = dynamic_cast<BodyPartDamageReciever*>(entity)) {
        // A part that leads to any other kind of entity falls through to the rigidbody cases
        // below.
        if (auto* npc = dynamic_cast<HumanoidStatusNPC*>(part->RerouteEntity.Get())) {
            if (BaseNPC* base = npc->BaseNPC.Get()) {
                BaseControllerNPC* controller = nullptr;
                // The NPC is given its smart controller so that it can take the hero as a personal
                // target and later go back to its dummy logic.
                base->ChangeController(BaseNPC::NPCControllerType::Smart, controller);
                if (auto* smart = dynamic_cast<SmartHumanoidController*>(controller)) {
                    smart->AddPersonalTarget(hero);
                    smart->InitBackToDummyLogic();
                }
            }
            // Counted as an ability kill by the combos.
            if (npc->DeadByDamage(kickDamage)) npc->KilledByAbillity = WeaponNameList::Ability;
            if (npc->Ragdollable) {
                Engine::GameObject* ragdoll = nullptr;
                // Passes the health that will be left after the kick: 150 with the default damage
                // of 100 gives 50.
                npc->ReplaceOnRagdoll(npc->Health.Current - kickDamage, ragdoll);
                if (Engine::Transform* hips = npc->GetRagdollHips())
                    if (auto* r = hips->GetComponent<Engine::Rigidbody>()) Push(*r, multipliers.human);
            }
            meleeHit(*part, kickDamage);
            Sound(int(TypeOfSound::KickHumen));
            isInKickState = false;
            return;
        }
    }
    // Only a rigidbody on the target itself counts here, as on a limb; one further up is handled
    // later.
    if (target->GetComponent<Engine::Rigidbody>()) {
        // A limb of a knocked-down body: a get-up is sent back to the ground
        // and the limb takes a killing blow; the body is not pushed.
        if (auto* part = dynamic_cast<RagdollDamageReciever*>(entity)) {
            RagdollStatus* status = part->RdStatus.Get();
            if (RagdollWakeUper* wakeUper = status ? status->wakeUper.Get() : nullptr;
                wakeUper && wakeUper->CurrentState != RagdollState::Ragdolled)
                wakeUper->SetRagdollWakeUpStatus(false);
            meleeHit(*part, 1000);
            Sound(int(TypeOfSound::KickHumen));
            isInKickState = false;
            return;
        }
        // A limb of a body lying about: finished, and pushed by its hips.
        for (Engine::Transform* t = &target->transform(); t; t = t->Parent()) {
            // The walk starts at the target itself and stops at the first object named exactly
            // "hips". If that has no rigidbody, the limb is pushed by the general case below.
            if (t->gameObject().Name() != "hips") continue;
            Engine::Rigidbody* hips = t->GetComponent<Engine::Rigidbody>();
            if (!hips) break;
            if (auto* wakeUper = t->GetComponentInParent<RagdollWakeUper>())
                wakeUper->DeInitRagdoll(true, true, false, 0);
            Sound(int(TypeOfSound::KickHumen));
            Push(*hips, multipliers.ragdoll);
            isInKickState = false;
            return;
        }
    }
    // Searching through the parents lets a collider deep inside a vehicle lead to the body that
    // has to move.
    if (Engine::Rigidbody* r = target->GetComponentInParent<Engine::Rigidbody>()) {
        // A body that is no vehicle gets the plain factor, not the last kick's.
        currentMultipler = multipliers.none;
        if (auto* vehicle = r->GetComponentInParent<Game::Vehicle::DrivableVehicle>()) {
            if (vehicle->GetVehicleType() == Game::Vehicle::VehicleType::Motorbike) {
                // A rider is thrown off along the bike's up, and the bike may fall over.
                Game::Vehicle::DummyDriver* rider = vehicle->DummyDriver.Get();
                if (rider && rider->HaveDriver()) {
                    // The constraints are lifted before the push, as a body with frozen rotation
                    // could not tip over.
                    r->SetConstraints(Engine::RigidbodyConstraints::None);
                    rider->DropRagdoll(hero, vehicle->transform().Up(), true, false, 0);
                }
                currentMultipler = multipliers.motorcycle;
            } else {
                // Brakes are released so that the wheels do not hold the car against the push.
                for (Engine::WheelCollider* wheel : r->GetComponentsInChildren<Engine::WheelCollider>())
                    wheel->SetBrakeTorque(0);
                Sound(int(TypeOfSound::KickCar));
                currentMultipler = multipliers.car;
            }
        }
        Sound(int(TypeOfSound::KickCar));
        Push(*r, currentMultipler);
        isInKickState = false;
        return;
    }
    if (auto* prop = target->GetComponentInParent<PseudoDynamicObject>()) {
        prop->ReplaceOnDynamic(Vector3(), Vector3());
        Sound(int(TypeOfSound::KickObj));
        // Looked up only after the replacement, because the search above found no rigidbody for
        // this target.
        if (auto* r = prop->GetComponent<Engine::Rigidbody>()) Push(*r, multipliers.PDO);
        isInKickState = false;
        return;
    }
    // Nothing fitted: the kick has no effect beyond freeing vehicle entry.
    isInKickState = false;
}

ENGINE_REGISTER(SuperKick, { t.methods["Kick"] = ENGINE_METHOD(SuperKick, Kick); });
