/*
 * Holds one state object for the run and hands out references to its fields, so reading and
 * writing use the same accessor. The reset hook assigns fresh values into that object, so
 * references already handed out stay valid.
 */
#include "core/constants.h"

#include "platform/engine.h"

namespace {

struct RunState {
    bool fromGame = false;
    int currentLevel = 1;
    Constants::MenuState menuState = Constants::MenuState::None;
};

RunState& State() {
    static RunState state;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { state = RunState{}; }), true);
    (void)resetRegistered;
    return state;
}

}  // namespace

std::string Constants::SceneName(Scenes scene) {
    switch (scene) {
    case Scenes::Menu: return "Menu";
    case Scenes::Game: return "Game";
    case Scenes::PerformanceDetecting: return "PerformanceDetecting";
    case Scenes::RaceCity: return "RaceCity";
    case Scenes::GameTower: return "GameTower";
    }
    // A number outside the enum, such as 7, yields an empty name.
    return {};
}

bool& Constants::FromGame() { return State().fromGame; }
int& MApplication::CurrentLevel() { return State().currentLevel; }
Constants::MenuState& MApplication::MenuState() { return State().menuState; }
