/*
 * Routes requests for a control panel from the static Controls calls to the manager, which does
 * nothing when no manager is found. The manager keeps a table from type to panel, filled in Awake,
 * and a reference to the shown panel; SwitchPanel closes the old one before it activates and opens
 * the new one. SwitchSubPanel first switches the panel, then passes the index on if the panel
 * shown holds sub-panels.
 */
#include "player/controls_panel_manager.h"

void Controls::SetControlsByType(ControlsType type) {
    if (ControlsPanelManager* manager = ControlsPanelManager::Instance()) manager->SwitchPanel(type);
}

void Controls::SetControlsSubPanel(ControlsType type, int index) {
    if (ControlsPanelManager* manager = ControlsPanelManager::Instance()) manager->SwitchSubPanel(type, index);
}

void SubPanelsController::Fields(Engine::FieldVisitor& v) {
    ControlPanel::Fields(v);
    v.Field("ControlPanels", ControlPanels);
    v.Field("currentPanelIndex", currentPanelIndex);
}

void SubPanelsController::OnOpen(int index) {
    if (index == currentPanelIndex || index < 0 || index >= static_cast<int>(ControlPanels.size())) return;
    if (currentPanelIndex >= 0 && currentPanelIndex < static_cast<int>(ControlPanels.size()))
        if (Engine::GameObject* current = ControlPanels[static_cast<size_t>(currentPanelIndex)].Get()) {
            current->SetActive(false);
            if (ControlPanel* panel = current->GetComponent<ControlPanel>()) panel->OnClose();
        }
    if (Engine::GameObject* next = ControlPanels[static_cast<size_t>(index)].Get()) {
        next->SetActive(true);
        if (ControlPanel* panel = next->GetComponent<ControlPanel>()) panel->OnOpen();
    }
    // Moves on even when the slot at index holds no object, so the next call hides from the new
    // index.
    currentPanelIndex = index;
}

ControlsPanelManager* ControlsPanelManager::Instance() {
    if (ControlsPanelManager* live = InstanceOrNull()) return live;
    Engine::GameObject* object = Engine::GameObject::Find("UI/Canvas/Game/Controls");
    return object ? object->GetComponent<ControlsPanelManager>() : nullptr;
}

void ControlsPanelManager::Awake() {
    ClaimInstance(this, false, Duplicate::Keep);
    BuildTable();
    // The map runs in enum order, so with Character (2) and Car (5) both active, Character becomes
    // the active panel. It is only recorded here: its OnOpen is not called.
    for (auto& [type, ref] : panels)
        if (ControlPanel* panel = ref.Get(); panel && panel->gameObject().ActiveSelf()) {
            activePanel = panel;
            break;
        }
}

// Hidden panels are gathered too, since all but the shown one are normally inactive. Of two panels
// with the same type, the later one found replaces the earlier.
void ControlsPanelManager::BuildTable() {
    panels.clear();
    for (ControlPanel* panel : GetComponentsInChildren<ControlPanel>(true))
        if (!dynamic_cast<SubPanel*>(panel)) panels[panel->GetPanelType()] = panel;
}

void ControlsPanelManager::SwitchPanel(ControlsType type) {
    auto it = panels.find(type);
    if (it == panels.end()) return;
    ControlPanel* next = it->second.Get();
    if (!next || next == activePanel.Get()) return;
    if (ControlPanel* current = activePanel.Get()) {
        current->OnClose();
        current->gameObject().SetActive(false);
    }
    next->gameObject().SetActive(true);
    next->OnOpen();
    activePanel = next;
}

void ControlsPanelManager::SwitchSubPanel(ControlsType type, int index) {
    SwitchPanel(type);
    if (auto* controller = dynamic_cast<SubPanelsController*>(activePanel.Get())) controller->OnOpen(index);
}

ENGINE_REGISTER(ControlPanel);
ENGINE_REGISTER(SubPanel);
ENGINE_REGISTER(SubPanelsController);
ENGINE_REGISTER(ControlsPanelManager);
