// The on-screen controls grouped into panels, one per way of moving: on
// foot, in flight (sub-panels of the character panel) and one per vehicle.
// The manager shows exactly one panel through the screen's menu panel
// manager; each panel switches its widgets on when opened and off when
// closed, so that only the shown widgets feed the virtual axes.
#pragma once

#include "core/singleton.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "player/controls_type.h"

#include <array>
#include <vector>

namespace Game::UI {
class MenuPanelManager;
}
class Joystick;
class TouchPad;
class JoyPad;
class ControlButtonManager;

class ControlPanel : public Engine::Component {
public:
    void Fields(Engine::FieldVisitor& v) override;

    virtual void OnOpen() {}
    virtual void OnClose() {}
    ControlsType GetPanelType() const { return controlsType; }
    // The panel's animation state machine, taken from its object on first use
    // (one without a controller is added when the object has none).
    Engine::Animator* GetAnimator();

    ControlsType controlsType = ControlsType::None;

private:
    Engine::Ref<Engine::Animator> animator_;
};

// Walking, flying and the character's sub-panels: the aim pad waits for the
// fire button, the look pad and the move stick are on.
template <class Base>
class CharacterWidgetsPanel : public Base {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void OnOpen() override;
    void OnClose() override;

    Engine::Ref<::JoyPad> AimJoystick;
    Engine::Ref<::TouchPad> RotatePad;
    Engine::Ref<::Joystick> MoveJoystick;
};

class CharacterControlPanel : public CharacterWidgetsPanel<ControlPanel> {};
class CharacterFlyControlPanel : public CharacterWidgetsPanel<ControlPanel> {};

// A panel that lives inside another (the character panel's walking and
// flying parts); the manager's table leaves it out.
class SubPanel : public ControlPanel {};
class SubCharacterPanel : public CharacterWidgetsPanel<SubPanel> {};

// Every move stick and aim pad below it, hidden ones included.
class CarControlPanel : public ControlPanel {
public:
    void OnOpen() override { SetWidgets(true); }
    void OnClose() override { SetWidgets(false); }

private:
    void SetWidgets(bool on);
};

// Sticks and a pedal axis; the get-out button shows once the get-in
// animation has played, and hides at once on close.
class BikeControlPanel : public ControlPanel {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void OnOpen() override;
    void OnClose() override;
    void ShowGetOutButton();

    std::vector<Engine::Ref<::Joystick>> Joysticks;
    Engine::Ref<::ControlButtonManager> ButtonManager;
    Engine::Ref<Engine::GameObject> GetOutButton;
    float GetInAnimationLength = 1;
};

class TankControlPanel : public BikeControlPanel, public Game::GlobalComponent::Singleton<TankControlPanel> {
public:
    static TankControlPanel* Instance() { return InstanceOrNull(); }
    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { ForceInstance(this); }

    // Filled by the tank gun with its recharge state.
    Engine::Ref<Engine::Image> ReloadIndicator;
};

// The character panel: shows one of its sub-panels at a time.
class SubPanelsController : public ControlPanel {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void OnOpen() override {}
    void OnOpen(ControlsType) {}
    // Shows sub-panel `index`; the one shown, or an index out of range, does nothing.
    void OnOpen(int index);

    std::vector<Engine::Ref<Engine::GameObject>> ControlPanels;
    int IndexForFirstPanel = 0;
    int currentPanelIndex = 0;
};

class ControlsPanelManager : public Engine::Component, public Game::GlobalComponent::Singleton<ControlsPanelManager> {
public:
    static constexpr const char* ScenePath = "UI/Canvas/Game/Controls";

    // The registered manager, else the one at "UI/Canvas/Game/Controls"; null
    // when the scene has none.
    static ControlsPanelManager* Instance();

    void Awake() override;

    // Closes the shown panel, opens the type's panel through the menu panel
    // manager, then tells it. The shown type, or a type without a panel,
    // changes nothing.
    void SwitchPanel(ControlsType type);
    void SwitchSubPanel(ControlsType type, int index);
    // The transform of the type's panel after a fresh look at the children.
    Engine::Transform* GetControlPanel(ControlsType type);
    ControlPanel* ActivePanel() const { return activePanel.Get(); }

    std::array<Engine::Ref<ControlPanel>, ControlsTypeCount> panels;
    Engine::Ref<ControlPanel> activePanel;
    Engine::Ref<Game::UI::MenuPanelManager> menuPanelManager;

private:
    void BuildTable();
    ControlPanel* FindStartPanel() const;
};
