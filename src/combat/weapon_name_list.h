// The names of the weapons; each is also a typed-profile name (one bool per
// weapon, kept by the shop). The negative values name attacks that are no weapon.
#pragma once

#include <span>
#include <utility>

namespace Game::Weapons {

// The values are written out, so inserting a member does not shift the others. A new member also
// needs a row in WeaponNameListMembers, or WeaponNameText returns an empty text for it.
enum class WeaponNameList {
    SuperKick = -11,
    Ability = -10,
    Any = -2,
    // Distinct from zero: a value-initialised WeaponNameList is Fists, so "no weapon" has to be
    // set explicitly.
    None = -1,
    // From here the values run without a gap from 0 to 25, while the negative ones have gaps and
    // cannot serve as array indexes.
    Fists = 0,
    Baton = 1,
    Bat = 2,
    SmallKnife = 3,
    Crowbar = 4,
    GolfClub = 5,
    Knife = 6,
    Axe = 7,
    Glock = 8,
    Magnum = 9,
    DesertEagle = 10,
    Ak74 = 11,
    M4A1 = 12,
    PKM = 13,
    Shotgun = 14,
    ShortShotgun = 15,
    SPAS = 16,
    Uzi = 17,
    Launcher = 18,
    Blaster = 19,
    Lasergun = 20,
    Railgun = 21,
    FLASH = 22,
    RPG = 23,
    Minigun = 24,
    PlasmaBlades = 25
};

// Every member with its name, in declaration order.
inline std::span<const std::pair<WeaponNameList, const char*>> WeaponNameListMembers() {
    using W = WeaponNameList;
    // Static because the returned span only points at the rows; a local array would be gone once
    // the function returned. A row's position is not its value: four negative members come first,
    // so Ak74, with value 11, sits at index 15. Each text must match its member's spelling,
    // capitals included, since nothing ties the two together.
    static const std::pair<W, const char*> members[] = {{W::SuperKick, "SuperKick"},
                                                        {W::Ability, "Ability"},
                                                        {W::Any, "Any"},
                                                        {W::None, "None"},
                                                        {W::Fists, "Fists"},
                                                        {W::Baton, "Baton"},
                                                        {W::Bat, "Bat"},
                                                        {W::SmallKnife, "SmallKnife"},
                                                        {W::Crowbar, "Crowbar"},
                                                        {W::GolfClub, "GolfClub"},
                                                        {W::Knife, "Knife"},
                                                        {W::Axe, "Axe"},
                                                        {W::Glock, "Glock"},
                                                        {W::Magnum, "Magnum"},
                                                        {W::DesertEagle, "DesertEagle"},
                                                        {W::Ak74, "Ak74"},
                                                        {W::M4A1, "M4A1"},
                                                        {W::PKM, "PKM"},
                                                        {W::Shotgun, "Shotgun"},
                                                        {W::ShortShotgun, "ShortShotgun"},
                                                        {W::SPAS, "SPAS"},
                                                        {W::Uzi, "Uzi"},
                                                        {W::Launcher, "Launcher"},
                                                        {W::Blaster, "Blaster"},
                                                        {W::Lasergun, "Lasergun"},
                                                        {W::Railgun, "Railgun"},
                                                        {W::FLASH, "FLASH"},
                                                        {W::RPG, "RPG"},
                                                        {W::Minigun, "Minigun"},
                                                        {W::PlasmaBlades, "PlasmaBlades"}};
    // The array converts to a span that takes its length from the rows, so adding one needs no
    // separate count.
    return members;
}

// The member's name, empty for a value outside the list.
inline const char* WeaponNameText(WeaponNameList weapon) {
    // Searches by value rather than indexing, which copes with the negative members and their
    // gaps. Magnum, value 9, is found at index 13 after fourteen comparisons.
    for (const auto& [value, name] : WeaponNameListMembers())
        if (value == weapon) return name;
    // Reached by a number cast to the enum without a row, such as -5 or 26. The result is never
    // null, so it can be used to build a string directly.
    return "";
}

}  // namespace Game::Weapons
