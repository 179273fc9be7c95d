// The smaller on-screen controls: an axis set by interface events (pedals),
// the left and right buttons the car reads, a virtual button that clicks an
// interface button, and event lists run on pointer down or up.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

// Registers its axis while enabled; interface events write it through SetAxis.
class ControlButtonManager : public Engine::Component {
public:
    void Fields(Engine::FieldVisitor& v) override { v.Field("AxisName", AxisName); }
    void OnEnable() override;
    void OnDisable() override;
    void SetAxis(float value);

    std::string AxisName = "Vertical";
};

// Left and right buttons: horizontalInput is -1 while left is held, else +1
// while right is, else 0. A disable or a focus loss lets both go.
class ButtonInput : public Engine::Component {
public:
    void Update() override;
    void OnDisable() override { LetGo(); }
    void OnApplicationFocus(bool focused) override {
        if (!focused) LetGo();
    }

    void MoveLeftDown() { moveLeft = true; }
    void MoveLeftUp() { moveLeft = false; }
    void MoveRightDown() { moveRight = true; }
    void MoveRightUp() { moveRight = false; }

    bool moveLeft = false;
    bool moveRight = false;
    static inline float horizontalInput = 0;

private:
    // Clears the flags, and the shared value when this component wrote it last.
    void LetGo();
};

// Clicks the interface button on its object when the named virtual button
// goes down.
class InputButton : public Engine::Component {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void Update() override;

    std::string InputButtonName;
    Engine::Ref<Engine::Button> button;
};

class ButtonOnDown : public Engine::Component, public Engine::IPointerDownHandler {
public:
    void Fields(Engine::FieldVisitor& v) override { v.Field("OnDownEvents", OnDownEvents); }
    void OnPointerDown(Engine::PointerEventData&) override { OnDownEvents.Invoke(); }
    Engine::UiEvent<> OnDownEvents;
};

class ButtonOnUp : public Engine::Component, public Engine::IPointerUpHandler {
public:
    void Fields(Engine::FieldVisitor& v) override { v.Field("OnUpEvents", OnUpEvents); }
    void OnPointerUp(Engine::PointerEventData&) override { OnUpEvents.Invoke(); }
    Engine::UiEvent<> OnUpEvents;
};
