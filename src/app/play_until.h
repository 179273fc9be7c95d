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

// Takes the run into the city when it is elsewhere: `announce` tells it
// before the scene loads, then the scene plays a second to settle.
template <class Announce>
void EnterTheCity(Engine::Runtime& runtime, double dt, Announce announce) {
    if (Engine::SceneManager::GetActiveScene().Name() == "Game") return;
    announce();
    runtime.LoadSceneNow("Game", Engine::LoadSceneMode::Single);
    Play(runtime, 1, dt);
}

}  // namespace App
