/*
 * Turns two remote values, an event name and a JSON list, into the selected event and answers
 * questions about it. A completed fetch enters at SetCurrentCampain, which stores the name and
 * passes the list to SetXPromoData for parsing. SetCurrentEvent then matches the two, copies the
 * event found, updates the profile and starts the chest download. The date checks and reward
 * methods read that copy, so they depend on a selection having been made; without one they answer
 * none, 0 or the default tower health.
 */
#include "quests/live_ops_events_manager.h"

#include "core/base_profile.h"
#include "platform/text.h"
#include "platform/time/calendar.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "services/remote_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

using Game::GlobalComponent::BaseProfile;

namespace {

// A missing member and one that is not a string both read as empty text.
std::string ReadText(const Engine::Json::Value& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// A number, or decimal text standing for one; "" reads 0.
float ReadNumber(const Engine::Json::Value& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return 0;
    if (it->is_number()) return Engine::Json::ToFloat(it->get<double>());
    if (!it->is_string()) {
        Engine::Debug::LogWarning(std::string("LiveOps event data: ") + name + " is not a number, read as 0");
        return 0;
    }
    const std::string& text = it->get_ref<const std::string&>();
    if (text.empty()) return 0;
    const char* begin = text.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    // The whole text must be consumed: "1.5" reads 1.5, but "12 coins" stops after 12 and reads 0.
    if (end != begin + text.size()) {
        Engine::Debug::LogWarning(std::string("LiveOps event data: ") + name + " is not a number, read as 0");
        return 0;
    }
    return Engine::Json::ToFloat(value);
}

// NaN reads 0; anything beyond the int range stops at its end.
int ClampToInt(double value) {
    // Converting a NaN or an out-of-range double to int is undefined behaviour, so these cases are
    // settled before the cast.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

std::optional<LiveOpsEventInfo> LiveOpsEventInfo::Parse(std::string_view json, std::string* error) {
    std::optional<Engine::Json::Value> doc = Engine::Json::TryParse(json, error, "TVX512_Live_Ops_Event_Info");
    if (!doc) return std::nullopt;
    if (!doc->is_object()) {
        if (error) *error = "the event data is not a JSON object";
        return std::nullopt;
    }
    LiveOpsEventInfo result;
    auto list = doc->find("Live_Ops_Event_Info");
    // An object without the list is still a success with no events; only unreadable text or a
    // non-object returns nullopt.
    if (list == doc->end() || !list->is_array()) return result;
    for (const Engine::Json::Value& entry : *list) {
        LiveOpsEvent event;
        // An entry that is not an object still adds an event with default fields, so the result
        // keeps the length and order of the JSON array.
        if (entry.is_object()) {
            event.Actual_event = ReadText(entry, "Actual_event");
            event.Event_start_date = ReadText(entry, "Event_start_date");
            event.Event_end_date = ReadText(entry, "Event_end_date");
            event.Event_chest = ReadText(entry, "Event_chest");
            event.Event_title = ReadText(entry, "Event_title");
            event.Event_currency_reward = ReadNumber(entry, "Event_currency_reward");
            event.Live_gems_reward = ReadNumber(entry, "Live_gems_reward");
            event.Live_tower_life = ReadNumber(entry, "Live_tower_life");
        }
        result.Live_Ops_Event_Info.push_back(std::move(event));
    }
    return result;
}

void LiveOpsEventsManager::Awake() { ClaimInstance(this, true); }

void LiveOpsEventsManager::Start() {
    if (!IsInstance(this)) return;  // a copy that is going
    // Subscribed even if the values are already here, so a later fetch selects again.
    RemoteValues::OnFetchCompleate().AddFor(this,
                                            [this] { SetCurrentCampain(RemoteValues::GetCurrentLiveOpsEvent()); });
    // Created after the values arrived: the event is selected from them at once.
    if (RemoteValues::WasFetched()) SetCurrentCampain(RemoteValues::GetCurrentLiveOpsEvent());
}

void LiveOpsEventsManager::OnDestroy() {
    // The routine writes to this object's chestSprite, so it must not outlive the manager.
    if (download.IsValid()) StopRoutine(download);
}

void LiveOpsEventsManager::SetCurrentCampain(const std::string& name) {
    // The name has to be stored first, because SetXPromoData leads to SetCurrentEvent, which
    // matches against it.
    currentEventName = name;
    SetXPromoData(RemoteValues::GetCurrentLiveOpsEventInfo());
}

void LiveOpsEventsManager::SetXPromoData(const std::string& json) {
    Engine::Debug::Log("LiveOps event data set...");
    std::string error;
    std::optional<LiveOpsEventInfo> parsed = LiveOpsEventInfo::Parse(json, &error);
    if (!parsed) {
        Engine::Debug::LogError("LiveOps event data cannot be read, no event is selected: " + error);
        info = {};
        return;
    }
    info = std::move(*parsed);
    SetCurrentEvent();
    const LiveOpsEvent* event = SelectedEvent();
    if (!event) return;
    Engine::Debug::Log("Event Start Date: " + event->Event_start_date);
    Engine::Debug::Log("Event End Date: " + event->Event_end_date);
    Engine::Debug::Log("Event Chest: " + event->Event_chest);
    Engine::Debug::Log("Event Title: " + event->Event_title);
    Engine::Debug::Log("Event Currency Reward: " + Engine::TextFormat::ToString(event->Event_currency_reward));
    Engine::Debug::Log("Live Gems Reward: " + Engine::TextFormat::ToString(event->Live_gems_reward));
    Engine::Debug::Log("Live Tower Life: " + Engine::TextFormat::ToString(event->Live_tower_life));
}

void LiveOpsEventsManager::SetCurrentEvent() {
    // No fetch has named an event yet, so there is nothing to match.
    if (!currentEventName) return;
    const LiveOpsEvent* match = nullptr;
    for (const LiveOpsEvent& event : info.Live_Ops_Event_Info)
        if (event.Actual_event == *currentEventName) {
            match = &event;
            break;
        }
    if (!match) return;
    // A copy, because `match` points into `info`, which the next fetch replaces.
    currentEvent = *match;
    const std::string& title = currentEvent->Event_title;
    BaseProfile::StoreTogether([&] {
        bool firstTime = BaseProfile::ResolveValue<bool>(FirstTimeKey, true);
        std::string stored = BaseProfile::ResolveValue<std::string>(CurrentEventKey, "");
        // On the very first event A, both keys become A and no change is reported. When B follows,
        // LastEvent becomes A, CurrentEvent becomes B and eventsChanged is set. Selecting B once
        // more clears the flag and leaves LastEvent at A.
        if (firstTime) {
            BaseProfile::StoreValue(title, LastEventKey);
            BaseProfile::StoreValue(false, FirstTimeKey);
        } else if (stored == title) {
            eventsChanged = false;
        } else {
            BaseProfile::StoreValue(stored, LastEventKey);
            eventsChanged = true;
        }
        BaseProfile::StoreValue(title, CurrentEventKey);
    });
    // An older download that finished late would otherwise overwrite the new event's chest.
    if (download.IsValid()) StopRoutine(download);
    download = StartRoutine(DownloadChest(currentEvent->Event_chest));
}

// Takes the address by value, because the routine outlives the call and uses the text again after
// waiting.
Engine::Routine LiveOpsEventsManager::DownloadChest(std::string url) {
    if (url.empty()) co_return;
    // The address comes from outside: only a plain web address is asked for.
    if (!Engine::IsAllowedWebUrl(url)) {
        Engine::Debug::LogError("Error downloading image: the chest address is not an http or https URL");
        co_return;
    }
    // Released when the routine ends or is stopped, whatever the outcome.
    std::unique_ptr<Engine::WebRequest> request = Engine::WebClient::Shared().GetTexture(url);
    // Capturing `request` by reference works because the local lives in the routine's frame until
    // the routine ends.
    co_await Engine::WaitUntil([&request] { return request->IsDone(); });
    if (request->Result() != Engine::WebResult::Success) {
        Engine::Debug::LogError("Error downloading image: " + request->Error());
        co_return;
    }
    std::optional<Engine::ImageData> image = request->Texture();
    if (!image) {
        Engine::Debug::LogError("Error downloading image: no picture came back");
        co_return;
    }
    // The sprite covers the whole picture, with its pivot in the centre.
    chestSprite = Engine::Sprite::Create(
        url, Engine::Rect(0, 0, static_cast<float>(image->width), static_cast<float>(image->height)),
        Engine::Vector2(0.5f, 0.5f));
}

// Dates and clock are read at each call, so the answer can change without a new fetch. The pointer
// leads to the manager's own copy, which the next selection overwrites.
const LiveOpsEvent* LiveOpsEventsManager::GetCurrentEvent() const {
    const LiveOpsEvent* event = SelectedEvent();
    if (!event || !ShouldEventBegine(*event) || DidEventEnd(event)) return nullptr;
    return event;
}

bool LiveOpsEventsManager::ShouldEventBegine(const LiveOpsEvent& event) {
    std::optional<Engine::DateTime> start = Engine::DateTime::TryParseDay(event.Event_start_date);
    // An unreadable start date counts as not begun.
    return start && Engine::DateTime::Now() > *start;
}

bool LiveOpsEventsManager::DidEventEnd(const LiveOpsEvent* event) {
    if (!event) return true;
    std::optional<Engine::DateTime> end = Engine::DateTime::TryParseDay(event->Event_end_date);
    // The end day itself is excluded: an event from the 10th to the 12th runs through the 10th and
    // 11th. An unreadable end date counts as ended.
    return !end || Engine::DateTime::Now() >= *end;
}

int LiveOpsEventsManager::Reward(float perEnemy) const {
    float enemies = static_cast<float>(BaseProfile::ResolveValue<int32_t>(EventEnemiesKey, 0));
    float product = enemies * perEnemy;
    // With the default rounding mode, 5 kills at 0.5 give 2.5 and pay 2, while 7 kills give 3.5
    // and pay 4.
    return ClampToInt(std::nearbyint(static_cast<double>(product)));
}

int LiveOpsEventsManager::GetCoins() const {
    if (!currentEvent) {
        Engine::Debug::LogWarning("LiveOpsEventsManager: no event selected, the event coins are 0");
        return 0;
    }
    return Reward(currentEvent->Event_currency_reward);
}

int LiveOpsEventsManager::GetGems() const {
    if (!currentEvent) {
        Engine::Debug::LogWarning("LiveOpsEventsManager: no event selected, the event gems are 0");
        return 0;
    }
    return Reward(currentEvent->Live_gems_reward);
}

int LiveOpsEventsManager::GetTowerHeath() const {
    if (!currentEvent) {
        Engine::Debug::LogWarning("LiveOpsEventsManager: no event selected, the tower's health is " +
                                  std::to_string(DefaultTowerHealth));
        return DefaultTowerHealth;
    }
    // A life of 199.9 gives 199. A selected event that omits the field gives 0, not
    // DefaultTowerHealth, which serves only when no event is selected.
    return ClampToInt(std::trunc(static_cast<double>(currentEvent->Live_tower_life)));
}

ENGINE_REGISTER(LiveOpsEventsManager);
