#include "world/mini_map.h"

ENGINE_REGISTER(MiniMap, {});
