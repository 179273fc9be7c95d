/*
 * Fills the shop's item information and shows which requirement keeps an item locked. ShopManager
 * hands the selected item to ShowItemInfo, which switches to the panel matching the item's type,
 * lets that panel write its texts, and then updates the locked display. When the VIP level is too
 * low, the locked display also looks up the VIP bonus sold in the shop and remembers where it is,
 * so that JumpToVIP can open it later. Init has to run first, because it registers the instance
 * and makes the default panel current.
 */
#include "ui/shop_info_panel.h"

#include "platform/ui.h"
#include "ui/game_item_kinds.h"
#include "ui/player_info_manager.h"
#include "ui/shop_elements.h"
#include "ui/shop_manager.h"

#include <string>

namespace Game::Shop {

ENGINE_REGISTER(ShopInfoPanel);
ENGINE_REGISTER(ShopInfoPanelManager, { t.methods["JumpToVIP"] = ENGINE_METHOD(ShopInfoPanelManager, JumpToVIP); });

using Character::PlayerInfoManager;

void ShopInfoPanel::Fields(Engine::FieldVisitor& v) {
    v.Field("Type", Type);
    v.Field("ItemName", ItemName);
    v.Field("LvlRequirement", LvlRequirement);
    v.Field("VipRequirement", VipRequirement);
    v.Field("Description", Description);
}

void ShopInfoPanel::ShowInfo(Items::GameItem* item) {
    if (!item) return;
    ShopInfoPanelManager* manager = ShopInfoPanelManager::Instance();
    // The colours belong to the manager, so a panel shown without one falls back to white for a
    // met requirement and red for an unmet one.
    Engine::Color met = manager ? manager->ReqSatisfiedColor : Engine::Color(1, 1, 1, 1);
    Engine::Color unmet = manager ? manager->ReqNotSatisfiedColor : Engine::Color(1, 0, 0, 1);
    const auto& shop = item->ShopVariables;
    if (ItemName) ItemName->SetText(shop.Name);
    if (Description) Description->SetText(shop.Description);
    if (LvlRequirement) {
        LvlRequirement->SetText(std::to_string(shop.playerLvl));
        // Reaching the required level exactly is enough: at level 5 an item asking for 5 is
        // coloured as met, one asking for 6 as unmet.
        LvlRequirement->SetColor(PlayerInfoManager::Level() >= shop.playerLvl ? met : unmet);
    }
    if (VipRequirement) {
        VipRequirement->SetText(std::to_string(shop.VipLvl));
        VipRequirement->SetColor(PlayerInfoManager::VipLevel() >= shop.VipLvl ? met : unmet);
    }
}

void ShopInfoPanelManager::Fields(Engine::FieldVisitor& v) {
    v.Field("DefaultInfoPanelPrefab", DefaultInfoPanelPrefab);
    v.Field("InfoPanelsPrefabs", InfoPanelsPrefabs);
    v.Field("ReqSatisfiedColor", ReqSatisfiedColor);
    v.Field("ReqNotSatisfiedColor", ReqNotSatisfiedColor);
    v.Field("BlockedItemPanel", BlockedItemPanel);
    v.Field("VIPImage", VIPImage);
    v.Field("LvlGO", LvlGO);
    v.Field("LvlText", LvlText);
}

void ShopInfoPanelManager::Init() {
    ForceInstance(this);
    currInfoPanel = DefaultInfoPanelPrefab;
    if (ShopInfoPanel* panel = currInfoPanel.Get()) panel->GetGameObject()->SetActive(true);
    inited = true;
}

void ShopInfoPanelManager::ShowItemInfo(Items::GameItem* item, bool bought) {
    if (!item) return;
    ShopInfoPanel* current = currInfoPanel.Get();
    // Panels are swapped only when the type changes; otherwise the active one is just refilled.
    if (!current || current->Type != item->Type) {
        if (current) current->GetGameObject()->SetActive(false);
        // The first panel of the item's type wins, and a type without its own panel gets the
        // default one.
        ShopInfoPanel* next = DefaultInfoPanelPrefab.Get();
        for (const auto& panel : InfoPanelsPrefabs)
            if (panel && panel->Type == item->Type) {
                next = panel.Get();
                break;
            }
        currInfoPanel = next;
        if (next) next->GetGameObject()->SetActive(true);
    }
    if (ShopInfoPanel* panel = currInfoPanel.Get()) panel->ShowInfo(item);
    ShowBlockedItemPanel(item, bought);
}

void ShopInfoPanelManager::ShowBlockedItemPanel(Items::GameItem* item, bool bought) {
    if (!item) return;
    if (bought) {
        if (BlockedItemPanel) BlockedItemPanel->SetActive(false);
        return;
    }
    // Both hints are hidden first, so one left from the previously shown item cannot stay beside
    // the current requirement.
    if (VIPImage) VIPImage->GetGameObject()->SetActive(false);
    if (LvlGO) LvlGO->SetActive(false);
    const auto& shop = item->ShopVariables;
    bool vipUnmet = shop.VipLvl > PlayerInfoManager::VipLevel();
    bool levelUnmet = shop.playerLvl > PlayerInfoManager::Level();
    if (vipUnmet) {
        ShopCategory* category = nullptr;
        ShopItem* shopItem = nullptr;
        Items::GameItemBonus* bonus = nullptr;
        if (ShopManager* shopManager = ShopManager::Instance())
            bonus = shopManager->GetShopItemByType<Items::GameItemBonus>(
                Items::ItemsTypes::Bonus, {Items::Param(Items::BonusTypes::VIP), Items::Param(shop.VipLvl)}, category,
                shopItem);
        // Remembered for JumpToVIP. Both stay null when there is no shop manager, and JumpToVIP
        // then does nothing.
        currentItemCategory = category;
        currentShopItem = shopItem;
        if (VIPImage) {
            VIPImage->SetSprite(bonus ? bonus->ShopVariables.ItemIcon.Get() : nullptr);
            VIPImage->GetGameObject()->SetActive(true);
        }
    }
    if (levelUnmet && LvlGO) {
        LvlGO->SetActive(true);
        if (LvlText) LvlText->SetText(std::to_string(shop.playerLvl));
    }
    if (BlockedItemPanel) BlockedItemPanel->SetActive(vipUnmet || levelUnmet);
}

void ShopInfoPanelManager::JumpToVIP() {
    ShopManager* shop = ShopManager::Instance();
    if (!shop || !currentItemCategory || !currentShopItem) return;
    // The category goes first because ChangeCategory selects its own first item; selecting the
    // bonus afterwards makes it the final selection.
    shop->ChangeCategory(currentItemCategory.Get());
    shop->SelectItem(currentShopItem.Get());
}

}  // namespace Game::Shop
