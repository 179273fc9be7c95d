/*
 * Remote values pass through three maps: SetRemoteValues fills remote_, a successful fetch copies
 * that to fetched_, and Activate copies that to active_, which GetValue searches before defaults_.
 * Asynchronous calls are journalled at once and finish in a posted callback, so their results show
 * only after the loop has run it. SetDefaults differs in storing its map before it returns.
 */
#include "platform/analytics.h"

#include "platform/services/config.h"
#include "platform/services/shared.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Engine {

namespace {

// Read in both directions: ToString finds the name for a status, Configure the status for a name.
// A status without a row prints "?" and cannot be set from JSON.
const std::pair<DependencyStatus, const char*> kDependencyNames[] = {
    {DependencyStatus::Available, "available"},
    {DependencyStatus::UnavailableDisabled, "unavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "unavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "unavailableMissing"},
    {DependencyStatus::UnavailablePermission, "unavailablePermission"},
    {DependencyStatus::UnavailableUpdating, "unavailableUpdating"},
    {DependencyStatus::UnavailableUpdateRequired, "unavailableUpdateRequired"},
    {DependencyStatus::UnavailableOther, "unavailableOther"},
};

const std::pair<FetchOutcome, const char*> kFetchNames[] = {
    {FetchOutcome::Success, "success"}, {FetchOutcome::Failure, "failure"}, {FetchOutcome::Throttled, "throttled"},
    {FetchOutcome::Pending, "pending"}, {FetchOutcome::TimeOut, "timeOut"}, {FetchOutcome::Canceled, "canceled"},
};

// The service keeps every value as text: booleans as "true"/"false", numbers
// in their shortest form, objects and arrays as their JSON text.
std::string AsText(const Json::Value& v) {
    // Strings must leave before the Dump below, whose JSON text would keep the quotes, and then a
    // quoted "on" would no longer match any boolean word.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    // The key still enters the map with empty text, so a null remote value hides the default
    // instead of falling back to it.
    if (v.is_null()) return "";
    return Json::Dump(v);
}

std::map<std::string, std::string> AsTextMap(const Json::Value& values, const char* what) {
    if (!values.is_object()) throw std::invalid_argument(std::string("analytics: ") + what + " must be a JSON object");
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : values.items()) out[key] = AsText(value);
    return out;
}

}  // namespace

const char* ToString(DependencyStatus status) {
    for (const auto& [s, name] : kDependencyNames)
        if (s == status) return name;
    return "?";
}

bool ConfigValue::BooleanValue() const { return TryBooleanValue().value_or(false); }

std::optional<bool> ConfigValue::TryBooleanValue() const {
    std::string lower = text_;
    // Taking unsigned char matters: std::tolower is undefined for the negative values a plain char
    // can hold in non-ASCII text.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "1" || lower == "true" || lower == "t" || lower == "yes" || lower == "y" || lower == "on") return true;
    if (lower == "0" || lower == "false" || lower == "f" || lower == "no" || lower == "n" || lower == "off")
        return false;
    return std::nullopt;
}

double ConfigValue::DoubleValue() const {
    // strtod skips leading whitespace by itself, so " 5" would otherwise read as 5 although "5 "
    // reads as 0.
    if (text_.empty() || std::isspace(static_cast<unsigned char>(text_.front()))) return 0;
    const char* begin = text_.c_str();
    char* end = nullptr;
    double d = std::strtod(begin, &end);
    // Parsing must reach the last character: "12px" stops after two of four and gives 0. The
    // finite test turns "inf", "nan" and overflows such as "1e999" into 0 as well.
    if (end != begin + text_.size() || !std::isfinite(d)) return 0;
    return d;
}

Analytics::Analytics(ServiceLoop& loop) : scheduler_(loop) {}

Analytics& Analytics::Shared() { return Services::SharedInstance<Analytics>(); }

std::int64_t Analytics::WallClockMs() const {
    // With clockStartMs 1700000000000 and Now() at 2.5 seconds this gives 1700000002500.
    return settings_.clockStartMs + static_cast<std::int64_t>(std::llround(scheduler_.Now() * 1000.0));
}

void Analytics::Record(const char* call, Json::Value extra) {
    // Set after the caller's members, so an extra named "call" or "time" is overwritten.
    extra["call"] = call;
    extra["time"] = scheduler_.Now();
    journal_.Add(std::move(extra));
}

void Analytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) {
    Record("CheckAndFixDependencies");
    // The status is read when the callback runs, so settings changed during the latency decide the
    // answer.
    scheduler_.Post(settings_.latency, [this, onDone = std::move(onDone)] {
        if (onDone) onDone(settings_.dependencyStatus);
    });
}

void Analytics::LogEvent(const std::string& name) { LogEvent(name, {}); }

void Analytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    Json::Value params = Json::Value::object();
    // Parameters are keyed by name; of two with the same name the later value is kept.
    for (const auto& p : parameters) params[p.name] = p.value;
    Record("LogEvent", {{"name", name}, {"parameters", params}});
}

void Analytics::SetDefaults(const Json::Value& defaults, TaskCallback onDone) {
    // Replaces the earlier defaults entirely, with no merging. A document that is not an object
    // throws here, before anything is journalled or posted, so onDone is never called.
    defaults_ = AsTextMap(defaults, "defaults");
    Record("SetDefaults", {{"keys", defaults.size()}});
    scheduler_.Post(settings_.latency, [onDone = std::move(onDone)] {
        if (onDone) onDone(TaskStatus::Completed);
    });
}

void Analytics::Fetch(double cacheExpirationSeconds, TaskCallback onDone) {
    Record("Fetch", {{"cacheExpiration", cacheExpirationSeconds}});
    FetchOutcome outcome = settings_.fetchOutcome;
    // The outcome is fixed at the call, not at the answer: overlapping fetches each take their own
    // script, in call order.
    if (!fetchScripts_.empty()) {
        outcome = fetchScripts_.front();
        fetchScripts_.pop_front();
    }
    // A timeout waits 30 seconds by default against 0.3 for the others, so a fetch started later
    // can answer first.
    double delay = outcome == FetchOutcome::TimeOut ? settings_.fetchTimeout : settings_.latency;
    scheduler_.Post(delay, [this, outcome, onDone = std::move(onDone)] {
        TaskStatus status = TaskStatus::Faulted;
        switch (outcome) {
        case FetchOutcome::Success:
            // Copied at answer time, so remote values set while the fetch was under way are
            // included.
            fetched_ = remote_;
            hasFetched_ = true;
            // Replaces the whole record, which also clears an earlier throttle end. The other
            // cases set single fields and keep the time of the last success.
            info_ = {LastFetchStatus::Success, FetchFailureReason::None, WallClockMs(), 0};
            status = TaskStatus::Completed;
            break;
        case FetchOutcome::Throttled:
            info_.lastFetchStatus = LastFetchStatus::Failure;
            info_.lastFetchFailureReason = FetchFailureReason::Throttled;
            info_.throttledEndTimeMs =
                WallClockMs() + static_cast<std::int64_t>(std::llround(settings_.throttleSeconds * 1000.0));
            break;
        case FetchOutcome::Pending:
            info_.lastFetchStatus = LastFetchStatus::Pending;
            info_.lastFetchFailureReason = FetchFailureReason::None;
            // Completed although fetched_ is untouched; a caller must look at Info() to tell this
            // from a success.
            status = TaskStatus::Completed;
            break;
        // Only the callback's status sets a cancel apart, since Info() then reads the same as
        // after a failure.
        case FetchOutcome::Canceled: status = TaskStatus::Canceled; [[fallthrough]];
        case FetchOutcome::Failure:
        case FetchOutcome::TimeOut:
            info_.lastFetchStatus = LastFetchStatus::Failure;
            info_.lastFetchFailureReason = FetchFailureReason::Error;
            break;
        }
        // Called last, so that the callback already sees the updated Info().
        if (onDone) onDone(status);
    });
}

void Analytics::Activate(TaskCallback onDone) {
    Record("Activate");
    scheduler_.Post(settings_.latency, [this, onDone = std::move(onDone)] {
        // Without the flag, activating before any fetch would replace active_ with an empty map.
        // The copy is a full replacement: a key absent from the latest fetch falls back to its
        // default.
        if (hasFetched_) {
            active_ = fetched_;
            hasFetched_ = false;
        }
        if (onDone) onDone(TaskStatus::Completed);
    });
}

ConfigValue Analytics::GetValue(const std::string& key) const {
    if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::Remote};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::Default};
    return {};
}

void Analytics::SetRemoteValues(const Json::Value& values) { remote_ = AsTextMap(values, "remote values"); }

void Analytics::LoadRemoteValuesFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("analytics: cannot read remote values " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    SetRemoteValues(Json::Parse(text.str(), file.string()));
}

void Analytics::SimulateTokenReceived(const std::string& token) {
    Record("TokenReceived");  // the token itself is a secret
    // The token is captured by value because the caller's reference may be gone when the callback
    // runs.
    scheduler_.Post(0, [this, token] { onTokenReceived.Raise(token); });
}

void Analytics::SimulateMessage(PushMessage message) {
    // Must come before the next line, which moves the message away. Only the sender is journalled.
    Record("MessageReceived", {{"from", message.from}});
    scheduler_.Post(0, [this, message = std::move(message)] { onMessageReceived.Raise(message); });
}

void Analytics::Configure(const Json::Value& doc) {
    using Services::ReadSetting;
    Services::RequireObject(doc, "analytics");
    // Works on a copy, so an unknown name further down throws with settings_ unchanged.
    AnalyticsSettings s = settings_;
    ReadSetting(doc, "latency", s.latency, "analytics");
    ReadSetting(doc, "fetchTimeout", s.fetchTimeout, "analytics");
    ReadSetting(doc, "throttleSeconds", s.throttleSeconds, "analytics");
    ReadSetting(doc, "clockStartMs", s.clockStartMs, "analytics");
    if (doc.contains("dependencyStatus")) {
        std::string name;
        ReadSetting(doc, "dependencyStatus", name, "analytics");
        bool found = false;
        for (const auto& [status, n] : kDependencyNames)
            if (name == n) s.dependencyStatus = status, found = true;
        if (!found) throw std::invalid_argument("analytics settings: unknown dependency status \"" + name + "\"");
    }
    if (doc.contains("fetch")) {
        std::string name;
        ReadSetting(doc, "fetch", name, "analytics");
        bool found = false;
        for (const auto& [outcome, n] : kFetchNames)
            if (name == n) s.fetchOutcome = outcome, found = true;
        if (!found) throw std::invalid_argument("analytics settings: unknown fetch outcome \"" + name + "\"");
    }
    // Placed after the name checks and before the commit: if the values are not an object this
    // throws, and neither remote_ nor settings_ has changed.
    if (doc.contains("remoteValues")) SetRemoteValues(doc["remoteValues"]);
    settings_ = std::move(s);
}

}  // namespace Engine
