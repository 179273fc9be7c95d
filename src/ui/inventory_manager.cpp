/*
 * Holds the entries in memory and mirrors them to a JSON file. The manager that claims the
 * instance loads the file once on waking, and each successful change rewrites it whole, so there
 * is no separate save step for callers.
 */
#include "ui/inventory_manager.h"

#include "platform/json.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace Game::Items {

void InventoryManager::Awake() {
    if (ClaimInstance(this, false)) LoadInventory();
}

std::string InventoryManager::FilePath() { return Engine::Storage::PersistentDataPath() + "/" + inventoryFileName; }

// The list is cleared first, so a missing or malformed file leaves it empty.
void InventoryManager::LoadInventory() {
    inventoryData.items.clear();
    std::string path = FilePath();
    if (!Engine::Storage::FileExists(path)) return;
    std::string error;
    auto doc = Engine::Json::TryParse(Engine::Storage::ReadAllText(path).value_or(""), &error, path);
    // A file that parses but has the wrong shape leaves the error text empty, hence the fallback
    // message.
    if (!doc || !doc->is_object() || !doc->contains("items") || !(*doc)["items"].is_array()) {
        Engine::Debug::LogError(path + ": items: " + (error.empty() ? "not a list of items" : error));
        return;
    }
    for (const auto& entry : (*doc)["items"]) {
        if (!entry.is_object()) continue;
        // A missing or mistyped field keeps its default: an entry without a whole-number quantity
        // loads with 0.
        InventoryItem item;
        if (entry.contains("itemName") && entry["itemName"].is_string())
            item.itemName = entry["itemName"].get<std::string>();
        if (entry.contains("quantity") && entry["quantity"].is_number_integer())
            item.quantity = entry["quantity"].get<int>();
        inventoryData.items.push_back(std::move(item));
    }
}

void InventoryManager::SaveInventory() {
    Engine::Json::Value items = Engine::Json::Value::array();
    for (const InventoryItem& item : inventoryData.items)
        items.push_back({{"itemName", item.itemName}, {"quantity", item.quantity}});
    Engine::Json::Value doc = {{"items", std::move(items)}};
    Engine::Storage::WriteAllText(FilePath(), Engine::Json::Dump(doc));
}

// Only the first entry of the name changes. With 10 held and 5 passed, the result is 15, or 5 when
// already is set; an unknown name gets a new entry with 5 either way.
void InventoryManager::AddItemToInventory(const std::string& itemName, int quantity, bool already) {
    bool found = false;
    for (InventoryItem& item : inventoryData.items) {
        if (item.itemName != itemName) continue;
        item.quantity = already ? quantity : item.quantity + quantity;
        found = true;
        break;
    }
    if (!found) inventoryData.items.push_back({itemName, quantity});
    SaveInventory();
}

void InventoryManager::UseItem(std::string_view itemName) {
    for (InventoryItem& item : inventoryData.items) {
        // Used-up entries are skipped but stay in the list at 0, so a later entry of the same name
        // can still supply the unit.
        if (item.itemName != itemName || item.quantity <= 0) continue;
        --item.quantity;
        SaveInventory();
        return;
    }
    Engine::Debug::Log("No more items of this type in the inventory.");
}

ENGINE_REGISTER(InventoryManager);

}  // namespace Game::Items
