#include "ui/game_item.h"

#include "combat/weapon_controller.h"

void GameItemWeapon::Fields(Engine::FieldVisitor& v) {
    GameItem::Fields(v);
    v.Field("Weapon", Weapon);
}

ENGINE_REGISTER(GameItem, {});
ENGINE_REGISTER(GameItemWeapon, {});
