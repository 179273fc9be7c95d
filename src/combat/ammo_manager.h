// The player's ammunition containers, one per ammunition kind, each tied to
// the shop's ammunition item whose owned count backs it.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

namespace Game::Items {
class GameItemAmmo;
}

namespace Game::Weapons {

class JointAmmoContainer : public Engine::Component {
public:
    Engine::Ref<Items::GameItemAmmo> GameItemAmmo;
    int ammoCount = 0;
};

class AmmoManager : public Engine::Component, public GlobalComponent::Singleton<AmmoManager> {
public:
    // Null when the scene has none.
    static AmmoManager* Instance() { return InstanceOrFind(); }
    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

    // The container of the item's kind, made under the manager on first call.
    JointAmmoContainer* CreateContainer(Items::GameItemAmmo* item);
    JointAmmoContainer* ContainerOf(const Items::GameItemAmmo* item) const;
};

}  // namespace Game::Weapons
