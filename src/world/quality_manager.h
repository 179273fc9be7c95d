// The graphics quality switches of the world that the hit effects read.
#pragma once

#include <cstdint>

class QualityManager {
public:
    // The engine's quality level less 6 for the levels 7 to 9, otherwise 0.
    static int32_t QualityLvl();
    // The typed-profile integer "MaxCountPedestrians", 5 when missing.
    static int32_t CountPedestrians();
};
