/*
 * Flattens the rule assets of a mode into the ordered, duplicate-free interpreter list that
 * running code walks. AppendInterpreters does this both for the list cached in a GameMode and for
 * the one a RunningGameMode takes at construction; a random getter picks a mode from its own list.
 */
#include "quests/game_mode.h"

#include <algorithm>

namespace Vorlan::GameModes {

ENGINE_REGISTER(Rule);
ENGINE_REGISTER(GameMode);
ENGINE_REGISTER(RandomGameModeGetter);

std::vector<RuleInterpreter*> Rule::RuleInterpreters() const {
    std::vector<RuleInterpreter*> out;
    out.reserve(m_RuleInterpreters.size());
    for (const auto& r : m_RuleInterpreters) out.push_back(r.Get());
    return out;
}

std::vector<Rule*> GameMode::Rules() const {
    std::vector<Rule*> out;
    out.reserve(m_rules.size());
    for (const auto& r : m_rules) out.push_back(r.Get());
    return out;
}

void AppendInterpreters(const GameMode& mode, std::vector<Engine::Ref<RuleInterpreter>>& list) {
    for (const auto& ruleRef : mode.m_rules) {
        const Rule* rule = ruleRef.Get();
        if (!rule) continue;
        for (const auto& interpreterRef : rule->m_RuleInterpreters) {
            RuleInterpreter* interpreter = interpreterRef.Get();
            if (!interpreter) continue;
            auto same = [interpreter](const Engine::Ref<RuleInterpreter>& r) { return r.Get() == interpreter; };
            // Compared against the whole list, including what the caller put in: rules [a, b] and
            // [b, c] give a, b, c.
            if (std::none_of(list.begin(), list.end(), same)) list.emplace_back(interpreter);
        }
    }
}

const std::vector<Engine::Ref<RuleInterpreter>>& GameMode::Interpreters() {
    // The flag marks the list as built even when it is empty; later edits to m_rules do not show
    // in it.
    if (!interpretersBuilt_) {
        AppendInterpreters(*this, m_Interpreters);
        interpretersBuilt_ = true;
    }
    return m_Interpreters;
}

RunningGameMode::RunningGameMode(const GameMode* mode) {
    if (mode) AppendInterpreters(*mode, m_interpreters);
}

GameMode* RandomGameModeGetter::GetGameMode() {
    if (m_Modes.empty()) return nullptr;
    int index = Engine::Random::Range(0, static_cast<int>(m_Modes.size()));
    return m_Modes[static_cast<size_t>(index)].Get();
}

}  // namespace Vorlan::GameModes
