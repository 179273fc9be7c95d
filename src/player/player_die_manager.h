// The scene's handler of the hero's death, as far as a knock-down reads it:
// the ragdoll template chosen by the damage type that killed.
#pragma once

#include "combat/defence.h"
#include "core/singleton.h"
#include "platform/engine.h"

#include <vector>

struct RagdolChanger {
    DamageType LastHitDamageType = DamageType::Instant;
    Engine::Ref<Engine::GameObject> ChangedRagdoll;
    void Fields(Engine::FieldVisitor& v) {
        v.Field("LastHitDamageType", LastHitDamageType);
        v.Field("ChangedRagdoll", ChangedRagdoll);
    }
};

class PlayerDieManager : public Engine::Component, public Game::GlobalComponent::Singleton<PlayerDieManager> {
public:
    std::vector<RagdolChanger> RagdolChangers;
    // Raised with the game time of the hero's death.
    Engine::Event<float> PlayerDiedEvent;

    // The stored manager, else the first a scene search finds; none without one.
    static PlayerDieManager* Instance() { return InstanceOrFind(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
    void Fields(Engine::FieldVisitor& v) override { v.Field("RagdolChangers", RagdolChangers); }

    // The template of the first entry for the damage type; none without one.
    Engine::GameObject* GetSpecificRagdoll(DamageType lastDamageType) const {
        for (const RagdolChanger& c : RagdolChangers)
            if (c.LastHitDamageType == lastDamageType) return c.ChangedRagdoll.Get();
        return nullptr;
    }
};
