// Timed disturbances added on top of the camera pose: each effect has a
// length and fades, may loop, and is stepped by the effect manager after the
// mode has placed the camera.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/rendering.h"

#include <vector>

namespace Game::Character::CameraEffects {

enum class Type { Explosion = 0, Stomp = 1, Earthquake = 2, Yes = 3, No = 4, FireKick = 5, SprintShake = 6 };
enum class FadeState { FadeIn = 0, Full = 1, FadeOut = 2 };

class CameraEffect : public Engine::Component {
public:
    bool Loop = false;
    float Length = 1;
    float FadeIn = 0.5f;
    float FadeOut = 0.5f;
    float timeout = 0;
    float timeoutNormalized = 0;
    float fadeInNormalized = 0;
    float fadeOutNormalized = 0;
    CameraEffects::FadeState fadeState = FadeState::FadeIn;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;

    bool Playing() const { return playing_; }
    virtual void Init();
    virtual void OnPlay() {}
    virtual void OnStop() {}
    virtual void OnUpdate() {}
    void Play();
    void Stop();
    // One frame of the effect; the manager calls it while it plays.
    void PostUpdate();

protected:
    Engine::Ref<Engine::Camera> vantorCamera;

private:
    bool playing_ = false;
    bool initialised_ = false;
};

// The rotation shake of a running hero.
class SprintShake : public CameraEffect {
public:
    float Size = 1;
    float Speed = 10;
    void Fields(Engine::FieldVisitor& v) override;
};

// The dip of a hard landing, capped by the impact speed.
class Fall : public CameraEffect {
public:
    float Mass = 0, Distance = 0, Strength = 0, Damping = 0, Force = 0;
    int ForceFrames = 0;
    float ImpactVelocity = 0;
    void Fields(Engine::FieldVisitor& v) override;
};

class EffectManager : public Engine::Component, public GlobalComponent::Singleton<EffectManager> {
public:
    std::vector<Engine::Ref<CameraEffect>> effects;

    // The scene's manager, or none.
    static EffectManager* Instance() { return InstanceOrNull(); }

    void Awake() override { ForceInstance(this); }

    // The effect of the kind: the one on the manager's object, else a new one.
    CameraEffect* Create(CameraEffects::Type type);
    template <class T>
    T* Create() {
        if (T* existing = GetComponent<T>()) return existing;
        T* effect = gameObject().AddComponent<T>();
        Register(effect);
        effect->Init();
        return effect;
    }
    void Register(CameraEffect* effect);
    void Delete(CameraEffect* effect);
    void StopAll();
    // Steps the playing effects in registration order; the camera manager calls it.
    void PostUpdate();
};

}  // namespace Game::Character::CameraEffects
