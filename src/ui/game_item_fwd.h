// The shop's item types by name, for headers that only pass them around. The
// game's other subsystems name them without their namespace.
#pragma once

namespace Game::Items {
class GameItem;
class GameItemWeapon;
class ItemsManager;
}  // namespace Game::Items

using Game::Items::GameItem;
using Game::Items::GameItemWeapon;
using Game::Items::ItemsManager;
