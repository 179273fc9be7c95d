/*
 * Turns the held pointer's position into a delta on each Update and passes it, times Sensitivity,
 * to the virtual axes through Write. OnPointerDown sets the point that the first delta of a Look,
 * Swipe or Relative drag is measured from, and Release ends the drag. SetAxis names this pad as
 * the axis's source, so OnEnable registers it before any touch is read.
 */
#include "player/touch_pad.h"

#include "platform/input.h"

using Engine::Vector2;

void TouchPad::Fields(Engine::FieldVisitor& v) {
    v.Field("AxesToUse", AxesToUse);
    v.Field("Sensitivity", Sensitivity);
    v.Field("ControlType", ControlType);
    v.Field("HorizontalAxisName", HorizontalAxisName);
    v.Field("VerticalAxisName", VerticalAxisName);
}

void TouchPad::OnEnable() {
    if (UsesX()) Engine::VirtualInput::RegisterAxis(HorizontalAxisName, this);
    if (UsesY()) Engine::VirtualInput::RegisterAxis(VerticalAxisName, this);
    maxScreenSide = WidgetGeometry::ScreenSide();
}

// A pad that keeps its pointer past its disable would take a later touch
// with that id, anywhere on the screen, for its own.
void TouchPad::OnDisable() {
    // Comes before the unregistering, so the zero is written while the axes are still this pad's.
    Release();
    if (UsesX()) Engine::VirtualInput::UnregisterAxis(HorizontalAxisName, this);
    if (UsesY()) Engine::VirtualInput::UnregisterAxis(VerticalAxisName, this);
}

void TouchPad::OnPointerDown(Engine::PointerEventData& e) {
    dragging = true;
    pointerId = e.pointerId;
    if (ControlType != ControlStyle::Absolute) onDownPosition = previousTouchPos = e.position;
}

void TouchPad::Update() {
    if (!dragging) return;
    // A pointer with no known position counts as unmoved: Look and Swipe then give zero.
    Vector2 p = Engine::EventSystem::PointerPosition(pointerId).value_or(previousTouchPos);
    Vector2 delta;
    switch (ControlType) {
    case ControlStyle::Look:
        // 96 pixels on a 1920-pixel side give 0.05.
        delta = maxScreenSide > 0 ? (p - previousTouchPos) / maxScreenSide : Vector2();
        onDownPosition = previousTouchPos;
        break;
    case ControlStyle::Swipe:
        delta = (p - previousTouchPos).Normalized();
        onDownPosition = previousTouchPos;
        break;
    case ControlStyle::Absolute:
    case ControlStyle::Relative: delta = (p - onDownPosition).Normalized(); break;
    }
    previousTouchPos = p;
    pointerDelta = delta;
    Write(delta * Sensitivity);
}

void TouchPad::Write(Vector2 value) {
    lastInput = value;
    if (UsesX()) Engine::VirtualInput::SetAxis(HorizontalAxisName, value.x, this);
    if (UsesY()) Engine::VirtualInput::SetAxis(VerticalAxisName, value.y, this);
}

void TouchPad::Release() {
    dragging = false;
    pointerId = -1;
    Write({});
}

ENGINE_REGISTER(TouchPad);
