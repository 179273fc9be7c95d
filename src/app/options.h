// The runner's command line: every option, its default and its checks.
#pragma once

#include "platform/log.h"
#include "platform/time/calendar.h"

#include <cstdint>
#include <optional>
#include <string>

namespace App {

// How much of the game's own log the console shows. Debug also shows each
// record of the event log as it happens.
enum class ConsoleLevel { Debug, Info, Warning, Error };

struct Options {
    std::string content;
    std::string dataDir;                    // empty: the per-user folder
    std::string scene;                      // empty: the world settings' start-up scene
    std::string input;                      // empty: the content's bundled session
    std::string events;                     // empty: no event log
    std::optional<Engine::DateTime> clock;  // universal time; empty: the system clock
    double seconds = 20;
    int fps = 30;
    uint32_t seed = 1;
    ConsoleLevel log = ConsoleLevel::Warning;
    bool realtime = false;
    bool help = false;
};

// Returns an error text naming the option, or empty when the arguments are good.
std::string ParseOptions(int argc, char** argv, Options& o);
// The usage text: every option with its default.
std::string Usage();
// A per-user data folder, as a phone gives each application its own.
std::string DefaultDataDir();
// Whether the console shows a line of the game's log at this level.
bool Shows(ConsoleLevel console, Engine::LogLevel line);

}  // namespace App
