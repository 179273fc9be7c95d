#include "combat/explosion.h"

#include "core/pool_manager.h"
#include "player/hit_entity.h"

namespace Game::Weapons {

void Explosion::Fields(Engine::FieldVisitor& v) {
    v.Field("MaxDamage", MaxDamage);
    v.Field("ExplosionRange", ExplosionRange);
}

void Explosion::Init(HitEntity* initiator, float maxDamage, float explosionRange,
                     const std::vector<Engine::GameObject*>& ignored) {
    explosionInitiator = initiator;
    center = transform().Position();
    MaxDamage = maxDamage;
    ExplosionRange = explosionRange;
    ignoredObjects.assign(ignored.begin(), ignored.end());
    if (GlobalComponent::PoolManager::HasInstance()) GlobalComponent::PoolManager::Instance().ReturnToPool(this);
}

ENGINE_REGISTER(Explosion);

}  // namespace Game::Weapons
