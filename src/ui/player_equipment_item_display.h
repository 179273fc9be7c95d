// The HUD counters of consumable items.
#pragma once

#include "platform/event.h"

#include <cstdint>

namespace Game::Items {
class GameItem;
}

class PlayerEquipmentItemDisplay {
public:
    static Engine::Event<Game::Items::GameItem*, int32_t>& OnAmountChanged();
    // Nothing happens without listeners.
    static void CallEvent(Game::Items::GameItem* item, int32_t amount) { OnAmountChanged().Raise(item, amount); }
};
