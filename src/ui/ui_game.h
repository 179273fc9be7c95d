// The in-game HUD root: pause and resume, the win and lose panels with the
// level's stars and records, screenshots, the HUD's sliders and texts, and
// the return to the menu. Its two events tell the game when the pause panel
// opens and when the player leaves for the menu.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace Engine {
class Animator;
class DateTime;
class Slider;
class Text;
}  // namespace Engine

namespace Game::UI {

class MenuPanelManager;

class UIGame : public Engine::Component, public GlobalComponent::Singleton<UIGame> {
public:
    static UIGame* Instance() { return InstanceOrNull(); }
    // Set when the level was won or lost; cleared when a HUD is created.
    static bool IsCompleted();

    Engine::KeyCode ScreenshotKey = Engine::KeyCode::Keypad0;
    // The editor's pause key; a device has no editor to break into.
    Engine::KeyCode PauseKey = Engine::KeyCode::KeypadPeriod;
    bool HDScreenshots = false;
    Engine::Ref<MenuPanelManager> PanelManager;
    Engine::Ref<Engine::Animator> GamePanel;
    Engine::Ref<Engine::Animator> PausePanel;
    Engine::Ref<Engine::Animator> LoosePanel;
    Engine::Ref<Engine::Animator> WinPanel;
    // The achievement popup, shown by the achievements.
    Engine::Ref<Engine::GameObject> achievmentUI;
    // Each may be absent.
    Engine::Ref<Engine::Text> Timer;
    Engine::Ref<Engine::Text> Score;
    Engine::Ref<Engine::Slider> ProgeressBar;
    Engine::Ref<Engine::Slider> HpBar;

    Engine::Event<> OnPausePanelOpen;
    Engine::Event<> OnExitInMenu;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

    void SetProgress(float value);
    void SetHP(float value);
    // "mm:ss.f": minutes, seconds and tenths.
    void SetTime(const Engine::DateTime& time);
    void SetScore(int score);

    // Once per scene: pauses and shows the win or the lose panel; a win keeps
    // the level's best stars and makes the next level available.
    void Complete(bool won, int starsCount);
    void Win() { Complete(true, 2); }
    void Loose() { Complete(false, 0); }

    void Pause();
    void Pause(bool isFromRewardBtn);
    void weaponSelectPause();
    void Resume();
    // Asks "Exit game" / "Are you sure?"; yes goes to the menu.
    void ExitInMenu();
    // The shop closed in the game scene: back to the menu without a question.
    void ExitInMenuFromShop();
};

}  // namespace Game::UI
