#include "ui/game_item.h"

ENGINE_REGISTER(GameItem, {});
