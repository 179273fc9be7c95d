#include "world/quality_manager.h"

#include "platform/rendering.h"

int32_t QualityManager::QualityLvl() {
    int level = Engine::QualitySettings::GetQualityLevel();
    return level >= 7 && level <= 9 ? level - 6 : 0;
}
