// The upgrade screen's panels, as the player's set-up hands them over: a
// character brings his own through the interface root's helper.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <vector>

namespace Game::UI {

class UpgradeManager : public Engine::Component, public GlobalComponent::Singleton<UpgradeManager> {
public:
    std::vector<Engine::Ref<Engine::GameObject>> Panels;

    static UpgradeManager* Instance() { return InstanceOrFind(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
    void Fields(Engine::FieldVisitor& v) override { v.Field("Panels", Panels); }
};

// On an interface root: the upgrade panels that go with it.
class UISetUpHelper : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::GameObject>> Panels;

    void Fields(Engine::FieldVisitor& v) override { v.Field("Panels", Panels); }
};

}  // namespace Game::UI
