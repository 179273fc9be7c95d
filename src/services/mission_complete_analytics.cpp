/*
 * Matches mission titles exactly, case included, so a renamed or translated title no longer sends
 * its event; the event name is logged just before it is sent.
 */
#include "services/mission_complete_analytics.h"

#include "platform/analytics.h"

void MissionCompleteAnalytics::OnComplete(const std::string& title) {
    const char* event = nullptr;
    if (title == "Start workin'")
        event = "complete_mission_1";
    else if (title == "Rope Practice")
        event = "complete_level_2";
    else if (title == "First shooting")
        event = "complete_level_3";
    if (!event) return;
    Engine::Debug::Log(event);
    Engine::Analytics::Shared().LogEvent(event);
}

ENGINE_REGISTER(MissionCompleteAnalytics);
