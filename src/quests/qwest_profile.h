// The quest subsystem's saved state that the application core resets: the
// quest profile names, the completed trainings and the arena tutorial flag.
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
