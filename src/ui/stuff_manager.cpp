/*
 * Applies an owned item according to its type. EquipItem unpacks packs through the shop and pays
 * bonuses into the player's economy, while consumables need no action here because their owned
 * count is their stock. CanEquipInstantly is the separate test of whether a received item goes on
 * at once.
 */
#include "ui/stuff_manager.h"

#include "ui/game_item_kinds.h"
#include "ui/player_info_manager.h"
#include "ui/shop_manager.h"

#include <algorithm>

namespace Game::Items {

ENGINE_REGISTER(StuffManager);

namespace {
void Unknown(const char* kind) {
    Engine::Debug::LogWarning(std::string("Trying to proceed unknown item as ") + kind + ".");
}
}  // namespace

void StuffManager::EquipItem(GameItem* item, bool) {
    if (!item) return;
    using Character::PlayerInfoManager;
    switch (item->Type) {
    case ItemsTypes::Pack: {
        auto* pack = dynamic_cast<GameItemPack*>(item);
        if (!pack) return Unknown("ItemPack");
        // The onBuy flag is false here, and with that flag CanEquipInstantly refuses a weapon but
        // still accepts clothes, accessories and vehicles.
        for (const auto& packed : pack->PackedItems)
            if (GameItem* inner = packed.Get()) ShopManager::Give(inner, false);
        return;
    }
    case ItemsTypes::Bonus: {
        auto* bonus = dynamic_cast<GameItemBonus*>(item);
        if (!bonus) return Unknown("bonus");
        auto& economy = PlayerInfoManager::Instance();
        if (bonus->BonusType == BonusTypes::VIP) {
            // The level only rises: a bonus of 2 leaves a player at level 3 unchanged, a bonus of
            // 4 makes it 4.
            if (bonus->BonusValue > PlayerInfoManager::VipLevel()) PlayerInfoManager::SetVipLevel(bonus->BonusValue);
        } else if (bonus->BonusType == BonusTypes::Money) {
            // Through the economy's change, which sums in 64 bits and stops at the maximum.
            economy.AddMoney(bonus->BonusValue);
        }
        return;
    }
    case ItemsTypes::HealthKit:
        // The cast only checks that the object matches its type; a mismatch is logged and nothing
        // else changes.
        if (!dynamic_cast<GameItemHealth*>(item)) Unknown("health");
        return;
    case ItemsTypes::BodyArmor:
        if (!dynamic_cast<GameItemBodyArmor*>(item)) Unknown("body armor");
        return;
    default: return;
    }
}

bool StuffManager::CanEquipInstantly(const GameItem* item, bool onBuy) const {
    if (!item) return false;
    switch (item->Type) {
    case ItemsTypes::Clothes:
    case ItemsTypes::Accessory:
    case ItemsTypes::Vehicle: return true;
    case ItemsTypes::Weapon: return onBuy;
    default: return false;
    }
}

bool StuffManager::AlredyEquiped(const GameItem*) const { return false; }

}  // namespace Game::Items
