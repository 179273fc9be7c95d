// One screen's panels, shown one at a time. A panel is an interface object
// with an animation state machine whose bool "Open" animates it in and out;
// it is shown by activating its object and hidden by deactivating it.
#pragma once

#include "platform/animation.h"
#include "platform/engine.h"

#include <string>
#include <string_view>

namespace Game::UI {

class MenuPanelManager : public Engine::Component {
public:
    static constexpr std::string_view AnimKey = "Open";

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("FirstOpen", FirstOpen);
        v.Field("PrivacyPolicyUrl", PrivacyPolicyUrl);
    }
    void Start() override;

    // Shows the panel as the only one; the current panel again does nothing,
    // none hides the current one. A click sound plays when the object has one.
    void OpenPanel(Engine::Animator* panel);
    void CloseCurrentPanel();
    // The current panel closes to FirstOpen; another opens in its place, in
    // both cases with "Open" false. With no current panel there is nothing
    // to close and the panel is shown.
    void SwitchPanel(Engine::Animator* panel);
    Engine::Animator* GetCurrentPanel() const { return currentPanelAnimator.Get(); }
    void ResetSaves();
    void ExitApplication();
    // Opens the privacy-policy page (recorded, never executed headless).
    void PrivacyPolicy();

    Engine::Ref<Engine::Animator> FirstOpen;
    // The privacy-policy page; nothing opens while it is empty.
    std::string PrivacyPolicyUrl;
    Engine::Ref<Engine::Animator> currentPanelAnimator;

private:
    static void SetOpen(Engine::Animator& panel, bool open);
    void PlayClick();
};

}  // namespace Game::UI
