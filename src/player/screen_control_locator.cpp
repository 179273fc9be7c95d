// Where the input script's touches land: the game tells the platform which
// of its on-screen controls is shown for a virtual name, so that a script
// presses the button a player would see. A control counts as shown only when
// a touch at its centre reaches it.
#include "platform/input.h"
#include "platform/ui.h"
#include "player/joy_pad.h"
#include "player/joystick.h"
#include "player/look_controls_switcher.h"
#include "player/touch_pad.h"
#include "quests/qwest_markers.h"

#include <algorithm>

namespace {

using Engine::ScreenControl;
using Engine::ScreenControlKind;

// Asks the event system what a touch at the middle of the widget's rectangle would hit, so a
// control hidden under another panel counts as missing. A rectangle at (100, 40) sized 80 by 60 is
// tested at (140, 70).
std::optional<ScreenControl> Reachable(const Engine::Component& widget, float range = 0) {
    if (!widget.IsActiveAndEnabled()) return std::nullopt;
    auto* rect = widget.GetComponent<Engine::RectTransform>();
    if (!rect) return std::nullopt;
    Engine::Rect r = rect->ScreenRect();
    Engine::Vector2 centre(r.x + r.width / 2, r.y + r.height / 2);
    auto hits = Engine::EventSystem::RaycastAll(centre);
    // Only the front hit counts. It is compared through its pointer-down handler, not directly,
    // because the object that is hit need not be the one that handles the touch.
    if (hits.empty() || Engine::EventSystem::HandlerObject<Engine::IPointerDownHandler>(hits.front().gameObject) !=
                            widget.GetGameObject())
        return std::nullopt;
    // The range is given in the widget's own units and scaled to the screen: 50 at a scale of 2
    // becomes 100. The default range stays 0.
    return ScreenControl{centre, range * rect->ScreenScale().x};
}

// A button answers only where a tap at its centre clicks it.
std::optional<ScreenControl> Clickable(const Engine::Button* button) {
    // Null is accepted here because Answer passes on the panel's button references without testing
    // them.
    if (!button || !button->IsActiveAndEnabled()) return std::nullopt;
    auto* rect = button->GetComponent<Engine::RectTransform>();
    if (!rect) return std::nullopt;
    Engine::Rect r = rect->ScreenRect();
    Engine::Vector2 centre(r.x + r.width / 2, r.y + r.height / 2);
    auto hits = Engine::EventSystem::RaycastAll(centre);
    // The test is for the click handler, where Reachable tests for pointer-down, since a button
    // acts on a click.
    if (hits.empty() || Engine::EventSystem::HandlerObject<Engine::IPointerClickHandler>(hits.front().gameObject) !=
                            button->GetGameObject())
        return std::nullopt;
    return ScreenControl{centre, 0};
}

// The question of a quest start ("Do you want to start this quest?").
std::optional<ScreenControl> Answer(std::string_view answer) {
    using Game::GlobalComponent::Qwest::PermissionPanel;
    PermissionPanel* panel = PermissionPanel::InstanceOrNull();
    if (!panel || !panel->Shown()) return std::nullopt;
    // Only the exact word "yes" picks the yes button; every other name, even an empty one, picks
    // the no button.
    return Clickable(answer == "yes" ? panel->YesButton.Get() : panel->NoButton.Get());
}

// Goes through the live widgets of one type and returns the first that both matches and can be
// touched. A match that is covered or disabled does not end the search, so a second widget with
// the same name can still be found.
template <class T, class Match>
std::optional<ScreenControl> First(Match match) {
    for (T* widget : Engine::FindObjectsOfType<T>())
        if (match(*widget))
            if (auto found = Reachable(*widget, 0)) return found;
    return std::nullopt;
}

std::optional<ScreenControl> Locate(ScreenControlKind kind, std::string_view name) {
    switch (kind) {
    case ScreenControlKind::Button: {
        // Virtual buttons come first; a look switcher that lists the name is tried only when no
        // button of that name can be reached.
        auto found = First<Engine::VirtualButton>([&](const Engine::VirtualButton& b) { return b.ButtonName == name; });
        if (found) return found;
        return First<LookControlsSwitcher>([&](const LookControlsSwitcher& s) {
            return std::find(s.InputButtons.begin(), s.InputButtons.end(), name) != s.InputButtons.end();
        });
    }
    case ScreenControlKind::Stick: {
        std::string_view axis = name.empty() ? "Horizontal" : name;
        // A stick answers to either of its axis names, but only for an axis it uses. Its movement
        // range goes along so that the result also tells how far the stick can be dragged.
        for (Joystick* stick : Engine::FindObjectsOfType<Joystick>())
            if ((stick->UsesX() && stick->horizontalAxisName == axis) ||
                (stick->UsesY() && stick->verticalAxisName == axis))
                if (auto found = Reachable(*stick, static_cast<float>(stick->MovementRange))) return found;
        return std::nullopt;
    }
    case ScreenControlKind::LookPad: {
        std::string_view axis = name.empty() ? "Horizontal_R" : name;
        // Both pad types use the same axis name; a reachable TouchPad wins over a JoyPad.
        if (auto found = First<TouchPad>([&](const TouchPad& p) { return p.HorizontalAxisName == axis; })) return found;
        return First<JoyPad>([&](const JoyPad& p) { return p.HorizontalAxisName == axis; });
    }
    case ScreenControlKind::FireButton:
        // The name plays no part here: any switcher that can be touched will do.
        return First<LookControlsSwitcher>([](const LookControlsSwitcher&) { return true; });
    case ScreenControlKind::Answer: return Answer(name);
    }
    return std::nullopt;
}

// Runs during static initialisation; the comma expression makes the call and then yields true for
// the variable.
[[maybe_unused]] bool registered = (Engine::InputScript::SetScreenControlLocator(&Locate), true);

}  // namespace
