// The runner's event log: one JSON object per line, in the order things
// happen, each with the frame and game time: the run's settings, scene loads,
// input steps, every line of the game's log, the game events the quest hub
// raises, and every record the game adds through Engine::EventRecord (hits,
// deaths, alarms, crimes, saves, quests and their questions, buttons and
// input slots, and whatever later code records). Each record's frame is
// the number of frames run when it happened. A run
// with the same content, seed, script and clock writes the same bytes.
#pragma once

#include "platform/engine.h"
#include "platform/json.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Game::GlobalComponent::Qwest {
class GameEventManager;
}

namespace App {

class EventLog {
public:
    // Each record as it is written, for the console; may be empty.
    using Echo = std::function<void(const std::string& line)>;

    // Opens (truncates) the file; Ok() tells whether it could.
    EventLog(const std::string& path, Echo echo);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    bool Ok() const { return file_ != nullptr; }
    void Write(std::string_view kind, const Engine::Json::Value& fields);

private:
    void Listen();
    void ListenToHub();

    std::FILE* file_ = nullptr;
    Echo echo_;
    int recordSink_ = 0;
    int logSink_ = 0;
    Engine::ListenerId loaded_ = 0, unloaded_ = 0, step_ = 0;
    Engine::Ref<Game::GlobalComponent::Qwest::GameEventManager> hub_;
};

}  // namespace App
