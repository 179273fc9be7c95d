// What the application core needs of the quest subsystem so far: the quest
// profile names, the completed trainings, and the arena tutorial flag. The quest issue completes these in place.
#pragma once

#include <array>
#include <string_view>

namespace Game::GlobalComponent::Qwest {

enum class QwestProfileList { QwestStatus = 0, QwestArrow = 1 };
inline constexpr std::array<std::string_view, 2> QwestProfileListNames = {"QwestStatus", "QwestArrow"};

class TrainingManager {
public:
    // Clears the typed-profile array "CompletedTrainingsArray" (one save).
    static void ClearCompletedTrainingsInfo();
};

class ArenaTutorial {
public:
    // Removes the save-store key "ArenaTutorial" (not saved by itself).
    static void ClearAll();
};

}  // namespace Game::GlobalComponent::Qwest
