// What the quests keep in the typed profile store ("QwestStatus": the names of
// the quests done for good; "QwestArrow": whether the screen arrow shows the
// marked quest's target), the completed trainings, and the arena tutorial's
// process-wide state with its saved completion flag.
#pragma once

#include "platform/engine.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Game::GlobalComponent::Qwest {

enum class QwestProfileList { QwestStatus = 0, QwestArrow = 1 };
inline constexpr std::array<std::string_view, 2> QwestProfileListNames = {"QwestStatus", "QwestArrow"};

class QwestProfile {
public:
    using StatusDictionary = std::map<std::string, bool>;

    // A missing or unreadable value yields (and stores) an empty dictionary.
    static StatusDictionary QwestStatus();
    static void SetQwestStatus(const StatusDictionary& status);
    // True unless switched off.
    static bool QwestArrow();
    static void SetQwestArrow(bool on);
};

class TrainingManager {
public:
    // Clears the typed-profile array "CompletedTrainingsArray" (one save).
    static void ClearCompletedTrainingsInfo();
};

class ArenaTutorial {
public:
    enum class TutorialState : int32_t { None = 0, ClickTutorial = 1, WinArena = 2, RoulettleClick = 3, End = 4 };

    static TutorialState State() { return state; }
    // A different value is stored and announced.
    static void SetState(TutorialState value);
    static Engine::Event<TutorialState>& OnChangeState();

    // Removes the save-store key "ArenaTutorial" (not saved by itself).
    static void ClearAll();

private:
    static inline TutorialState state = TutorialState::None;
};

}  // namespace Game::GlobalComponent::Qwest
