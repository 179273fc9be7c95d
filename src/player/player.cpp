/*
 * Drives the hero from input to animation and handles its stats, landings, death and return to
 * life. Each FixedUpdate reads the input slots, lets ProceedStamina edit them, picks a MoveState,
 * sets camera and aim to match, and hands one record to AnimationController::Move. Initialization
 * must run first, since without a controller and an input manager the step ends after the base
 * class's part. Landing callbacks, collisions and OnDie change the same health, Dead flag and
 * default move state, and Resurrect puts them back.
 */
#include "player/player.h"

#include "ai/entity_manager.h"
#include "camera/camera_manager.h"
#include "camera/camera_mode.h"
#include "camera/effect_manager.h"
#include "combat/ammo_manager.h"
#include "combat/explosion.h"
#include "combat/target_manager.h"
#include "combat/weapon_controller.h"
#include "core/base_profile.h"
#include "core/game_manager.h"
#include "player/animation_controller.h"
#include "player/character_sensor.h"
#include "player/character_stat_display.h"
#include "player/control_panels.h"
#include "player/controls.h"
#include "player/dont_go_through_things.h"
#include "player/input_manager.h"
#include "player/player_die_manager.h"
#include "player/player_interactions_manager.h"
#include "player/ragdoll_status.h"
#include "player/rope.h"
#include "player/surface_sensor.h"
#include "services/helpfull_ads_manager.h"
#include "ui/danger_indicator.h"
#include "vehicles/driver_status.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/transformer.h"
#include "world/mini_map.h"

#include <cmath>

using Engine::Quaternion;
using Engine::Vector2;
using Engine::Vector3;
using Game::Character::CameraManager;
using Game::Character::Input::InputType;
using Game::Character::Stats::StatsList;
namespace Effects = Game::Character::CameraEffects;
namespace Weapons = Game::Weapons;

// Holds -1 until Start looks the layer up, and returns to -1 on a runtime reset because statics
// outlive a scene.
int Player::smallDynamicLayerNumber = -1;

namespace {
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { Player::smallDynamicLayerNumber = -1; }), true);

// Names the camera configuration for a move state. Aiming in flight shares the names used on the
// ground, and a value outside the enum falls through to "Default".
const char* ConfigurationOf(Player::MoveState state, const Weapons::AttackState& attack) {
    switch (state) {
    case Player::MoveState::Default: return "Default";
    case Player::MoveState::Aim:
    case Player::MoveState::FlyAim:
        // A gun aimed without fire has no ranged state yet: the melee aim view.
        return attack.RangedAttackState != Weapons::RangedAttackState::None ? "Aim" : "MeleeAim";
    case Player::MoveState::Crouch: return "Crouch";
    case Player::MoveState::Sprint: return "Sprint";
    case Player::MoveState::Fly: return "SuperFly";
    case Player::MoveState::FlySprint: return "SuperFlySprint";
    }
    return "Default";
}

}  // namespace

void Player::Fields(Engine::FieldVisitor& v) {
    Human::Fields(v);
    v.Field("stats", stats);
    v.Field("WalkByDefault", WalkByDefault);
    v.Field("StaminaPerSprint", StaminaPerSprint);
    v.Field("StaminaPerFlySprint", StaminaPerFlySprint);
    v.Field("StaminaPerSwim", StaminaPerSwim);
    v.Field("StaminaPerJump", StaminaPerJump);
    v.Field("StaminaAduioSource", StaminaAduioSource);
    v.Field("UseSuperLandingExplosion", UseSuperLandingExplosion);
    v.Field("LandingExplosionPrefab", LandingExplosionPrefab);
    v.Field("LandingExplosionOffset", LandingExplosionOffset);
    v.Field("TriggerSpeed", TriggerSpeed);
    v.Field("TriggerSpeedMults", TriggerSpeedMults);
    v.Field("FlySounds", FlySounds);
    v.Field("_rigidbody", _rigidbody);
    v.Field("_collider", _collider);
    v.Field("CharacterSensor", CharacterSensor);
    v.Field("agent", agent);
    v.Field("BlockedLayerMask", BlockedLayerMask);
    v.Field("DriverStatusPrefab", DriverStatusPrefab);
    v.Field("dontGoThroughThings", dontGoThroughThings);
}

// ---------------------------------------------------------------- set-up

void Player::Initialization(bool setUpHealth) {
    Human::Initialization(setUpHealth);
    stats.Init();
    // The stats must be initialised by now, because UpdateStats copies health, defences and
    // stamina cost out of them.
    UpdateStats();
    // Full health, whatever setUpHealth says.
    float health = stats.GetPlayerStat(StatsList::Health);
    Health.Setup(health, health);
    Health.RegenPerSecond = stats.GetPlayerStat(StatsList::HealthRegeneration);
    EntityManager::Instance().RegisterPlayer(this);
    velocityFilter = Game::Character::Input::InputFilter(10, 1);
    // References already filled through Fields are kept; the object is searched just for the empty
    // ones.
    if (!_rigidbody) _rigidbody = GetComponent<Engine::Rigidbody>();
    if (!_collider) _collider = GetComponent<Engine::Collider>();
    if (!CharacterSensor) CharacterSensor = GetComponentInChildren<::CharacterSensor>(true);
    if (!agent) agent = GetComponent<Engine::NavMeshAgent>();
    if (!dontGoThroughThings) dontGoThroughThings = GetComponent<::DontGoThroughThings>();
    // An enabled agent would steer the transform itself and compete with the rigidbody, so it
    // starts switched off.
    if (Engine::NavMeshAgent* a = agent.Get())
        a->SetEnabled(false);
    else
        Engine::Debug::Log("Can't find agent");
    // Without a camera, cam stays as it was, and LookVector falls back to the body's forward while
    // it is empty.
    if (CameraManager* cameras = CameraManager::Instance())
        if (Engine::Camera* camera = cameras->VantorCamera.Get()) cam = &camera->transform();
    inputManager = Game::Character::Input::InputManager::Instance();
    if (Weapons::WeaponController* holder = WeaponController()) holder->Hold();
    UpdateOnFallImpact();
    state = MoveState::Default;
    // Once: the default player is initialised again on every switch back.
    if (AnimationController* controller = animController.Get(); controller && !jumpSubscribed_) {
        // Every subscription charges one jump's stamina, so a second one would double the price of
        // a jump.
        controller->JumpEvent.Add([this] { ChangeStaminaForJump(); });
        jumpSubscribed_ = true;
    }
    if (Engine::ParticleSystem* effect = WaterEffect.Get()) effect->SetEmissionEnabled(false);
}

void Player::UpdateStats() {
    float health = stats.GetPlayerStat(StatsList::Health);
    // The same number goes in twice, so a stats update also refills health instead of just raising
    // its limit.
    Health.Setup(health, health);
    Health.RegenPerSecond = stats.GetPlayerStat(StatsList::HealthRegeneration);
    // The stat overrides whatever value Fields loaded for this cost.
    StaminaPerFlySprint = stats.GetPlayerStat(StatsList::SuperFlySprintStaminaCost);
    Defence.SetValue(DamageType::Bullet, stats.GetPlayerStat(StatsList::BulletsDefence));
    Defence.SetValue(DamageType::Energy, stats.GetPlayerStat(StatsList::EnergyDefence));
    Defence.SetValue(DamageType::Explosion, stats.GetPlayerStat(StatsList::ExplosionsDefence));
    stats.UpdateStats();
    if (AnimationController* controller = animController.Get()) controller->UpdatePlayerStats();
    if (Weapons::WeaponController* holder = WeaponController()) holder->UpdatePlayerStats();
}

void Player::Start() {
    smallDynamicLayerNumber = Engine::LayerMask::NameToLayer("SmallDynamic");
    playerInteractionsManager = PlayerInteractionsManager::Instance();
}

void Player::OnEnable() {
    Human::OnEnable();
    PlayerEnableEvent.Raise();
    if (AnimationController* controller = animController.Get()) controller->SetCapsuleToVertical();
}

void Player::OnDisable() { PlayerDisableEvent.Raise(); }

// Looks the component up on first use and keeps it. The result is null on an object that has none,
// so callers test it.
Weapons::WeaponController* Player::WeaponController() {
    if (!weaponHolder_) weaponHolder_ = GetComponent<Weapons::WeaponController>();
    return weaponHolder_.Get();
}

// ---------------------------------------------------------------- queries

bool Player::ToHighToFly() const {
    const AnimationController* controller = animController.Get();
    // The ceiling applies to flight alone, and a height exactly equal to MaxHigh is still allowed.
    return IsFlying() && controller && transform().Position().y > controller->MaxHigh();
}

Vector3 Player::LookVector() const {
    Vector3 forward = transform().Forward();
    const Engine::Transform* camera = cam.Get();
    if (!camera) return forward;
    Vector3 c = camera->Forward();
    // A camera looking back at the hero is mirrored into the front half, so the body is not asked
    // to aim behind itself. With forward (0, 0, 1), a camera direction of (0.6, 0, -0.8) becomes
    // (0.6, 0, 0.8).
    return Vector3::Dot(c, forward) < 0 ? Vector3::Reflect(c, forward) : c;
}

// ---------------------------------------------------------------- the physics step

void Player::FixedUpdate() {
    Human::FixedUpdate();
    AnimationController* controller = animController.Get();
    Game::Character::Input::InputManager* slots = inputManager.Get();
    // Not set up yet (no initialiser ran): the body only.
    if (!controller || !slots) return;
    const float dt = Engine::Time::DeltaTime();
    SurfaceSensor* sensor = BodySurfaceSensor();

    if (ToHighToFly()) {
        // The damage is a rate scaled by the step: at 10 and a step of 0.02 the hero loses 0.2
        // before any defence.
        OnHit(DamageType::Instant, nullptr, controller->OverHighDamagePerTic() * dt, Vector3(), Vector3(), 0);
        Game::UI::DangerIndicator::Activate(TooHighMessage);
    } else {
        Game::UI::DangerIndicator::Deactivate();
    }

    // Swimming is settled first because CheckDrowning reads IsSwiming to decide whether spent
    // stamina is fatal.
    IsSwiming = CheckSwiming();
    IsDrowning = CheckDrowning();

    if (Engine::ParticleSystem* effect = WaterEffect.Get()) {
        // Tests the default state, not the current one, so the spray stays on while the hero
        // sprints or aims in flight.
        bool aboveWaterFlying = sensor && sensor->AboveWater() && defMoveState == MoveState::Fly;
        if (IsInWater || aboveWaterFlying) {
            effect->SetEmissionEnabled(true);
            Vector3 p = transform().Position();
            // The effect follows the hero sideways but sits at the water's surface, however high
            // the hero flies above it.
            effect->transform().SetPosition(Vector3(p.x, sensor ? sensor->CurrWaterSurfaceHeight() : p.y, p.z));
        } else {
            effect->SetEmissionEnabled(false);
        }
    }

    CameraManager* cameras = CameraManager::Instance();
    mode = cameras ? cameras->GetCurrentCameraMode() : nullptr;

    inputs.crouch = slots->GetInput(InputType::Crouch, false);
    inputs.moveInput = slots->GetInput(InputType::Move, Vector2());
    inputs.sprint = slots->GetInput(InputType::Sprint, false);
    inputs.reset = slots->GetInput(InputType::Reset, false);
    inputs.jump = slots->GetInput(InputType::Jump, false);
    inputs.shootRope = slots->GetInput(InputType::ShootRope, false);
    inputs.fly = slots->GetInput(InputType::Fly, false);

    // Has to run after the inputs are read and before they are used: it may cancel the sprint, and
    // a sprint that stands forces full forward input.
    ProceedStamina();
    Health.DoFixedUpdate();

    MoveToCarFunction(inputs.moveInput);

    Footsteps();

    // Only the excess is cut: (1, 0, 1), of length 1.41, becomes about (0.71, 0, 0.71), while a
    // half-pushed stick keeps its shorter length.
    if (move.Magnitude() > 1) move = move.Normalized();
    bool walk = slots->GetInput(InputType::Walk, false);
    // The walk input swaps the two paces. Normally it drops the factor from 1 to 0.5; with
    // WalkByDefault the pace is 0.5 and the input raises it to 1.
    move = move * (walk ? (WalkByDefault ? 1.0f : 0.5f) : (WalkByDefault ? 0.5f : 1.0f));

    if (Dead && cameras) cameras->SetMode(Game::Character::Modes::Type::Dead, false);
    if (inputs.reset) {
        if (cameras) cameras->ResetCameraMode();
        // Resurrect clears Dead, so the rest of this step already treats the hero as alive.
        Resurrect();
    }

    bool fire = slots->GetInput(InputType::Fire, false) && !Dead && controller->CanShootInCurrentState();
    Weapons::WeaponController* holder = WeaponController();
    // The cast gives null for empty hands or a melee weapon, so the aim input works with a ranged
    // weapon only.
    bool gunInHand = holder && dynamic_cast<Weapons::RangedWeapon*>(holder->CurrentWeapon());
    bool aim = slots->GetInput(InputType::Aim, false) && !Dead && !inputs.shootRope &&
               (controller->AnimOnGround() || IsFlying()) && gunInHand;

    if (TargetManager* targets = TargetManager::Instance(); targets && targets->UseAutoAim) {
        // The crosshair moves and takes its colour while a target is found and the hero is not
        // firing.
        targets->MoveCrosshair = !fire && targets->AutoAimTarget;
        targets->ColorCrosshair = targets->MoveCrosshair;
    }

    // Held by reference: the aim flag and the cleared states written further down are what the
    // controller gets through the record.
    Weapons::AttackState& attack = UpdateAttackState(fire);
    if (attack.CanAttack) Attack();

    MoveState prev = state;
    // The order of the branches is the priority: sprint, aim, crouch, the flight toggle, then the
    // default state. A sprint in mid-air without flight gives Default. The first three are blocked
    // while a flight toggle is waiting to settle.
    if (inputs.sprint && !inputs.fly && !needToSwitchDefMoveState) {
        state =
            IsFlying() ? MoveState::FlySprint : (controller->AnimOnGround() ? MoveState::Sprint : MoveState::Default);
    } else if ((aim || attack.Aim) && !needToSwitchDefMoveState) {
        state = IsFlying() ? MoveState::FlyAim : MoveState::Aim;
    } else if (inputs.crouch && !needToSwitchDefMoveState) {
        state = MoveState::Crouch;
    } else if (controller->UseSuperFly() && inputs.fly && controller->CanStartSuperFly()) {
        float now = Engine::Time::TimeSinceStart();
        // A toggle changes defMoveState but not yet state. While the input stays held this branch
        // keeps being taken, and the delay stops it from toggling back at once. After release the
        // last branch copies defMoveState into state and lifts the block.
        if (now - moveStateSwitchTime > MoveStateSwitchDelay) {
            if (IsFlying())
                ResetMoveState();
            else
                defMoveState = MoveState::Fly;
            needToSwitchDefMoveState = true;
            moveStateSwitchTime = now;
        }
    } else {
        state = defMoveState;
        needToSwitchDefMoveState = false;
    }

    // Sub-panel 1 goes with flight and 0 with the ground. Sprint, aim and crouch leave the panel
    // as it is.
    if (state == MoveState::Fly && prev != MoveState::Fly) Controls::SetControlsSubPanel(ControlsType::Character, 1);
    if (state == MoveState::Default && prev != MoveState::Default)
        Controls::SetControlsSubPanel(ControlsType::Character, 0);

    if (CameraMode* camMode = mode.Get()) {
        // The nearWalls flag remembers which view is set, so the configuration is written on a
        // change and not in each step. A change of move state is handled after this, so its
        // configuration wins within the same step.
        if (controller->FlyNearWalls() && !nearWalls) {
            camMode->SetCameraConfigMode("SuperFlyNearWalls");
            nearWalls = true;
        } else if (!controller->FlyNearWalls() && nearWalls) {
            camMode->SetCameraConfigMode(state == MoveState::FlySprint ? "SuperFlySprint" : "SuperFly");
            nearWalls = false;
        }
    }

    if (state != prev) {
        if (CameraMode* camMode = mode.Get()) camMode->SetCameraConfigMode(ConfigurationOf(state, attack));
        if (state == MoveState::Sprint)
            if (Effects::CameraEffect* shake = SprintShake(true)) {
                shake->Loop = true;
                shake->Play();
            }
        if (prev == MoveState::Sprint)
            if (Effects::CameraEffect* shake = SprintShake(false)) shake->Stop();
    }

    // The chosen state overrules the request: with aim held during a sprint, state is Sprint and
    // the flag ends up false.
    attack.Aim = state == MoveState::Aim || state == MoveState::FlyAim;
    Aim(attack.Aim);

    lookPos = transform().Position() + LookVector() * 100;

    PlayerInteractionsManager* access = playerInteractionsManager.Get();
    // Comes after Aim and before the record is sent, so the controller sees no attack while the
    // hero walks to a car, rides or swims.
    if (MoveToCar || (access && access->inVehicle) || IsSwiming) {
        attack.Aim = false;
        attack.CanAttack = false;
        attack.MeleeAttackState = Weapons::MeleeAttackState::None;
        attack.RangedAttackState = Weapons::RangedAttackState::None;
    }

    AnimationController::Input record;
    // The controller gets both forms of the movement: the scaled world vector, and the raw stick
    // with its y kept in y.
    record.camMove = move;
    record.inputMove = Vector3(inputs.moveInput.x, inputs.moveInput.y, 0);
    record.lookPos = lookPos;
    record.crouch = state == MoveState::Crouch;
    record.jump = inputs.jump && !MoveToCar;
    record.die = Dead;
    record.reset = inputs.reset;
    record.smoothAimRotation = false;
    record.aimTurn = false;
    // ProceedStamina has already cleared the input for a tired hero, so no sprint is passed on
    // without stamina.
    record.sprint = inputs.sprint && !MoveToCar;
    record.shootRope = inputs.shootRope;
    record.fly = IsFlying();
    record.AttackState = &attack;
    controller->Move(record);
}

// Returns the cached shake, or fetches it from the effect manager. With create false the result is
// null when no sprint has made one yet, and it is null either way without a manager.
Effects::CameraEffect* Player::SprintShake(bool create) {
    if (Effects::CameraEffect* shake = sprintShake_.Get()) return shake;
    Effects::EffectManager* effects = Effects::EffectManager::Instance();
    if (!effects) return nullptr;
    // One effect of a kind lives on the manager's object.
    sprintShake_ = create ? effects->Create(Effects::Type::SprintShake) : effects->GetComponent<Effects::SprintShake>();
    return sprintShake_.Get();
}

void Player::ProceedStamina() {
    CharacterStat& s = stats.stamina;
    AnimationController* controller = animController.Get();
    float forward = controller ? controller->GetForwardAmount() : 0;
    const float dt = Engine::Time::DeltaTime();
    float cost = IsFlying() ? StaminaPerFlySprint : StaminaPerSprint;
    StaminaRefillDelay -= dt;
    // Stamina comes back only after the delay has run out, with no sprint, jump or swimming, and
    // with forward movement below half.
    if (StaminaRefillDelay <= 0 && !inputs.sprint && !inputs.jump && forward < 0.5f && !IsSwiming) s.DoFixedUpdate();
    if (IsSwiming) s.Change(-StaminaPerSwim * dt);
    // The cost is per second, so a sprint needs a full second's worth in reserve. At a cost of 10
    // and a step of 0.02 each step takes 0.2, yet sprinting stops once less than 10 is left.
    if (inputs.sprint && s.Current < cost) {
        inputs.sprint = false;
        if (CharacterStatDisplay* display = s.StatDisplay.Get()) display->OnChanged(cost);
    }
    if (inputs.sprint && forward > 0) {
        s.Change(-cost * dt);
        // Each sprinting step restarts the wait, so the refill begins 1.5 seconds after the last
        // of them at the earliest.
        StaminaRefillDelay = 1.5f;
    }
    if (inputs.sprint) inputs.moveInput.y = 1;
    if (s.Current < StaminaPerJump && HelpfullAdsManager::HasInstance())
        HelpfullAdsManager::InstanceOrNull()->OfferAssistance(HelpfullAdsType::Stamina);
    Engine::AudioSource* breathing = StaminaAduioSource.Get();
    // With a maximum of 100 this starts below 15. The playing test keeps the breathing clip from
    // restarting in each step, and the blink needs a display that is a StatBar.
    if (s.Current < 0.15f * s.Max) {
        if (breathing && !breathing->IsPlaying()) breathing->Play();
        if (auto* bar = dynamic_cast<StatBar*>(s.StatDisplay.Get())) bar->Blink(bar->BarColor);
    } else if (breathing && breathing->IsPlaying()) {
        breathing->Stop();
    }
}

// Called through JumpEvent, when the jump has already been granted, so it charges without checking
// what is left.
void Player::ChangeStaminaForJump() {
    stats.stamina.Change(-StaminaPerJump);
    StaminaRefillDelay = 1.5f;
}

bool Player::CheckSwiming() {
    // Flight and the transformer form rule swimming out; in deep water a transformer drowns
    // instead.
    if (IsFlying() || IsTransformer) return false;
    SurfaceSensor* sensor = BodySurfaceSensor();
    // SwimOffset counts by size, whatever its sign: at -1.2 the surface must stand more than 1.2
    // above the transform before wading turns into swimming.
    if (IsInWater && sensor && sensor->CurrWaterSurfaceHeight() - transform().Position().y > std::fabs(SwimOffset)) {
        Human::Swim();
        return true;
    }
    return false;
}

// CheckSwiming calls the base version by its qualified name, so this override does not call
// itself.
void Player::Swim() { IsSwiming = CheckSwiming(); }

bool Player::CheckDrowning() {
    SurfaceSensor* sensor = BodySurfaceSensor();
    if (!sensor || !sensor->InWater() || IsFlying()) return false;
    PlayerInteractionsManager* access = playerInteractionsManager.Get();
    bool inVehicle = access && access->inVehicle;
    // A transformer or a hero in a vehicle drowns as soon as the sensor is in water; a swimmer
    // does so only once stamina is gone.
    bool drowns = IsTransformer || inVehicle || (IsSwiming && stats.stamina.Current <= 0);
    if (!drowns) return false;
    OnHit(DamageType::Water, nullptr, DamagePerDrow * Engine::Time::DeltaTime(), Vector3(), Vector3(), 0);
    return true;
}

void Player::ResetMoveState() {
    // Only the default changes here. The current state follows when FixedUpdate next reaches its
    // last branch.
    defMoveState = MoveState::Default;
    if (AnimationController* controller = animController.Get()) controller->ResetDrag();
}

// ---------------------------------------------------------------- landings

void Player::UpdateOnFallImpact() {
    AnimationController* controller = animController.Get();
    if (!controller) return;
    // The callback is assigned, not added, so running this again replaces the handler and one
    // landing is never handled twice.
    if (controller->UseSuperheroLandings())
        controller->OnFallImpactCallback = [this](Vector3 v) { OnFallImpactSuperhero(v); };
    else
        controller->OnFallImpactCallback = [this](Vector3 v) { OnFallImpact(v); };
}

void Player::OnFallImpact(Vector3 velocity) {
    float vy = std::fabs(velocity.y);
    // Damage grows with the square of the speed above 10: at 15 with a mass of 75 it is 5 * 5 * 75
    // / 75 = 25. Water takes the harm out of the fall but not the camera effect below.
    if (vy > 10 && !IsInWater) {
        Engine::Rigidbody* body = MainRigidbody();
        float mass = body ? body->Mass() : 1;
        OnHit(DamageType::Collision, nullptr, (vy - 10) * (vy - 10) * mass / 75, transform().Position(),
              transform().Up(), 0);
        if (!RDCollInvul()) ReplaceOnRagdoll(true, false);
    }
    // A landing in the first five seconds after a level loads can still hurt but shows no camera
    // effect.
    if (Engine::Time::TimeSinceLevelLoad() > 5)
        if (Effects::EffectManager* effects = Effects::EffectManager::Instance()) {
            Effects::Fall* fall = effects->Create<Effects::Fall>();
            fall->ImpactVelocity = vy;
            fall->Play();
        }
}

void Player::OnFallImpactSuperhero(Vector3 velocity) {
    // Weights each axis before measuring: (3, -20, 4) with multipliers (0.5, 1, 0.5) becomes (1.5,
    // -20, 2), a strength of about 20.2. This handler deals the hero no fall damage and starts no
    // ragdoll.
    Vector3 s = Vector3::Scale(velocity, TriggerSpeedMults);
    float strength = s.Magnitude();
    if (Engine::Time::TimeSinceLevelLoad() > 2 && strength >= TriggerSpeed && !IsInWater) {
        if (Effects::EffectManager* effects = Effects::EffectManager::Instance()) {
            Effects::Fall* fall = effects->Create<Effects::Fall>();
            fall->ImpactVelocity = strength;
            fall->Play();
        }
        LandingExplosion();
    }
}

void Player::LandingExplosion() {
    Engine::GameObject* prefab = LandingExplosionPrefab.Get();
    if (!prefab || !UseSuperLandingExplosion) return;
    SurfaceSensor* sensor = BodySurfaceSensor();
    Vector3 p = transform().Position();
    // The blast is placed from the sensed ground height, as the body may still be above the ground
    // at impact; without a sensor the body's height serves.
    float ground = sensor ? sensor->CurrGroundSurfaceHeight() : p.y;
    Vector3 at(p.x + LandingExplosionOffset.x, ground + LandingExplosionOffset.y, p.z + LandingExplosionOffset.z);
    Engine::GameObject* taken =
        Game::GlobalComponent::PoolManager::Instance().GetFromPool(prefab, at, Quaternion::Identity());
    if (auto* explosion = taken ? taken->GetComponent<Weapons::Explosion>() : nullptr)
        explosion->Init(this, std::vector<Engine::GameObject*>{&gameObject()});
}

// ---------------------------------------------------------------- overrides of the humanoid

void Player::Footsteps() {
    AnimationController* controller = animController.Get();
    Engine::AudioSource* source = AudioSource.Get();
    if (defMoveState == MoveState::Fly && controller && source) {
        float amount = std::max(std::fabs(controller->GetForwardAmount()), std::fabs(controller->GetStrafeAmount()));
        // This comes to height divided by MaxHigh. At half the ceiling h is 0.5, so with an amount
        // of 0.5 the pitch is about 0.69 and the volume 0.75 of the sound setting.
        float h = 1 - (controller->MaxHigh() - transform().Position().y) / controller->MaxHigh();
        if (!source->IsPlaying()) {
            // Clips are looked up on the first flight and kept. Names that are not found are
            // skipped, and an empty result means the lookup is tried again.
            if (flyClips_.empty())
                for (const std::string& name : FlySounds)
                    if (auto clip = Engine::AudioClip::Find(name)) flyClips_.push_back(std::move(clip));
            if (!flyClips_.empty()) {
                source->SetClip(
                    flyClips_[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(flyClips_.size())))]);
                source->Play();
                FlyingSound = true;
            }
        }
        source->SetPitch(amount + 0.75f * h * h);
        source->SetVolume((amount + h * h) * Game::GlobalComponent::BaseProfile::SoundVolume());
        return;
    }
    // The flag marks that the shared source was last started for flight. Its clip, pitch and
    // volume are reset before the base class uses it for steps.
    if (FlyingSound && source) {
        source->Stop();
        source->SetPitch(1);
        source->SetVolume(Game::GlobalComponent::BaseProfile::SoundVolume());
        FlyingSound = false;
    }
    Human::Footsteps();
}

void Player::ReplaceOnRagdoll(bool canWakeUp, Engine::GameObject*& initRagdoll, bool isDrowning) {
    // The sprint shake loops, so a sprint cut short by a fall has to end it here.
    if (Effects::CameraEffect* shake = SprintShake(false)) shake->Stop();
    AnimationController* controller = animController.Get();
    // Flight ends with the fall unless the controller asks to keep it; this is settled before the
    // base class swaps the body.
    if (!controller || !controller->KeepFlyingAfterRagdoll()) ResetMoveState();
    Human::ReplaceOnRagdoll(canWakeUp, initRagdoll, isDrowning);
}

void Player::VelocityCheck() {
    AnimationController* controller = animController.Get();
    if (controller && controller->NeedSpeedCheckInCurrentState()) {
        Human::VelocityCheck();
        return;
    }
    // Skipped checks keep the last position fresh, so that the next check
    // does not count a long walk as one second's distance.
    lastPosition = transform().Position();
}

void Player::OnCollisionEnter(const Engine::Collision& collision) {
    const Engine::Collider* other = collision.collider.Get();
    int layer = other ? other->gameObject().Layer() : -1;
    // A collision without a collider carries layer -1, which also matches the number before Start
    // has looked it up. Light objects and contacts made while swimming never reach the base class.
    if (layer == smallDynamicLayerNumber || IsSwiming) return;
    AnimationController* controller = animController.Get();
    // With superhero landings on, only the big dynamic layer still counts as a collision.
    if (controller && controller->UseSuperheroLandings() && layer != BigDynamicLayerNumber) return;
    Human::OnCollisionEnter(collision);
}

void Player::OnCollisionSpecific(const Engine::Collision& collision) {
    AnimationController* controller = animController.Get();
    if (!IsTransformer && controller && controller->NeedCollisionCheckInCurrentState())
        Human::OnCollisionSpecific(collision);
    if (RDCollInvul()) return;
    if (Engine::GameObject* ragdoll = currentRagdoll.Get()) {
        // The camera follows the ragdoll's hips, looked up as "metarig" and then "hips". If either
        // is missing, the camera keeps its target.
        Engine::Transform* bone = ragdoll->transform().Find("metarig");
        bone = bone ? bone->Find("hips") : nullptr;
        if (bone)
            if (CameraManager* cameras = CameraManager::Instance()) cameras->SetCameraTarget(bone);
    }
}

void Player::OnDie() {
    if (Dead) return;
    // Set before the event is raised, so listeners see a dead hero and a nested call to OnDie
    // returns at the guard above.
    Dead = true;
    // A running cut-scene stops on it; the hero's death books no kill.
    DiedEvent.Raise();
    PlayerInteractionsManager* access = playerInteractionsManager.Get();
    // Start fills the cached manager, so a death before Start has to fetch it here.
    if (!access) access = PlayerInteractionsManager::Instance();
    if (access && access->inVehicle) {
        // In a vehicle the interactions manager takes over the death; the base class's handling
        // and the die manager are skipped.
        DieInCar();
    } else {
        Human::OnDie();
        if (PlayerDieManager* deaths = PlayerDieManager::Instance()) deaths->OnPlayerDie();
    }
    if (IsTransformer)
        if (::Transformer* transformer = GetComponent<::Transformer>()) transformer->DeInit();
}

void Player::DieInCar() {
    PlayerInteractionsManager* access = playerInteractionsManager.Get();
    if (!access) access = PlayerInteractionsManager::Instance();
    if (access) access->DieInCar();
}

void Player::AddHealth(float amount) {
    Health.Change(amount);
    if (HitEntity* driving = InitiatedDriverStatus.Get()) driving->Health.Change(amount);
    Engine::GameObject* ragdoll = currentRagdoll.Get();
    if (!ragdoll) return;
    // The status of the get-up driver stands for the lying body.
    auto* driver = ragdoll->GetComponentInChildren<::RagdollWakeUper>(true);
    RagdollStatus* status = driver && driver->mainObject ? driver->rdStatus.Get() : nullptr;
    if (status) status->Health.Change(amount);
}

void Player::ResetRagdoll() {
    Engine::GameObject* ragdoll = currentRagdoll.Get();
    if (::RagdollWakeUper* driver = ragdoll ? ragdoll->GetComponentInChildren<::RagdollWakeUper>(true) : nullptr)
        driver->DeInitRagdoll(Dead, false, true, 0);
}

void Player::Resurrect() {
    HitEntity::Resurrect();
    ClearCurrentRagdoll();
    // Among others this drops a position offset still waiting in OffsetAtEndOfFrame, which would
    // otherwise shift the revived body.
    StopAllRoutines();
    AbortMoveToCar();

    gameObject().SetActive(true);
    // Leaves a vehicle or any other parent while keeping the world pose.
    transform().SetParent(nullptr, true);
    if (Engine::Collider* collider = _collider.Get()) collider->SetEnabled(true);
    if (Engine::Rigidbody* body = _rigidbody ? _rigidbody.Get() : MainRigidbody()) {
        // Has to come before the velocity is cleared, because a kinematic body does not take one.
        body->SetIsKinematic(false);
        body->SetVelocity(Vector3());
    }
    if (::CharacterSensor* sensor = CharacterSensor.Get()) sensor->gameObject().SetActive(true);
    SetEnabled(true);

    Dead = false;
    Health.Setup();
    stats.stamina.Setup();
    CheckReloadOnWakeUp();

    if (auto* animator = GetComponent<Engine::Animator>()) {
        animator->SetEnabled(true);
        // Rebind puts the animator back to its starting pose and parameters, and the controller is
        // reset on top of that.
        animator->Rebind();
    }
    AnimationController* controller = animController.Get();
    if (controller) {
        controller->SetEnabled(true);
        if (::Rope* line = controller->Rope()) line->Disable();
        controller->Reset();
        // A climb cut short by the death leaves the body without gravity.
        controller->ClimbEnd();
    }

    if (CameraManager* cameras = CameraManager::Instance()) {
        // Takes the camera back from the ragdoll's hips, where OnCollisionSpecific may have left
        // it.
        cameras->SetCameraTarget(&transform());
        cameras->ResetCameraMode();
        if (CameraMode* current = cameras->GetCurrentCameraMode()) {
            current->SetCameraConfigMode("Default");
            current->Reset();
        }
    }
    if (MiniMap* map = MiniMap::Instance()) map->SetTarget(&gameObject());
    if (Game::Traffic::TrafficManager::HasInstance())
        Game::Traffic::TrafficManager::Instance().ResetTransformersSpawnTime();

    // Without this a hero who died in flight would return to the flying state as its default.
    ResetMoveState();
    if (ControlsPanelManager* controls = ControlsPanelManager::Instance())
        controls->SwitchSubPanel(ControlsType::Character, 0);
    if (SurfaceSensor* sensor = BodySurfaceSensor()) sensor->Reset();
    if (controller) controller->ResetCollisionNormal();

    // A robot comes back unfolded, out of any get-out its death cut short.
    if (IsTransformer) {
        if (::Transformer* transformer = GetComponent<::Transformer>()) transformer->Init(TransformerForm::Robot);
        if (controller) controller->ExitAnimEnd();
    }
}

void Player::OnDieSpecific() {
    Engine::GameObject* ragdoll = currentRagdoll.Get();
    if (::RagdollWakeUper* driver = ragdoll ? ragdoll->GetComponentInChildren<::RagdollWakeUper>(true) : nullptr) {
        // A ragdoll that is already lying there is finished through its driver instead of being
        // replaced by a second one.
        driver->DeInitRagdoll(true, false, false, 0);
        return;
    }
    // Reached without a driver: a new ragdoll that cannot wake up is made only if none exists, and
    // it is told whether the hero was swimming.
    if (!ragdoll) ReplaceOnRagdoll(false, IsSwiming);
}

// ---------------------------------------------------------------- small operations

void Player::ShowWeapon() {
    if (Weapons::WeaponController* holder = WeaponController()) holder->ShowWeapon();
}

bool Player::CheckIsPlayerWeapon(const Weapons::Weapon* weapon) {
    Weapons::WeaponController* holder = WeaponController();
    return holder && holder->CheckIsThisWeaponControllerWeapon(weapon);
}

void Player::AddAmmoForCurrentWeapon() {
    Weapons::WeaponController* holder = WeaponController();
    Weapons::Weapon* weapon = holder ? holder->CurrentWeapon() : nullptr;
    // The ammunition type comes from the weapon in hand, so empty hands receive nothing.
    if (!weapon) return;
    if (Weapons::AmmoManager* ammo = Weapons::AmmoManager::Instance()) ammo->AddAmmo(weapon->AmmoType);
}

void Player::LostCurrentWeapon() {
    if (Game::GlobalComponent::GameManager::ShowDebugs)
        Engine::Debug::Log("Need implement this function in weapon controlle");
}

void Player::ResetRotation() {
    Vector3 e = transform().EulerAngles();
    // Keeps the heading and drops pitch and roll: (20, 90, 5) becomes (0, 90, 0).
    transform().SetRotation(Quaternion::Euler(0, e.y, 0));
}

void Player::BakeRootModelOnPose(Engine::GameObject* pose) {
    Engine::GameObject* model = rootModel.Get();
    if (pose && model) CopyTransformRecurse(pose->transform(), model->transform());
}

void Player::ApplyOffset(Vector3 offset) {
    // An inactive object cannot run a routine, so the offset is dropped in that case.
    if (gameObject().ActiveInHierarchy()) StartRoutine(OffsetAtEndOfFrame(offset));
}

Engine::Routine Player::OffsetAtEndOfFrame(Vector3 offset) {
    co_await Engine::WaitForEndOfFrame();
    // The position is read after the wait, so the offset adds to the frame's movement instead of
    // undoing it. The offset is passed by value because the routine outlives the caller's
    // variable.
    transform().SetPosition(transform().Position() + offset);
}

// The delayed method is also entered in the type's method table, so that it can be found by its
// name.
ENGINE_REGISTER(Player,
                { t.methods["DelayedDriverStatusActivator"] = ENGINE_METHOD(Player, DelayedDriverStatusActivator); });
