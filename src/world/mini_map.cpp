#include "world/mini_map.h"

MiniMap* MiniMap::Instance() {
    if (!instance) instance = Engine::FindObjectOfType<MiniMap>();
    return instance.Get();
}

void MiniMap::Awake() {
    if (!instance) instance = this;
}

ENGINE_REGISTER(MiniMap, {});
