// The item registry: every GameItem below it, by its unique ID, in hierarchy
// order. A duplicate ID is replaced by the engine's instance identifier of the
// item's object, which differs on every run.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "ui/game_item.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Game::Items {

class ItemsManager : public Engine::Component, public GlobalComponent::Singleton<ItemsManager> {
public:
    bool ShowDebug = false;
    bool inited = false;

    // The stored registry, else the first one found in the scene, which is kept.
    static ItemsManager* Instance() { return InstanceOrFind(); }

    void Fields(Engine::FieldVisitor& v) override { v.Field("ShowDebug", ShowDebug); }
    void OnDestroy() override;

    // Builds the registry once: stores this one as the instance and assembles it.
    void Init();
    // A new map of every item below the registry, each added and then initialised.
    const std::map<int32_t, Engine::Ref<GameItem>>& AssembleGameitems();
    // False when neither the item's ID nor a substitute for it is free.
    bool AddItem(GameItem* item);
    int32_t GenerateID(const GameItem* item) const;
    // Null for an ID that is not registered. A registry not built yet builds
    // itself first: quests look items up where no shop started it.
    GameItem* GetItem(int32_t id);
    const std::map<int32_t, Engine::Ref<GameItem>>& Items() const { return items_; }
    // The registered items in the order they were added (hierarchy order).
    const std::vector<Engine::Ref<GameItem>>& ItemsInOrder() const { return order_; }

private:
    std::map<int32_t, Engine::Ref<GameItem>> items_;
    std::vector<Engine::Ref<GameItem>> order_;
};

}  // namespace Game::Items
