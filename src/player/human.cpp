/*
 * Runs a humanoid body through hits, falls, water and death, swapping it for a ragdoll whenever it
 * goes down. Collisions and a periodic speed check lead to a fall it can get up from, while OnDie
 * drops loot and leads to a final one. These falls meet in the ReplaceOnRagdoll overload with the
 * reference parameter, which picks a body, copies the pose, switches the entity off and raises
 * OnRagdoll. currentRagdoll and specificRagdoll are shared between that method and
 * ClearCurrentRagdoll, which gives the body back. Weapon calls are passed on to the
 * WeaponController and do nothing, or give a default, without one.
 */
#include "player/human.h"

#include "ai/entity_manager.h"
#include "camera/camera_manager.h"
#include "combat/weapon_controller.h"
#include "core/game_manager.h"
#include "platform/physics.h"
#include "player/animation_controller.h"
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/ragdoll_status.h"
#include "player/surface_sensor.h"
#include "world/pick_up_manager.h"

#include <cmath>

using Engine::Vector3;
using Game::GlobalComponent::PoolManager;
using Game::Weapons::WeaponController;

int Human::CharacterLayerNumber = -1;
int Human::BigDynamicLayerNumber = -1;

namespace {
// The comma expression lets a static initializer register the hook and still yield a bool. After a
// runtime reset both layers are -1 again, so the next Awake looks them up anew.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] {
                                         Human::CharacterLayerNumber = -1;
                                         Human::BigDynamicLayerNumber = -1;
                                     }),
                                     true);
}

// Offers settings only. Run-time state such as currentRagdoll and the timers stays out.
void Human::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("AudioSource", AudioSource);
    v.Field("footsteps", footsteps);
    v.Field("SwimSplashes", SwimSplashes);
    v.Field("SwimOffset", SwimOffset);
    v.Field("SwimLerpMult", SwimLerpMult);
    v.Field("DamagePerDrow", DamagePerDrow);
    v.Field("WaterEffect", WaterEffect);
    v.Field("Ragdoll", Ragdoll);
    v.Field("RagdollWakeUper", RagdollWakeUper);
    v.Field("DestroyTime", DestroyTime);
    v.Field("LayerNumber", LayerNumber);
    v.Field("rootModel", rootModel);
    v.Field("IsTransformer", IsTransformer);
    v.Field("OnCollisionKnockingTreshold", OnCollisionKnockingTreshold);
}

void Human::Awake() {
    // Built here rather than in a constructor, so the optional is empty until Awake has run.
    // FixedUpdate and VelocityCheck test for that.
    slowUpdateProc.emplace([this] { VelocityCheck(); }, 1.0f);
    lastPosition = transform().Position();
    // A negative number means not looked up yet. The numbers are static, so one body's lookup
    // serves the others.
    if (CharacterLayerNumber < 0) CharacterLayerNumber = Engine::LayerMask::NameToLayer("Character");
    if (BigDynamicLayerNumber < 0) BigDynamicLayerNumber = Engine::LayerMask::NameToLayer("BigDynamic");
    if (Engine::GameObject* wakeUper = RagdollWakeUper.Get()) PoolManager::Instance().InitPoolingPrefab(wakeUper, 2);
}

void Human::Initialization(bool setUpHealth) {
    HitEntity::Initialization(setUpHealth);
    // Without a configured model, the last Animator found on an object other than this one
    // supplies it. An Animator on the entity itself is passed over, because the model has to be a
    // separate object below it.
    if (!rootModel) {
        Engine::GameObject* last = nullptr;
        for (Engine::Animator* a : GetComponentsInChildren<Engine::Animator>(true))
            if (&a->gameObject() != &gameObject()) last = &a->gameObject();
        rootModel = last;
    }
    InitializationWithoutHPAndAnimator();
    // Footsteps returns early without a source, so one is taken from the entity or added.
    if (!AudioSource) {
        Engine::AudioSource* own = GetComponent<Engine::AudioSource>();
        AudioSource = own ? own : gameObject().AddComponent<Engine::AudioSource>();
    }
}

void Human::InitializationWithoutHPAndAnimator() {
    animController = GetComponent<AnimationController>();
    weaponController = GetComponent<WeaponController>();
}

// Puts the entity back to the start of a life: full setup of health, not dead, and registered with
// the EntityManager. DiedEvent is cleared here, so a handler meant for the new life has to
// subscribe after this call.
void Human::Init() {
    Health.Setup();
    Dead = false;
    DiedEvent.Clear();
    EntityManager::Instance().Register(this);
}

void Human::DeInit() { ClearCurrentRagdoll(); }

// Looked up on first use and cached; a failed lookup is tried again on the next call.
Engine::Rigidbody* Human::MainRigidbody() {
    if (!mainRigidbody) mainRigidbody = GetComponent<Engine::Rigidbody>();
    return mainRigidbody.Get();
}

// The body may have been moved while it was switched off. Taking the present position as the start
// keeps that jump from being measured as speed, and the 2 second timer holds off speed falls right
// after enabling.
void Human::OnEnable() {
    lastPosition = transform().Position();
    checkSpeedTimer = CheckSpeedTime;
    if (!animController) animController = GetComponent<AnimationController>();
}

// The fallback search includes inactive children. ReplaceOnRagdoll relies on that, since it asks
// for the water height after the entity has been switched off.
SurfaceSensor* Human::BodySurfaceSensor() const {
    if (AnimationController* controller = animController.Get())
        if (SurfaceSensor* sensor = controller->SurfaceSensor()) return sensor;
    return GetComponentInChildren<SurfaceSensor>(true);
}

void Human::FixedUpdate() {
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
    if (SurfaceSensor* sensor = BodySurfaceSensor()) IsInWater = sensor->InWater();
    // Zero means no removal is scheduled, so the time is set back to 0 once the ragdoll has been
    // cleared.
    if (DestroyRagdollTime > 0 && Engine::Time::TimeSinceStart() >= DestroyRagdollTime) {
        ClearCurrentRagdoll();
        DestroyRagdollTime = 0;
    }
}

void Human::OnHit(DamageType damageType, HitEntity* owner, float damage, Vector3 hitPos, Vector3 hitVector,
                  float defenceReduction) {
    HitEntity::OnHit(damageType, owner, damage, hitPos, hitVector, defenceReduction);
    // The alarm names the owner of the hit and reaches 20 units around the victim. Hits without an
    // owner, such as drowning, raise none.
    if (owner) EntityManager::Instance().OverallAlarm(owner, this, transform().Position(), AlarmShoutRange);
}

// Scales damage by frame time, so the loss per second doesn't depend on the frame rate: with
// DamagePerDrow 10, a counter of 3 and a 0.02 s frame, one call deals 0.6. The water height is not
// used, and a dead body takes no more.
void Human::Drowning(float, float drowningDamageCounter) {
    if (Dead) return;
    OnHit(DamageType::Water, nullptr, DamagePerDrow * drowningDamageCounter * Engine::Time::DeltaTime(), Vector3(),
          Vector3(), 0);
}

void Human::Aim(bool aim) {
    WeaponController* holder = weaponController.Get();
    if (!holder) return;
    if (aim)
        holder->Aim();
    else
        holder->Hold();
}

void Human::Attack() {
    if (WeaponController* holder = weaponController.Get()) holder->Attack();
}
void Human::Attack(HitEntity* entity) {
    if (WeaponController* holder = weaponController.Get()) holder->Attack(entity);
}
void Human::Attack(Vector3 direction) {
    if (WeaponController* holder = weaponController.Get()) holder->Attack(direction);
}

// Rebuilds the one attackState member and returns a reference to it, so the next call overwrites
// what an earlier caller still holds. The fields are reset first because the branches below set
// only some of them.
Game::Weapons::AttackState& Human::UpdateAttackState(bool attack) {
    using namespace Game::Weapons;
    AttackState& s = attackState;
    s.MeleeAttackState = MeleeAttackState::None;
    s.RangedAttackState = RangedAttackState::None;
    s.RangedWeaponType = RangedWeaponType::None;
    s.MeleeWeaponType = MeleeWeaponType::Hand;
    s.Aim = false;
    s.CanAttack = false;
    WeaponController* holder = weaponController.Get();
    Weapon* weapon = holder ? holder->CurrentWeapon() : nullptr;
    auto* ranged = dynamic_cast<RangedWeapon*>(weapon);
    // Filled in before the early return, so the ranged type is known even when no attack is
    // requested.
    if (ranged) s.RangedWeaponType = ranged->RangedWeaponType;
    if (!attack) return s;
    if (ranged) {
        // A ranged weapon aims for as long as the attack is requested, even in states where
        // CanAttack stays false.
        s.Aim = true;
        s.RangedAttackState = ranged->GetRangedAttackState();
        s.CanAttack = s.RangedAttackState == RangedAttackState::Shoot;
    } else if (auto* melee = dynamic_cast<MeleeWeapon*>(weapon)) {
        s.MeleeWeaponType = melee->MeleeType;
        // During the cooldown the pose is kept (Aim with Idle) but CanAttack stays false. Off
        // cooldown, a None or Idle state from the weapon leaves both Aim and CanAttack false.
        if (melee->IsOnCooldown()) {
            s.MeleeAttackState = MeleeAttackState::Idle;
            s.Aim = true;
        } else {
            s.MeleeAttackState = static_cast<MeleeAttackState>(melee->GetMeleeAttackState());
            if (s.MeleeAttackState != MeleeAttackState::None && s.MeleeAttackState != MeleeAttackState::Idle) {
                s.CanAttack = true;
                s.Aim = true;
            }
        }
    }
    return s;
}

// ---------------------------------------------------------------- knock-downs

void Human::OnCollisionEnter(const Engine::Collision& collision) {
    // Without a get-up driver template the body could not rise again, so collisions are ignored
    // altogether, damage included. The contacts check protects the front() call below.
    if (!RagdollWakeUper || IsInWater || collision.contacts.empty()) return;
    const Engine::ContactPoint& contact = collision.contacts.front();
    // Only the part of the velocity along the contact normal counts, so a glancing scrape is weak.
    // The factors multiply: a force of 4 becomes 12 against a BigDynamic object for a non-player,
    // and 24 if the direction test below also holds.
    float force = Vector3::Dot(collision.relativeVelocity, contact.normal);
    Engine::GameObject* other = collision.gameObject.Get();
    if (other && other->Layer() == BigDynamicLayerNumber && !dynamic_cast<Player*>(this))
        force *= OnBigDynamicCollisionForceCounter;
    if (Vector3::Dot(transform().Forward(), collision.relativeVelocity.Normalized()) > 0.2f)
        force *= OnBackCollisionRelativeForceCouter;
    // The magnitude: bodies parting as the contact starts must not heal.
    float strength = std::fabs(force);
    // A strength equal to the threshold still counts. With the default of 10, a strength of 9.9
    // does nothing and 10 deals 10 damage before defence is considered.
    if (strength < OnCollisionKnockingTreshold) return;
    OnHit(DamageType::Collision, FindCollisionDriver(collision), strength * OnCollisionDamageCounter, contact.point,
          contact.normal.Normalized(), 0);
    OnCollisionSpecific(collision);
}

void Human::OnCollisionSpecific(const Engine::Collision&) {
    // The hit just dealt may have killed the body, and death makes its own ragdoll.
    // Invulnerability stops only the fall here; the damage has already been applied.
    if (Dead || RDCollInvul()) return;
    ReplaceOnRagdoll(true, false);
}

void Human::VelocityCheck() {
    Vector3 now = transform().Position();
    Vector3 moved = now - lastPosition;
    // Height is dropped, so a straight fall through the air doesn't count as speed.
    moved.y = 0;
    float elapsed = slowUpdateProc ? slowUpdateProc->DeltaTime() : 1.0f;
    float speed = elapsed > 0 ? moved.Magnitude() / elapsed : 0;
    // Updated before the timer check, so the first speed measured after the waiting time covers
    // one interval and not the whole wait. Moving 25 units in 1 s then knocks the body down, 20
    // units does not, as the limit is 22.
    lastPosition = now;
    if (checkSpeedTimer > 0) {
        checkSpeedTimer -= elapsed;
        return;
    }
    if (speed > MinVelocityToFall && !RDCollInvul()) ReplaceOnRagdoll(true, false);
}

void Human::ReplaceOnRagdoll(bool canWakeUp, bool isDrowning) {
    // A robot is knocked down only for good, and not while it is a car (a
    // transformer without its vehicle side stays a robot).
    if (IsTransformer && canWakeUp) return;
    // The third overload takes a reference to a pointer, so a named variable is needed even though
    // the result is not used here.
    Engine::GameObject* ragdoll = nullptr;
    ReplaceOnRagdoll(canWakeUp, ragdoll, isDrowning);
}

void Human::ReplaceOnRagdoll(bool canWakeUp, Vector3 forceVector, bool isDrowning) {
    if (IsTransformer && canWakeUp) return;
    Engine::GameObject* ragdoll = nullptr;
    ReplaceOnRagdoll(canWakeUp, ragdoll, isDrowning);
    if (!ragdoll) return;
    // The hips may sit directly under the ragdoll or under its metarig. The impulse comes after
    // the pose copy, which sets the velocity of the bodies, so it adds to that velocity instead of
    // being overwritten.
    Engine::Transform* hipsBone = ragdoll->transform().Find("hips");
    if (!hipsBone) hipsBone = ragdoll->transform().Find("metarig/hips");
    if (hipsBone)
        if (auto* body = hipsBone->GetComponent<Engine::Rigidbody>())
            body->AddForce(forceVector, Engine::ForceMode::Impulse);
}

void Human::ReplaceOnRagdoll(bool canWakeUp, Engine::GameObject*& initRagdoll, bool isDrowning) {
    // Only a final fall of a non-transformer picks a body by damage type. A fall with canWakeUp
    // leaves specificRagdoll as it was, which is why ClearCurrentRagdoll empties it.
    if (!canWakeUp && !IsTransformer)
        if (PlayerDieManager* deaths = PlayerDieManager::Instance())
            specificRagdoll = deaths->GetSpecificRagdoll(LastDamageType);

    // Order of choice: the ragdoll already in use, then a pooled copy of the specific one, then
    // the PlayerManager's. Keeping the current one means dying while knocked down doesn't produce
    // a second body.
    Engine::GameObject* ragdoll = currentRagdoll.Get();
    if (!ragdoll && specificRagdoll) ragdoll = PoolManager::Instance().GetFromPool(specificRagdoll.Get());
    if (!ragdoll)
        if (PlayerManager* holder = PlayerManager::Instance()) ragdoll = holder->PlayerRagdoll();
    // Assigned before the null check, so the caller sees null when nothing was found. In that case
    // the entity stays active and OnRagdoll is not raised.
    initRagdoll = ragdoll;
    if (!ragdoll) {
        Engine::Debug::LogWarning("Human " + gameObject().Name() + " has no ragdoll to fall into");
        return;
    }
    currentRagdoll = ragdoll;
    ragdoll->transform().SetPositionAndRotation(transform().Position(), transform().Rotation());

    // Caps the push. A hit of 50 is cut to 35, and 35 / 5 makes the velocity 7 times
    // LastHitVector; a hit of 10 gives 2 times. CopyTransformRecurse then reads velocityDamage, so
    // it must be set before the copy.
    if (LastDamage > VelocityTreshold) LastDamage = VelocityTreshold;
    velocityDamage = LastHitVector * LastDamage / VelocityReduction;

    // The ragdoll takes the pose while inactive and is switched on only once its bones are in
    // place.
    ragdoll->SetActive(false);
    if (Engine::GameObject* model = rootModel.Get()) CopyTransformRecurse(model->transform(), ragdoll->transform());
    ragdoll->SetActive(true);
    ragdoll->transform().SetParent(transform().Parent());
    gameObject().SetActive(false);
    if (Engine::Rigidbody* body = mainRigidbody.Get()) body->SetVelocity(Vector3());
    if (AnimationController* controller = animController.Get()) controller->Reset();

    Engine::Transform* ragdollHips = ragdoll->transform().Find("metarig/hips");
    if (isDrowning) {
        // Added for this fall only. The reference is kept so that ClearCurrentRagdoll can remove
        // the component before the same ragdoll object serves another fall.
        auto* drowning = ragdoll->AddComponent<::RagdollDrowning>();
        SurfaceSensor* sensor = BodySurfaceSensor();
        drowning->Init(ragdollHips, sensor ? sensor->CurrWaterSurfaceHeight() : WaterSensor::defaultSurfaceHeight);
        ragdollDrowning = drowning;
    }

    // Only a Player moves the camera. It follows the hips, or the ragdoll root when there are
    // none; a fall with canWakeUp changes the current mode's config, a final one switches to the
    // Dead mode.
    if (dynamic_cast<Player*>(this))
        if (auto* cameras = Game::Character::CameraManager::Instance()) {
            cameras->SetCameraTarget(ragdollHips ? ragdollHips : &ragdoll->transform());
            if (canWakeUp) {
                if (CameraMode* mode = cameras->GetCurrentCameraMode()) mode->SetCameraConfigMode("Ragdoll");
            } else {
                cameras->SetMode(Game::Character::Modes::Type::Dead, false);
            }
        }

    // A final fall gets no driver, so listeners receive null. DestroyTime 5 at time 100 schedules
    // removal at 105, while 0 schedules nothing.
    if (!canWakeUp) {
        if (DestroyTime > 0) DestroyRagdollTime = Engine::Time::TimeSinceStart() + DestroyTime;
        OnRagdoll.Raise(nullptr);
        return;
    }

    ::RagdollWakeUper* driver = nullptr;
    if (Engine::GameObject* wakeUperTemplate = RagdollWakeUper.Get()) {
        // A reused ragdoll may still carry a driver from an earlier fall, so that one is looked
        // for first, inactive ones included, before another is taken from the pool.
        driver = ragdoll->GetComponentInChildren<::RagdollWakeUper>(true);
        if (!driver) {
            Engine::GameObject* taken = PoolManager::Instance().GetFromPool(wakeUperTemplate);
            driver = taken ? taken->GetComponent<::RagdollWakeUper>() : nullptr;
            if (taken) {
                taken->transform().SetParent(ragdollHips ? ragdollHips : &ragdoll->transform(), false);
                taken->transform().SetLocalPosition(Vector3());
                taken->transform().SetLocalRotation(Engine::Quaternion::Identity());
            }
        }
        // The driver gets the entity's health, defence and faction because the entity itself is
        // switched off while the ragdoll lies there.
        if (driver) driver->Init(&gameObject(), Health.Max, Health.Current, Defence, Faction);
    }
    OnRagdoll.Raise(driver);
}

// World positions are set parent first, since moving a parent afterwards would shift children
// already placed. A ragdoll part with no model bone of the same name is skipped together with
// everything below it. The same velocity goes to each rigidbody reached, so the body starts moving
// as a whole.
void Human::CopyTransformRecurse(const Engine::Transform& model, Engine::Transform& ragdoll) {
    ragdoll.SetPosition(model.Position());
    ragdoll.SetRotation(model.Rotation());
    ragdoll.SetLocalScale(model.LocalScale());
    ragdoll.GetGameObject()->SetLayer(LayerNumber);
    if (auto* body = ragdoll.GetComponent<Engine::Rigidbody>()) body->SetVelocity(velocityDamage);
    for (Engine::Transform* child : ragdoll.Children())
        if (Engine::Transform* source = model.Find(child->GetGameObject()->Name()))
            CopyTransformRecurse(*source, *child);
}

// Does nothing without a current ragdoll. specificRagdoll decides the way back: when set, the body
// goes to the pool, otherwise it is only switched off. Emptying the references lets the next fall
// choose afresh.
void Human::ClearCurrentRagdoll() {
    Engine::GameObject* ragdoll = currentRagdoll.Get();
    if (!ragdoll) return;
    if (specificRagdoll) {
        if (PoolManager::HasInstance()) PoolManager::Instance().ReturnToPool(ragdoll);
        specificRagdoll = nullptr;
    } else {
        ragdoll->SetActive(false);
    }
    if (::RagdollDrowning* drowning = ragdollDrowning.Get()) Engine::Destroy(drowning);
    ragdollDrowning = nullptr;
    currentRagdoll = nullptr;
}

// ---------------------------------------------------------------- death and loot

bool Human::InsidePool() const {
    return PoolManager::HasInstance() && transform().IsChildOf(&PoolManager::Instance().transform());
}

// An entity already lying under the pool drops nothing and gets no ragdoll. Loot comes before
// OnDieSpecific because that call hands the entity to the pool, while DropPickup still needs its
// position and current weapon.
void Human::OnDie() {
    HitEntity::OnDie();
    if (InsidePool()) return;
    DropPickup();
    OnDieSpecific();
}

void Human::OnDieSpecific() {
    // A body that was knocked down before it died keeps the ragdoll it has.
    if (!currentRagdoll) ReplaceOnRagdoll(false, IsInWater);
    if (PoolManager::HasInstance()) PoolManager::Instance().ReturnToPool(&gameObject());
}

void Human::DropPickup() {
    Engine::Debug::Log("Human pickup " + gameObject().Name());
    PickUpManager* pickUps = PickUpManager::Instance();
    if (!pickUps) return;
    Vector3 position = transform().Position();
    Vector3 forward = transform().Forward();
    // Money lands one unit behind the body and the second item one unit in front, so the two don't
    // overlap.
    pickUps->GenerateMoneyOnPoint(position - forward, nullptr);
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    Player* player = access ? access->Player() : nullptr;
    WeaponController* holder = weaponController.Get();
    auto* ranged = holder ? dynamic_cast<Game::Weapons::RangedWeapon*>(holder->CurrentWeapon()) : nullptr;
    // A weak player comes before ammunition: at 50 health or less a health pack drops. At 51, a
    // ranged weapon leaves its own ammo type and any other weapon leaves nothing more.
    if (player && player->Health.Current <= MinPlayerHealthToHealthPack)
        pickUps->GenerateHealthPackOnPoint(position + forward, HealthPackType::Random, nullptr);
    else if (ranged)
        pickUps->GenerateBulletsOnPoint(position + forward, ranged->AmmoType, nullptr);
}

// ---------------------------------------------------------------- water and steps

void Human::Swim() {
    SurfaceSensor* sensor = BodySurfaceSensor();
    if (sensor) {
        Vector3 p = transform().Position();
        // Only the height changes. With the surface at 10 and the default offset of -1.6 the body
        // is drawn towards 8.4. At a 0.02 s frame it covers a tenth of the remaining gap, and the
        // clamp keeps a frame longer than 0.2 s from overshooting.
        Vector3 target(p.x, sensor->CurrWaterSurfaceHeight() + SwimOffset, p.z);
        transform().SetPosition(
            Vector3::Lerp(p, target, Engine::Mathf::Clamp01(SwimLerpMult * Engine::Time::DeltaTime())));
    }
    WeaponController* holder = weaponController.Get();
    // The name check keeps the fists from being activated again on each call while swimming.
    if (Game::Weapons::Weapon* weapon = holder ? holder->CurrentWeapon() : nullptr; weapon && weapon->Name != "Fists")
        holder->ActivateFists();
}

void Human::ResolveClips() {
    if (clipsResolved_) return;
    // Set before the search, so names that are not found are not looked up again at every step.
    // They are left out, so the clip lists can be shorter than the name lists.
    clipsResolved_ = true;
    for (const std::string& name : footsteps)
        if (auto clip = Engine::AudioClip::Find(name)) footstepClips.push_back(std::move(clip));
    for (const std::string& name : SwimSplashes)
        if (auto clip = Engine::AudioClip::Find(name)) splashClips.push_back(std::move(clip));
}

void Human::Footsteps() {
    AnimationController* controller = animController.Get();
    Engine::AudioSource* source = AudioSource.Get();
    if (!controller || !source) return;
    if (!controller->AnimOnGround() && !IsInWater) return;
    ResolveClips();
    if (footstepClips.empty()) return;
    // The stronger of the two inputs sets the pace. An input of 0.25 gives 0.5, which is then
    // divided by 4 to 0.125 and still steps; 0.15 ends at 0.075 and is silent.
    float a = 2 * std::max(std::fabs(controller->GetForwardAmount()), std::fabs(controller->GetStrafeAmount()));
    if (a <= 0.6f) a /= lowInputMultiplier;
    if (a <= 0.1f) return;
    auto& current = footstepClips[static_cast<size_t>(footstepIndex) % footstepClips.size()];
    // An idle source plays the current clip and starts the countdown. Later steps go through
    // PlayOneShot, which doesn't cut off a sound still playing.
    if (!source->IsPlaying()) {
        source->SetClip(current);
        source->Play();
        timeToClipEnd = current->length;
        return;
    }
    // The countdown runs at the pace a, so a 0.5 s clip at full input (a = 2) is followed by the
    // next step after 0.25 s.
    timeToClipEnd -= a * Engine::Time::DeltaTime();
    if (timeToClipEnd > 0) return;
    footstepIndex = footstepIndex + 1 >= static_cast<int>(footstepClips.size()) ? 0 : footstepIndex + 1;
    // Splashes keep their own index because their list can differ in length. The step length still
    // comes from the footstep clip, even when a splash is what sounds.
    if (!splashClips.empty())
        splashIndex = splashIndex + 1 >= static_cast<int>(splashClips.size()) ? 0 : splashIndex + 1;
    const auto& next = footstepClips[static_cast<size_t>(footstepIndex)];
    timeToClipEnd = next->length;
    if (IsInWater && !splashClips.empty())
        source->PlayOneShot(splashClips[static_cast<size_t>(splashIndex)]);
    else
        source->PlayOneShot(next);
}

// ---------------------------------------------------------------- queries

Engine::Transform* Human::GetRagdollHips() const {
    Engine::GameObject* ragdoll = currentRagdoll.Get();
    return ragdoll ? ragdoll->transform().Find("metarig/hips") : nullptr;
}

// Cached once found. Until there is a model with this bone, each call searches again and may
// return null. GetMetarig works the same way.
Engine::Transform* Human::GetHips() {
    if (!hips)
        if (Engine::GameObject* model = rootModel.Get()) hips = model->transform().Find("metarig/hips");
    return hips.Get();
}

Engine::Transform* Human::GetMetarig() {
    if (!metarig)
        if (Engine::GameObject* model = rootModel.Get()) metarig = model->transform().Find("metarig");
    return metarig.Get();
}

// A body without a weapon or controller counts as Melee, so callers need no separate unarmed case.
Game::Weapons::WeaponArchetype Human::GetWeaponType() const {
    WeaponController* holder = weaponController.Get();
    Game::Weapons::Weapon* weapon = holder ? holder->CurrentWeapon() : nullptr;
    return weapon ? weapon->Archetype : Game::Weapons::WeaponArchetype::Melee;
}

Game::Weapons::RangedWeaponType Human::GetRangedWeaponType() const {
    WeaponController* holder = weaponController.Get();
    auto* ranged = holder ? dynamic_cast<Game::Weapons::RangedWeapon*>(holder->CurrentWeapon()) : nullptr;
    return ranged ? ranged->RangedWeaponType : Game::Weapons::RangedWeaponType::None;
}

bool Human::ChangeTypeOfWeapon(Game::Weapons::WeaponArchetype archetype) {
    WeaponController* holder = weaponController.Get();
    return holder && holder->ActivateWeaponByType(archetype);
}

// True unless a ranged weapon is held with no ammo, so melee weapons and empty hands also pass.
bool Human::CheckWeaponAmmoExist() const {
    WeaponController* holder = weaponController.Get();
    auto* ranged = holder ? dynamic_cast<Game::Weapons::RangedWeapon*>(holder->CurrentWeapon()) : nullptr;
    return !ranged || ranged->AmmoCount() > 0;
}

void Human::CheckReloadOnWakeUp() {
    if (WeaponController* holder = weaponController.Get()) holder->CheckReloadOnWakeUp();
}

ENGINE_REGISTER(Human, {});
