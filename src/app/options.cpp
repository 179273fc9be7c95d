/*
 * Turns the command line into an Options value and supplies the usage text, the per-user data
 * folder and the console's log filter. Parsing walks the arguments once from left to right, writes
 * each accepted value straight into the caller's Options and stops at the first bad one with an
 * error text, so a failed parse leaves the earlier values set. A repeated option keeps its last
 * value. The usage text reads its numeric defaults from a fresh Options, so they follow the
 * struct's initialisers.
 */
#include "app/options.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#ifndef OVERCITY_BUNDLED_CONTENT
// Has to be a string literal, because Usage() joins it to its neighbours at compile time. This
// fallback is a relative path, so it depends on the working directory.
#define OVERCITY_BUNDLED_CONTENT "content"
#endif

namespace App {
namespace {

namespace fs = std::filesystem;

constexpr const char* kClockFormat = "yyyy-MM-ddTHH:mm:ss";

// std::stod stops at the first character it cannot use, hence the length check: "12x" uses 2 of 3
// characters and is refused. It throws on empty or out-of-range text, which the catch turns into
// nullopt, and it accepts "inf" and "nan", which isfinite refuses.
std::optional<double> ParseNumber(const std::string& s) {
    try {
        size_t used = 0;
        double v = std::stod(s, &used);
        if (used != s.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ConsoleLevel> ParseLevel(const std::string& s) {
    if (s == "debug") return ConsoleLevel::Debug;
    if (s == "info") return ConsoleLevel::Info;
    if (s == "warning") return ConsoleLevel::Warning;
    if (s == "error") return ConsoleLevel::Error;
    return std::nullopt;
}

// Keep this list in step with the branches of ParseOptions: a name added here without its own
// branch would be read as a number and stored as the seed.
bool TakesValue(const std::string& a) {
    for (const char* name : {"--content", "--data-dir", "--scene", "--input", "--seconds", "--fps", "--seed", "--log",
                             "--events", "--clock"})
        if (a == name) return true;
    return false;
}

}  // namespace

// A variable that is set but empty counts as unset, so the search moves on to the next place:
// XDG_DATA_HOME, then HOME, then the temporary folder.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "overcity").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "overcity").string();
    return (fs::temp_directory_path() / "overcity").string();
}

std::string Usage() {
    Options d;
    char numbers[320];
    // snprintf cuts the text at the buffer's size, so longer wording here may need a larger
    // buffer.
    std::snprintf(numbers, sizeof numbers,
                  "  --seconds N      how long to play, in game seconds (default %g)\n"
                  "  --fps N          frames per game second, 1 to 1000 (default %d)\n"
                  "  --seed N         the seed of the game's one random source (default %u)\n",
                  d.seconds, d.fps, d.seed);
    return std::string(
               "usage: overcity [option ...]\n"
               "  Plays the game headless from the start-up scene (or --scene) and prints an account of "
               "the run.\n"
               "  --content DIR    the content folder (default " OVERCITY_BUNDLED_CONTENT
               ")\n"
               "  --data-dir DIR   the save file, preferences and service journals (default ") +
           DefaultDataDir() +
           ")\n"
           "  --scene NAME     the scene to start from (default: the world settings' \"startScene\")\n"
           "  --input FILE     a script of input steps (default: the content's settings/session.json)\n" +
           numbers +
           "  --log LEVEL      the game's log lines to show: debug, info, warning or error (default warning)\n"
           "  --events FILE    write every event, log line and input step as JSON lines (default: none)\n"
           "  --clock TIME     fix the wall clock at a universal time such as 2026-01-01T12:00:00; it then\n"
           "                   moves with game time, so that dated keys repeat (default: the system clock;\n"
           "                   a run with neither --scene nor --input starts at 2026-10-31 12:00 UTC,\n"
           "                   inside the bundled live event)\n"
           "  --realtime       pace frames to the wall clock (default: as fast as possible)\n"
           "  --help           this text\n"
           "Exit codes: 0 a clean run, 1 an error inside the game, 2 bad arguments, script or content.\n";
}

// Relies on ConsoleLevel being declared from most to least talkative. With the console at Warning,
// an Info line fails Warning <= Info and is hidden, while a Warning line passes.
bool Shows(ConsoleLevel console, Engine::LogLevel line) {
    switch (line) {
    case Engine::LogLevel::Info: return console <= ConsoleLevel::Info;
    case Engine::LogLevel::Warning: return console <= ConsoleLevel::Warning;
    case Engine::LogLevel::Error: return true;
    }
    return true;
}

std::string ParseOptions(int argc, char** argv, Options& o) {
    if (o.content.empty()) o.content = OVERCITY_BUNDLED_CONTENT;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            // Parsing goes on after the flag, so a bad argument later in the line still returns
            // its error.
            o.help = true;
            continue;
        }
        if (a == "--realtime") {
            o.realtime = true;
            continue;
        }
        if (!TakesValue(a)) return "unknown argument '" + a + "'";
        if (i + 1 >= argc) return a + " needs a value";
        // The next argument is the value even when it starts with a dash, which lets "--seconds
        // -5" reach its own range check.
        std::string v = argv[++i];
        if (a == "--content") {
            o.content = v;
        } else if (a == "--data-dir") {
            o.dataDir = v;
        } else if (a == "--scene") {
            o.scene = v;
        } else if (a == "--input") {
            o.input = v;
        } else if (a == "--events") {
            if (v.empty()) return "--events needs a file name";
            o.events = v;
        } else if (a == "--log") {
            auto level = ParseLevel(v);
            if (!level) return "--log is debug, info, warning or error, not '" + v + "'";
            o.log = *level;
        } else if (a == "--clock") {
            auto t = Engine::DateTime::TryParseExact(v, kClockFormat, Engine::DateTimeKind::Utc);
            if (!t) return "--clock needs a universal time such as 2026-01-01T12:00:00, not '" + v + "'";
            o.clock = *t;
        } else {
            auto n = ParseNumber(v);
            if (!n) return a + " needs a number, not '" + v + "'";
            if (a == "--seconds") {
                if (*n < 0) return "--seconds cannot be negative";
                o.seconds = *n;
            } else if (a == "--fps") {
                // The range is checked before the cast, since converting a double that does not
                // fit an int is undefined. 29.97 fails the floor test.
                if (*n < 1 || *n > 1000 || *n != std::floor(*n)) return "--fps must be a whole number from 1 to 1000";
                o.fps = static_cast<int>(*n);
            } else {
                // The upper bound is the largest uint32_t, which a double holds exactly.
                if (*n < 0 || *n > 4294967295.0 || *n != std::floor(*n)) return "--seed must be a whole number";
                o.seed = static_cast<uint32_t>(*n);
            }
        }
    }
    // The engine counts frames in an int.
    if (o.seconds * o.fps >= static_cast<double>(std::numeric_limits<int>::max()))
        return "--seconds is longer than a run can count at " + std::to_string(o.fps) + " fps";
    // Empty text means success.
    return {};
}

}  // namespace App
