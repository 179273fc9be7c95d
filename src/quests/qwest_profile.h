// What the application core needs of the quest subsystem so far: the quest
// profile names, the completed trainings, the arena tutorial flag and the
// game-event hub's level event. The quest issue completes these in place.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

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

// The hub's receiver of game events.
class GameEvent {
public:
    virtual ~GameEvent() = default;
    // The receiver does not forward level-ups to the quests.
    virtual void GetLevelEvent(int) {}
};

class GameEventManager : public Engine::Component, public Singleton<GameEventManager> {
public:
    static GameEventManager& Instance() { return RequireInstance("GameEventManager is not initialized"); }

    GameEvent Event;
    // Raised after the receiver's operation of the same name (achievements listen).
    Engine::Event<int> GetLevelEvent;

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
};

}  // namespace Game::GlobalComponent::Qwest
