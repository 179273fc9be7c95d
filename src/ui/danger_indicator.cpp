/*
 * Shows and hides one warning panel through static calls on the recorded instance, and does
 * nothing when there is none. The active_ flag guards both directions: the first message stays
 * until Deactivate, and another Activate in between does not replace its text.
 */
#include "ui/danger_indicator.h"

namespace Game::UI {

void DangerIndicator::Fields(Engine::FieldVisitor& v) {
    v.Field("Panel", Panel);
    v.Field("MessageText", MessageText);
}

void DangerIndicator::Awake() {
    ClaimInstance(this, false, Duplicate::Keep);
    // Hidden at the start to agree with active_, which begins false.
    if (Engine::GameObject* panel = Panel.Get()) panel->SetActive(false);
}

void DangerIndicator::Activate(const std::string& message) {
    DangerIndicator* d = InstanceOrNull();
    if (!d || d->active_) return;
    if (Engine::Text* text = d->MessageText.Get()) text->SetText(message);
    if (Engine::GameObject* panel = d->Panel.Get()) panel->SetActive(true);
    d->active_ = true;
}

void DangerIndicator::Deactivate() {
    DangerIndicator* d = InstanceOrNull();
    if (!d || !d->active_) return;
    if (Engine::GameObject* panel = d->Panel.Get()) panel->SetActive(false);
    d->active_ = false;
}

bool DangerIndicator::IsActive() {
    DangerIndicator* d = InstanceOrNull();
    return d && d->active_;
}

ENGINE_REGISTER(DangerIndicator);

}  // namespace Game::UI
