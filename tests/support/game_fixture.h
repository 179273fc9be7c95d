// The engine fixture plus the long-lived objects the game's start-up scene places.
#pragma once

#include "ai/factions_manager.h"
#include "core/persistant_data.h"
#include "player/player.h"
#include "player/player_manager.h"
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
    // A factions manager that reads `data` when it wakes.
    FactionsManager* MakeFactions(FactionData* data) {
        Engine::GameObject* go = Make("Factions");
        go->SetActive(false);
        FactionsManager* factions = go->AddComponent<FactionsManager>();
        factions->factionData = data;
        go->SetActive(true);
        return factions;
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

// The bundled "Game" played until its objects have woken and started, with
// its hero: the set-up of the tests of the game scene's own content.
class BundledHeroTest : public BundledGameTest {
protected:
    void StartGame(int frames = 30) {
        LoadBundledGame();
        PlayToTheHero(frames);
    }
    // Plays `frames` steps of 0.02 s and finds the scene's hero; for a test
    // that adds to the loaded scene before its first frame.
    void PlayToTheHero(int frames) {
        Frames(frames, 0.02);
        hero = PlayerManager::Instance()->Player();
        ASSERT_NE(hero, nullptr) << "the game scene has no hero";
    }
    Player* hero = nullptr;
};

}  // namespace TestSupport
