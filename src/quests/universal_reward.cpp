/*
 * Grants a reward in a fixed order: money or gems, experience, one item, then faction relations.
 * Money, experience and the item are also written to the HUD log, while relation changes are only
 * applied and saved. Parts that are zero or unset are skipped, and the item is looked up in the
 * registry by its ID at the time of the call.
 */
#include "quests/universal_reward.h"

#include "ai/factions_manager.h"
#include "combat/ammo_manager.h"
#include "combat/weapon_controller.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "ui/game_item_kinds.h"
#include "ui/in_game_log_manager.h"
#include "ui/items_manager.h"
#include "ui/player_info_manager.h"
#include "ui/shop_manager.h"

namespace Game::GlobalComponent::Qwest {

using Character::PlayerInfoManager;
using Character::PlayerInfoType;

namespace {
bool PlayerIsTransformer() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    Player* hero = access ? access->Player() : nullptr;
    // Without an interactions manager or a player the answer is false.
    return hero && hero->IsTransformer;
}
}  // namespace

GameItem* UniversalReward::RewardItem() const {
    ItemsManager* items = ItemsManager::Instance();
    return items ? items->GetItem(ItemRewardID) : nullptr;
}

bool UniversalReward::IsHaveReward() const {
    // A relation entry counts as a reward even when its change is 0; negative money or experience
    // does not.
    return MoneyReward > 0 || ExperienceReward > 0 || RewardItem() != nullptr || !RelationRewards.empty();
}

void UniversalReward::GiveMoney(int amount, bool inGems) {
    // The type only picks the kind of log line; what is credited depends on inGems alone.
    MessageType type = inGems                  ? MessageType::Gems
                       : PlayerIsTransformer() ? MessageType::Experience
                                               : MessageType::Money;
    InGameLogManager::Instance().RegisterNewMessage(type, AmountText(amount, false));
    PlayerInfoManager& economy = PlayerInfoManager::Instance();
    if (inGems)
        PlayerInfoManager::SetGems(PlayerInfoManager::Gems() + amount);
    else
        economy.ChangeInfoValue(PlayerInfoType::Money, amount, true);
}

void UniversalReward::GiveReward() const {
    if (MoneyReward >= 1) GiveMoney(MoneyReward, RewardInGems);
    if (ExperienceReward >= 1) {
        Character::Stats::LevelManager::Instance().AddExperience(ExperienceReward, true);
        InGameLogManager::Instance().RegisterNewMessage(MessageType::Experience, AmountText(ExperienceReward, true));
    }
    if (GameItem* item = RewardItem()) {
        InGameLogManager::Instance().RegisterNewMessage(MessageType::Item, item->ShopVariables.Name);
        auto* weapon = dynamic_cast<GameItemWeapon*>(item);
        // An owned weapon becomes ammunition of its type instead of a second copy; other items,
        // and weapons not yet owned, are given.
        if (weapon && ShopManager::BoughtAlredy(weapon)) {
            if (Game::Weapons::AmmoManager* ammo = Game::Weapons::AmmoManager::Instance())
                if (const Game::Weapons::Weapon* w = weapon->Weapon.Get()) ammo->AddAmmo(w->AmmoType);
        } else {
            ShopManager::Give(item, false);
        }
    }
    for (const FactionRelationReward& relation : RelationRewards) {
        FactionsManager* factions = FactionsManager::Instance();
        factions->ChangePlayerRelations(relation.Faction, relation.ChangeRelationValue);
        factions->SavePlayerRelations();
    }
}

}  // namespace Game::GlobalComponent::Qwest
