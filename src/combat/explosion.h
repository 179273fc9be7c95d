// A pooled explosion: placed by taking it from the pool at the spot, then
// started with who caused it; it returns itself to the pool when done.
#pragma once

#include "platform/engine.h"

#include <vector>

class HitEntity;

namespace Game::Weapons {

class Explosion : public Engine::Component {
public:
    float MaxDamage = 0;
    float ExplosionRange = 0;
    Engine::Ref<HitEntity> explosionInitiator;
    // The centre of the last blast: where the explosion stood when it went off.
    Engine::Vector3 center;
    std::vector<Engine::Ref<Engine::GameObject>> ignoredObjects;

    void Fields(Engine::FieldVisitor& v) override;

    void Init(HitEntity* initiator, float maxDamage, float explosionRange,
              const std::vector<Engine::GameObject*>& ignored);
    void Init(HitEntity* initiator, const std::vector<Engine::GameObject*>& ignored) {
        Init(initiator, MaxDamage, ExplosionRange, ignored);
    }
};

}  // namespace Game::Weapons
