// The shop's item information: one panel per item type with the item's name,
// description and requirements, and the "locked" display of an item whose
// level or VIP requirement is not met.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "ui/game_item.h"

#include <vector>

namespace Engine {
class Image;
class Text;
}  // namespace Engine

namespace Game::Shop {

class ShopCategory;
class ShopItem;

class ShopInfoPanel : public Engine::Component {
public:
    Items::ItemsTypes Type = Items::ItemsTypes::None;
    Engine::Ref<Engine::Text> ItemName, LvlRequirement, VipRequirement, Description;

    void Fields(Engine::FieldVisitor& v) override;
    // Name, description, and each requirement in the satisfied or unsatisfied colour.
    virtual void ShowInfo(Items::GameItem* item);
};

class ShopInfoPanelManager : public Engine::Component, public GlobalComponent::Singleton<ShopInfoPanelManager> {
public:
    Engine::Ref<ShopInfoPanel> DefaultInfoPanelPrefab;
    std::vector<Engine::Ref<ShopInfoPanel>> InfoPanelsPrefabs;
    Engine::Color ReqSatisfiedColor = Engine::Color(1, 1, 1, 1);
    Engine::Color ReqNotSatisfiedColor = Engine::Color(1, 0, 0, 1);
    Engine::Ref<Engine::GameObject> BlockedItemPanel;
    Engine::Ref<Engine::Image> VIPImage;
    Engine::Ref<Engine::GameObject> LvlGO;
    Engine::Ref<Engine::Text> LvlText;

    Engine::Ref<ShopInfoPanel> currInfoPanel;
    // The VIP bonus that unlocks the item shown, and its category.
    Engine::Ref<ShopCategory> currentItemCategory;
    Engine::Ref<ShopItem> currentShopItem;
    bool inited = false;

    static ShopInfoPanelManager* Instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    // The default panel becomes the current one and shows.
    void Init();
    void ShowItemInfo(Items::GameItem* item, bool bought);
    void ShowBlockedItemPanel(Items::GameItem* item, bool bought);
    // Opens the remembered VIP bonus.
    void JumpToVIP();
};

}  // namespace Game::Shop
