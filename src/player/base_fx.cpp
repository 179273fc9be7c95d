/*
 * Runs two families of visual effects. Those built on BaseFX share a clock: a start records the
 * end time, and FixedUpdate calls the virtual StopEffect once it is reached, so a kind's own
 * shutdown also runs on expiry. The kinds put their visible work in ActivateFX and DeactivateFX,
 * and a derived kind calls its parent's version before adding its own. The area kind also rescales
 * its particle systems on each physics step while active. The triggered family has no clock: it
 * subscribes to events in Start and unsubscribes in OnDestroy.
 */
#include "player/base_fx.h"

#include "core/game_manager.h"
#include "platform/log.h"
#include "platform/time.h"
#include "player/animation_controller.h"
#include "player/player.h"
#include "player/player_manager.h"

void BaseFX::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("EffectDuration", EffectDuration);
    v.Field("StackableDuration", StackableDuration);
}

void BaseFX::StartTiming() {
    float now = Engine::Time::TimeSinceStart();
    activationTime = now;
    effectIsActive = true;
    // An unexpired end time is extended only when durations stack; otherwise the time counts from
    // now. A zero duration stores the present moment, and only the duration test in FixedUpdate
    // keeps that from ending the effect at once.
    timeToStop = (StackableDuration && timeToStop != 0 ? timeToStop : now) + EffectDuration;
}

void BaseFX::StopTiming() {
    effectIsActive = false;
    timeToStop = 0;
}

void BaseFX::StartEffect() { StartTiming(); }
void BaseFX::StopEffect() { StopTiming(); }

void BaseFX::FixedUpdate() {
    if (!effectIsActive) return;
    if (EffectDuration != 0 && timeToStop != 0 && Engine::Time::TimeSinceStart() >= timeToStop) StopEffect();
}

ENGINE_REGISTER(BaseFX, {});

// ---------------------------------------------------------------- objects and particles

namespace {
// Needs both the component's own flag and the global switch, so one component can be logged
// without the rest.
bool Debugging(bool own) { return own && Game::GlobalComponent::GameManager::ShowDebugs; }
}  // namespace

void BaseGameObjectsVFX::Fields(Engine::FieldVisitor& v) {
    BaseFX::Fields(v);
    v.Field("DebugLog_BaseGameObjectsVFX", DebugLog_BaseGameObjectsVFX);
    v.Field("GameObjects", GameObjects);
}

void BaseGameObjectsVFX::StartEffect() {
    ActivateFX();
    StartTiming();
}

void BaseGameObjectsVFX::StopEffect() {
    DeactivateFX();
    StopTiming();
}

void BaseGameObjectsVFX::ActivateFX() {
    for (auto& go : GameObjects)
        if (Engine::GameObject* o = go.Get()) o->SetActive(true);
}

void BaseGameObjectsVFX::DeactivateFX() {
    for (auto& go : GameObjects)
        if (Engine::GameObject* o = go.Get()) o->SetActive(false);
}

void BaseParticlesVFX::Fields(Engine::FieldVisitor& v) {
    BaseFX::Fields(v);
    v.Field("DebugLog_BaseParticlesVFX", DebugLog_BaseParticlesVFX);
    v.Field("ParticleEffects", ParticleEffects);
}

void BaseParticlesVFX::StartEffect() {
    StartTiming();
    ActivateFX();
}

void BaseParticlesVFX::StopEffect() {
    StopTiming();
    DeactivateFX();
}

void BaseParticlesVFX::ActivateFX() {
    for (auto& ps : ParticleEffects)
        if (Engine::ParticleSystem* p = ps.Get()) p->Play();
}

void BaseParticlesVFX::DeactivateFX() {
    for (auto& ps : ParticleEffects)
        if (Engine::ParticleSystem* p = ps.Get()) p->Stop();
}

void BaseComboVFX::Fields(Engine::FieldVisitor& v) {
    BaseParticlesVFX::Fields(v);
    v.Field("DebugLog_BaseComboVFX", DebugLog_BaseComboVFX);
    v.Field("OneshotParticles", OneshotParticles);
}

void BaseComboVFX::ActivateFX() {
    BaseParticlesVFX::ActivateFX();
    // Runs on every start, so restarting a running effect emits again. Stopping does not touch
    // these systems: the inherited DeactivateFX goes through ParticleEffects only.
    for (auto& ps : OneshotParticles)
        if (Engine::ParticleSystem* p = ps.Get()) p->Emit(1);
}

void TrailedComboVFX::Fields(Engine::FieldVisitor& v) {
    BaseComboVFX::Fields(v);
    v.Field("DebugLog_TrailedComboVFX", DebugLog_TrailedComboVFX);
    v.Field("Trails", Trails);
}

void TrailedComboVFX::ActivateFX() {
    BaseComboVFX::ActivateFX();
    for (auto& trail : Trails)
        if (Engine::TrailRenderer* t = trail.Get()) t->gameObject().SetActive(true);
}

void TrailedComboVFX::DeactivateFX() {
    // BaseComboVFX does not override DeactivateFX, so the particle version is the nearest parent
    // work to run before hiding the trails.
    BaseParticlesVFX::DeactivateFX();
    for (auto& trail : Trails)
        if (Engine::TrailRenderer* t = trail.Get()) t->gameObject().SetActive(false);
}

// ---------------------------------------------------------------- area

void AreaVFX::Fields(Engine::FieldVisitor& v) {
    BaseFX::Fields(v);
    v.Field("DebugLog_AreaVFX", DebugLog_AreaVFX);
    v.Field("GameObjects", GameObjects);
    v.Field("ScaleMultiplier", ScaleMultiplier);
    v.Field("SampleCollider", SampleCollider);
    v.Field("MinRadius", MinRadius);
    v.Field("MaxRadius", MaxRadius);
    v.Field("GrowPerSecond", GrowPerSecond);
    v.Field("StartFromMin", StartFromMin);
}

void AreaVFX::Start() {
    // A sample collider takes precedence over the configured radii. The radius chosen here is kept
    // as the one each later start returns to.
    if (Engine::SphereCollider* sample = SampleCollider.Get())
        defaultRadius = sample->Radius();
    else
        defaultRadius = StartFromMin ? MinRadius : MaxRadius;
    currRadius = defaultRadius;
    // Emptied first so that running Start again would not list the same systems twice.
    particleSystems.clear();
    for (auto& go : GameObjects)
        if (Engine::GameObject* o = go.Get())
            for (Engine::ParticleSystem* p : o->GetComponentsInChildren<Engine::ParticleSystem>(true))
                particleSystems.emplace_back(p);
    if (Debugging(DebugLog_AreaVFX)) Engine::Debug::Log("AreaVFX " + gameObject().Name() + " started");
    ApplyRadius(currRadius);
    // Only the flag is set, not an end time: an area that nobody has started yet still follows its
    // collider or grows, and it has no timed end until StartEffect gives it one.
    effectIsActive = true;
}

void AreaVFX::FixedUpdate() {
    // Goes first because it may end the effect; the flag test below then skips the radius update
    // in that same step.
    BaseFX::FixedUpdate();
    if (!effectIsActive) return;
    // The bounds are tested before the growth is added, so the last step can overshoot. With a
    // maximum of 1.1, a rate of 2 and a delta of 0.02 s, the radius goes 1, 1.04, 1.08, 1.12 and
    // then stays at 1.12.
    if (Engine::SphereCollider* sample = SampleCollider.Get())
        currRadius = sample->Radius();
    else if (GrowPerSecond != 0 && currRadius >= MinRadius && currRadius <= MaxRadius)
        // Once past either bound the area stays where it is.
        currRadius += GrowPerSecond * Engine::Time::DeltaTime();
    ApplyRadius(currRadius);
}

void AreaVFX::StartEffect() {
    StartTiming();
    ActivateFX();
}

void AreaVFX::StopEffect() {
    StopTiming();
    DeactivateFX();
}

// Returns to the radius found in Start, so growth begins again with each start of the effect.
void AreaVFX::ActivateFX() { SetAreaRadius(defaultRadius); }

void AreaVFX::DeactivateFX() { StopParticleSystems(); }

void AreaVFX::SetAreaRadius(float radius) {
    currRadius = radius;
    ApplyRadius(radius);
}

void AreaVFX::ApplyRadius(float radius) {
    // A zero multiplier means the axis ignores the radius and keeps scale 1, not that it
    // collapses. Multipliers of 2, 0 and 1 at radius 3 give a scale of 6, 1 and 3.
    auto axis = [radius](float mult) { return mult == 0 ? 1.0f : mult * radius; };
    Engine::Vector3 scale(axis(ScaleMultiplier.x), axis(ScaleMultiplier.y), axis(ScaleMultiplier.z));
    for (auto& ps : particleSystems)
        if (Engine::ParticleSystem* p = ps.Get()) p->transform().SetLocalScale(scale);
}

void AreaVFX::StopParticleSystems() {
    for (auto& ps : particleSystems)
        if (Engine::ParticleSystem* p = ps.Get()) p->Stop();
}

void AreaVFX::StopAndClearParticleSystems() {
    for (auto& ps : particleSystems)
        if (Engine::ParticleSystem* p = ps.Get()) {
            p->Stop();
            p->Clear();
        }
}

// ---------------------------------------------------------------- triggered

void TriggerableVFX::Fields(Engine::FieldVisitor& v) {
    v.Field("ShowDebug", ShowDebug);
    v.Field("ParticleSystems", ParticleSystems);
}

void TriggerableVFX::Start() {
    // Stopped before subscribing, so the systems wait for the first event.
    StopVFX();
    SetTriggerEvent();
}

void TriggerableVFX::OnDestroy() {
    StopVFX();
    // Called from OnDestroy while the object is still whole: from this class's destructor the
    // virtual call would no longer reach the derived override.
    UnsetTriggerEvent();
}

void TriggerableVFX::StartVFX() {
    if (Debugging(ShowDebug)) Engine::Debug::Log("We are starting..");
    for (auto& ps : ParticleSystems)
        if (Engine::ParticleSystem* p = ps.Get()) p->Play();
}

void TriggerableVFX::StopVFX() {
    if (Debugging(ShowDebug)) Engine::Debug::Log("We are stopping..");
    for (auto& ps : ParticleSystems)
        if (Engine::ParticleSystem* p = ps.Get()) p->Stop();
}

// Replaces the parent's Start instead of calling it, because the player and controller must be
// found before SetTriggerEvent can subscribe to them.
void VFXTriggerableOnFly::Start() {
    StopVFX();
    if (PlayerManager* players = PlayerManager::Instance()) {
        player_ = players->DefaulPlayer();
        controller_ = players->DefaulAnimationController();
    }
    // A hero already in flight may have raised the start event before this component subscribed,
    // so the effect is started by hand.
    if (const Player* player = player_.Get(); player && player->IsFlying()) StartVFX();
    SetTriggerEvent();
}

void VFXTriggerableOnFly::SetTriggerEvent() {
    if (AnimationController* controller = controller_.Get()) {
        // The casts make the receiver's type match the class that declares the handlers.
        // UnsetTriggerEvent must pass the same receiver and method pairs, so a subscription added
        // here needs its counterpart there.
        controller->StartSuperFlyEvent.Add(static_cast<TriggerableVFX*>(this), &TriggerableVFX::StartVFX);
        controller->StopSuperFlyEvent.Add(static_cast<TriggerableVFX*>(this), &TriggerableVFX::StopVFX);
    }
    if (Player* player = player_.Get()) {
        player->PlayerDisableEvent.Add(static_cast<TriggerableVFX*>(this), &TriggerableVFX::StopVFX);
        // Enabling stops the effect too: a hero who comes back shows nothing until the next start
        // event.
        player->PlayerEnableEvent.Add(static_cast<TriggerableVFX*>(this), &TriggerableVFX::StopVFX);
    }
}

void VFXTriggerableOnFly::UnsetTriggerEvent() {
    if (AnimationController* controller = controller_.Get()) {
        controller->StartSuperFlyEvent.Remove(static_cast<TriggerableVFX*>(this), &TriggerableVFX::StartVFX);
        controller->StopSuperFlyEvent.Remove(static_cast<TriggerableVFX*>(this), &TriggerableVFX::StopVFX);
    }
    if (Player* player = player_.Get()) {
        player->PlayerDisableEvent.Remove(static_cast<TriggerableVFX*>(this), &TriggerableVFX::StopVFX);
        player->PlayerEnableEvent.Remove(static_cast<TriggerableVFX*>(this), &TriggerableVFX::StopVFX);
    }
}

ENGINE_REGISTER(BaseGameObjectsVFX, {});
ENGINE_REGISTER(BaseParticlesVFX, {});
ENGINE_REGISTER(BaseComboVFX, {});
ENGINE_REGISTER(TrailedComboVFX, {});
ENGINE_REGISTER(AreaVFX, {});
ENGINE_REGISTER(TriggerableVFX, {});
ENGINE_REGISTER(VFXTriggerableOnFly, {});
