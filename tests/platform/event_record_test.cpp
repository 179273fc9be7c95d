/*
 * Checks that a record given to EventRecord::Add reaches the registered sinks in the order they
 * were added, until a sink is removed or the runtime restarts. The sinks append to one shared
 * vector, so its contents prove both delivery and order.
 */
#include "platform/event_record.h"
#include "support/engine_fixture.h"

#include <string>
#include <vector>

using namespace Engine;

namespace {

class EventRecords : public TestSupport::EngineTest {};

TEST_F(EventRecords, ReachEverySinkInOrderUntilRemovedOrTheRuntimeEnds) {
    EXPECT_FALSE(EventRecord::Enabled());
    std::vector<std::string> seen;
    int first = EventRecord::AddSink(
        [&](std::string_view kind, const Json::Value& f) { seen.push_back("1:" + std::string(kind) + f.dump()); });
    // A sink that removes itself while a record is handed on still lets the
    // others see that record.
    int second = 0;
    // Captured by reference, so the sink removes the id assigned here, not the initial 0.
    second = EventRecord::AddSink([&](std::string_view kind, const Json::Value&) {
        seen.push_back("2:" + std::string(kind));
        EventRecord::RemoveSink(second);
    });
    EventRecord::AddSink([&](std::string_view kind, const Json::Value&) { seen.push_back("3:" + std::string(kind)); });
    EXPECT_TRUE(EventRecord::Enabled());
    EventRecord::Add("hit", {{"damage", 5}});
    EventRecord::Add("save");
    EXPECT_EQ(seen, (std::vector<std::string>{"1:hit{\"damage\":5}", "2:hit", "3:hit", "1:savenull", "3:save"}));

    EventRecord::RemoveSink(first);
    // The third sink is still registered, so only the restart can turn Enabled off.
    RestartRuntime();
    EXPECT_FALSE(EventRecord::Enabled());
}

}  // namespace
