/*
 * Hands a finger that lands on the button over to the aim pad and holds a list of virtual buttons
 * for as long as the touch lasts. OnPointerDown switches the pads and forwards the event, and
 * LetGo undoes both steps. In either direction one pad is disabled before the other is enabled.
 */
#include "player/look_controls_switcher.h"

#include "player/joy_pad.h"
#include "player/touch_pad.h"

void LookControlsSwitcher::Fields(Engine::FieldVisitor& v) {
    v.Field("TouchPad", TouchPad);
    v.Field("JoyPad", JoyPad);
    v.Field("Buttons", Buttons);
    v.Field("InputButtons", InputButtons);
}

void LookControlsSwitcher::Awake() {
    // Only an unassigned reference is searched for. The look pad is sought under the parent, while
    // the other two parts must sit on this object.
    if (!TouchPad)
        if (Engine::Transform* parent = transform().Parent())
            TouchPad = parent->GetGameObject()->GetComponentInChildren<::TouchPad>(true);
    if (!JoyPad) JoyPad = GetComponent<::JoyPad>();
    if (!Buttons) Buttons = GetComponent<Engine::VirtualButton>();
    if (!TouchPad || !JoyPad || !Buttons) {
        Engine::Debug::LogWarning("LookControlsSwitcher '" + Name() +
                                  "' misses its look pad, aim pad or button component and stays off");
        SetEnabled(false);
    }
}

void LookControlsSwitcher::Start() {
    if (JoyPad) JoyPad->FirstFrame();
}

void LookControlsSwitcher::OnEnable() {
    if (JoyPad) JoyPad->ResetPositions();
}

void LookControlsSwitcher::OnPointerDown(Engine::PointerEventData& e) {
    if (!TouchPad || !JoyPad || !Buttons) return;
    TouchPad->SetEnabled(false);
    JoyPad->SetEnabled(true);
    // The pad must be enabled before it gets the event: enabling registers the axes that its
    // Update will write. The event carries the pointer id that the pad then follows.
    JoyPad->OnPointerDown(e);
    for (const std::string& name : InputButtons) Buttons->Press(name);
}

void LookControlsSwitcher::LetGo(Engine::PointerEventData* e) {
    if (::JoyPad* aim = JoyPad.Get()) {
        aim->SetEnabled(false);
        if (::TouchPad* look = TouchPad.Get()) look->SetEnabled(true);
        if (e)
            aim->OnPointerUp(*e);
        else
            aim->ResetJoyPad();
    }
    // Kept outside the aim pad's branch, so the buttons are released even if that pad is gone. The
    // names are read again here, so InputButtons must not change during a press.
    if (Engine::VirtualButton* b = Buttons.Get())
        for (const std::string& name : InputButtons) b->Release(name);
}

ENGINE_REGISTER(LookControlsSwitcher);
