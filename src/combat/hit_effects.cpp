#include "combat/hit_effects.h"

#include "core/pool_manager.h"
#include "world/quality_manager.h"

void BloodHitEffect::Awake() { ForceInstance(this); }

void BloodHitEffect::Emit(Engine::Vector3 pos) {
    if (QualityManager::QualityLvl() == 0) return;
    transform().SetPosition(pos);
    if (BloodSFXPrefabs.empty()) return;
    int pick = Engine::Random::Range(0, static_cast<int>(BloodSFXPrefabs.size()));
    Engine::GameObject* prefab = BloodSFXPrefabs[static_cast<size_t>(pick)].Get();
    if (!prefab) return;
    auto& pool = Game::GlobalComponent::PoolManager::Instance();
    Engine::GameObject* copy = pool.GetFromPool(prefab, pos, Engine::Quaternion::Identity());
    pool.ReturnToPoolWithDelay(copy, DestructPrefabTime);
}

void BloodHitEffect::Fields(Engine::FieldVisitor& v) { v.Field("BloodSFXPrefabs", BloodSFXPrefabs); }

void SparksHitEffect::Awake() { ForceInstance(this); }

void SparksHitEffect::Emit(Engine::Vector3 pos) {
    // The effect is placed at the hit; it plays no emitters of its own.
    transform().SetPosition(pos);
}

ENGINE_REGISTER(BloodHitEffect, {});
ENGINE_REGISTER(SparksHitEffect, {});
