// The remotely scheduled live event: which event is on and the descriptions
// of all events come from two remote configuration values; the manager picks
// the current event's description, remembers in the profile which event was
// seen last, downloads the event's chest picture, answers whether the event
// runs now, and turns the saved kill count of the tower scene into rewards.
// One manager survives scene loads.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Sprite;
}

// One event's description, read from the remote JSON by field name.
struct LiveOpsEvent {
    std::string Actual_event;
    // "dd-MM-yyyy"; any other form makes the event not current.
    std::string Event_start_date;
    std::string Event_end_date;
    // The chest picture's address; empty for none.
    std::string Event_chest;
    std::string Event_title;
    float Event_currency_reward = 0;
    float Live_gems_reward = 0;
    float Live_tower_life = 0;
};

struct LiveOpsEventInfo {
    std::vector<LiveOpsEvent> Live_Ops_Event_Info;

    // Members map to fields by name; a missing member keeps its default.
    // Numbers may also be written as decimal text ("" reads 0). Empty, with
    // the reason, when the text is not a JSON object.
    static std::optional<LiveOpsEventInfo> Parse(std::string_view json, std::string* error = nullptr);
};

enum class EventCurrency : int32_t { EventCoin = 0 };
enum class EventWeapons : int32_t { EventGlock = 0, EventMagnum = 1, EventUzi = 2, EventAK47 = 3, EventKpm = 4 };

class LiveOpsEventsManager : public Engine::Component, public Game::GlobalComponent::Singleton<LiveOpsEventsManager> {
public:
    // Typed-profile keys of this manager.
    static constexpr const char* FirstTimeKey = "FirstTime";
    static constexpr const char* CurrentEventKey = "CurrentEvent";
    static constexpr const char* LastEventKey = "LastEvent";
    static constexpr const char* EventEnemiesKey = "EventEnemies";
    // What the tower scene gets when no event was selected at all: the
    // built-in default event's tower life.
    static constexpr int DefaultTowerHealth = 200;

    static LiveOpsEventsManager* instance() { return InstanceOrNull(); }

    // Cleared by the menu after its first live-event check of the run.
    bool FirstRun = true;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SetCurrentCampain(const std::string& name);
    void SetXPromoData(const std::string& json);
    void SetCurrentEvent();

    // The selected event when it has begun and not ended; else none.
    const LiveOpsEvent* GetCurrentEvent() const;
    // Strictly later than the start day's local midnight.
    static bool ShouldEventBegine(const LiveOpsEvent& event);
    // From the end day's local midnight on; true for no event.
    static bool DidEventEnd(const LiveOpsEvent* event);

    // The saved kills times the reward, halves to even, within the int range.
    int GetCoins() const;
    int GetGems() const;
    // The tower life truncated towards zero, within the int range.
    int GetTowerHeath() const;
    Engine::Sprite* GetEventChest() const { return chestSprite.get(); }
    bool DidEventsChange() const { return eventsChanged; }

    const LiveOpsEventInfo& EventsInfo() const { return info; }
    // The event selected at the last fetch, running or not.
    const LiveOpsEvent* SelectedEvent() const { return currentEvent ? &*currentEvent : nullptr; }
    const std::optional<std::string>& CurrentEventName() const { return currentEventName; }
    bool Downloading() const { return download.IsValid() && !download.IsFinished(); }

private:
    Engine::Routine DownloadChest(std::string url);
    int Reward(float perEnemy) const;

    LiveOpsEventInfo info;
    // None until the remote fetch has completed.
    std::optional<std::string> currentEventName;
    std::optional<LiveOpsEvent> currentEvent;
    std::unique_ptr<Engine::Sprite> chestSprite;
    bool eventsChanged = false;
    Engine::RoutineHandle download;
};
