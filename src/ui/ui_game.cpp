#include "ui/ui_game.h"

#include "core/constants.h"
#include "core/gameplay_utils.h"
#include "platform/audio.h"
#include "platform/time/calendar.h"
#include "platform/ui.h"
#include "services/ads_manager.h"
#include "ui/levels_profile.h"
#include "ui/menu_panel_manager.h"
#include "ui/universal_yes_no_panel.h"
#include "ui/winner_stars_controller.h"

#include <cstdio>

namespace Game::UI {

using GlobalComponent::GameplayUtils;

namespace {
bool& Completed() {
    static bool completed = false;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { completed = false; }), true);
    (void)resetRegistered;
    return completed;
}

void PlayAudioOf(Engine::Animator* panel) {
    if (!panel) return;
    if (auto* audio = panel->GetComponent<Engine::AudioSource>()) audio->Play();
}

void GoToMenu(UIGame& hud) {
    hud.OnExitInMenu.Raise();
    Engine::Sleeper::SleepMilliseconds(500);
    Engine::SceneManager::LoadScene(Constants::SceneName(Constants::Scenes::Menu));
}
}  // namespace

bool UIGame::IsCompleted() { return Completed(); }

void UIGame::Fields(Engine::FieldVisitor& v) {
    v.Field("ScreenshotKey", ScreenshotKey);
    v.Field("PauseKey", PauseKey);
    v.Field("HDScreenshots", HDScreenshots);
    v.Field("PanelManager", PanelManager);
    v.Field("GamePanel", GamePanel);
    v.Field("PausePanel", PausePanel);
    v.Field("LoosePanel", LoosePanel);
    v.Field("WinPanel", WinPanel);
    v.Field("achievmentUI", achievmentUI);
    v.Field("Timer", Timer);
    v.Field("Score", Score);
    v.Field("ProgeressBar", ProgeressBar);
    v.Field("HpBar", HpBar);
}

void UIGame::Awake() {
    ForceInstance(this);
    GameplayUtils::ResumeGame();
    Completed() = false;
}

void UIGame::Update() {
    if (Engine::Input::GetKeyDown(ScreenshotKey)) GameplayUtils::PerformScreenshot(HDScreenshots ? 2 : 1);
    // PauseKey breaks into the editor's pause; there is none outside the editor.
}

void UIGame::SetProgress(float value) {
    if (Engine::Slider* bar = ProgeressBar.Get()) bar->SetValue(value);
}

void UIGame::SetHP(float value) {
    if (Engine::Slider* bar = HpBar.Get()) bar->SetValue(value);
}

void UIGame::SetTime(const Engine::DateTime& time) {
    Engine::Text* text = Timer.Get();
    if (!text) return;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d.%d", time.Minute(), time.Second(), time.Millisecond() / 100);
    text->SetText(buffer);
}

void UIGame::SetScore(int score) {
    if (Engine::Text* text = Score.Get()) text->SetText(std::to_string(score));
}

void UIGame::Complete(bool won, int starsCount) {
    if (Completed()) return;
    Completed() = true;
    GameplayUtils::PauseGame();
    MenuPanelManager* panels = PanelManager.Get();
    if (!won) {
        if (panels) panels->OpenPanel(LoosePanel.Get());
        PlayAudioOf(LoosePanel.Get());
        return;
    }
    if (panels) panels->OpenPanel(WinPanel.Get());
    PlayAudioOf(WinPanel.Get());
    if (Engine::Animator* win = WinPanel.Get())
        if (auto* stars = win->GetComponentInChildren<WinnerStarsController>(true)) stars->SetStarts(starsCount);
    int level = MApplication::CurrentLevel();
    LevelInfo record = LevelsProfile::GetLevelInfo(level);
    if (record.StarsCount < starsCount) {
        record.StarsCount = starsCount;
        LevelsProfile::SetLevelInfo(level, record);
    }
    if (!LevelsProfile::GetLevelInfo(level + 1).IsAvailable) LevelsProfile::SetLevelInfo(level + 1, {0, true});
}

void UIGame::Pause() {
    OnPausePanelOpen.Raise();
    GameplayUtils::PauseGame();
}

void UIGame::Pause(bool) { Pause(); }

void UIGame::weaponSelectPause() {
    OnPausePanelOpen.Raise();
    AdsManager::ShowFullscreenAd(gameObject().Name());
    GameplayUtils::PauseGame();
}

void UIGame::Resume() { GameplayUtils::ResumeGame(); }

void UIGame::ExitInMenu() {
    UniversalYesNoPanel* panel = UniversalYesNoPanel::Instance();
    if (!panel) {
        Engine::Debug::LogWarning("UIGame: no yes/no panel to ask whether to leave for the menu");
        return;
    }
    panel->DisplayOffer(
        std::string("Exit game"), "Are you sure?",
        [self = Engine::Ref<UIGame>(this)] {
            UIGame* hud = self.Get();
            if (!hud) return;
            GoToMenu(*hud);
            Constants::FromGame() = true;
        },
        nullptr, false);
}

void UIGame::ExitInMenuFromShop() { GoToMenu(*this); }

ENGINE_REGISTER(UIGame, {
    t.methods["Win"] = ENGINE_METHOD(UIGame, Win);
    t.methods["Loose"] = ENGINE_METHOD(UIGame, Loose);
    t.methods["Pause"] = [](Engine::Component& c) { static_cast<UIGame&>(c).Pause(); };
    t.methods["weaponSelectPause"] = ENGINE_METHOD(UIGame, weaponSelectPause);
    t.methods["Resume"] = ENGINE_METHOD(UIGame, Resume);
    t.methods["ExitInMenu"] = ENGINE_METHOD(UIGame, ExitInMenu);
});

}  // namespace Game::UI
