// The shared hit effects every damageable entity asks for on each hit, and
// the screen's blood splash.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <vector>

namespace Engine {
class Image;
class ParticleSystem;
}  // namespace Engine

class BaseHitEffect : public Engine::Component {
public:
    virtual void Emit(Engine::Vector3 pos) = 0;
};

class BloodHitEffect : public BaseHitEffect, public Game::GlobalComponent::Singleton<BloodHitEffect> {
public:
    static constexpr float DestructPrefabTime = 5;
    static BloodHitEffect* Instance() { return InstanceOrNull(); }

    std::vector<Engine::Ref<Engine::GameObject>> BloodSFXPrefabs;

    void Awake() override;
    // Nothing at the lowest quality level.
    void Emit(Engine::Vector3 pos) override;
    void Fields(Engine::FieldVisitor& v) override;
};

class SparksHitEffect : public BaseHitEffect, public Game::GlobalComponent::Singleton<SparksHitEffect> {
public:
    static SparksHitEffect* Instance() { return InstanceOrNull(); }

    std::vector<Engine::Ref<Engine::ParticleSystem>> emmiters;

    void Awake() override;
    void Emit(Engine::Vector3 pos) override;
};

// Plain forms of the two effects for scenes of their own (no quality check, no instance).
class BloodSFX : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::GameObject>> BloodSFXPrefabs;
    void Fields(Engine::FieldVisitor& v) override;
    void Emit(Engine::Vector3 pos);
};

class SparksSFX : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::ParticleSystem>> emmiters;
    void Awake() override;
    void Emit(Engine::Vector3 pos);
};

class BloodScreenSplash : public Engine::Component, public Game::GlobalComponent::Singleton<BloodScreenSplash> {
public:
    static BloodScreenSplash* Instance() { return InstanceOrNull(); }

    float FadeoutTimer = 1;
    float MaxAlpha = 0.5f;
    Engine::Ref<Engine::Image> bloodTexture;
    float timeout = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override { timeout -= Engine::Time::DeltaTime(); }
    void Hit() { timeout = FadeoutTimer; }
};
