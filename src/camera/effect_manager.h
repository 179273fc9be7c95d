// Timed camera disturbances added on top of the pose the current mode has
// just placed: the manager keeps the effect components of its object and runs
// the playing ones, in registration order, after the mode's placement and the
// switch blend (camera_manager.h). An effect has a length with a fade-in and a
// fade-out, may loop, and its kind's OnUpdate moves the camera.
#pragma once

#include "platform/engine.h"

#include <vector>

namespace Engine {
class Camera;
}

namespace Game::Character::CameraEffects {

// The kinds that can be made by number; the landing dip (Fall) has none.
enum class Type { Explosion = 0, Stomp = 1, Earthquake = 2, Yes = 3, No = 4, FireKick = 5, SprintShake = 6 };

class CameraEffect : public Engine::Component {
public:
    enum class FadeState { FadeIn = 0, Full = 1, FadeOut = 2 };

    void Fields(Engine::FieldVisitor& v) override;
    // An effect placed in the scene registers itself when it was not made by the manager.
    void Start() override;

    virtual void Init();
    virtual void OnPlay() {}
    virtual void OnStop() {}
    virtual void OnUpdate() {}

    bool Playing() const { return playing_; }
    // Restarts the effect; the fades are clamped to [0, Length].
    void Play();
    void Stop();
    // Leaves the manager's list.
    void Delete();
    // One frame on the scaled frame time.
    void PostUpdate();

    bool Loop = false;
    float Length = 1;
    float FadeIn = 0.5f;
    float FadeOut = 0.5f;
    float timeout = 0;
    float timeoutNormalized = 0;
    float fadeInNormalized = 0;
    float fadeOutNormalized = 0;
    FadeState fadeState = FadeState::FadeIn;
    Engine::Ref<Engine::Camera> vantorCamera;

private:
    bool playing_ = false;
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

class EffectManager : public Engine::Component {
public:
    // The registered manager, or null when the scene has none.
    static EffectManager* Instance();

    void Awake() override;
    void OnDestroy() override;

    // The T on the manager's object; else a new one, registered and initialised.
    template <class T>
    T* Create() {
        if (T* existing = GetComponent<T>()) return existing;
        T* effect = gameObject().AddComponent<T>();
        Register(effect);
        effect->Init();
        return effect;
    }
    // The effect of a kind made by number; none for a kind not made here.
    CameraEffect* Create(CameraEffects::Type type);
    void Register(CameraEffect* effect);
    void Delete(CameraEffect* effect);
    void StopAll();
    // Runs every playing effect once, each on the pose the previous one left.
    void PostUpdate();

    std::vector<Engine::Ref<CameraEffect>> effects;
};

}  // namespace Game::Character::CameraEffects
