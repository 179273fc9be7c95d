// The race circuit's placed checkpoint nodes, in the order a race visits them.
#pragma once

#include "platform/engine.h"

#include <vector>

namespace Code::Game::Race::RaceTrackManager {

class RaceTrackPointClick : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::GameObject>> raceNodesList;

    void Fields(Engine::FieldVisitor& v) override { v.Field("raceNodesList", raceNodesList); }
    const std::vector<Engine::Ref<Engine::GameObject>>& GetRaceNodesList() const { return raceNodesList; }
};

}  // namespace Code::Game::Race::RaceTrackManager
