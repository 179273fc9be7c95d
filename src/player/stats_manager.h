// The player's stats: the stamina.
#pragma once

#include "player/character_stat.h"

namespace Game::Character::Stats {

// A plain object the player holds in its field `stats`.
class StatsManager {
public:
    int TimeForFullStaminaRegeneration = 60;
    CharacterStat stamina;
};

}  // namespace Game::Character::Stats
