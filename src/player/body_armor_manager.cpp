#include "player/body_armor_manager.h"

#include "core/base_profile.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"

#include "ui/game_item.h"
#include "ui/player_equipment_item_display.h"
#include "ui/shop_manager.h"
#include "world/pick_up_manager.h"

void BodyArmorManager::Awake() { ForceInstance(this); }

void BodyArmorManager::OnEnable() {
    BodyArmor.Current = Game::GlobalComponent::BaseProfile::ResolveValue<float>(BodyArmor.Name, 0.0f);
}

void BodyArmorManager::OnDisable() {
    Game::GlobalComponent::BaseProfile::StoreValue(BodyArmor.Current, BodyArmor.Name);
}

void BodyArmorManager::Start() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    const Player* player = access ? access->Player() : nullptr;
    if (player) BodyArmor.Setup(BodyArmor.Current, player->Health.Max);
}

void BodyArmorManager::Change(float amount) {
    BodyArmor.Change(amount);
    if (BodyArmor.Current <= 0 && ConsumeArmorItem()) BodyArmor.Change(BodyArmor.Max);
}

bool BodyArmorManager::ConsumeArmorItem() {
    PickUpManager* pickUps = PickUpManager::Instance();
    Game::Items::GameItem* item = pickUps ? pickUps->BodyArmorGameItem.Get() : nullptr;
    if (!item) return false;
    bool inGems = item->ShopVariables.gemPrice;
    int count = ShopManager::GetBIValue(item->ID, inGems);
    if (count <= 0) return false;
    --count;
    ShopManager::SetBIValue(item->ID, count, inGems);
    PlayerEquipmentItemDisplay::CallEvent(item, count);
    return true;
}

ENGINE_REGISTER(BodyArmorManager, {});
