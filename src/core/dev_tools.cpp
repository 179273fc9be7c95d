/*
 * Implements keyed stopwatches, a button handler that empties the profile, and file helpers that
 * mostly forward to the storage layer. The stopwatches share one map that lives until a runtime
 * reset: Start creates or restarts an entry, Stop freezes it, and GetResults reads it without
 * changing it.
 */
#include "core/dev_tools.h"

#include "core/base_profile.h"
#include "platform/storage.h"

#include <algorithm>
#include <cctype>

namespace Game::GlobalComponent {

namespace S = Engine::Storage;

ENGINE_REGISTER(ClearPrefsButton, { t.methods["Click"] = ENGINE_METHOD(ClearPrefsButton, Click); });

std::map<std::string, Profiler::Stopwatch>& Profiler::timeSegments() {
    static std::map<std::string, Stopwatch> segments;
    [[maybe_unused]] static bool hooked = (Engine::Runtime::AddResetHook([] { segments.clear(); }), true);
    return segments;
}

// Starting a key again discards its earlier time, so a result covers one interval and not a sum of
// runs.
void Profiler::Start(const std::string& key) {
    Stopwatch& w = timeSegments()[key];
    w.elapsed = {};
    w.started = std::chrono::steady_clock::now();
    w.running = true;
}

void Profiler::Stop(const std::string& key) {
    // Looks up with find because operator[] would add an empty entry for an unknown key. A second
    // Stop is ignored, which keeps the first result.
    auto it = timeSegments().find(key);
    if (it == timeSegments().end() || !it->second.running) return;
    it->second.elapsed += std::chrono::steady_clock::now() - it->second.started;
    it->second.running = false;
}

std::vector<std::string> Profiler::GetResults() {
    std::vector<std::string> out;
    for (const auto& [key, w] : timeSegments()) {
        // A stopwatch still running reports its time so far and keeps running.
        auto elapsed = w.elapsed + (w.running ? std::chrono::steady_clock::now() - w.started
                                              : std::chrono::steady_clock::duration{});
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
        // Both numbers give the same duration, with milliseconds cut off and not rounded: 1234567
        // us prints as 1234 [ms] | 1234567 [us].
        out.push_back(key + " " + std::to_string(us / 1000) + " [ms] | " + std::to_string(us) + " [us]");
    }
    return out;
}

void ClearPrefsButton::Click() { BaseProfile::ClearProfile(); }

std::optional<std::string> IO::ReadTextFile(const std::string& path) {
    // Returning nothing for a missing file lets callers tell it from an empty one.
    if (!S::FileExists(path)) return std::nullopt;
    return S::ReadAllText(path);
}
void IO::WriteTextFile(const std::string& path, const std::string& text) { S::WriteAllText(path, text); }
void IO::WriteBinaryFile(const std::string& path, std::span<const uint8_t> bytes) { S::WriteAllBytes(path, bytes); }
bool IO::DeleteFile(const std::string& path) { return S::DeleteFile(path); }
void IO::DeleteDir(const std::string& path) {
    // The path is tried as a file first; the directory deletion runs only when that reports false.
    if (!S::DeleteFile(path)) S::DeleteDirectory(path);
}
void IO::RenameFile(const std::string& path, const std::string& newName) {
    // newName is a bare name, joined to the file's present directory.
    S::Move(path, S::DirectoryName(path) + "/" + newName);
}
bool IO::CopyFile(const std::string& source, const std::string& destination, bool overwrite) {
    return S::CopyFile(source, destination, overwrite);
}
void IO::CopyDirs(const std::string& source, const std::string& target) { S::CopyDirectory(source, target); }
std::string IO::GetFileName(const std::string& path) { return S::FileName(path); }
std::string IO::GetFileNameWithoutExtension(const std::string& path) { return S::FileNameWithoutExtension(path); }
std::string IO::GetExtension(const std::string& path) {
    std::string e = S::Extension(path);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}
std::string IO::ConvertFileSeparators(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
bool IO::FileExists(const std::string& path) { return S::FileExists(path); }

}  // namespace Game::GlobalComponent
