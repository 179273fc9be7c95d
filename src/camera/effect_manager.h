// Timed camera disturbances added on top of the pose the current mode has
// just placed: the manager keeps the effect components of its object and runs
// the playing ones, in registration order, after the mode's placement and the
// switch blend (camera_manager.h). An effect has a length with a fade-in and a
// fade-out, may loop, and its kind's OnUpdate moves the camera. A kind that
// turns the camera undoes its own last turn before the next one; it also
// undoes it when stopped, restarted or over, because third person reads its
// angles back from the camera and would otherwise keep what is left.
#pragma once

#include "platform/engine.h"

#include <array>
#include <memory>
#include <vector>

namespace Engine {
class Camera;
}

namespace Game::Character::CameraEffects {

// The kinds that can be made by number; the landing dip (Fall) has none.
enum class Type { Explosion = 0, Stomp = 1, Earthquake = 2, Yes = 3, No = 4, FireKick = 5, SprintShake = 6 };

// A damped spring; its displacement is the effect's offset.
class Spring {
public:
    float mass = 0, distance = 0, springConstant = 0, damping = 0, acceleration = 0, velocity = 0, springForce = 0;

    void Setup(float newMass, float newDistance, float springStrength, float newDamping);
    void AddForce(float force) { velocity += force; }
    // The new displacement; a spring without a positive mass stays at rest at 0.
    float Calculate(float timeStep);
};

// Ken Perlin's classic two-dimensional gradient noise, its tables drawn from
// the run's seeded random source.
class Perlin {
public:
    Perlin();
    float Noise(float x, float y) const;

private:
    static constexpr int B = 256, BM = 255, N = 4096;
    std::array<int, B + B + 2> p_{};
    std::array<std::array<float, 2>, B + B + 2> g2_{};
};

class FractalNoise {
public:
    FractalNoise(float inH, float inLacunarity, float inOctaves, std::shared_ptr<Perlin> noise = nullptr);
    float HybridMultifractal(float x, float y, float offset) const;

private:
    std::shared_ptr<Perlin> m_Noise;
    std::vector<float> m_Exponent;
    int m_IntOctaves = 0;
    float m_Octaves = 0, m_Lacunarity = 0;
};

class SmoothRandom {
public:
    // A smooth random vector that changes at the pace of speed.
    static Engine::Vector3 GetVector3(float speed);
};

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

protected:
    // Takes back the kind's own last turn of the camera.
    virtual void UndoOffset() {}
    // X faded in and out by phase.
    float Faded(float x) const;
    Engine::Transform* CameraTransform() const;

private:
    bool playing_ = false;
};

// A rotation shake on smooth noise: Earthquake, SprintShake and the shake of ExplosionCFX.
class ShakeEffect : public CameraEffect {
public:
    float Size = 1;
    float Speed = 10;
    Engine::Vector3 diff;
    float size = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void OnPlay() override { diff = Engine::Vector3::Zero(); }
    void OnUpdate() override;

protected:
    void Shake(float shakeSize);
    void UndoOffset() override;
};

class Earthquake : public ShakeEffect {};

// The rotation shake of a running hero.
class SprintShake : public ShakeEffect {};

// A blast: the shake and a spring push along the line towards the blast point.
class ExplosionCFX : public ShakeEffect {
public:
    float Mass = 0, Distance = 0, Strength = 0, Damping = 0;
    Engine::Vector3 position;
    Spring posSpring;
    Engine::Vector3 v0;

    void Fields(Engine::FieldVisitor& v) override;
    void Init() override;
    void OnPlay() override;
    void OnUpdate() override;
};

// A spring bounce along world up.
class Stomp : public CameraEffect {
public:
    float Mass = 0, Distance = 0, Strength = 0, Damping = 0;
    Spring spring;

    void Fields(Engine::FieldVisitor& v) override;
    void Init() override;
    void OnPlay() override;
    void OnUpdate() override;
};

// A nod (Yes, pitch) or a head shake (No, local yaw); the camera holds the
// position it had at the start until the fade-out.
class NodEffect : public CameraEffect {
public:
    float Angle = 1;
    float Speed = 10;
    float diff = 0;
    float size = 0;
    Engine::Vector3 origPos, currPos;

    void Fields(Engine::FieldVisitor& v) override;
    void OnPlay() override;
    void OnUpdate() override;

protected:
    void UndoOffset() override;
    virtual bool Nods() const { return true; }
};

class Yes : public NodEffect {};

class No : public NodEffect {
protected:
    bool Nods() const override { return false; }
};

// The upward kick of a shot: the view rises by KickAngle degrees in KickTime
// and settles back by the end of the effect.
class FireKick : public CameraEffect {
public:
    float KickTime = 0.1f;
    float KickAngle = 5;
    float diff = 0;
    void Fields(Engine::FieldVisitor& v) override;
    void OnPlay() override;
    void OnUpdate() override;

protected:
    void UndoOffset() override;
};

// The dip of a hard landing, capped by the impact speed.
class Fall : public CameraEffect {
public:
    float Mass = 0, Distance = 0, Strength = 0, Damping = 0, Force = 0;
    int ForceFrames = 0;
    float ImpactVelocity = 0;
    Spring spring;
    int frameCounter = 0;
    float DistanceMax = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void Init() override;
    void OnPlay() override;
    void OnUpdate() override;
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
    // The effect of a kind made by number; none for any other number.
    CameraEffect* Create(CameraEffects::Type type);
    void Register(CameraEffect* effect);
    void Delete(CameraEffect* effect);
    void StopAll();
    // Runs every playing effect once, each on the pose the previous one left.
    void PostUpdate();

    std::vector<Engine::Ref<CameraEffect>> effects;
};

}  // namespace Game::Character::CameraEffects
