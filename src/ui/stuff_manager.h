// The equipment manager as far as the shop calls it: applying an owned item
// by its kind, whether an item is equipped on receipt, and whether it is
// equipped now.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

namespace Game::Items {

class GameItem;

class StuffManager : public Engine::Component, public GlobalComponent::Singleton<StuffManager> {
public:
    // The stored manager, else the first one found in the scene.
    static StuffManager* Instance() { return InstanceOrFind(); }

    void Init() { ForceInstance(this); }

    // Packs give every packed item through the shop; a VIP bonus raises the
    // VIP level to its value, a money bonus pays its value; health kits and
    // body armour are their owned count.
    void EquipItem(GameItem* item, bool equipOnly);
    // Clothes, accessories and vehicles always; a weapon when it was bought.
    bool CanEquipInstantly(const GameItem* item, bool onBuy) const;
    bool AlredyEquiped(const GameItem* item) const;
};

}  // namespace Game::Items
