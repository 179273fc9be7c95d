// Records of what happens in a run (a hit, an alarm, a save), for journals
// that explain or compare runs, such as the runner's event log. A record is
// a kind and its fields. Nothing listens by default, and callers ask
// Enabled() before they build fields, so that a run without a journal
// allocates nothing for it.
#pragma once

#include "platform/json.h"

#include <functional>
#include <string_view>

namespace Engine {

class EventRecord {
public:
    using Sink = std::function<void(std::string_view kind, const Json::Value& fields)>;

    static bool Enabled();
    // Hands the record to every sink, in the order they were added; `fields`
    // is an object (or null for none).
    static void Add(std::string_view kind, const Json::Value& fields = Json::Value());
    // The id removes the sink; a runtime's end removes them all.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

}  // namespace Engine
