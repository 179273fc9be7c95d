/*
 * Runs the menu scene from its start-up to the player's choice to begin a new game or quit. Start
 * counts the launch and picks a background, and OnEnable prepares ads and covers a return from a
 * game. New game and quit only ask a question: the work sits in callbacks that the shared yes/no
 * dialog runs later. MenuPreSetter uses a one-shot state to choose the first panel.
 */
#include "ui/ui_menu.h"

#include "core/constants.h"
#include "core/load_scene_controller.h"
#include "core/persistant_data.h"
#include "platform/ads.h"
#include "services/files_ads_manager.h"
#include "services/remote_values.h"
#include "ui/menu_panel_manager.h"
#include "ui/universal_yes_no_panel.h"

namespace Game::UI {

using GlobalComponent::PersistantData;

void UIMenu::Fields(Engine::FieldVisitor& v) {
    v.Field("LoadBack", LoadBack);
    v.Field("PanelManager", PanelManager);
    v.Field("SceneController", SceneController);
    v.Field("LoadingPanel", LoadingPanel);
    v.Field("Background1", Background1);
    v.Field("Background2", Background2);
}

void UIMenu::Start() {
    // A stored count of 4 becomes 5 and is saved at once, so it does not depend on a later save.
    appLaunchCount = PersistantData::GetInt(LaunchCountKey) + 1;
    PersistantData::SetInt(LaunchCountKey, appLaunchCount);
    PersistantData::Save();
    Engine::Debug::Log("App Launch Count: " + std::to_string(PersistantData::GetInt(LaunchCountKey)));
    // The two backgrounds get opposite states, so one flag decides which of them is visible.
    bool newBackground = RemoteValues::IsMainMenuBackgroundFlagActive();
    if (Engine::GameObject* back = Background2.Get()) back->SetActive(newBackground);
    if (Engine::GameObject* back = Background1.Get()) back->SetActive(!newBackground);
}

void UIMenu::OnEnable() {
    Engine::Ads& ads = Engine::Ads::Shared();
    // An interstitial that is already loaded is kept; a new one is requested only when none is
    // ready.
    if (!ads.IsInterstitialReady()) ads.LoadInterstitial();
    if (FilesAdsManager* manager = FilesAdsManager::instance()) manager->showBannerAd(gameObject().Name());
    if (Constants::FromGame()) {
        if (Engine::GameObject* cover = LoadBack.Get()) {
            cover->SetActive(true);
            Invoke("CloseLoadBack", LoadBackSeconds);
        }
        // The flag is used up even when the scene has no cover, so enabling the menu again does
        // not count as another return from a game.
        Constants::FromGame() = false;
    }
}

void UIMenu::CloseLoadBack() {
    if (Engine::GameObject* cover = LoadBack.Get()) cover->SetActive(false);
}

void UIMenu::StartNewGame() {
    if (UniversalYesNoPanel* panel = UniversalYesNoPanel::Instance()) {
        panel->DisplayOffer(
            std::string("New Game"), "Start a new game? All progress will be lost.",
            [self = Engine::Ref<UIMenu>(this)] {
                // The answer comes later, so the callback holds a reference and resolves it now;
                // if the menu is gone, nothing is wiped or loaded.
                UIMenu* menu = self.Get();
                if (!menu) return;
                if (MenuPanelManager* panels = menu->PanelManager.Get()) {
                    // The saves are wiped before the loader starts, so the game scene cannot begin
                    // from the old progress.
                    panels->ResetSaves();
                    panels->OpenPanel(menu->LoadingPanel.Get());
                }
                if (auto* loader = menu->SceneController.Get()) loader->Load();
                if (Engine::GameObject* back = menu->Background1.Get()) back->SetActive(false);
            },
            nullptr, false);
    } else {
        Engine::Debug::LogWarning("UIMenu: no yes/no panel to ask for a new game");
    }
    // This runs as soon as the question is displayed, without waiting for the answer.
    if (FilesAdsManager* manager = FilesAdsManager::instance()) manager->showBannerAd(gameObject().Name());
}

void UIMenu::CloseApplication() {
    UniversalYesNoPanel* panel = UniversalYesNoPanel::Instance();
    if (!panel) {
        Engine::Debug::LogWarning("UIMenu: no yes/no panel to ask whether to quit");
        return;
    }
    panel->DisplayOffer(
        std::nullopt, "Are you sure you want to quit?",
        [self = Engine::Ref<UIMenu>(this)] {
            if (UIMenu* menu = self.Get())
                if (MenuPanelManager* panels = menu->PanelManager.Get()) panels->ExitApplication();
        },
        nullptr, false);
}

void MenuPreSetter::Fields(Engine::FieldVisitor& v) {
    v.Field("MenuPanelManager", MenuPanelManager);
    v.Field("LevelsPanel", LevelsPanel);
}

void MenuPreSetter::Awake() {
    // The time scale is global, so a value left over from a paused game would otherwise carry into
    // the menu.
    Engine::Time::SetTimeScale(1);
    if (MApplication::MenuState() != Constants::MenuState::Levels) return;
    if (Game::UI::MenuPanelManager* panels = MenuPanelManager.Get()) panels->FirstOpen = LevelsPanel;
    // Cleared once used, so the next visit to the menu does not open on the level list again.
    MApplication::MenuState() = Constants::MenuState::None;
}

// The delayed call in OnEnable names CloseLoadBack by string, so that string and the name
// registered here must change together.
ENGINE_REGISTER(UIMenu, {
    t.methods["StartNewGame"] = ENGINE_METHOD(UIMenu, StartNewGame);
    t.methods["CloseApplication"] = ENGINE_METHOD(UIMenu, CloseApplication);
    t.methods["CloseLoadBack"] = ENGINE_METHOD(UIMenu, CloseLoadBack);
    t.methods["showRateUs"] = ENGINE_METHOD(UIMenu, showRateUs);
});
ENGINE_REGISTER(MenuPreSetter);

}  // namespace Game::UI
