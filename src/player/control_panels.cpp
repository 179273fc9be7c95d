/*
 * Decides which on-screen control panel is active and switches its widgets on and off. Requests
 * enter through Controls and go to the manager, which closes the active panel, has the menu
 * manager open the next one by its animator, and then opens that panel's widgets. Awake must have
 * built the table of panels by type and found the menu manager, or a switch does nothing.
 * Sub-panels stay out of the table: a SubPanelsController picks among them by index.
 */
#include "player/control_panels.h"

#include "player/control_buttons.h"
#include "player/controls.h"
#include "player/joy_pad.h"
#include "player/joystick.h"
#include "player/touch_pad.h"
#include "ui/menu_panel_manager.h"

namespace {

// Widget references may be unset, so panels can pass them here without testing.
void Enable(Engine::Component* c, bool on) {
    if (c) c->SetEnabled(on);
}

// A manager missing from the scene is reported once, not every physics step.
bool missingManagerWarned = false;
// A runtime reset lets the warning appear once more.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { missingManagerWarned = false; }), true);

ControlsPanelManager* ManagerOrWarn() {
    ControlsPanelManager* manager = ControlsPanelManager::Instance();
    if (!manager && !missingManagerWarned) {
        missingManagerWarned = true;
        Engine::Debug::LogWarning(std::string("Controls: no ControlsPanelManager at \"") +
                                  ControlsPanelManager::ScenePath + "\"; the control panels stay as they are");
    }
    return manager;
}

}  // namespace

// ---------------------------------------------------------------- panels

void ControlPanel::Fields(Engine::FieldVisitor& v) { v.Field("ControlsType", controlsType); }

Engine::Animator* ControlPanel::GetAnimator() {
    if (!animator_) {
        Engine::Animator* a = GetComponent<Engine::Animator>();
        // SwitchPanel hands this animator to the menu manager, so a panel without one is given one
        // on first use.
        animator_ = a ? a : gameObject().AddComponent<Engine::Animator>();
    }
    return animator_.Get();
}

template <class Base>
void CharacterWidgetsPanel<Base>::Fields(Engine::FieldVisitor& v) {
    Base::Fields(v);
    v.Field("AimJoystick", AimJoystick);
    v.Field("RotatePad", RotatePad);
    v.Field("MoveJoystick", MoveJoystick);
}

// Aiming is switched off on opening as well, so a panel starts with moving and looking whatever
// state it was left in.
template <class Base>
void CharacterWidgetsPanel<Base>::OnOpen() {
    Enable(AimJoystick.Get(), false);
    Enable(RotatePad.Get(), true);
    Enable(MoveJoystick.Get(), true);
}

template <class Base>
void CharacterWidgetsPanel<Base>::OnClose() {
    Enable(AimJoystick.Get(), false);
    Enable(RotatePad.Get(), false);
    Enable(MoveJoystick.Get(), false);
}

// The member bodies are in this source file, so each base in use needs its instantiation here; a
// new base without one would fail to link.
template class CharacterWidgetsPanel<ControlPanel>;
template class CharacterWidgetsPanel<SubPanel>;

void CarControlPanel::SetWidgets(bool on) {
    for (Joystick* stick : GetComponentsInChildren<Joystick>(true)) stick->SetEnabled(on);
    for (JoyPad* pad : GetComponentsInChildren<JoyPad>(true)) pad->SetEnabled(on);
}

void BikeControlPanel::Fields(Engine::FieldVisitor& v) {
    ControlPanel::Fields(v);
    v.Field("Joysticks", Joysticks);
    v.Field("ButtonManager", ButtonManager);
    v.Field("GetOutButton", GetOutButton);
    v.Field("GetInAnimationLength", GetInAnimationLength);
}

void BikeControlPanel::OnOpen() {
    for (auto& stick : Joysticks) Enable(stick.Get(), true);
    Enable(ButtonManager.Get(), true);
    // Reopening restarts the wait, so a call left from an earlier opening cannot show the button
    // too soon.
    CancelInvoke("ShowGetOutButton");
    Invoke("ShowGetOutButton", GetInAnimationLength);
}

// A panel closed before its get-in animation ended must not show the button later.
void BikeControlPanel::OnClose() {
    for (auto& stick : Joysticks) Enable(stick.Get(), false);
    Enable(ButtonManager.Get(), false);
    CancelInvoke("ShowGetOutButton");
    if (Engine::GameObject* button = GetOutButton.Get()) button->SetActive(false);
}

void BikeControlPanel::ShowGetOutButton() {
    if (Engine::GameObject* button = GetOutButton.Get()) button->SetActive(true);
}

void TankControlPanel::Fields(Engine::FieldVisitor& v) {
    BikeControlPanel::Fields(v);
    v.Field("ReloadIndicator", ReloadIndicator);
}

void SubPanelsController::Fields(Engine::FieldVisitor& v) {
    ControlPanel::Fields(v);
    v.Field("ControlPanels", ControlPanels);
    v.Field("IndexForFirstPanel", IndexForFirstPanel);
}

// Repeating the open index, or giving one outside the list, changes nothing: with three panels
// only 0 to 2 are accepted.
void SubPanelsController::OnOpen(int index) {
    if (index == currentPanelIndex || index < 0 || index >= static_cast<int>(ControlPanels.size())) return;
    if (currentPanelIndex >= 0 && currentPanelIndex < static_cast<int>(ControlPanels.size()))
        if (Engine::GameObject* current = ControlPanels[static_cast<size_t>(currentPanelIndex)].Get()) {
            // The old panel is closed before the new one opens, so a widget that both refer to
            // ends up enabled.
            current->SetActive(false);
            if (auto* panel = current->GetComponent<ControlPanel>()) panel->OnClose();
        }
    if (Engine::GameObject* next = ControlPanels[static_cast<size_t>(index)].Get()) {
        next->SetActive(true);
        if (auto* panel = next->GetComponent<ControlPanel>()) panel->OnOpen();
    }
    // An empty slot also becomes the current index; the old panel is closed and none takes its
    // place.
    currentPanelIndex = index;
}

ENGINE_REGISTER(ControlPanel);
ENGINE_REGISTER(CharacterControlPanel);
ENGINE_REGISTER(CharacterFlyControlPanel);
ENGINE_REGISTER(SubPanel);
ENGINE_REGISTER(SubCharacterPanel);
ENGINE_REGISTER(CarControlPanel);
ENGINE_REGISTER(BikeControlPanel,
                { t.methods["ShowGetOutButton"] = ENGINE_METHOD(BikeControlPanel, ShowGetOutButton); });
// The delayed call goes by method name, so the inherited method is registered for this type too.
ENGINE_REGISTER(TankControlPanel,
                { t.methods["ShowGetOutButton"] = ENGINE_METHOD(TankControlPanel, ShowGetOutButton); });
ENGINE_REGISTER(SubPanelsController);

// ---------------------------------------------------------------- manager

ControlsPanelManager* ControlsPanelManager::Instance() {
    if (ControlsPanelManager* m = InstanceOrNull()) return m;
    // Covers a request that comes before the manager's Awake. SwitchPanel on such a manager
    // returns early, because menuPanelManager is not set yet.
    Engine::GameObject* go = Engine::GameObject::Find(ScenePath);
    return go ? go->GetComponent<ControlsPanelManager>() : nullptr;
}

void ControlsPanelManager::Awake() {
    ForceInstance(this);
    menuPanelManager = GetComponent<Game::UI::MenuPanelManager>();
    BuildTable();
    ControlPanel* start = FindStartPanel();
    if (!start) {
        Engine::Debug::LogError("ControlsPanelManager on '" + gameObject().Name() +
                                "': check this object for a ControlPanel or MenuPanelManager component");
        // Without a start panel the manager would have no active panel, so setup ends here with an
        // error.
        throw Engine::EngineError("Can't find ControlPanel component or MenuPanelManager");
    }
    activePanel = start;
    start->OnOpen();
}

void ControlsPanelManager::BuildTable() {
    panels.fill({});
    for (ControlPanel* panel : GetComponentsInChildren<ControlPanel>(true)) {
        // Sub-panels inherit a panel type and would otherwise take the slot of a full panel.
        if (dynamic_cast<SubPanel*>(panel)) continue;
        auto i = static_cast<size_t>(panel->GetPanelType());
        // A type beyond the table is left out, and a negative one would wrap to a huge index and
        // fail the same test.
        if (i >= panels.size()) continue;
        // The first panel found for a type keeps the slot, so the order of the children decides
        // between duplicates.
        if (panels[i]) {
            Engine::Debug::LogWarning("ControlsPanelManager: '" + panel->Name() + "' is a second panel of type " +
                                      std::to_string(i) + "; '" + panels[i]->Name() + "' is kept");
            continue;
        }
        panels[i] = panel;
    }
}

// Follows FirstOpen from one menu manager to the next until an object with a ControlPanel turns
// up. A missing link on the way gives null, which Awake treats as an error.
ControlPanel* ControlsPanelManager::FindStartPanel() const {
    const Game::UI::MenuPanelManager* menu = menuPanelManager.Get();
    // A chain of nested panel managers ends at most after every object once.
    for (int depth = 0; menu && depth < 64; ++depth) {
        Engine::Animator* first = menu->FirstOpen.Get();
        if (!first) return nullptr;
        if (auto* panel = first->GetComponent<ControlPanel>()) return panel;
        const Game::UI::MenuPanelManager* inner = first->GetComponent<Game::UI::MenuPanelManager>();
        // Catches a manager whose first panel is its own object; longer loops end at the depth
        // limit.
        if (inner == menu) return nullptr;
        menu = inner;
    }
    return nullptr;
}

// All the tests come before the active panel is closed, so a refused request leaves the player
// with working controls.
void ControlsPanelManager::SwitchPanel(ControlsType type) {
    auto i = static_cast<size_t>(type);
    if (i >= panels.size()) return;
    ControlPanel* panel = panels[i].Get();
    ControlPanel* active = activePanel.Get();
    if (!panel || panel == active) return;
    Game::UI::MenuPanelManager* menu = menuPanelManager.Get();
    if (!menu) return;
    if (active) active->OnClose();
    menu->OpenPanel(panel->GetAnimator());
    panel->OnOpen();
    activePanel = panel;
}

// When the wanted panel is already active, SwitchPanel returns at once and only the sub-panel
// changes. An active panel that is not a SubPanelsController ignores the index.
void ControlsPanelManager::SwitchSubPanel(ControlsType type, int index) {
    SwitchPanel(type);
    if (auto* controller = dynamic_cast<SubPanelsController*>(activePanel.Get())) controller->OnOpen(index);
}

Engine::Transform* ControlsPanelManager::GetControlPanel(ControlsType type) {
    // The table is rebuilt on each call, so this also works before Awake and sees panels added
    // later.
    BuildTable();
    auto i = static_cast<size_t>(type);
    ControlPanel* panel = i < panels.size() ? panels[i].Get() : nullptr;
    return panel ? &panel->transform() : nullptr;
}

ENGINE_REGISTER(ControlsPanelManager);

// ---------------------------------------------------------------- front

void Controls::SetControlsByVehicle(Game::Vehicle::VehicleType type) {
    using Game::Vehicle::VehicleType;
    // Types without a case return before the manager is looked up, so they cannot trigger the
    // missing-manager warning.
    ControlsType panel = ControlsType::None;
    switch (type) {
    case VehicleType::Car: panel = ControlsType::Car; break;
    case VehicleType::Motorbike: panel = ControlsType::Moto; break;
    case VehicleType::Bicycle: panel = ControlsType::Bike; break;
    case VehicleType::Tank: panel = ControlsType::Tank; break;
    case VehicleType::Copter: panel = ControlsType::Copter; break;
    case VehicleType::Mech: panel = ControlsType::Mech; break;
    default: return;  // boats, planes, any and none keep the panel shown
    }
    SetControlsByType(panel);
}

void Controls::SetControlsByType(ControlsType type) {
    if (ControlsPanelManager* manager = ManagerOrWarn()) manager->SwitchPanel(type);
}

void Controls::SetControlsSubPanel(ControlsType type, int index) {
    // A missing manager drops the request; it is not repeated when one appears.
    if (ControlsPanelManager* manager = ManagerOrWarn()) manager->SwitchSubPanel(type, index);
}
