/*
 * Holds one shared event, created on first use, and registers a hook that clears its listeners on
 * a runtime reset.
 */
#include "ui/player_equipment_item_display.h"

#include "platform/engine.h"

Engine::Event<Game::Items::GameItem*, int32_t>& PlayerEquipmentItemDisplay::OnAmountChanged() {
    static Engine::Event<Game::Items::GameItem*, int32_t> event;
    return event;
}

namespace {
const bool resetRegistered =
    (Engine::Runtime::AddResetHook([] { PlayerEquipmentItemDisplay::OnAmountChanged().Clear(); }), true);
}  // namespace
