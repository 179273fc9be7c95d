// The process-wide counters of the score modes: how long the survival run has
// lasted and which arena wave is on, each with its best result and its table.
#pragma once

#include "platform/engine.h"
#include "quests/game_mode.h"
#include "quests/result_table.h"

#include <memory>

namespace Vorlan::GameModes {

class SurvivalTimer {
public:
    static constexpr const char* SurvivalResultKey = "SurvivalKey";
    static constexpr float SurvivalDefaultValue = 0;
    static PlayerInfo& SurvivalPlayerInfo();

    static float& StartedTime();
    static bool& IsStarted();
    // While started: game time since the start; else 0.
    static float CurrentTime();
    // While started and later than the start: the whole seconds since; else 0.
    static int CurrentTimeToInt();
    // Starts (or restarts) from now.
    static void Start();
    // Stops; the seconds run, 0 when it was not started. A positive run is scored.
    static float Stop();
    // Offers the whole seconds as a result, rebuilds the table and shows it.
    static void ResultHandler(float t);
    // A fresh table of the seed lines plus the player's best line. Without
    // seed lines the current table takes the line; without either nothing
    // changes.
    static void UpdateTable();

    static ResultTable* Table();
    static void SetTable(std::shared_ptr<ResultTable> table);
    // Keeps a copy of the table's lines as the seed and makes the table current.
    static std::shared_ptr<ResultTable> InitTable(std::shared_ptr<ResultTable> table);
    // Deletes the best; the table goes back to the seed lines.
    static void Clear();
    static Engine::Event<>& OnTableUpdate();
};

class SurvivalTimerInterpreter : public RuleInterpreter {
public:
    const char* KindName() const override { return "SurvivalTimerInterpreter"; }
    void RuleBegin() override;
    void RuleRestart() override;
    void RuleEnd() override;
    void StopTimer();
};

class ArenaWave {
public:
    static constexpr const char* WaveResultKey = "WaveKey";
    static constexpr float WaveDefaultValue = 0;
    static PlayerInfo& WavePlayerInfo();

    // The wave number, counted from 0; -1 after Reset.
    static int Number();
    static void Reset();
    static void Next();
    // Raised on every change of the number.
    static Engine::Event<int>& OnNumberUpdate();

    static ResultTable* Table();
    static void SetTable(std::shared_ptr<ResultTable> table);
    // Copies the table as the seed, adds the player's best line to the table
    // itself and makes it current.
    static std::shared_ptr<ResultTable> InitTable(std::shared_ptr<ResultTable> table);
    static void Clear();
    // Offers the wave number as a result, rebuilds the table and shows it.
    static void SaveCurrentValue();
    static void UpdateTable();
    static Engine::Event<>& OnTableUpdate();
};

}  // namespace Vorlan::GameModes
