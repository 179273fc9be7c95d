/*
 * Writes a run's events to a file as lines of JSON, each stamped with the frame and time at which
 * it is written. The constructor opens the file and, only if that worked, subscribes lambdas to
 * the record sink, the log sink, scene loads and unloads, and input steps; all of them end in
 * Write. Each scene load also looks for a quest hub to listen to. The lambdas hold a bare `this`,
 * so the log must outlive its subscriptions.
 */
#include "app/event_log.h"

#include "platform/event_record.h"
#include "platform/input.h"
#include "platform/log.h"
#include "player/hit_entity.h"
#include "quests/game_event_manager.h"

namespace App {
namespace {

using Game::GlobalComponent::Qwest::GameEventManager;
using Game::GlobalComponent::Qwest::SuicideAchievment;
using Game::Vehicle::DrivableVehicle;

const char* LevelName(Engine::LogLevel level) {
    switch (level) {
    case Engine::LogLevel::Info: return "info";
    case Engine::LogLevel::Warning: return "warning";
    case Engine::LogLevel::Error: return "error";
    }
    // Reached only by a value that no case names; it is then logged as the gravest level.
    return "error";
}

// A null entity gives an empty name, so a death without a killer is still recorded.
std::string NameOf(const HitEntity* entity) { return entity ? entity->gameObject().Name() : std::string(); }

Engine::Json::Value Point(Engine::Vector3 p) { return Engine::Json::Value::array({p.x, p.y, p.z}); }

}  // namespace

EventLog::EventLog(const std::string& path, Echo echo) : echo_(std::move(echo)) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_) Listen();
}

EventLog::~EventLog() {
    // Every removal comes before the file is closed, so these sources cannot call Write on a
    // closed file.
    Engine::EventRecord::RemoveSink(recordSink_);
    Engine::Debug::RemoveSink(logSink_);
    Engine::SceneManager::sceneLoaded().Remove(loaded_);
    Engine::SceneManager::sceneUnloaded().Remove(unloaded_);
    Engine::InputScript::stepApplied().Remove(step_);
    if (file_) std::fclose(file_);
}

void EventLog::Write(std::string_view kind, const Engine::Json::Value& fields) {
    if (!file_) return;
    Engine::Json::Value line = {
        {"frame", Engine::Time::FrameCount()}, {"time", Engine::Time::TimeSinceStartAsDouble()}, {"event", kind}};
    // The stamp wins: a field named "frame", "time" or "event" is dropped. Anything but an object
    // adds no fields.
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (!line.contains(it.key())) line[it.key()] = it.value();
    // Indent -1 keeps the record on one line, and bytes that are not valid UTF-8 are replaced
    // where the default handler would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    if (echo_) echo_(text);
}

void EventLog::Listen() {
    recordSink_ = Engine::EventRecord::AddSink(
        [this](std::string_view kind, const Engine::Json::Value& fields) { Write(kind, fields); });
    logSink_ = Engine::Debug::AddSink([this](const Engine::LogEntry& e) {
        Write("log", {{"level", LevelName(e.level)}, {"text", e.text}});
    });
    loaded_ = Engine::SceneManager::sceneLoaded().Add([this](Engine::Scene s, Engine::LoadSceneMode mode) {
        Write("scene", {{"loaded", s.Name()}, {"additive", mode == Engine::LoadSceneMode::Additive}});
        // A loaded scene may have brought a new hub.
        ListenToHub();
    });
    unloaded_ = Engine::SceneManager::sceneUnloaded().Add([this](Engine::Scene s) {
        // Unloading a scene without a name leaves no record.
        if (!s.Name().empty()) Write("scene", {{"unloaded", s.Name()}});
    });
    step_ = Engine::InputScript::stepApplied().Add([this](const std::string& step) {
        // The step is parsed so that it nests as JSON, not as a quoted string.
        Write("input", {{"step", Engine::Json::Parse(step, "input step")}});
    });
}

// The quest hub belongs to its scene, and so do these listeners: they go
// with the hub.
void EventLog::ListenToHub() {
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    // An additive load can find the same hub again; subscribing twice would write each game event
    // twice.
    if (!hub || hub == hub_.Get()) return;
    hub_ = Engine::Ref<GameEventManager>(hub);
    hub->NpcKilledEvent.Add([this](Engine::Vector3 at, Faction faction, HitEntity* victim, HitEntity* killer) {
        Write("game", {{"name", "NpcKilled"},
                       {"victim", NameOf(victim)},
                       {"faction", ::NameOf(faction)},
                       {"killer", NameOf(killer)},
                       {"position", Point(at)}});
    });
    hub->PlayerDeadEvent.Add([this](SuicideAchievment::DethType type) {
        Write("game", {{"name", "PlayerDead"}, {"type", static_cast<int>(type)}});
    });
    hub->PickUpCollectionEvent.Add([this](const std::string& what) {
        Write("game", {{"name", "PickUpCollection"}, {"item", what}});
    });
    hub->GetLevelEvent.Add([this](int level) { Write("game", {{"name", "GetLevel"}, {"level", level}}); });
    hub->GetShopEvent.Add([this] { Write("game", {{"name", "GetShop"}}); });
    hub->GetIntoVehicle.Add([this](DrivableVehicle*) { Write("game", {{"name", "GetIntoVehicle"}}); });
    hub->GetOutVehicleEvent.Add([this](DrivableVehicle*) { Write("game", {{"name", "GetOutVehicle"}}); });
}

}  // namespace App
