#include "vehicles/ui_race_manager.h"

namespace Code::Game::Race {

ENGINE_REGISTER(UiRaceManager);

}  // namespace Code::Game::Race
