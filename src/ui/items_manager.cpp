/*
 * Fills a map for lookup by ID and a list that keeps insertion order from the GameItem components
 * among its children. Both are cleared together and AddItem extends both, so they hold the same
 * items. Init runs the assembly once, and GetItem goes through it first.
 */
#include "ui/items_manager.h"

#include <string>

namespace Game::Items {

ENGINE_REGISTER(ItemsManager);

void ItemsManager::OnDestroy() {
    items_.clear();
    order_.clear();
}

void ItemsManager::Init() {
    if (inited) return;
    ForceInstance(this);
    AssembleGameitems();
    inited = true;
}

const std::map<int32_t, Engine::Ref<GameItem>>& ItemsManager::AssembleGameitems() {
    items_.clear();
    order_.clear();
    for (GameItem* item : GetComponentsInChildren<GameItem>(true)) {
        AddItem(item);
        item->Init();
    }
    return items_;
}

int32_t ItemsManager::GenerateID(const GameItem* item) const { return item->GetGameObject()->GetInstanceID(); }

bool ItemsManager::AddItem(GameItem* item) {
    if (!item) return false;
    if (items_.count(item->ID)) {
        if (ShowDebug)
            Engine::Debug::LogWarning(item->Name() +
                                      " - an item with this ID already exists. I'm trying to get an ID.");
        // The substitute is written into the item itself so that its ID and the map key agree. If
        // it is taken too, the item enters neither collection.
        item->ID = GenerateID(item);
        if (items_.count(item->ID)) return false;
    }
    items_.emplace(item->ID, item);
    order_.emplace_back(item);
    if (ShowDebug) Engine::Debug::Log(std::to_string(item->ID) + " Added item name : " + item->Name());
    return true;
}

GameItem* ItemsManager::GetItem(int32_t id) {
    Init();
    if (ShowDebug)
        for (const auto& [key, ref] : items_) {
            GameItem* item = ref.Get();
            Engine::Debug::Log(std::to_string(key) + " " + (item ? item->Name() : std::string("null")) + " " +
                               (item ? "False" : "True"));
        }
    auto it = items_.find(id);
    // Null can also mean a registered item whose reference no longer resolves.
    return it == items_.end() ? nullptr : it->second.Get();
}

}  // namespace Game::Items
