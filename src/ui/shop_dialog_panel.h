// A dialog the shop opens for an item that needs a choice (a weapon slot, a
// superpower slot, a body slot) or for buying gems; it serves a list of item
// types.
#pragma once

#include "platform/engine.h"
#include "ui/game_item.h"

#include <vector>

namespace Game::Shop {

class ShopDialogPanel : public Engine::Component {
public:
    std::vector<Items::ItemsTypes> DialogPanelTypes;
    Engine::Ref<Items::GameItem> currItem;

    void Fields(Engine::FieldVisitor& v) override { v.Field("DialogPanelTypes", DialogPanelTypes); }

    bool Serves(Items::ItemsTypes type) const;
    // Remembers the item when one is given, else keeps the last one.
    virtual void UpdatePanel(Items::GameItem* item);
    // Closes the dialog through the shop.
    void Deinit();
};

}  // namespace Game::Shop
