/*
 * Shows one question at a time and runs the action for the answer given. DisplayOffer stores both
 * actions and fills the panel; a click takes its action, forgets both, runs it and then hides the
 * panel.
 */
#include "ui/universal_yes_no_panel.h"

#include "platform/ui.h"

namespace Game::UI {

ENGINE_REGISTER(UniversalYesNoPanel, {
    t.methods["YesClick"] = ENGINE_METHOD(UniversalYesNoPanel, YesClick);
    t.methods["NoClick"] = ENGINE_METHOD(UniversalYesNoPanel, NoClick);
    t.methods["HidePanel"] = ENGINE_METHOD(UniversalYesNoPanel, HidePanel);
});

void UniversalYesNoPanel::Fields(Engine::FieldVisitor& v) {
    v.Field("Content", Content);
    v.Field("HeaderContent", HeaderContent);
    v.Field("HeaderText", HeaderText);
    v.Field("MessageText", MessageText);
    v.Field("YesButton", YesButton);
    v.Field("NoButton", NoButton);
}

void UniversalYesNoPanel::DisplayOffer(std::optional<std::string> header, const std::string& message,
                                       Action onYesAction, Action onNoAction, bool disableYesBitton) {
    // A question asked while another is open replaces both of its actions, and the earlier ones
    // never run.
    currentYesAction = std::move(onYesAction);
    currentNoAction = std::move(onNoAction);
    if (HeaderContent) HeaderContent->SetActive(header.has_value());
    if (HeaderText && header) HeaderText->SetText(*header);
    if (MessageText) MessageText->SetText(message);
    if (YesButton) YesButton->SetInteractable(!disableYesBitton);
    if (Content) Content->SetActive(true);
}

bool UniversalYesNoPanel::Shown() const { return Content && Content->ActiveSelf(); }

void UniversalYesNoPanel::YesClick() {
    Action action = std::move(currentYesAction);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. Both
    // actions are cleared before the call, so a repeated click finds nothing to run.
    currentYesAction = nullptr;
    currentNoAction = nullptr;
    if (action) action();
    HidePanel();
}

void UniversalYesNoPanel::NoClick() {
    Action action = std::move(currentNoAction);
    currentYesAction = nullptr;
    currentNoAction = nullptr;
    if (action) action();
    HidePanel();
}

// Hiding alone runs neither action and leaves both stored.
void UniversalYesNoPanel::HidePanel() {
    if (Content) Content->SetActive(false);
}

}  // namespace Game::UI
