// The reward shared by quests, achievements and races: money or gems,
// experience, one shop item and faction relation changes, granted at once and
// each announced in the HUD log.
#pragma once

#include "ai/faction.h"
#include "platform/engine.h"
#include "ui/game_item_fwd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game::GlobalComponent::Qwest {

struct FactionRelationReward {
    ::Faction Faction = ::Faction::NoneFaction;
    // Positive improves the relation, negative worsens it.
    float ChangeRelationValue = 0;

    void Fields(Engine::FieldVisitor& v) {
        v.Field("Faction", Faction);
        v.Field("ChangeRelationValue", ChangeRelationValue);
    }
};

class UniversalReward {
public:
    int32_t ExperienceReward = 0;
    // Money, or gems when RewardInGems.
    int32_t MoneyReward = 0;
    bool RewardInGems = false;
    // An identifier the item registry does not know means no item.
    int32_t ItemRewardID = 0;
    std::vector<FactionRelationReward> RelationRewards;

    void Fields(Engine::FieldVisitor& v) {
        v.Field("ExperienceReward", ExperienceReward);
        v.Field("MoneyReward", MoneyReward);
        v.Field("RewardInGems", RewardInGems);
        v.Field("ItemRewardID", ItemRewardID);
        v.Field("RelationRewards", RelationRewards);
    }

    bool IsHaveReward() const;
    void GiveReward() const;

    // Grants and announces money (gems when inGems) as a reward does.
    static void GiveMoney(int amount, bool inGems);
    // The item the registry holds under ItemRewardID; null for none.
    GameItem* RewardItem() const;
    // The amount in decimal, followed at VIP level 1 and above by " + " and the
    // VIP bonus of the kind (Money for money and gems, Experience for experience).
    static std::string AmountText(int amount, bool experience);
};

}  // namespace Game::GlobalComponent::Qwest
