// The damageable part of a humanoid NPC: its set-up when the pool hands it out
// and the alarm it raises, which is what the entity registry uses of it.
#pragma once

#include "ai/base_npc.h"
#include "core/pool_manager.h"
#include "player/hit_entity.h"

class BaseStatusNPC : public HitEntity, public Game::GlobalComponent::IInitable {
public:
    static constexpr float AlarmShoutRange = 20;

    // The NPC's root, found on the same object at creation.
    Engine::Ref<::BaseNPC> BaseNPC;

    void Awake() override;
    // A new life for a copy taken from the pool.
    void Init() override;
    void DeInit() override;
    // The entity registry tells the NPC of an alarm in its range.
    virtual void OnStatusAlarm(HitEntity* disturber);
};
