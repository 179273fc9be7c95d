// Leaderboards of the scored modes: a table of invented competitors plus the
// player's line, the asset that seeds it, the per-mode best result kept in
// the save store, and the interpreters that publish a mode's table.
#pragma once

#include "platform/engine.h"
#include "quests/game_mode.h"

#include <memory>
#include <string>
#include <vector>

namespace Vorlan::GameModes {

struct ResultLine {
    std::string Name;
    float Result = 0;
    ResultLine() = default;
    ResultLine(std::string name, float result) : Name(std::move(name)), Result(result) {}
    void Fields(Engine::FieldVisitor& v) {
        v.Field("Name", Name);
        v.Field("Result", Result);
    }
};

// Orders lines by Result alone.
struct ResultLineComparer {
    static const ResultLineComparer Instance;
    bool operator()(const ResultLine& a, const ResultLine& b) const { return a.Result < b.Result; }
};

// Lines always ascending by Result. Normal: higher is better, the best line is
// last; inverse: lower is better, the best line is first.
class ResultTable {
public:
    ResultTable(int maxCount, bool invers) : m_MaxCount(maxCount), m_Invers(invers) {}
    // Sorted; the surplus worst lines beyond maxCount are dropped.
    ResultTable(int maxCount, std::vector<ResultLine> lines, bool invers);
    // Sorted; keeps as many lines as given.
    ResultTable(std::vector<ResultLine> lines, bool invers);

    bool IsInvers() const { return m_Invers; }
    int MaxCount() const { return m_MaxCount; }
    std::vector<ResultLine> ResultLines() const { return m_ResultLines; }
    const std::vector<ResultLine>& Lines() const { return m_ResultLines; }

    // At the position a binary search by Result gives (an equal line it hits,
    // else the insertion point); then the worst line goes when over the count.
    void Add(const ResultLine& line);
    void AddRange(const std::vector<ResultLine>& lines);
    bool CanAdd(float value) const;

    Engine::Event<> OnLinesUpdate;

private:
    // The classic search: the index of an equal line it meets first, else
    // the insertion point.
    size_t SearchPosition(float value) const;
    void Trim();

    int m_MaxCount;
    bool m_Invers;
    std::vector<ResultLine> m_ResultLines;
};

class ResultTableObject : public Engine::Asset {
public:
    const char* KindName() const override { return "ResultTableObject"; }
    void Fields(Engine::FieldVisitor& v) override {
        v.Field("m_Invers", m_Invers);
        v.Field("m_ResultLines", m_ResultLines);
    }
    std::shared_ptr<ResultTable> GetResultTable() const {
        return std::make_shared<ResultTable>(m_ResultLines, m_Invers);
    }

    bool m_Invers = false;
    std::vector<ResultLine> m_ResultLines;
};

// The best result of one mode, one number under its key in the save store.
class PlayerInfo {
public:
    PlayerInfo(std::string key, float defaultValue) : m_InfoKey(std::move(key)), m_DefaultValue(defaultValue) {}

    const std::string& Key() const { return m_InfoKey; }
    float Value() const;
    // Stored and saved at once; without a save store nothing is stored.
    void SetValue(float value);
    void CheckResult(float result, bool inverse);
    // Deletes the stored value (the store is not saved).
    void Clear();

    Engine::Event<> OnValueUpdate;

    static const std::string& PlayerName();
    static float LastResult();
    static void SetLastResult(float value);
    static bool LastIsRecord();
    static ResultTable* CurrentTable();
    // The table stays alive while it is current.
    static void SetCurrentTable(std::shared_ptr<ResultTable> table);
    static Engine::Event<>& OnChangeLastResult();
    static Engine::Event<>& OnTableUpdate();

private:
    static void TableUpdateHandler();

    std::string m_InfoKey;
    float m_DefaultValue;
};

class ResultTableInterpreter : public RuleInterpreter {
public:
    Engine::Ref<ResultTableObject> DefaultResultTable;

    void Fields(Engine::FieldVisitor& v) override { v.Field("DefaultResultTable", DefaultResultTable); }
    // Made from DefaultResultTable on first use and kept.
    std::shared_ptr<::Vorlan::GameModes::ResultTable> ResultTable();
    void RuleBegin() override;
    // Drops the current table only while it is still this interpreter's own.
    void RuleEnd() override;

private:
    std::shared_ptr<::Vorlan::GameModes::ResultTable> m_ResultTable;
};

class SurvivalResultTableInterpreter : public ResultTableInterpreter {
public:
    const char* KindName() const override { return "SurvivalResultTableInterpreter"; }
    void OnEnable() override;
};

class WaveResultTableInterpreter : public ResultTableInterpreter {
public:
    const char* KindName() const override { return "WaveResultTableInterpreter"; }
    void OnEnable() override;
};

}  // namespace Vorlan::GameModes
