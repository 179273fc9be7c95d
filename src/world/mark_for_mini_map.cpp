#include "world/mark_for_mini_map.h"

ENGINE_REGISTER(MarkForMiniMap);
