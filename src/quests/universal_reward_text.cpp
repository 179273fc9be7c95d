// The reward's amount text, with the VIP bonus in the game's number format.
#include "platform/text.h"
#include "quests/universal_reward.h"
#include "ui/player_info_manager.h"

namespace Game::GlobalComponent::Qwest {

std::string UniversalReward::AmountText(int amount, bool experience) {
    using Character::PlayerInfoManager;
    std::string text = std::to_string(amount);
    if (PlayerInfoManager::VipLevel() >= 1) {
        PlayerInfoManager& economy = PlayerInfoManager::Instance();
        float bonus =
            economy.GetVipMult(experience ? Character::PlayerInfoType::Experience : Character::PlayerInfoType::Money) *
            static_cast<float>(amount) / 100.0f;
        text += " + " + Engine::TextFormat::ToString(bonus);
    }
    return text;
}

}  // namespace Game::GlobalComponent::Qwest
