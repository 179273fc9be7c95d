/*
 * Matches a shop dialog to item types, remembers the item it was last given and hands closing over
 * to ShopManager; without a shop, Deinit does nothing.
 */
#include "ui/shop_dialog_panel.h"

#include "ui/shop_manager.h"

#include <algorithm>

namespace Game::Shop {

ENGINE_REGISTER(ShopDialogPanel, { t.methods["Deinit"] = ENGINE_METHOD(ShopDialogPanel, Deinit); });

bool ShopDialogPanel::Serves(Items::ItemsTypes type) const {
    return std::find(DialogPanelTypes.begin(), DialogPanelTypes.end(), type) != DialogPanelTypes.end();
}

void ShopDialogPanel::UpdatePanel(Items::GameItem* item) {
    if (item) currItem = item;
}

void ShopDialogPanel::Deinit() {
    if (ShopManager* shop = ShopManager::Instance()) shop->CloseDialogPanel();
}

}  // namespace Game::Shop
