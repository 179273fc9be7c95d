// The shared hit effects every damageable entity asks for on each hit.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <vector>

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
    void Emit(Engine::Vector3 pos) override;
    void Fields(Engine::FieldVisitor& v) override;
};

class SparksHitEffect : public BaseHitEffect, public Game::GlobalComponent::Singleton<SparksHitEffect> {
public:
    static SparksHitEffect* Instance() { return InstanceOrNull(); }

    void Awake() override;
    void Emit(Engine::Vector3 pos) override;
};
