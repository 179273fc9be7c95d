/*
 * Sends one attribution event per call with a single partner parameter, then logs the same values;
 * the token accessor returns a modifiable reference, so an assignment through it changes what
 * later callers read.
 */
#include "services/attribution_events_manager.h"

#include "platform/attribution.h"
#include "platform/log.h"

std::string& AttributionEventsManager::buyweaponToken() {
    static std::string token = "bw7k2q";
    return token;
}

void AttributionEventsManager::CallCustomEvent(const std::string& eventToken, const std::string& eventName,
                                               const std::string& message) {
    Engine::AttributionEvent event(eventToken);
    event.AddPartnerParameter(eventName, message);
    Engine::Attribution::Shared().TrackEvent(event);
    Engine::Debug::Log("Attribution event " + eventToken + " " + eventName + ": " + message);
}
