// The analytics service: events with named parameters, its remote
// configuration and its push messaging; an offline simulation. Remote values
// come from a local document; every asynchronous answer arrives on the main
// loop after the simulation's latency. The push token is handed to listeners
// and never journalled.
#pragma once

#include "platform/json.h"
#include "platform/services/listeners.h"
#include "platform/services/recorder.h"
#include "platform/services/service_loop.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdateRequired,
    UnavailableOther,
};
const char* ToString(DependencyStatus status);

// How an asynchronous call ended.
enum class TaskStatus { Completed, Canceled, Faulted };

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { None, Throttled, Error };

struct FetchInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
    std::int64_t fetchTimeMs = 0;         // milliseconds since 1970, simulated clock
    std::int64_t throttledEndTimeMs = 0;  // when a throttled fetch may be tried again
};

enum class ValueSource { Static, Default, Remote };

// A remote value as the service keeps it: text, read in the type the caller asks.
class ConfigValue {
public:
    ConfigValue() = default;
    ConfigValue(std::string text, ValueSource source) : text_(std::move(text)), source_(source) {}

    // "1", "true", "t", "yes", "y", "on" (any letter case) read true; anything else false.
    bool BooleanValue() const;
    // The same words read true; "0", "false", "f", "no", "n", "off" read false;
    // any other text, the empty one included, reads as neither.
    std::optional<bool> TryBooleanValue() const;
    const std::string& StringValue() const { return text_; }
    // The whole text as a number, else 0.
    double DoubleValue() const;
    ValueSource Source() const { return source_; }

private:
    std::string text_;
    ValueSource source_ = ValueSource::Static;
};

struct AnalyticsParameter {
    std::string name;
    std::string value;
};

struct PushMessage {
    std::string from;
    std::string messageId;
    std::map<std::string, std::string> data;
};

enum class FetchOutcome {
    Success,    // values fetched; activate to use them
    Failure,    // faulted; failure for another reason
    Throttled,  // faulted; failure, throttled until now + throttleSeconds
    Pending,    // completed while the service still waits for the previous fetch
    TimeOut,    // no answer: faulted after fetchTimeout seconds
    Canceled,   // canceled
};

struct AnalyticsSettings {
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    double latency = 0.3;
    double fetchTimeout = 30.0;
    double throttleSeconds = 3600.0;
    FetchOutcome fetchOutcome = FetchOutcome::Success;
    std::int64_t clockStartMs = 1700000000000;  // the simulated wall clock at real time 0
};

class Analytics {
public:
    using TaskCallback = std::function<void(TaskStatus)>;

    explicit Analytics(ServiceLoop& loop = ServiceLoop::Main());
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // The service's default instance, readable at any time.
    static Analytics& Shared();

    // --- the service's interface ---
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone);

    void LogEvent(const std::string& name);
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters);

    // Remote configuration. Defaults are a JSON object of key -> text, boolean or number.
    void SetDefaults(const Json::Value& defaults, TaskCallback onDone);
    void Fetch(double cacheExpirationSeconds, TaskCallback onDone);
    // Makes the last fetched values the active ones.
    void Activate(TaskCallback onDone);
    FetchInfo Info() const { return info_; }
    // The active value of `key`: an activated remote value, else the default,
    // else a static value that reads false, "" and 0.
    ConfigValue GetValue(const std::string& key) const;

    // Push messaging.
    Services::Event<const std::string&> onTokenReceived;
    Services::Event<const PushMessage&> onMessageReceived;

    // --- the simulation ---
    // {"dependencyStatus": "available" | "unavailableOther" | ..., "latency", "fetchTimeout",
    //  "throttleSeconds", "fetch": "success" | "failure" | "throttled" | "pending" | "timeOut" | "canceled",
    //  "remoteValues": {key: value, ...}}
    void Configure(const Json::Value& settings);
    void SetSettings(AnalyticsSettings settings) { settings_ = std::move(settings); }
    // The values the next successful fetch brings: an object of key -> value.
    void SetRemoteValues(const Json::Value& values);
    void LoadRemoteValuesFile(const std::filesystem::path& file);
    // Overrides the settings for the next fetch.
    void ScriptFetch(FetchOutcome outcome) { fetchScripts_.push_back(outcome); }
    void SimulateTokenReceived(const std::string& token);
    void SimulateMessage(PushMessage message);
    // Every logged event: {"call": "LogEvent", "name": ..., "parameters": {name: value}}.
    const ServiceJournal& Journal() const { return journal_; }

private:
    std::int64_t WallClockMs() const;
    void Record(const char* call, Json::Value extra = Json::Value::object());

    AnalyticsSettings settings_;
    std::deque<FetchOutcome> fetchScripts_;
    std::map<std::string, std::string> remote_;   // on the simulated server
    std::map<std::string, std::string> fetched_;  // fetched, not yet active
    bool hasFetched_ = false;
    std::map<std::string, std::string> active_;
    std::map<std::string, std::string> defaults_;
    FetchInfo info_;
    ServiceJournal journal_{"analytics.jsonl"};
    Services::Scheduler scheduler_;
};

}  // namespace Engine
