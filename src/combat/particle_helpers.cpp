/*
 * Lists the designer-set values of FadeOutParticles for the field visitor and registers both
 * particle components.
 */
#include "combat/particle_helpers.h"

void FadeOutParticles::Fields(Engine::FieldVisitor& v) {
    v.Field("DelayBeforeFade", DelayBeforeFade);
    v.Field("StartedFadeProgress", StartedFadeProgress);
    v.Field("minEmission", minEmission);
    v.Field("maxEmission", maxEmission);
}

ENGINE_REGISTER(EmitOnEnable);
ENGINE_REGISTER(FadeOutParticles);
