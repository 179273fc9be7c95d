// The hero's damageable body.
#pragma once

#include "player/human.h"
#include "player/stats_manager.h"

class Player : public Human {
public:
    Game::Character::Stats::StatsManager stats;
    // Superhero landings end in an explosion.
    bool UseSuperLandingExplosion = false;

    // Adds to the player's health.
    void AddHealth(float amount) { Health.Change(amount); }
};
