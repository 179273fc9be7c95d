// The process-wide counters of the score modes: how long the survival run has
// lasted and which arena wave is on.
#pragma once

#include "platform/engine.h"

namespace Vorlan::GameModes {

class SurvivalTimer {
public:
    static float& StartedTime();
    static bool& IsStarted();
    // While started: game time since the start; else 0.
    static float CurrentTime();
    // While started and later than the start: the whole seconds since; else 0.
    static int CurrentTimeToInt();
    // Starts (or restarts) from now.
    static void Start();
    // Stops; the seconds run, 0 when it was not started.
    static float Stop();
};

class ArenaWave {
public:
    // The wave number, counted from 0; -1 after Reset.
    static int Number();
    static void Reset();
    static void Next();
    // Raised on every change of the number.
    static Engine::Event<int>& OnNumberUpdate();
};

}  // namespace Vorlan::GameModes
