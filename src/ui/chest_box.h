// A timed reward chest, as far as the rewarded gems button reaches it: the
// one-time claim flag a 35-gem video sets.
#pragma once

#include "platform/engine.h"

class ChestBox : public Engine::Component {
public:
    // Process-wide; set once the one-time 35-gem claim was paid.
    static bool& once();
};
