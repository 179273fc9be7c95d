// The named-item inventory, kept in its own file "/inventory.json" beside the
// save file: counted entries keyed by a name. Each gun shot uses one unit of
// the entry named after its ammunition kind.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace Game::Items {

struct InventoryItem {
    std::string itemName;
    int quantity = 0;
};

struct InventoryData {
    std::vector<InventoryItem> items;
};

class InventoryManager : public Engine::Component, public GlobalComponent::Singleton<InventoryManager> {
public:
    static constexpr const char* inventoryFileName = "inventory.json";
    InventoryData inventoryData;

    static InventoryManager* Instance() { return InstanceOrNull(); }

    // A second manager destroys its object; the first loads the file.
    void Awake() override;

    void LoadInventory();
    void SaveInventory();
    // `already` sets the entry's quantity; otherwise it adds to it.
    void AddItemToInventory(const std::string& itemName, int quantity, bool already);
    // The first entry of the name with units left loses one and the file is saved.
    void UseItem(std::string_view itemName);

    static std::string FilePath();
};

}  // namespace Game::Items
