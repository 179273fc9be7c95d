/*
 * Registers the upgrade manager and the interface root's helper under unqualified names.
 */
#include "ui/upgrade_manager.h"

ENGINE_REGISTER_NAMED(Game::UI::UpgradeManager, UpgradeManager, {});
ENGINE_REGISTER_NAMED(Game::UI::UISetUpHelper, UISetUpHelper, {});
