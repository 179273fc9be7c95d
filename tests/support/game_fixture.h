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

// The bundled content, with its "Game" scene (or another) loaded after the
// long-lived objects of world.json's "bootstrap" list, as the runner starts a
// chosen scene.
class BundledGameTest : public GameTest {
protected:
    Engine::RuntimeSettings Settings() const override {
        Engine::RuntimeSettings s;
        s.contentFolder = OVERCITY_BUNDLED_CONTENT;
        return s;
    }
    void LoadBundledGame(const std::string& scene = "Game") {
        for (const auto& entry : Rt().WorldSettings()["bootstrap"]) {
            const std::string name = entry.get<std::string>();
            Engine::GameObject* made = Engine::Instantiate(Engine::LoadTemplate(name));
            made->SetName(name);
            Engine::DontDestroyOnLoad(made);
        }
        Rt().LoadSceneNow(scene, Engine::LoadSceneMode::Single);
    }
};

}  // namespace TestSupport
