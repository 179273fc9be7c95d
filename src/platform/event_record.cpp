/*
 * Keeps a process-wide list of sinks and calls them synchronously for each record, on the raiser's
 * own stack.
 */
#include "platform/event_record.h"

#include "platform/engine.h"

#include <utility>
#include <vector>

namespace Engine {
namespace {

struct Sinks {
    std::vector<std::pair<int, EventRecord::Sink>> list;
    int next = 1;
};

Sinks& S() {
    static Sinks sinks;
    // The static initialiser registers the hook once, however often S() is called. The hook leaves
    // `next` alone, so an id from before a reset does not match a later sink.
    static bool hooked = (Runtime::AddResetHook([] { sinks.list.clear(); }), true);
    (void)hooked;
    return sinks;
}

}  // namespace

bool EventRecord::Enabled() { return !S().list.empty(); }

void EventRecord::Add(std::string_view kind, const Json::Value& fields) {
    // A sink may remove itself (or another) while the record is handed on.
    auto sinks = S().list;
    for (auto& [id, sink] : sinks) sink(kind, fields);
}

int EventRecord::AddSink(Sink sink) {
    int id = S().next++;
    S().list.emplace_back(id, std::move(sink));
    return id;
}

void EventRecord::RemoveSink(int id) {
    std::erase_if(S().list, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace Engine
