/*
 * Small per-object behaviours driven by the engine's callbacks. The timers restart on each enable
 * and switch their own object off from Update. The spin and the tether measure their starting pose
 * once in Start, and Update works from those stored values, so Start has to run first.
 */
#include "core/gameplay_components.h"

#include "platform/physics.h"
#include "platform/time.h"
#include "services/files_ads_manager.h"

namespace Game::GlobalComponent {

ENGINE_REGISTER(TurnOffIn10sec);
ENGINE_REGISTER(DelayedDisableObject);
ENGINE_REGISTER(Rotate);
ENGINE_REGISTER(RigidBodySlowDown);
ENGINE_REGISTER(OnEnaleObject);

void TurnOffIn10sec::OnEnable() {
    timer = timeDelay;
    isTimerOn = true;
}

void TurnOffIn10sec::Update() {
    if (!isTimerOn) return;
    timer -= Engine::Time::DeltaTime();
    if (timer > 0) return;
    isTimerOn = false;
    timer = timeDelay;
    gameObject().SetActive(false);
}

// The test comes before the subtraction, so the object goes off in the Update after the one that
// used up the time; with Delay 0 that is the first Update.
void DelayedDisableObject::Update() {
    if (delayTimer > 0)
        delayTimer -= Engine::Time::DeltaTime();
    else
        gameObject().SetActive(false);
}

void Rotate::Start() {
    Engine::Vector3 e = transform().EulerAngles();
    angle_x = e.x;
    angle_y = e.y;
    angle_z = e.z;
}

// The angles are kept in fields and all three are written each frame, so a rotation set elsewhere
// is overwritten.
void Rotate::Update() {
    angle_y += 100 * Engine::Time::DeltaTime();
    transform().SetEulerAngles({angle_x, angle_y, angle_z});
}

void RigidBodySlowDown::Fields(Engine::FieldVisitor& v) {
    v.Field("MainRigidbody", MainRigidbody);
    v.Field("MaxSpeed", MaxSpeed);
}

void RigidBodySlowDown::Start() {
    rigidbody = GetComponent<Engine::Rigidbody>();
    parrantTransform = transform().Parent();
    if (parrantTransform)
        StartDistanceToParant = Engine::Vector3::Distance(transform().Position(), parrantTransform->Position());
}

void RigidBodySlowDown::Update() {
    // Without its own body or a parent there is nothing to hold back.
    if (!rigidbody || !parrantTransform) return;
    // MaxSpeed limits the difference between the velocities, not the speed: with 3, a body at 24
    // beside a main body at 20 differs by 4 and takes over 20.
    if (MainRigidbody && (rigidbody->Velocity() - MainRigidbody->Velocity()).Magnitude() > MaxSpeed)
        rigidbody->SetVelocity(MainRigidbody->Velocity());
    Engine::Vector3 from = parrantTransform->Position();
    distanceToParrant = Engine::Vector3::Distance(transform().Position(), from);
    // Half the starting distance is slack: from a start of 2 nothing happens up to 3, and beyond
    // that the body is put back at 2 in its current direction from the parent.
    if (distanceToParrant <= 1.5f * StartDistanceToParant) return;
    rigidbody->Sleep();
    rigidbody->SetPosition(from + (transform().Position() - from).Normalized() * StartDistanceToParant);
    rigidbody->WakeUp();
}

void OnEnaleObject::OnDisable() {
    if (FilesAdsManager* ads = FilesAdsManager::instance()) ads->hideBannerAd();
    Engine::Debug::Log("Disabled: " + gameObject().Name());
}

}  // namespace Game::GlobalComponent
