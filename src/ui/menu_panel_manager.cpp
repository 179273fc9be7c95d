/*
 * Swaps the visible panel by hiding the current one, activating the next and remembering it in
 * currentPanelAnimator, which the open, close and switch paths share. The remaining methods pass
 * menu commands on to the profile store and the application.
 */
#include "ui/menu_panel_manager.h"

#include "core/base_profile.h"
#include "platform/audio.h"

namespace Game::UI {

void MenuPanelManager::Start() {
    // With a panel already current, OpenPanel receives that same panel and returns at once, so
    // FirstOpen does not replace it.
    if (FirstOpen && !currentPanelAnimator)
        OpenPanel(FirstOpen.Get());
    else
        OpenPanel(currentPanelAnimator.Get());
}

void MenuPanelManager::SetOpen(Engine::Animator& panel, bool open) {
    if (panel.IsInitialized()) panel.SetBool(AnimKey, open);
}

void MenuPanelManager::OpenPanel(Engine::Animator* panel) {
    Engine::Animator* current = currentPanelAnimator.Get();
    if (panel == current) return;
    if (current) {
        SetOpen(*current, false);
        current->gameObject().SetActive(false);
    }
    if (panel) {
        // Activation comes first because SetOpen skips an animator that is not initialized.
        panel->gameObject().SetActive(true);
        SetOpen(*panel, true);
    }
    currentPanelAnimator = panel;
    PlayClick();
}

void MenuPanelManager::CloseCurrentPanel() {
    if (Engine::Animator* current = currentPanelAnimator.Get()) {
        SetOpen(*current, false);
        current->gameObject().SetActive(false);
    }
    currentPanelAnimator = nullptr;
}

void MenuPanelManager::SwitchPanel(Engine::Animator* panel) {
    Engine::Animator* current = currentPanelAnimator.Get();
    // The choice is made before CloseCurrentPanel, which resets the current panel to null and
    // would make the comparison fail.
    Engine::Animator* next = current && panel == current ? FirstOpen.Get() : panel;
    CloseCurrentPanel();
    if (next) {
        next->gameObject().SetActive(true);
        SetOpen(*next, false);
    }
    currentPanelAnimator = next;
    PlayClick();
}

void MenuPanelManager::PlayClick() {
    // A missing, disabled or inactive audio source just means silence.
    if (auto* click = GetComponent<Engine::AudioSource>(); click && click->IsActiveAndEnabled()) click->Play();
}

void MenuPanelManager::ResetSaves() { GlobalComponent::BaseProfile::ClearBaseProfileWithoutSystemSettings(); }
void MenuPanelManager::ExitApplication() { Engine::Application::Quit(); }

void MenuPanelManager::PrivacyPolicy() {
    if (!PrivacyPolicyUrl.empty()) Engine::Application::OpenURL(PrivacyPolicyUrl);
}

ENGINE_REGISTER(MenuPanelManager, {
    t.methods["ResetSaves"] = ENGINE_METHOD(MenuPanelManager, ResetSaves);
    t.methods["ExitApplication"] = ENGINE_METHOD(MenuPanelManager, ExitApplication);
    t.methods["PrivacyPolicy"] = ENGINE_METHOD(MenuPanelManager, PrivacyPolicy);
});

}  // namespace Game::UI
