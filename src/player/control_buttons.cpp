/*
 * Turns on-screen presses into input that the game can read: a named virtual axis, a shared left
 * and right value, and clicks on interface buttons. The left and right handlers only set flags,
 * which Update publishes on each frame.
 */
#include "player/control_buttons.h"

#include "platform/input.h"
#include "player/controls.h"

void ControlButtonManager::OnEnable() { Engine::VirtualInput::RegisterAxis(AxisName, this); }
void ControlButtonManager::OnDisable() { Engine::VirtualInput::UnregisterAxis(AxisName, this); }
void ControlButtonManager::SetAxis(float value) { Engine::VirtualInput::SetAxis(AxisName, value, this); }

ENGINE_REGISTER(ControlButtonManager, {
    t.methodsWithArg["SetAxis"] = [](Engine::Component& c, const Engine::Json::Value& v) {
        // An argument that is not a number releases the axis to 0.
        static_cast<ControlButtonManager&>(c).SetAxis(v.is_number() ? v.get<float>() : 0.0f);
    };
});

namespace {
// The button pair whose value horizontalInput holds; compared, never followed.
const ButtonInput* lastWriter = nullptr;
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] {
                                         ButtonInput::horizontalInput = 0;
                                         lastWriter = nullptr;
                                     }),
                                     true);
}  // namespace

void ButtonInput::Update() {
    // Left wins while both are held. The value is static, so among several pairs the last to
    // update decides it.
    horizontalInput = moveLeft ? -1.0f : moveRight ? 1.0f : 0.0f;
    lastWriter = this;
}

void ButtonInput::LetGo() {
    moveLeft = moveRight = false;
    // Another pair may have written since, and its value must survive this one letting go.
    if (lastWriter == this) {
        horizontalInput = 0;
        lastWriter = nullptr;
    }
}

ENGINE_REGISTER(ButtonInput, {
    t.methods["MoveLeftDown"] = ENGINE_METHOD(ButtonInput, MoveLeftDown);
    t.methods["MoveLeftUp"] = ENGINE_METHOD(ButtonInput, MoveLeftUp);
    t.methods["MoveRightDown"] = ENGINE_METHOD(ButtonInput, MoveRightDown);
    t.methods["MoveRightUp"] = ENGINE_METHOD(ButtonInput, MoveRightUp);
});

void InputButton::Fields(Engine::FieldVisitor& v) {
    v.Field("InputButtonName", InputButtonName);
    v.Field("button", button);
}

void InputButton::Update() {
    // An unset button is looked up here, again on each frame until one is found.
    if (!button) button = GetComponent<Engine::Button>();
    if (button && Controls::GetButtonDown(InputButtonName)) button->onClick.Invoke();
}

ENGINE_REGISTER(InputButton);
ENGINE_REGISTER(ButtonOnDown);
ENGINE_REGISTER(ButtonOnUp);
