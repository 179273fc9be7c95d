/*
 * Starts remote configuration and answers reads of its flags and event texts. The start is a chain
 * of callbacks: Awake claims the single instance and checks dependencies, OnDependencies sets
 * defaults and begins a fetch, OnFetched activates a successful one, and OnActivated raises the
 * completion event and marks the values as fetched. A missing dependency or a failed or pending
 * fetch ends the chain with a log line, and nothing here tries again. The static readers ask the
 * service on each call without waiting for the chain; WasFetched tells whether it has finished.
 */
#include "services/remote_values.h"

#include "platform/time/calendar.h"

namespace {

// Returned by reference so that OnActivated can set it. It belongs to the run, not to the
// component, and a runtime reset puts it back to false.
bool& Fetched() {
    static bool fetched = false;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { fetched = false; }), true);
    (void)resetRegistered;
    return fetched;
}

// A moment of the service's clock (milliseconds since 1970) as the game's
// fixed date text, in local time.
std::string TimeText(std::int64_t unixMs) {
    // Milliseconds become ticks on top of the epoch's own ticks: 1000 gives 00:00:01 on 1 January
    // 1970 UTC, which is then moved to local time.
    Engine::DateTime utc(Engine::DateTime::UnixEpochTicks + unixMs * Engine::TimeSpan::TicksPerMillisecond,
                         Engine::DateTimeKind::Utc);
    return utc.ToLocalTime().ToInvariantString();
}

}  // namespace

// The default that OnDependencies registers for the event info key. Numbers are written as text
// here, such as "200", so a reader of this JSON must parse them.
const std::string& RemoteValues::DefaultLiveOpsEventInfo() {
    static const std::string text =
        "{\r\n"
        "  \"Live_Ops_Event_Info\": [\r\n"
        "    {\r\n"
        "      \"Actual_event\": \"Halloween\",\r\n"
        "      \"Event_start_date\": \"24-10-2023\",\r\n"
        "      \"Event_end_date\": \"2-11-2023\",\r\n"
        "      \"Event_chest\": \"url_example\",\r\n"
        "      \"Event_title\": \"Scary adventures are waiting for you!\",\r\n"
        "      \"Event_currency_reward\": \"3\",\r\n"
        "      \"Live_gems_reward\": \"0.2\",\r\n"
        "      \"Live_tower_life\": \"200\"\r\n"
        "    },\r\n"
        "    {\r\n"
        "      \"Actual_event\": \"\",\r\n"
        "      \"Event_start_date\": \"\",\r\n"
        "      \"Event_end_date\": \"\",\r\n"
        "      \"Event_chest\": \"\",\r\n"
        "      \"Event_title\": \"\",\r\n"
        "      \"Event_currency_reward\": \"\",\r\n"
        "      \"Live_gems_reward\": \"\",\r\n"
        "      \"Live_tower_life\": \"\"\r\n"
        "    }\r\n"
        "  ]\r\n"
        "}";
    return text;
}

// Static, so listeners can subscribe before the component exists; a runtime reset removes them
// all.
Engine::Event<>& RemoteValues::OnFetchCompleate() {
    static Engine::Event<> event;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)resetRegistered;
    return event;
}

bool RemoteValues::WasFetched() { return Fetched(); }

// The pointer to member picks which key to read. A live component's field wins, so a key changed
// in the scene is respected; without a component the built-in key keeps the static readers
// working.
std::string RemoteValues::Key(std::string RemoteValues::*field, const char* builtIn) {
    if (const RemoteValues* live = InstanceOrNull()) return live->*field;
    return builtIn;
}

// A missing or empty value is false without a word, while text that is not a boolean is false with
// a warning, so a mistyped setting can be told from an absent one.
bool RemoteValues::ReadFlag(const std::string& key) {
    Engine::ConfigValue value = Engine::Analytics::Shared().GetValue(key);
    std::optional<bool> flag = value.TryBooleanValue();
    if (!flag && !value.StringValue().empty())
        Engine::Debug::LogWarning("RemoteConfig: " + key + " is not a boolean, read as false");
    return flag.value_or(false);
}

bool RemoteValues::IsMainMenuBackgroundFlagActive() {
    return ReadFlag(Key(&RemoteValues::NewBackgroundFlag, BackgroundKey));
}
bool RemoteValues::IsStorvaleAdFlagActive() {
    return ReadFlag(Key(&RemoteValues::InterstitilaFlagStorvale, StorvaleInterstitialKey));
}
std::string RemoteValues::GetCurrentLiveOpsEvent() {
    return Engine::Analytics::Shared().GetValue(Key(&RemoteValues::LiveOpsEventNameFlag, EventNameKey)).StringValue();
}
std::string RemoteValues::GetCurrentLiveOpsEventInfo() {
    return Engine::Analytics::Shared().GetValue(Key(&RemoteValues::LiveOpsEventInfoFlag, EventInfoKey)).StringValue();
}

void RemoteValues::Fields(Engine::FieldVisitor& v) {
    v.Field("NewBackgroundFlag", NewBackgroundFlag);
    v.Field("InterstitilaFlagStorvale", InterstitilaFlagStorvale);
    v.Field("LiveOpsEventInfoFlag", LiveOpsEventInfoFlag);
    v.Field("LiveOpsEventNameFlag", LiveOpsEventNameFlag);
    v.Field("PlayInterstitialFlag", PlayInterstitialFlag);
    v.Field("PauseInterstitialFlag", PauseInterstitialFlag);
    v.Field("WeaponChangeInterstitialFlag", WeaponChangeInterstitialFlag);
    v.Field("BottomBannerFlag", BottomBannerFlag);
    v.Field("SquareBannerFlag", SquareBannerFlag);
    v.Field("RefreshAfterHours", RefreshAfterHours);
}

void RemoteValues::Awake() {
    // An object that fails to claim the instance stops here, so it starts no second fetch and adds
    // no listeners.
    if (!ClaimInstance(this, true)) return;
    Engine::Analytics::Shared().CheckAndFixDependencies(
        [self = Engine::Ref<RemoteValues>(this)](Engine::DependencyStatus status) {
            // The answer may come after the component is destroyed, so the Ref is tested first;
            // the fetch and activation callbacks do the same.
            if (RemoteValues* live = self.Get()) live->OnDependencies(status);
        });
}

void RemoteValues::OnDestroy() {
    for (auto& leave : unsubscribe_) leave();
    unsubscribe_.clear();
}

void RemoteValues::OnDependencies(Engine::DependencyStatus status) {
    // Stored before the test, so a failed status can be read from the field too.
    dependencyStatus = status;
    if (status != Engine::DependencyStatus::Available) {
        Engine::Debug::LogError(std::string("Could not resolve all remote configuration dependencies: ") +
                                Engine::ToString(status));
        return;
    }
    Engine::Analytics& service = Engine::Analytics::Shared();
    Engine::Json::Value defaults = Engine::Json::Value::object();
    // The keys come from the same fields that Key reads, so the defaults and the readers stay in
    // step when a key is changed in the scene.
    defaults[NewBackgroundFlag] = false;
    defaults[InterstitilaFlagStorvale] = false;
    defaults[LiveOpsEventNameFlag] = "";
    defaults[LiveOpsEventInfoFlag] = DefaultLiveOpsEventInfo();
    service.SetDefaults(defaults, [](Engine::TaskStatus) { Engine::Debug::Log("RemoteConfig configured and ready!"); });
    Engine::Debug::Log("Fetching data...");
    // Begun without waiting for the SetDefaults callback above.
    service.Fetch(0, [self = Engine::Ref<RemoteValues>(this)](Engine::TaskStatus task) {
        if (RemoteValues* live = self.Get()) live->OnFetched(task);
    });
    auto token = service.onTokenReceived.Add([](const std::string&) {
        // The token is a secret: only its arrival is told.
        Engine::Debug::Log("Received a push registration token.");
    });
    auto message = service.onMessageReceived.Add(
        [](const Engine::PushMessage& m) { Engine::Debug::Log("Received a new message from: " + m.from); });
    // The lambda refers to the shared service directly, so the service must outlive this
    // component. Without the removal in OnDestroy the listeners would stay on it.
    unsubscribe_.push_back([&service, token] { service.onTokenReceived.Remove(token); });
    unsubscribe_.push_back([&service, message] { service.onMessageReceived.Remove(message); });
}

void RemoteValues::OnFetched(Engine::TaskStatus task) {
    // The task status is only logged; what happens next depends on the service's own fetch status
    // below.
    switch (task) {
    case Engine::TaskStatus::Canceled: Engine::Debug::Log("Fetch canceled."); break;
    case Engine::TaskStatus::Faulted: Engine::Debug::Log("Fetch encountered an error."); break;
    case Engine::TaskStatus::Completed: Engine::Debug::Log("Fetch completed successfully!"); break;
    }
    Engine::Analytics& service = Engine::Analytics::Shared();
    Engine::FetchInfo info = service.Info();
    switch (info.lastFetchStatus) {
    case Engine::LastFetchStatus::Success:
        service.Activate([self = Engine::Ref<RemoteValues>(this)](Engine::TaskStatus) {
            if (RemoteValues* live = self.Get()) live->OnActivated();
        });
        break;
    case Engine::LastFetchStatus::Failure:
        // The throttle end time is read only for this reason; other failures get the general
        // message.
        if (info.lastFetchFailureReason == Engine::FetchFailureReason::Throttled)
            Engine::Debug::Log("Fetch throttled until " + TimeText(info.throttledEndTimeMs));
        else
            Engine::Debug::Log("Fetch failed for unknown reason");
        break;
    case Engine::LastFetchStatus::Pending: Engine::Debug::Log("Latest Fetch call still pending."); break;
    }
}

void RemoteValues::OnActivated() {
    Engine::Analytics& service = Engine::Analytics::Shared();
    Engine::Debug::Log("Remote data loaded and ready (last fetch time " + TimeText(service.Info().fetchTimeMs) + ").");
    // Read after activation, so the log shows the values that the readers now get.
    for (const std::string* key :
         {&NewBackgroundFlag, &InterstitilaFlagStorvale, &LiveOpsEventInfoFlag, &LiveOpsEventNameFlag})
        Engine::Debug::Log(*key + ": " + service.GetValue(*key).StringValue());
    // Raised before the flag is set, so on the first fetch a listener that asks WasFetched during
    // the event still gets false. Code that starts later should test WasFetched, since the event
    // is not repeated for it.
    OnFetchCompleate().Raise();
    Fetched() = true;
}

ENGINE_REGISTER(RemoteValues);
