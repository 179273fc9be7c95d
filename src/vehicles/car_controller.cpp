/*
 * Turns throttle and steering input into wheel torques and body forces, and derives the gear,
 * engine pitch, brake sound and tail lights from the measured speed. Init collects the wheels and
 * parts and sets the gear step that the shifting, pitch and brake code share. Each physics step
 * then measures speed, decides isBraking and runs the gears and sound before any force is applied,
 * so the force uses the current gearEffect. DeInit brakes the car and hands over to the base
 * class, at once or after the get-out animation, and CompleteDeInit ends that wait early.
 */
#include "vehicles/car_controller.h"

#include "combat/hit_effects.h"
#include "core/point_sound_manager.h"
#include "core/pool_manager.h"
#include "player/control_buttons.h"
#include "player/controls.h"
#include "player/player.h"
#include "player/stats_list.h"
#include "player/stats_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_status.h"

#include <cmath>
#include <string_view>

namespace Game::Vehicle {

using Engine::Mathf::Abs;
using Engine::Mathf::Clamp;
using Engine::Mathf::Lerp;
using GlobalComponent::PoolManager;

int CarController::chatacterLayerNumber = -1;
int CarController::smallDynamicLayerNumber = -1;
int CarController::terrainLayerNumber = -1;
int CarController::complexStaticObjectLayerNumber = -1;
int CarController::staticObjectLayerNumber = -1;
int CarController::bigDynamicLayerNumber = -1;
int CarController::defaultLayerNumber = -1;

namespace {
// The comma expression registers the hook during static initialisation and yields true. Clearing
// the shared indices makes the next Awake look the names up again.
const bool resetRegistered = (Engine::Runtime::AddResetHook([] {
                                  CarController::chatacterLayerNumber = -1;
                                  CarController::smallDynamicLayerNumber = -1;
                                  CarController::terrainLayerNumber = -1;
                                  CarController::complexStaticObjectLayerNumber = -1;
                                  CarController::staticObjectLayerNumber = -1;
                                  CarController::bigDynamicLayerNumber = -1;
                                  CarController::defaultLayerNumber = -1;
                              }),
                              true);

// A result of -1 leaves the slot unresolved, so the next car's Awake tries again.
void FillLayer(int& layer, std::string_view name) {
    if (layer == -1) layer = Engine::LayerMask::NameToLayer(name);
}
}  // namespace

void CarController::Fields(Engine::FieldVisitor& v) {
    VehicleController::Fields(v);
    v.Field("ScratchParticles", ScratchParticles);
    v.Field("minFrictionMaterial", minFrictionMaterial);
    v.Field("standartFrictionMaterial", standartFrictionMaterial);
    v.Field("CM1", CM1);
    v.Field("CM2", CM2);
}

void CarController::Awake() {
    FillLayer(chatacterLayerNumber, "Character");
    FillLayer(smallDynamicLayerNumber, "SmallDynamic");
    FillLayer(terrainLayerNumber, "Terrain");
    FillLayer(complexStaticObjectLayerNumber, "ComplexStaticObject");
    FillLayer(staticObjectLayerNumber, "SimpleStaticObject");
    FillLayer(bigDynamicLayerNumber, "BigDynamic");
    FillLayer(defaultLayerNumber, "Default");
}

// ---------------------------------------------------------------- binding

void CarController::Init(Vehicle::DrivableVehicle* vehicle) {
    VehicleController::Init(vehicle);
    if (!vehicle) return;
    // The same controller can be initialised again for another vehicle, so wheels from an earlier
    // Init must not pile up.
    wheels.clear();
    steerWheels.clear();
    if (Engine::Rigidbody* body = MainRigidbody.Get()) {
        for (Engine::WheelCollider* wheel : body->GetComponentsInChildren<Engine::WheelCollider>())
            wheels.emplace_back(wheel);
        if (const SteeringWheels* steering = body->GetComponentInChildren<SteeringWheels>())
            steerWheels = steering->Wheels;
    }
    // StopVehicle and Drowning leave BrakeTorque on the wheels; without this release a reused car
    // would start with its brakes on.
    for (const auto& wheel : wheels) wheel->SetBrakeTorque(0);

    // Null when the vehicle's specific part is not a CarSpecific; the code that uses it then skips
    // its sounds, lights and animation.
    carSpecific = dynamic_cast<CarSpecific*>(VehicleSpecific.Get());
    vehicleStatus = vehicle->GetVehicleStatus();
    if (const CarSpecific* part = carSpecific.Get()) {
        vehicleSound = vehicle->SoundsPrefab;
        if (VehicleSound* sound = vehicleSound.Get()) {
            sound->EngineSounds = part->EngineSounds;
            if (part->GearShiftSound) sound->GearShiftSound = part->GearShiftSound;
        }
        if (Engine::AudioSource* brake = BrakeAudioSource.Get(); brake && part->BrakeSound) {
            brake->SetClip(part->BrakeSound);
            brake->SetLoop(true);
        }
    }
    if (Engine::AudioSource* engine = EngineAudioSource.Get()) engine->SetPitch(StartPitch);

    // The driver's stat is included here, so the gear step is fixed until the next Init. With a
    // top of 200 the step is (200 - 60) / 5 = 28 km/h, and the timeout becomes 200 / (28 * 6),
    // about 1.19 s.
    float top = CalcMaxSpeed(false);
    // The last gear covers the top 30 % of the range, the other five share the rest.
    speedToNextGear = (top - lastGearOverallPercentage * top) / 5;
    // Without a top speed there is nothing to shift through.
    if (speedToNextGear > 0) shiftGearTimeOut = top / (speedToNextGear * GearsCount);
    inited = true;
}

float CarController::PlayerStat(Game::Character::Stats::StatsList stat) {
    // Nobody's stats claimed (a car driven with no hero set up): no upgrade.
    const Game::Character::Stats::StatsManager* stats = Game::Character::Stats::StatsManager::Instance();
    // The results are used as factors, so 1 leaves the vehicle's own figure unchanged.
    return stats ? stats->GetPlayerStat(stat) : 1;
}

float CarController::CalcMaxSpeed(bool isReverse) {
    const Vehicle::DrivableVehicle* vehicle = DrivableVehicle.Get();
    float top = vehicle ? vehicle->MaxSpeed : 0;
    if (isReverse) top *= 0.5f;
    return top * PlayerStat(Game::Character::Stats::StatsList::DrivingMaxSpeed);
}

float CarController::CalcSpeedKmh() {
    const Engine::Rigidbody* body = MainRigidbody.Get();
    if (!body) return 0;
    // Projecting on the forward axis leaves out sideways sliding and gives reverse a negative
    // sign: 10 m/s backwards is -36 km/h.
    return Engine::Vector3::Dot(body->Velocity(), body->transform().Forward()) * 3.6f;
}

// A single lifted or missing wheel makes this false, while an empty wheel list counts as grounded.
bool CarController::OnGround() {
    for (const auto& wheel : wheels)
        if (!wheel || !wheel->IsGrounded()) return false;
    return true;
}

// Looser than OnGround: one touching wheel is enough, and with no wheels the answer is false.
bool CarController::EnabledToExit() {
    for (const auto& wheel : wheels)
        if (wheel && wheel->IsGrounded()) return true;
    return false;
}

// ---------------------------------------------------------------- driving

void CarController::Update() {
    if (!IsInitialized) return;
    // An input of 0.5 turns the steering wheels by 15 degrees.
    float steer = ButtonInput::horizontalInput * SteerMaxAngle;
    for (const auto& wheel : steerWheels)
        if (wheel) wheel->SetSteerAngle(steer);
    if (hitTimer > -1) hitTimer -= 2 * Engine::Time::DeltaTime();
}

void CarController::FixedUpdate() {
    VehicleController::FixedUpdate();
    if (!IsInitialized) return;
    float dt = Engine::Time::DeltaTime();
    // Measured first, because the braking test, gears, pitch and speed limit below all read this
    // value.
    speed = CalcSpeedKmh();
    float throttle = Controls::GetAxis(ThrottleAxeName);

    // When throttle and speed disagree in sign, neither branch runs and the shown object stays as
    // it was, so braking does not swap them.
    if (throttle >= 0 && speed >= 0) {
        if (CM1) CM1->SetActive(true);
        if (CM2) CM2->SetActive(false);
    } else if (throttle < 0 && speed < 0) {
        if (CM2) CM2->SetActive(true);
        if (CM1) CM1->SetActive(false);
    }

    // Pushing against the direction of travel; below 1 km/h nothing brakes.
    isBraking = throttle * static_cast<float>(Engine::Mathf::TruncateToInt(speed)) < 0;
    BrakeEffect();

    // A disabled engine gives no drive, but isBraking was taken from the raw axis, so the brake
    // sound and lights still follow the pedal.
    float t = engineEnabled ? throttle : 0;
    // Gears go first: the pitch reads currGear and the pull force below reads gearEffect.
    ShiftGears(t);
    ProceedEnginePitchSound(t);

    Engine::Rigidbody* body = MainRigidbody.Get();
    Vehicle::DrivableVehicle* vehicle = DrivableVehicle.Get();
    if (!body || !vehicle) return;
    float top = CalcMaxSpeed(speed < 0);
    // The limit blocks only further acceleration. With a top of 200, a car at 205 gets nothing
    // from forward throttle, but throttle against its travel still passes and can slow it.
    if (Abs(speed) < top || (t < 0 && speed > 0) || (t > 0 && speed < 0)) {
        // The pull acts on the body, so it needs all wheels down. At full throttle and a 0.02 s
        // step it is 800000 * 0.02 = 16000 before the multipliers, and about half that just after
        // an upshift.
        if (OnGround())
            body->AddRelativeForce(Engine::Vector3::Forward() *
                                   (t * PullForce * dt * gearEffect * vehicle->Acceleration *
                                    PlayerStat(Game::Character::Stats::StatsList::CarAcceleration)));
        // The torque is shared evenly: four wheels at full throttle and a 0.02 s step get 150
        // each. The empty check avoids dividing by zero.
        float motor = wheels.empty() ? 0 : dt * t * EngineTorque / static_cast<float>(wheels.size());
        for (const auto& wheel : wheels) {
            // Motor and brake torque exclude each other, and both are written in either case
            // because a wheel keeps the last value it was given.
            if (isBraking) {
                wheel->SetMotorTorque(0);
                wheel->SetBrakeTorque(BrakingTorque);
            } else {
                wheel->SetMotorTorque(motor);
                wheel->SetBrakeTorque(0);
            }
        }
    }
    // The sign of the speed reverses the turning torque when the car rolls backwards, so it
    // matches the way the steered wheels lead.
    body->AddRelativeTorque(Engine::Vector3::Up() *
                            (Engine::Mathf::Sign(speed) * ButtonInput::horizontalInput * RotateForce * dt));
    vehicle->ApplyStabilization(dt * StabilizationForce);
}

void CarController::ShiftGears(float throttle) {
    float dt = Engine::Time::DeltaTime();
    // Runs down even without throttle. Until it expires the method returns early, which holds
    // gearEffect as well as the gear.
    shiftGearTimer -= dt;
    if (shiftGearTimer > 0) return;
    // Coasting or standing keeps the gear. With gearEffect still at its initial 0 the body gets no
    // pull here, so the wheel motors have to start the car moving.
    if (Abs(throttle) < 0.2f || Abs(speed) < 0.1f) return;
    float step = speedToNextGear;
    // Written as a negation so that a NaN step is rejected along with zero and negative ones.
    if (!(step > 0)) return;
    int g = currGear;
    // Serves as the recovery rate of gearEffect, not as its goal. In gear 2 with a step of 28 at
    // 42 km/h it is 1 - 0.5 * (2/6 + 14/28), about 0.58 per second.
    float target = 1 - 0.5f * (static_cast<float>(g) / GearsCount + (speed - step * static_cast<float>(g - 1)) / step);
    // Standing or reversing uses gear 0, whatever gear the car was in.
    if (speed <= 0 && g != 0) {
        g = 0;
        shiftGearTimer = shiftGearTimeOut;
        target = 1;
    }
    // With a step of 28, gear 2 gives way to 3 above 56 km/h, and gear 3 falls back to 2 only
    // below 42. That half-step gap keeps the gears from flickering around a boundary. Only an
    // upshift cuts the pull.
    if (speed > step && g <= GearsCount - 1 && speed > step * static_cast<float>(g)) {
        ++g;
        gearEffect = 0.5f;
        shiftGearTimer = shiftGearTimeOut;
    } else if (g >= 2 && speed + 0.5f * step < step * static_cast<float>(g - 1)) {
        --g;
        shiftGearTimer = shiftGearTimeOut;
    }
    currGear = g;
    // Closes a part of the remaining gap to 1 on each step, so the pull returns gradually after an
    // upshift.
    gearEffect = Lerp(gearEffect, 1, Abs(target) * dt);
}

void CarController::ProceedEnginePitchSound(float throttle) {
    Engine::AudioSource* engine = EngineAudioSource.Get();
    if (!MainRigidbody || !engine) return;
    float dt = Engine::Time::DeltaTime();
    // Trails the real speed by roughly a second, which keeps bumps and sudden stops from jerking
    // the pitch.
    averageSpeed = Lerp(averageSpeed, speed, dt);
    float offset = carSpecific ? carSpecific->PitchOffset : 0;
    float step = speedToNextGear;
    int g = currGear;
    bool shifting = g > 1;
    float low = offset + (shifting ? 0.45f : 0.4f);
    float high = offset + (shifting ? 2 : 1.5f);
    // Without a top speed the engine idles low.
    float target = low;
    // Dividing by the gear makes the pitch fall on an upshift: with no offset and a step of 28, an
    // average of 70 gives 0.83 in gear 3 and 0.63 in gear 4. In gears 0 and 1 an average of 14
    // gives 0.4 + 0.5 * 0.4 = 0.6.
    if (step > 0)
        target = shifting ? offset + averageSpeed / (step * static_cast<float>(g))
                          : low + (Abs(averageSpeed) / step + offset) * low;

    // Releasing the throttle sets a flag that outlasts the release, so the pitch glides back up
    // later instead of jumping. The clip is left alone meanwhile.
    if (Abs(throttle) < 0.1f)
        reducePitch = true;
    else
        ProceedEngineSound(g);

    float pitch = engine->Pitch();
    // Braking comes before the other cases and also sets the flag, so the pitch recovers smoothly
    // once the brake is released.
    if (isBraking) {
        reducePitch = true;
        pitch = Lerp(pitch, low, 5 * dt);
    } else if (reducePitch && Abs(throttle) >= 0.1f) {
        // Throttle is back: approach the target, and follow it directly again once within 0.01.
        pitch = Clamp(Lerp(pitch, target, 5 * dt), low, high);
        if (Abs(pitch - target) < 0.01f) reducePitch = false;
    } else if (reducePitch) {
        pitch = Lerp(pitch, low, 5 * dt);
    } else if (OnGround()) {
        pitch = Clamp(target, low, high);
    } else {
        // With a wheel off the ground speed says little about the engine, so the pitch drifts to
        // the middle of the range, 1.0 in the higher gears without an offset.
        pitch = Lerp(pitch, 0.5f * high, high * dt);
    }
    engine->SetPitch(pitch);
}

void CarController::ProceedEngineSound(int id) {
    Engine::AudioSource* engine = EngineAudioSource.Get();
    const VehicleSound* sound = vehicleSound.Get();
    // No car part or no engine clips: the engine is silent.
    if (!engine || !sound || sound->EngineSounds.empty()) return;
    int last = static_cast<int>(sound->EngineSounds.size()) - 1;
    // Gears beyond the last clip share it: with four clips, gears 3 to 6 all use index 3.
    const Clip& clip = sound->EngineSounds[static_cast<size_t>(Clamp(id, 0, last))];
    // The clip change is the cue for the shift sound, so it must be tested before SetClip, and
    // gears sharing a clip change silently.
    if (engine->Clip() != clip) {
        if (GlobalComponent::PointSoundManager* sounds = GlobalComponent::PointSoundManager::Instance())
            sounds->PlaySoundAtPoint(transform().Position(), sound->GearShiftSound);
        engine->SetClip(clip);
    }
    if (!engine->IsPlaying()) engine->Play();
}

void CarController::BrakeEffect() {
    const CarSpecific* part = carSpecific.Get();
    if (!part) return;
    if (Engine::AudioSource* brake = BrakeAudioSource.Get()) {
        // Acts only when sound and flag disagree. With a step of 28, braking from 20 km/h stays
        // silent, but a sound begun at 50 carries on below 28 until braking ends.
        if (isBraking != brake->IsPlaying()) {
            if (Abs(speed) > speedToNextGear && isBraking)
                brake->Play();
            else
                brake->Stop();
        }
        // Comes after the block above so that it also cancels a sound just started there.
        if (!OnGround()) brake->Stop();
    }
    const auto& lights = part->Taillights;
    // The first light stands for the whole row, so the loop runs on a change of braking and not on
    // every step.
    if (!lights.empty() && lights.front() && lights.front()->ActiveSelf() != isBraking)
        for (const auto& light : lights)
            if (light) light->SetActive(isBraking);
}

// ---------------------------------------------------------------- contacts and hits

void CarController::Particles(const Engine::Collision& collision) {
    if (collision.contacts.empty() || !ScratchParticles) return;
    const Engine::ContactPoint& contact = collision.contacts.front();
    Engine::Vector3 n = contact.normal;
    Engine::Vector3 v = collision.relativeVelocity;
    // The sliding direction along the surface.
    Engine::Vector3 d = Engine::Vector3::Cross(Engine::Vector3::Cross(n, v), n).Normalized();
    // For a normal pointing up and a velocity of (4, -3, 0) the slide direction is (1, 0, 0) and
    // the sliding speed 4, which passes the limit of 3.
    if (Abs(Engine::Vector3::Dot(d, v)) <= minScratchVelocity) return;
    // Requires a grazing contact, within about 45 degrees of the surface. The (4, -3, 0) case
    // gives 0.8 and sparks; (4, -5, 0) gives 0.62 and is left out as a blunt impact.
    if (Engine::Vector3::Dot(d, v.Normalized()) <= normalizedImpactAngle) return;
    PoolManager* pool = PoolManager::InstanceOrNull();
    if (!pool) return;
    Engine::GameObject* sparks =
        pool->GetFromPool(ScratchParticles.Get(), contact.point, Engine::Quaternion::LookRotation(d + v));
    pool->ReturnToPoolWithDelay(sparks, ScratchLifeTime);
}

void CarController::OnHit(Engine::Vector3 point) {
    if (GlobalComponent::PointSoundManager* sounds = GlobalComponent::PointSoundManager::Instance())
        sounds->PlaySoundAtPoint(point, std::string("Hit"));
    if (SparksHitEffect* sparks = SparksHitEffect::Instance()) sparks->Emit(point);
}

// ---------------------------------------------------------------- stopping and release

void CarController::StopVehicle(bool inMoment) {
    // Clears only the linear velocity; otherwise the car rolls out against the wheel brakes.
    if (inMoment)
        if (Engine::Rigidbody* body = MainRigidbody.Get()) body->SetVelocity(Engine::Vector3::Zero());
    for (const auto& wheel : wheels)
        if (wheel) wheel->SetBrakeTorque(BrakeTorque);
    if (VehicleStatus* status = vehicleStatus.Get())
        if (Engine::Collider* box = status->GetComponent<Engine::Collider>())
            box->SetMaterial(standartFrictionMaterial.Get());
}

void CarController::Drowning() {
    // Does nothing before Init or after DeInit.
    if (!inited) return;
    DisableEngine();
    if (Engine::AudioSource* engine = EngineAudioSource.Get()) engine->Stop();
    for (const auto& wheel : wheels)
        if (wheel) wheel->SetBrakeTorque(BrakeTorque);
}

void CarController::Animate(Vehicle::DrivableVehicle* vehicle) {
    const CarSpecific* part = carSpecific.Get();
    Engine::Animator* animator = part ? part->CarAnimator.Get() : nullptr;
    if (!animator || !vehicle || !vehicle->AnimateGetInOut) return;
    // DeInit fires the same door trigger, so the bool set first is what tells getting in from
    // getting out.
    animator->SetBool(CarSpecific::EnterInCarAnimatorBool, true);
    animator->SetTrigger(CarSpecific::LeftDoorOpenTrigger);
}

void CarController::DeInit(Action callbackAfterDeInit) {
    // Must precede wheels.clear(), since it brakes the wheels through that list.
    StopVehicle(false);
    if (Engine::AudioSource* engine = EngineAudioSource.Get()) engine->Stop();
    // Stops steering and driving at once, even when the base DeInit waits for the animation.
    IsInitialized = false;
    wheels.clear();
    steerWheels.clear();
    // The next driver starts with a running engine, even if this one was switched off.
    engineEnabled = true;
    const CarSpecific* part = carSpecific.Get();
    Engine::Animator* animator = part ? part->CarAnimator.Get() : nullptr;
    const Vehicle::DrivableVehicle* vehicle = DrivableVehicle.Get();
    if (animator && vehicle && vehicle->AnimateGetInOut) {
        animator->SetBool(CarSpecific::EnterInCarAnimatorBool, false);
        animator->SetTrigger(CarSpecific::LeftDoorOpenTrigger);
        // The callback is parked here until the get-out time has passed; without an animation it
        // goes straight to the base class.
        deInitAction = std::move(callbackAfterDeInit);
        deferredDeInit = StartRoutine(DeInitAfter(part->GetOutAnimationTime));
    } else {
        VehicleController::DeInit(std::move(callbackAfterDeInit));
    }
    inited = false;
}

Engine::Routine CarController::DeInitAfter(float seconds) {
    co_await Engine::WaitForSeconds(seconds);
    // Cleared before finishing, so a CompleteDeInit call made from the callback finds nothing
    // pending.
    deferredDeInit = {};
    DeferredDeInit();
}

void CarController::DeferredDeInit() {
    // Emptied before the base call, so the callback cannot be passed on twice.
    Action action = std::move(deInitAction);
    deInitAction = nullptr;
    VehicleController::DeInit(std::move(action));
}

void CarController::CompleteDeInit() {
    if (!deferredDeInit.IsValid()) return;
    // The waiting routine must be stopped, or it would run the base DeInit a second time.
    StopRoutine(deferredDeInit);
    deferredDeInit = {};
    DeferredDeInit();
}

ENGINE_REGISTER(CarController);

}  // namespace Game::Vehicle
