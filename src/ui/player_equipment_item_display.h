// The HUD counters of consumable items.
#pragma once

#include "platform/event.h"

#include <cstdint>

class GameItem;

class PlayerEquipmentItemDisplay {
public:
    static Engine::Event<GameItem*, int32_t>& OnAmountChanged();
    // Nothing happens without listeners.
    static void CallEvent(GameItem* item, int32_t amount) { OnAmountChanged().Raise(item, amount); }
};
