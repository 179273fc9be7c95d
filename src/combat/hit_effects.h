// The shared hit effects every damageable entity asks for on each hit.
#pragma once

#include "platform/engine.h"

#include <vector>

class BaseHitEffect : public Engine::Component {
public:
    virtual void Emit(Engine::Vector3 pos) = 0;
};

class BloodHitEffect : public BaseHitEffect {
public:
    static constexpr float DestructPrefabTime = 5;
    static BloodHitEffect* Instance() { return instance.Get(); }

    std::vector<Engine::Ref<Engine::GameObject>> BloodSFXPrefabs;

    void Awake() override;
    void Emit(Engine::Vector3 pos) override;
    void Fields(Engine::FieldVisitor& v) override;

private:
    static inline Engine::Ref<BloodHitEffect> instance;
};

class SparksHitEffect : public BaseHitEffect {
public:
    static SparksHitEffect* Instance() { return instance.Get(); }

    void Awake() override;
    void Emit(Engine::Vector3 pos) override;

private:
    static inline Engine::Ref<SparksHitEffect> instance;
};
