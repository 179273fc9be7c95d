// The look pad: while a finger is on it, its motion each frame becomes the
// virtual look axes (by default the motion as a share of the screen's longer
// side). It follows its finger by pointer id; a release of any kind (pointer
// up, disable, focus change) forgets the finger and writes zero.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "player/widget_geometry.h"

#include <string>

class TouchPad : public Engine::Component, public Engine::IPointerDownHandler, public Engine::IPointerUpHandler {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationFocus(bool) override { Release(); }

    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData&) override { Release(); }

    bool Dragging() const { return dragging; }

    AxisOption AxesToUse = AxisOption::Both;
    float Sensitivity = 1;
    ControlStyle ControlType = ControlStyle::Look;
    std::string HorizontalAxisName = "Horizontal";
    std::string VerticalAxisName = "Vertical";

    bool dragging = false;
    int pointerId = -1;
    Engine::Vector2 onDownPosition, previousTouchPos, pointerDelta, lastInput;
    float maxScreenSide = 0;

private:
    bool UsesX() const { return AxesToUse != AxisOption::OnlyVertical; }
    bool UsesY() const { return AxesToUse != AxisOption::OnlyHorizontal; }
    void Write(Engine::Vector2 value);
    void Release();
};
