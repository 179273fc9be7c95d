// The default run's steps advance the game by whole frames while they wait
// for what they set in motion.
#pragma once

#include "platform/engine.h"

namespace App {

// Plays frames until `done` holds or `seconds` have passed; true when it held.
// Half a frame of slack keeps the summed frame times from adding a frame.
template <class Done>
bool PlayUntil(Engine::Runtime& runtime, double seconds, double dt, Done done) {
    for (double t = 0; t + dt / 2 < seconds; t += dt) {
        if (done()) return true;
        runtime.Step(dt);
    }
    return done();
}

// Plays frames for `seconds`, with the same slack.
inline void Play(Engine::Runtime& runtime, double seconds, double dt) {
    PlayUntil(runtime, seconds, dt, [] { return false; });
}

}  // namespace App
