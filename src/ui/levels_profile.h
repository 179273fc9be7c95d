// The saved record of each level of the level list: how many stars it earned
// and whether it may be played. The game scene's HUD writes it when a level
// is won; the level list reads it.
#pragma once

#include <cstdint>
#include <string>

namespace Game::UI {

struct LevelInfo {
    int32_t StarsCount = 0;
    bool IsAvailable = false;
};

class LevelsProfile {
public:
    // "LevelInfo_" + level + "_LevelInfo.StarsCount" and "..._LevelInfo.isAvaiable".
    static std::string StarsKey(int level);
    static std::string AvailableKey(int level);

    static LevelInfo GetLevelInfo(int level);
    // Both values reach the save file in one write.
    static void SetLevelInfo(int level, const LevelInfo& info);
};

}  // namespace Game::UI
