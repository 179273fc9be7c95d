// The runner's account of the road of one shot, told from the game's own
// records as they happen: the quest's question and answer, the fire button
// and its slot, the recorded attack, each of the hero's shots with the
// shooting state's hook and the cast through the crosshair, the hits and the
// alarms they raise, the crimes and the wanted stars, the deaths, the
// experience booked and the quest's tasks, one line each, marked "road".
#pragma once

#include "platform/json.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace App {

class RoadAccount {
public:
    explicit RoadAccount(std::FILE* out = stdout);
    ~RoadAccount();
    RoadAccount(const RoadAccount&) = delete;
    RoadAccount& operator=(const RoadAccount&) = delete;

private:
    void Tell(std::string_view kind, const Engine::Json::Value& r);
    void Say(const std::string& text) const;

    std::FILE* out_;
    int sink_ = 0;
    // The normalised time of the last hook, for the shot it fires.
    double hookAt_ = -1;
};

}  // namespace App
