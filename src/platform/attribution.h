// The attribution library: started once with an app token, then custom events
// identified by event tokens, each with partner parameters. The simulation
// records what it is given ("attribution.jsonl").
#pragma once

#include "platform/services/recorder.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Default, Verbose };

struct AttributionConfig {
    std::string appToken;
    AttributionEnvironment environment = AttributionEnvironment::Production;
    AttributionLogLevel logLevel = AttributionLogLevel::Default;
};

struct AttributionEvent {
    explicit AttributionEvent(std::string token) : eventToken(std::move(token)) {}
    void AddPartnerParameter(std::string name, std::string value) {
        partnerParameters.emplace_back(std::move(name), std::move(value));
    }
    void SetRevenue(double amount, std::string currency) {
        revenue = amount;
        this->currency = std::move(currency);
    }

    std::string eventToken;
    std::vector<std::pair<std::string, std::string>> partnerParameters;
    std::optional<double> revenue;
    std::string currency;
};

class Attribution {
public:
    Attribution() = default;
    Attribution(const Attribution&) = delete;
    Attribution& operator=(const Attribution&) = delete;
    static Attribution& Shared();

    void Start(const AttributionConfig& config);
    void TrackEvent(const AttributionEvent& event);

    bool Started() const { return started_.has_value(); }
    const std::optional<AttributionConfig>& StartedConfig() const { return started_; }
    // {"call": "Start", ...} and {"call": "TrackEvent", "eventToken", "partnerParameters": {...}}.
    const ServiceJournal& Journal() const { return journal_; }

private:
    std::optional<AttributionConfig> started_;
    ServiceJournal journal_{"attribution.jsonl"};
};

}  // namespace Engine
