/*
 * Each log call becomes an entry that is handed to the registered sinks in the order they were
 * added, while draw calls go into a separate list. The lists and the id counter are function-local
 * statics, created on first use, so no initialization order between source files matters.
 * LogCapture is itself a sink: it registers when constructed and removes itself by id when
 * destroyed.
 */
#include "platform/log.h"

#include "platform/engine.h"

#include <algorithm>

namespace Engine {
namespace {
struct SinkEntry {
    int id;
    Debug::Sink sink;
};
std::vector<SinkEntry>& Sinks() {
    static std::vector<SinkEntry> sinks;
    return sinks;
}
int& NextSinkId() {
    static int id = 1;
    return id;
}
std::vector<Debug::DrawCall>& Draws() {
    static std::vector<Debug::DrawCall> draws;
    // Initialized once, on the first use of the list, so one reset hook is registered however
    // often Draws() is called.
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { draws.clear(); }), true);
    return draws;
}
}  // namespace

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }

void Debug::Write(LogLevel level, std::string_view text) {
    LogEntry entry{level, std::string(text)};
    // A sink may add or remove sinks; iterate over a snapshot.
    auto sinks = Sinks();
    // Because of the snapshot, a sink removed during this loop still receives this entry, and one
    // added during it starts with the next.
    for (auto& s : sinks) s.sink(entry);
}

int Debug::AddSink(Sink sink) {
    // Ids count up from 1 and are not reused, even after ClearSinks, so a stale id removes
    // nothing.
    int id = NextSinkId()++;
    Sinks().push_back({id, std::move(sink)});
    return id;
}

void Debug::RemoveSink(int id) {
    auto& s = Sinks();
    s.erase(std::remove_if(s.begin(), s.end(), [id](const SinkEntry& e) { return e.id == id; }), s.end());
}

void Debug::ClearSinks() { Sinks().clear(); }

void Debug::DrawLine(const float from[3], const float to[3], const float color[4], float duration) {
    DrawCall c{DrawCall::Kind::Line,
               {from[0], from[1], from[2]},
               {to[0], to[1], to[2]},
               {color[0], color[1], color[2], color[3]},
               duration};
    Draws().push_back(c);
}
const std::vector<Debug::DrawCall>& Debug::DrawCalls() { return Draws(); }
void Debug::ClearDrawCalls() { Draws().clear(); }

LogCapture::LogCapture() {
    // The sink holds this object's address, so the object must stay in place until the destructor
    // removes the sink.
    sink_ = Debug::AddSink([this](const LogEntry& e) { entries_.push_back(e); });
}
LogCapture::~LogCapture() { Debug::RemoveSink(sink_); }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text == text; });
}
bool LogCapture::ContainsSubstring(LogLevel level, std::string_view part) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text.find(part) != std::string::npos; });
}
size_t LogCapture::Count(LogLevel level) const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

}  // namespace Engine
