#include "ui/items_manager.h"

#include "ui/game_item.h"

void ItemsManager::Init() {
    if (inited) return;
    ClaimInstance(this, false, Duplicate::Keep);
    AssembleGameitems();
    inited = true;
}

void ItemsManager::AssembleGameitems() {
    Items.clear();
    for (GameItem* item : GetComponentsInChildren<GameItem>(true)) AddItem(item);
}

bool ItemsManager::AddItem(GameItem* item) {
    if (Items.count(item->ID)) {
        if (ShowDebug)
            Engine::Debug::LogWarning(item->Name() +
                                      " - an item with this ID already exists. I'm trying to get an ID.");
        item->ID = item->GetGameObject()->GetInstanceID();
        if (Items.count(item->ID)) return false;
    }
    Items[item->ID] = item;
    if (ShowDebug) Engine::Debug::Log(std::to_string(item->ID) + " Added item name : " + item->Name());
    return true;
}

GameItem* ItemsManager::GetItem(int32_t id) {
    Init();
    auto it = Items.find(id);
    return it == Items.end() ? nullptr : it->second.Get();
}

ENGINE_REGISTER(ItemsManager);
