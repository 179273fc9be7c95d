#include "camera/effect_manager.h"

#include "camera/camera_manager.h"
#include "platform/rendering.h"

#include <algorithm>

namespace Game::Character::CameraEffects {

namespace {
Engine::Ref<EffectManager> instance;
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { instance.Reset(); }), true);
}  // namespace

// ---------------------------------------------------------------- effect

void CameraEffect::Fields(Engine::FieldVisitor& v) {
    v.Field("Loop", Loop);
    v.Field("Length", Length);
    v.Field("FadeIn", FadeIn);
    v.Field("FadeOut", FadeOut);
}

void CameraEffect::Start() {
    if (vantorCamera) return;
    if (EffectManager* manager = EffectManager::Instance()) {
        manager->Register(this);
        Init();
    }
}

void CameraEffect::Init() {
    playing_ = false;
    CameraManager* cameras = CameraManager::Instance();
    vantorCamera = cameras ? cameras->VantorCamera.Get() : nullptr;
}

void CameraEffect::Play() {
    playing_ = true;
    timeout = 0;
    FadeIn = Engine::Mathf::Clamp(FadeIn, 0.0f, Length);
    FadeOut = Engine::Mathf::Clamp(FadeOut, 0.0f, Length);
    OnPlay();
}

void CameraEffect::Stop() {
    playing_ = false;
    OnStop();
}

void CameraEffect::Delete() {
    if (EffectManager* manager = EffectManager::Instance()) manager->Delete(this);
}

void CameraEffect::PostUpdate() {
    timeout += Engine::Time::DeltaTime();
    timeoutNormalized = Length > 0 ? Engine::Mathf::Clamp01(timeout / Length) : 1.0f;
    fadeState = FadeState::Full;
    if (FadeIn > 0) {
        if (timeout < FadeIn) {
            fadeInNormalized = timeout / FadeIn;
            fadeState = FadeState::FadeIn;
        } else {
            fadeInNormalized = 1;
        }
    }
    if (FadeOut > 0) {
        if (timeout > Length - FadeOut) {
            fadeOutNormalized = (timeout - (Length - FadeOut)) / FadeOut;
            fadeState = FadeState::FadeOut;
        } else {
            fadeOutNormalized = 0;
        }
    }
    if (timeout > Length) {
        if (Loop) {
            Play();
        } else {
            playing_ = false;
            OnStop();
        }
    }
    OnUpdate();
}

// ---------------------------------------------------------------- kinds

void SprintShake::Fields(Engine::FieldVisitor& v) {
    CameraEffect::Fields(v);
    v.Field("Size", Size);
    v.Field("Speed", Speed);
}

void Fall::Fields(Engine::FieldVisitor& v) {
    CameraEffect::Fields(v);
    v.Field("Mass", Mass);
    v.Field("Distance", Distance);
    v.Field("Strength", Strength);
    v.Field("Damping", Damping);
    v.Field("Force", Force);
    v.Field("ForceFrames", ForceFrames);
    v.Field("ImpactVelocity", ImpactVelocity);
}

// ---------------------------------------------------------------- manager

EffectManager* EffectManager::Instance() { return instance.Get(); }

void EffectManager::Awake() { instance = this; }

void EffectManager::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

CameraEffect* EffectManager::Create(CameraEffects::Type type) {
    switch (type) {
    case CameraEffects::Type::SprintShake: return Create<SprintShake>();
    default: return nullptr;
    }
}

void EffectManager::Register(CameraEffect* effect) {
    if (effect) effects.emplace_back(effect);
}

void EffectManager::Delete(CameraEffect* effect) {
    auto it = std::find_if(effects.begin(), effects.end(), [&](const auto& e) { return e.Get() == effect; });
    if (it != effects.end()) effects.erase(it);
}

void EffectManager::StopAll() {
    for (size_t i = 0; i < effects.size(); ++i)
        if (CameraEffect* e = effects[i].Get()) e->Stop();
}

void EffectManager::PostUpdate() {
    for (size_t i = 0; i < effects.size(); ++i)
        if (CameraEffect* e = effects[i].Get(); e && e->Playing()) e->PostUpdate();
}

ENGINE_REGISTER(EffectManager);
ENGINE_REGISTER(SprintShake);
ENGINE_REGISTER(Fall);

}  // namespace Game::Character::CameraEffects
