// The shop panel's buttons (categories and items), the objects of the panel
// the shop manager drives, and its icon set.
#pragma once

#include "platform/engine.h"

#include <vector>

namespace Engine {
class Image;
class Sprite;
class Text;
}  // namespace Engine

namespace Game::Items {
class GameItem;
}

namespace Game::Shop {

class ShopDialogPanel;
class ShopInfoPanelManager;

class ShopElement : public Engine::Component {
public:
    Engine::Ref<Items::GameItem> GameItem;
    Engine::Ref<Engine::Image> Back;
    Engine::Ref<Engine::Image> Icon;

    void Fields(Engine::FieldVisitor& v) override;
    // Shows the item's icon.
    virtual void SetUP();
    virtual void Click() = 0;
};

class ShopCategory : public ShopElement {
public:
    // The object holding the category's item buttons.
    Engine::Ref<Engine::GameObject> Container;

    void Fields(Engine::FieldVisitor& v) override;
    // Shows the icon and hides the container.
    void SetUP() override;
    // Opens this category in the shop.
    void Click() override;
};

class ShopItem : public ShopElement {
public:
    Engine::Ref<Engine::Image> SaleImage;

    void Fields(Engine::FieldVisitor& v) override;
    // Shows the badge of the item's sale, only while there is one.
    void Start() override { ShowSale(); }
    void ShowSale();
    // Selects this item in the shop.
    void Click() override;
};

struct ShopIcons {
    Engine::Ref<Engine::Sprite> Money, Gems, Equip, Unequip, LockedSlotSprite, ShopButtonOff, ShopCategoryOn,
        ShopCategoryOff, ShopItemOn;
    Engine::Color AvailablePriceColor = Engine::Color(1, 1, 1, 1);
    Engine::Color NotAvailablePriceColor = Engine::Color(1, 0, 0, 1);

    void Fields(Engine::FieldVisitor& v);
};

struct ShopLinks {
    Engine::Ref<Engine::Transform> Categories;
    Engine::Ref<Engine::Transform> Elements;
    Engine::Ref<ShopInfoPanelManager> InfoPanelManager;
    Engine::Ref<Engine::Image> PriceIcon, PriceIconGem;
    Engine::Ref<Engine::Text> Price, PriceGem;
    Engine::Ref<Engine::GameObject> BuyPanel, BuyPanelGem, ExchangePanel, EquipButton, BuyButton, BuyGemButton,
        OpenExchangePanelButton, OpenExchangePanelButtonGem, DialogPanelPlaceholder;
    std::vector<Engine::Ref<ShopDialogPanel>> DialogPanelPrefabs;
    Engine::Ref<Engine::Image> Background;

    void Fields(Engine::FieldVisitor& v);
};

}  // namespace Game::Shop
