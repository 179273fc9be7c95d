// The graphics quality switches of the world. What the hit effects need of it
// so far; the world issue completes it in place.
#pragma once

#include <cstdint>

class QualityManager {
public:
    // The engine's quality level less 6 for the levels 7 to 9, otherwise 0.
    static int32_t QualityLvl();
};
