/*
 * Turns attribution calls into journal entries. Start keeps the first configuration it is given,
 * and TrackEvent writes one entry per event, marked with whether a configuration was held by then.
 */
#include "platform/attribution.h"

#include "platform/services/shared.h"

namespace Engine {

Attribution& Attribution::Shared() { return Services::SharedInstance<Attribution>(); }

void Attribution::Start(const AttributionConfig& config) {
    // Added before started_ is checked, so a repeated Start still shows in the journal although
    // its configuration is dropped.
    journal_.Add({{"call", "Start"},
                  {"appToken", config.appToken},
                  {"environment", config.environment == AttributionEnvironment::Sandbox ? "sandbox" : "production"},
                  {"logLevel", config.logLevel == AttributionLogLevel::Verbose ? "verbose" : "default"}});
    // The library starts once per process; a second start changes nothing.
    if (!started_) started_ = config;
}

void Attribution::TrackEvent(const AttributionEvent& event) {
    Json::Value entry{{"call", "TrackEvent"}, {"eventToken", event.eventToken}};
    Json::Value partner = Json::Value::object();
    for (const auto& [name, value] : event.partnerParameters) partner[name] = value;
    entry["partnerParameters"] = partner;
    if (event.revenue) {
        entry["revenue"] = *event.revenue;
        entry["currency"] = event.currency;
    }
    entry["started"] = started_.has_value();
    journal_.Add(std::move(entry));
}

}  // namespace Engine
