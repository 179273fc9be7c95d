/*
 * Fills in the shop's clickable entries and passes their clicks to ShopManager, which decides what
 * a chosen category or item leads to. Categories and items share a base that takes the icon from
 * the entry's game item; a category adds a container that it hides at setup, and an item adds a
 * sale badge looked up in SalesManager. The two remaining types only expose the icons, colours and
 * scene references as fields.
 */
#include "ui/shop_elements.h"

#include "platform/ui.h"
#include "ui/game_item.h"
#include "ui/sales_manager.h"
#include "ui/shop_dialog_panel.h"
#include "ui/shop_info_panel.h"
#include "ui/shop_manager.h"

namespace Game::Shop {

ENGINE_REGISTER(ShopCategory, { t.methods["Click"] = ENGINE_METHOD(ShopCategory, Click); });
ENGINE_REGISTER(ShopItem, { t.methods["Click"] = ENGINE_METHOD(ShopItem, Click); });

void ShopElement::Fields(Engine::FieldVisitor& v) {
    v.Field("GameItem", GameItem);
    v.Field("Back", Back);
    v.Field("Icon", Icon);
}

void ShopElement::SetUP() {
    // Without an icon widget or a game item, the icon stays as it was.
    if (Icon && GameItem) Icon->SetSprite(GameItem->ShopVariables.ItemIcon.Get());
}

void ShopCategory::Fields(Engine::FieldVisitor& v) {
    ShopElement::Fields(v);
    v.Field("Container", Container);
}

void ShopCategory::SetUP() {
    ShopElement::SetUP();
    // Every category starts closed, whatever state its container was left in.
    if (Container) Container->SetActive(false);
}

void ShopCategory::Click() {
    // A click while no shop exists is ignored.
    if (ShopManager* shop = ShopManager::Instance()) shop->ChangeCategory(this);
}

void ShopItem::Fields(Engine::FieldVisitor& v) {
    ShopElement::Fields(v);
    v.Field("SaleImage", SaleImage);
}

void ShopItem::ShowSale() {
    if (!SaleImage) return;
    Engine::Sprite* badge = nullptr;
    Items::SalesManager* sales = Items::SalesManager::Instance();
    // A missing sales manager or game item counts as no sale, with the percent at 0 and the badge
    // null.
    int percent = sales && GameItem ? sales->GetSale(GameItem->ID, badge) : 0;
    SaleImage->SetSprite(badge);
    // The sprite and the visibility are both set on each call, so an item whose sale has ended
    // loses its old badge the next time this runs.
    SaleImage->GetGameObject()->SetActive(percent != 0);
}

void ShopItem::Click() {
    if (ShopManager* shop = ShopManager::Instance()) shop->SelectItem(this);
}

void ShopIcons::Fields(Engine::FieldVisitor& v) {
    v.Field("Money", Money);
    v.Field("Gems", Gems);
    v.Field("Equip", Equip);
    v.Field("Unequip", Unequip);
    v.Field("LockedSlotSprite", LockedSlotSprite);
    v.Field("ShopButtonOff", ShopButtonOff);
    v.Field("ShopCategoryOn", ShopCategoryOn);
    v.Field("ShopCategoryOff", ShopCategoryOff);
    v.Field("ShopItemOn", ShopItemOn);
    v.Field("AvailablePriceColor", AvailablePriceColor);
    v.Field("NotAvailablePriceColor", NotAvailablePriceColor);
}

void ShopLinks::Fields(Engine::FieldVisitor& v) {
    v.Field("Categories", Categories);
    v.Field("Elements", Elements);
    v.Field("InfoPanelManager", InfoPanelManager);
    v.Field("PriceIcon", PriceIcon);
    v.Field("PriceIconGem", PriceIconGem);
    v.Field("Price", Price);
    v.Field("PriceGem", PriceGem);
    v.Field("BuyPanel", BuyPanel);
    v.Field("BuyPanelGem", BuyPanelGem);
    v.Field("ExchangePanel", ExchangePanel);
    v.Field("EquipButton", EquipButton);
    v.Field("BuyButton", BuyButton);
    v.Field("BuyGemButton", BuyGemButton);
    v.Field("OpenExchangePanelButton", OpenExchangePanelButton);
    v.Field("OpenExchangePanelButtonGem", OpenExchangePanelButtonGem);
    v.Field("DialogPanelPlaceholder", DialogPanelPlaceholder);
    v.Field("DialogPanelPrefabs", DialogPanelPrefabs);
    v.Field("Background", Background);
}

}  // namespace Game::Shop
