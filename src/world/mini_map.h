// The mini-map: its instance and the user's mark, which the developer tools
// use.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class MiniMap : public Engine::Component, public Game::GlobalComponent::Singleton<MiniMap> {
public:
    // The user's mark on the map.
    Engine::Ref<Engine::GameObject> UserMark;

    // Found through the scene when needed; null when the scene has none.
    static MiniMap* Instance() { return InstanceOrFind(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
    void Fields(Engine::FieldVisitor& v) override { v.Field("UserMark", UserMark); }
};
