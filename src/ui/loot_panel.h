// The panel that shows what one body dropped. Opening it pauses the game;
// closing it empties the container and takes every listed pick-up.
#pragma once

#include "platform/engine.h"

#include <vector>

class PickUp;
class HumanLoot;

namespace Game::UI {

class LootPanel : public Engine::Component {
public:
    // The panel lists at most this many pick-ups.
    static constexpr size_t MaxEntries = 2;

    void Open();
    // Adds an entry for the pick-up of the container (beyond the maximum, none).
    void CreateLootUI(PickUp* pickUp, HumanLoot* loot);
    void Close();

    bool IsOpen() const { return open; }
    const std::vector<Engine::Ref<PickUp>>& Entries() const { return entries; }

private:
    bool open = false;
    std::vector<Engine::Ref<PickUp>> entries;
    Engine::Ref<HumanLoot> container;
};

}  // namespace Game::UI
