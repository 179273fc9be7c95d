// The engine fixture plus the long-lived objects the game's start-up scene places.
#pragma once

#include "core/persistant_data.h"
#include "support/engine_fixture.h"

#include <string>

namespace TestSupport {

class GameTest : public EngineTest {
protected:
    // A save store that survives scene loads, as the start-up scene holds it.
    Game::GlobalComponent::PersistantData* MakeSaveStore(const std::string& name = "Store") {
        Engine::GameObject* store = Make(name);
        Engine::DontDestroyOnLoad(store);
        return store->AddComponent<Game::GlobalComponent::PersistantData>();
    }
};

}  // namespace TestSupport
