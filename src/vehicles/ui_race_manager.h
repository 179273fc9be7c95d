// The race's interface: the result table that finishers are added to.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "vehicles/race_manager.h"

namespace Code::Game::Race {

class Racer;

class UiRaceManager : public Engine::Component, public ::Game::GlobalComponent::Singleton<UiRaceManager> {
public:
    Engine::Ref<ResultTableInfoPanel> resultTable;

    static UiRaceManager& Instance() { return RequireInstance("UiRaceManager is not initialized"); }

    void Awake() override { ForceInstance(this); }
    void Fields(Engine::FieldVisitor& v) override { v.Field("resultTable", resultTable); }

    void AddItemToResultTable(const Racer* racer, bool isPlayer) {
        (void)racer;
        if (ResultTableInfoPanel* panel = resultTable.Get()) panel->AddRaceItem(isPlayer);
    }
};

}  // namespace Code::Game::Race
