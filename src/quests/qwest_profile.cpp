/*
 * Passes the quest settings to the typed profile store under the names in QwestProfileListNames,
 * and keeps the arena tutorial state in memory, where a change is announced through an event.
 */
#include "quests/qwest_profile.h"

#include "core/base_profile.h"

namespace Game::GlobalComponent::Qwest {

QwestProfile::StatusDictionary QwestProfile::QwestStatus() {
    return BaseProfile::ResolveValue(QwestProfileListNames[0], StatusDictionary{});
}

void QwestProfile::SetQwestStatus(const StatusDictionary& status) {
    BaseProfile::StoreValue(status, QwestProfileListNames[0]);
}

bool QwestProfile::QwestArrow() { return BaseProfile::ResolveValue(QwestProfileListNames[1], true); }

void QwestProfile::SetQwestArrow(bool on) { BaseProfile::StoreValue(on, QwestProfileListNames[1]); }

void TrainingManager::ClearCompletedTrainingsInfo() { BaseProfile::ClearArray("CompletedTrainingsArray"); }

Engine::Event<ArenaTutorial::TutorialState>& ArenaTutorial::OnChangeState() {
    static Engine::Event<TutorialState> event;
    // The hook is added once, on the first call. SetState comes through here on every change, so a
    // state other than None has its reset hook in place.
    static const bool registered = (Engine::Runtime::AddResetHook([] {
                                        event.Clear();
                                        state = TutorialState::None;
                                    }),
                                    true);
    (void)registered;
    return event;
}

void ArenaTutorial::SetState(TutorialState value) {
    if (value == state) return;
    // Stored before the event is raised, so a listener that calls State() already reads the new
    // value.
    state = value;
    OnChangeState().Raise(value);
}

void ArenaTutorial::ClearAll() { PersistantData::DeleteKey("ArenaTutorial"); }

}  // namespace Game::GlobalComponent::Qwest
