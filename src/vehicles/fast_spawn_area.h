// A trigger zone inside which transformer cars appear without cooldown.
#pragma once

#include "platform/engine.h"

class FastSpawnArea : public Engine::Component {
public:
    static constexpr float dt = 1.0f;
    // The last time the player stayed in any such zone; 0: never.
    static inline float lastTimeTriggerStay = 0;

    bool DebugLog = false;

    void Fields(Engine::FieldVisitor& v) override { v.Field("DebugLog", DebugLog); }
    void Awake() override;
    void OnTriggerStay(Engine::Collider& other) override;

    // The player stayed in a zone less than a second ago.
    static bool PlayerInArea();
};
