/*
 * Names the sides an entity can belong to and gives each a text form for event records.
 */
#pragma once

#include <cstdint>

// Saved player relations store these numbers, and loading accepts just 0 to 10 and 20, so
// renumbering breaks saves and a new value needs that check widened.
enum class Faction : int32_t {
    NoneFaction = 0,
    Player = 1,
    Civilian = 2,
    Gang = 3,
    Police = 4,
    Military = 5,
    Rednecks = 6,
    Mafia = 7,
    Yakuza = 8,
    Transformer = 9,
    Boss = 10,
    Zombie = 20,
};

// The value's name ("Police"); empty for a number without one.
inline const char* NameOf(Faction faction) {
    switch (faction) {
    case Faction::NoneFaction: return "NoneFaction";
    case Faction::Player: return "Player";
    case Faction::Civilian: return "Civilian";
    case Faction::Gang: return "Gang";
    case Faction::Police: return "Police";
    case Faction::Military: return "Military";
    case Faction::Rednecks: return "Rednecks";
    case Faction::Mafia: return "Mafia";
    case Faction::Yakuza: return "Yakuza";
    case Faction::Transformer: return "Transformer";
    case Faction::Boss: return "Boss";
    case Faction::Zombie: return "Zombie";
    }
    return "";
}
