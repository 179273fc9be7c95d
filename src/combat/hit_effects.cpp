#include "combat/hit_effects.h"

void BloodHitEffect::Awake() { instance = this; }

void BloodHitEffect::Emit(Engine::Vector3 pos) {
    // Only the move for now: drawing the pooled blood copies needs the object pool.
    transform().SetPosition(pos);
}

void BloodHitEffect::Fields(Engine::FieldVisitor& v) { v.Field("BloodSFXPrefabs", BloodSFXPrefabs); }

void SparksHitEffect::Awake() { instance = this; }

void SparksHitEffect::Emit(Engine::Vector3 pos) {
    // Only the move for now: the emitters need the particle layer.
    transform().SetPosition(pos);
}

ENGINE_REGISTER(BloodHitEffect, {});
ENGINE_REGISTER(SparksHitEffect, {});
