/*
 * Shows blood and sparks at a hit point in two ways. Blood takes a randomly picked template from
 * the pool and hands it back after a delay, while sparks reuse particle systems gathered once in
 * Awake and emit one particle from each. Both forms of each effect, shared and plain, go through
 * the same helpers.
 */
#include "combat/hit_effects.h"

#include "core/pool_manager.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "world/quality_manager.h"

namespace {

// A drawn template from the pool at pos, back after a while.
void ShowBlood(const std::vector<Engine::Ref<Engine::GameObject>>& prefabs, Engine::Vector3 pos, float lifeTime) {
    // An empty list must stop here, as the pick below would index past its end.
    if (prefabs.empty()) return;
    // The upper bound is exclusive for integers: three prefabs give 0, 1 or 2.
    int pick = Engine::Random::Range(0, static_cast<int>(prefabs.size()));
    Engine::GameObject* prefab = prefabs[static_cast<size_t>(pick)].Get();
    if (!prefab) return;
    auto& pool = Game::GlobalComponent::PoolManager::Instance();
    Engine::GameObject* copy = pool.GetFromPool(prefab, pos, Engine::Quaternion::Identity());
    pool.ReturnToPoolWithDelay(copy, lifeTime);
}

void CollectEmitters(const Engine::Component& owner, std::vector<Engine::Ref<Engine::ParticleSystem>>& out) {
    // Clearing first keeps a repeated call from listing each emitter twice.
    out.clear();
    for (Engine::ParticleSystem* p : owner.GetComponentsInChildren<Engine::ParticleSystem>(true)) out.emplace_back(p);
}

void EmitOnce(const std::vector<Engine::Ref<Engine::ParticleSystem>>& emitters) {
    for (const auto& ref : emitters)
        if (Engine::ParticleSystem* p = ref.Get()) p->Emit(1);
}

}  // namespace

void BloodHitEffect::Awake() { ForceInstance(this); }

void BloodHitEffect::Emit(Engine::Vector3 pos) {
    // Tested before anything moves or is taken from the pool, so the lowest level costs almost
    // nothing.
    if (QualityManager::QualityLvl() == 0) return;
    transform().SetPosition(pos);
    ShowBlood(BloodSFXPrefabs, pos, DestructPrefabTime);
}

void BloodHitEffect::Fields(Engine::FieldVisitor& v) { v.Field("BloodSFXPrefabs", BloodSFXPrefabs); }

void SparksHitEffect::Awake() {
    CollectEmitters(*this, emmiters);
    ForceInstance(this);
}

void SparksHitEffect::Emit(Engine::Vector3 pos) {
    transform().SetPosition(pos);
    EmitOnce(emmiters);
}

void BloodSFX::Fields(Engine::FieldVisitor& v) { v.Field("BloodSFXPrefabs", BloodSFXPrefabs); }

void BloodSFX::Emit(Engine::Vector3 pos) {
    transform().SetPosition(pos);
    ShowBlood(BloodSFXPrefabs, pos, BloodHitEffect::DestructPrefabTime);
}

void SparksSFX::Awake() { CollectEmitters(*this, emmiters); }

void SparksSFX::Emit(Engine::Vector3 pos) {
    transform().SetPosition(pos);
    EmitOnce(emmiters);
}

void BloodScreenSplash::Fields(Engine::FieldVisitor& v) {
    v.Field("FadeoutTimer", FadeoutTimer);
    v.Field("MaxAlpha", MaxAlpha);
}

void BloodScreenSplash::Awake() {
    ForceInstance(this);
    // Looks for the image on this same object, so the splash must sit beside it.
    bloodTexture = GetComponent<Engine::Image>();
}

ENGINE_REGISTER(BloodHitEffect, {});
ENGINE_REGISTER(SparksHitEffect, {});
ENGINE_REGISTER(BloodSFX);
ENGINE_REGISTER(SparksSFX);
ENGINE_REGISTER(BloodScreenSplash);
