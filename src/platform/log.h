// The debug log: info, warning and error lines in order, with exact texts.
// Sinks see every line; tests capture and assert on them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Debug {
public:
    using Sink = std::function<void(const LogEntry&)>;

    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Sinks are called in the order they were added; the id removes one.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    static void ClearSinks();

    // Debug drawing: recorded, never shown.
    struct DrawCall {
        enum class Kind { Line, Ray } kind;
        float from[3];
        float to[3];
        float color[4];
        float duration;
    };
    static void DrawLine(const float from[3], const float to[3], const float color[4], float duration = 0);
    static const std::vector<DrawCall>& DrawCalls();
    static void ClearDrawCalls();
};

// Collects the log while alive; tests assert on what was written.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    bool Contains(LogLevel level, std::string_view text) const;
    bool ContainsSubstring(LogLevel level, std::string_view part) const;
    size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
    int sink_;
};

}  // namespace Engine
