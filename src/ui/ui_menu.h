// The menu scene's root: it counts the menu's starts, picks the background
// remote configuration asks for, starts a new game that wipes the progress,
// quits, and shows a short cover when the player comes back from a game.
// MenuPreSetter opens the menu on the level list when the player returns
// from a level.
#pragma once

#include "platform/engine.h"

namespace Engine {
class Animator;
}

namespace Game::GlobalComponent {
class LoadSceneController;
}

namespace Game::UI {

class MenuPanelManager;

class UIMenu : public Engine::Component {
public:
    static constexpr const char* LaunchCountKey = "appLaunchCount";
    static constexpr float LoadBackSeconds = 1;

    // The cover shown briefly after returning from a game; may be absent.
    Engine::Ref<Engine::GameObject> LoadBack;
    int appLaunchCount = 0;
    Engine::Ref<MenuPanelManager> PanelManager;
    Engine::Ref<GlobalComponent::LoadSceneController> SceneController;
    Engine::Ref<Engine::Animator> LoadingPanel;
    Engine::Ref<Engine::GameObject> Background1;
    Engine::Ref<Engine::GameObject> Background2;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void OnEnable() override;

    // "New Game": yes wipes the progress and loads the game.
    void StartNewGame();
    void CloseApplication();
    void CloseLoadBack();
    void showRateUs() {}
};

class MenuPreSetter : public Engine::Component {
public:
    Engine::Ref<::Game::UI::MenuPanelManager> MenuPanelManager;
    Engine::Ref<Engine::Animator> LevelsPanel;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
};

}  // namespace Game::UI
