// Tools for the people who build and test the game: named stopwatches, the
// profile-reset button and the file utilities of the camera configurations.
#pragma once

#include "platform/engine.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Game::GlobalComponent {

class Profiler {
public:
    static void Start(const std::string& key);
    static void Stop(const std::string& key);
    // key + " " + milliseconds + " [ms] | " + microseconds + " [us]", one per key.
    static std::vector<std::string> GetResults();

private:
    struct Stopwatch {
        std::chrono::steady_clock::time_point started;
        std::chrono::steady_clock::duration elapsed{};
        bool running = false;
    };
    static std::map<std::string, Stopwatch>& timeSegments();
};

class ClearPrefsButton : public Engine::Component {
public:
    // Empties the whole save store (not saved by itself).
    void Click();
};

class IO {
public:
    static std::optional<std::string> ReadTextFile(const std::string& path);
    static void WriteTextFile(const std::string& path, const std::string& text);
    static void WriteBinaryFile(const std::string& path, std::span<const uint8_t> bytes);
    static bool DeleteFile(const std::string& path);
    static void DeleteDir(const std::string& path);
    static void RenameFile(const std::string& path, const std::string& newName);
    static bool CopyFile(const std::string& source, const std::string& destination, bool overwrite);
    static void CopyDirs(const std::string& source, const std::string& target);
    static std::string GetFileName(const std::string& path);
    static std::string GetFileNameWithoutExtension(const std::string& path);
    static std::string GetExtension(const std::string& path);
    static std::string ConvertFileSeparators(std::string path);
    static bool FileExists(const std::string& path);
};

}  // namespace Game::GlobalComponent
