// The upgrade levels of the player's stats, saved in the typed profile store,
// and the designer's table that turns a level into the stat's value.
#pragma once

#include "platform/engine.h"
#include "player/character_stat.h"
#include "player/stats_list.h"

#include <string>
#include <vector>

namespace Game::Character::Stats {

// One row of the upgrade table: the stat's value for each upgrade level.
struct StatsMas {
    std::string name;
    StatsList stat = StatsList::none;
    std::vector<float> values = std::vector<float>(6);
    // The upgrade level, copied from the profile.
    int SpentPoints = 0;

    // values[SpentPoints]. A level outside the row (a save file written for
    // a longer row) reads the nearest end of the row; an empty row reads 0.
    float ActualValue() const;
    void Fields(Engine::FieldVisitor& v);
};

// A stat bonus of a shop item.
struct StatAttribute {
    StatsList statType = StatsList::none;
    float value = 0;

    StatAttribute() = default;
    StatAttribute(StatsList stat, float v) : statType(stat), value(v) {}
    float GetStatValue() const { return value; }
    void SetStatValue(float v) { value = v; }
    StatsList StatType() const { return statType; }
    void Fields(Engine::FieldVisitor& v);
};

// A plain object held by the player (its field `stats`).
class StatsManager {
public:
    // The owner is the component that holds this manager; the static instance
    // is reached through it, so it reads as none once the owner is gone.
    explicit StatsManager(Engine::Component* owner = nullptr) : owner_(owner) {}
    StatsManager(const StatsManager&) = delete;
    StatsManager& operator=(const StatsManager&) = delete;

    int TimeForFullStaminaRegeneration = 60;
    CharacterStat stamina;
    std::vector<StatsMas> upgradeValues;

    // The manager that claimed the instance at its Init, while its owner lives.
    static StatsManager* Instance();

    // The saved upgrade level of a stat (the profile's integer under its
    // name, default 0).
    static int GetStat(StatsList stat);
    // Stores the level (the store writes the save file at once) and
    // re-initialises the instance, so that the new level counts at once.
    static void SaveStat(StatsList stat, int value);

    // Claims the instance when none is alive, then reads the levels and sets
    // up the stamina.
    void Init();
    void UpdateSpentPoints();
    void UpdateStats();
    // The ActualValue of the last row of the stat; 0 without a row.
    float GetPlayerStat(StatsList stat) const;

    void Fields(Engine::FieldVisitor& v);

private:
    Engine::Component* owner_;
};

}  // namespace Game::Character::Stats
