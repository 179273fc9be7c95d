// The item registry: every GameItem below it, keyed by its unique ID.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>
#include <map>

class GameItem;

class ItemsManager : public Engine::Component, public Game::GlobalComponent::Singleton<ItemsManager> {
public:
    bool ShowDebug = false;

    // The stored registry, else the first one found in the scene (stored); null when none.
    static ItemsManager* Instance() { return InstanceOrFind(); }

    void Fields(Engine::FieldVisitor& v) override { v.Field("ShowDebug", ShowDebug); }

    // Builds the map once.
    void Init();
    // The item under the ID, or null.
    GameItem* GetItem(int32_t id);
    bool AddItem(GameItem* item);

private:
    void AssembleGameitems();
    std::map<int32_t, Engine::Ref<GameItem>> Items;
    bool inited = false;
};
