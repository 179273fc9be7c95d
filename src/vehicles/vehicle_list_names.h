// The names of the vehicle models, as the saved list of the car thief holds
// them and the message log shows them.
#pragma once

#include "core/zarpo_serializier.h"
#include "vehicles/drivable_vehicle.h"

// Ties each value to the string that stands for it in saves and in the log. The strings are
// therefore data: after a rename, a save holding the old string would no longer match this table.
// The macro stands outside the namespaces, hence the fully qualified values. A value added to the
// enum needs an entry here too, or VehicleListName answers "?" for it.
ZARPO_ENUM(Game::Vehicle::VehicleList, "Game.Vehicle.VehicleList", {Game::Vehicle::VehicleList::None, "None"},
           {Game::Vehicle::VehicleList::F80Guard, "F80Guard"}, {Game::Vehicle::VehicleList::Giragit, "Giragit"},
           {Game::Vehicle::VehicleList::Alpine, "Alpine"}, {Game::Vehicle::VehicleList::SteelSnake, "SteelSnake"},
           {Game::Vehicle::VehicleList::ZBird, "ZBird"}, {Game::Vehicle::VehicleList::Arancione, "Arancione"},
           {Game::Vehicle::VehicleList::SkyRay, "SkyRay"}, {Game::Vehicle::VehicleList::Cervo, "Cervo"},
           {Game::Vehicle::VehicleList::Bike, "Bike"}, {Game::Vehicle::VehicleList::MamasCar, "MamasCar"},
           {Game::Vehicle::VehicleList::Jeep, "Jeep"}, {Game::Vehicle::VehicleList::Van, "Van"},
           {Game::Vehicle::VehicleList::Universal, "Universal"}, {Game::Vehicle::VehicleList::Ambulance, "Ambulance"},
           {Game::Vehicle::VehicleList::Police, "Police"}, {Game::Vehicle::VehicleList::Helicopter, "Helicopter"},
           {Game::Vehicle::VehicleList::MotoCrosser, "MotoCrosser"},
           {Game::Vehicle::VehicleList::ShadowFighter, "ShadowFighter"},
           {Game::Vehicle::VehicleList::RateSpacer, "RateSpacer"}, {Game::Vehicle::VehicleList::Avalanche, "Avalanche"},
           {Game::Vehicle::VehicleList::Longcarr, "Longcarr"}, {Game::Vehicle::VehicleList::Hammster, "Hammster"},
           {Game::Vehicle::VehicleList::Taxi, "Taxi"}, {Game::Vehicle::VehicleList::Bigfoot, "Bigfoot"},
           {Game::Vehicle::VehicleList::Spider, "Spider"}, {Game::Vehicle::VehicleList::Steam, "Steam"},
           {Game::Vehicle::VehicleList::Skull, "Skull"}, {Game::Vehicle::VehicleList::NimbusOver9K, "NimbusOver9K"},
           {Game::Vehicle::VehicleList::HoneyBadger, "HoneyBadger"}, {Game::Vehicle::VehicleList::Tesla, "Tesla"},
           {Game::Vehicle::VehicleList::MisterSmall, "MisterSmall"});

namespace Game::Vehicle {

// "?" for a value without a name.
inline const char* VehicleListName(VehicleList car) {
    // A linear walk over the table registered above, where the first match wins: Jeep gives
    // "Jeep", while a number cast to the enum that matches no entry falls through to "?". The
    // result is the table's own pointer, so the caller has nothing to free, and it is not null for
    // an unknown value.
    for (const auto& [value, name] : GlobalComponent::ZarpoEnumInfo<VehicleList>::Members())
        if (value == car) return name;
    return "?";
}

}  // namespace Game::Vehicle
