/*
 * Follows one finger and turns it into values for up to two virtual axes. OnPointerDown stores the
 * pointer id and puts both parts under the finger; from then on Update polls that pointer every
 * frame, with no drag events involved, and writes either its motion or the stick's deflection.
 * ResetJoyPad ends the touch on pointer up, disable or a focus change. The axes are registered
 * while the component is enabled.
 */
#include "player/joy_pad.h"

#include "platform/input.h"

using Engine::Vector2;
using Engine::Mathf::Clamp;

void JoyPad::Fields(Engine::FieldVisitor& v) {
    v.Field("MovementRange", MovementRange);
    v.Field("Thumb", Thumb);
    v.Field("Base", Base);
    v.Field("AxesToUse", AxesToUse);
    v.Field("HorizontalAxisName", HorizontalAxisName);
    v.Field("VerticalAxisName", VerticalAxisName);
    v.Field("PadControlStyle", PadControlStyle);
    v.Field("UseJoy", UseJoy);
    v.Field("UsePad", UsePad);
    v.Field("JoySensitivity", JoySensitivity);
    v.Field("JoySensitivityLimit", JoySensitivityLimit);
    v.Field("Multipler", Multipler);
}

void JoyPad::Awake() {
    // The resting positions are taken only once, so a repeated Awake cannot record a displaced
    // thumb as its home.
    if (recorded_) return;
    recorded_ = true;
    if (Thumb) thumbStart_ = Thumb->anchoredPosition;
    if (Base) baseStart_ = Base->anchoredPosition;
}

void JoyPad::FirstFrame() {
    // A zero onDownPosition stands for not set yet, so a second call, or one that comes after a
    // touch, normally changes nothing.
    if (onDownPosition == Vector2() && Thumb) onDownPosition = previousTouchPos = WidgetGeometry::ScreenPoint(*Thumb);
}

void JoyPad::OnEnable() {
    if (UsesX()) Engine::VirtualInput::RegisterAxis(HorizontalAxisName, this);
    if (UsesY()) Engine::VirtualInput::RegisterAxis(VerticalAxisName, this);
    maxScreenSide = WidgetGeometry::ScreenSide();
}

void JoyPad::OnDisable() {
    // The reset comes first because it writes zero to the axes, which must happen while they are
    // still registered to this pad.
    ResetJoyPad();
    if (UsesX()) Engine::VirtualInput::UnregisterAxis(HorizontalAxisName, this);
    if (UsesY()) Engine::VirtualInput::UnregisterAxis(VerticalAxisName, this);
}

void JoyPad::OnPointerDown(Engine::PointerEventData& e) {
    if (Thumb) {
        WidgetGeometry::MoveToScreenPoint(*Thumb, e.position);
        thumbFrame_ = WidgetGeometry::PartFrame::Of(*Thumb);
    }
    if (Base) WidgetGeometry::MoveToScreenPoint(*Base, e.position);
    dragging = true;
    id = e.pointerId;
    // Absolute keeps the point stored by FirstFrame, so its directions are measured from the
    // thumb's resting place; the other styles start from where the finger landed.
    if (PadControlStyle != ControlStyle::Absolute) onDownPosition = previousTouchPos = e.position;
}

void JoyPad::Update() {
    if (!dragging || !(UseJoy || UsePad) || !Thumb || !Base) return;
    // If the pointer has no position, onDownPosition stands in for it; Look and Swipe keep that
    // one step behind the finger.
    Vector2 p = Engine::EventSystem::PointerPosition(id).value_or(onDownPosition);
    Engine::RectTransform& thumb = *Thumb;
    Engine::RectTransform& base = *Base;
    thumb.anchoredPosition = thumbFrame_.ToAnchored(p);
    // On an unused axis the thumb stays level with the base, so that component of v is zero.
    if (!UsesX()) thumb.anchoredPosition.x = base.anchoredPosition.x;
    if (!UsesY()) thumb.anchoredPosition.y = base.anchoredPosition.y;
    // Measured before the base moves, so a fast finger can give more than the range; ClampTwoSided
    // cuts that off below.
    Vector2 v = thumb.anchoredPosition - base.anchoredPosition;

    // The base trails the thumb by at most the range and stays on the screen.
    auto range = static_cast<float>(MovementRange);
    Vector2 screen = Engine::Canvas::ScreenSize();
    // Within the range this gives back the base's own position. With range 100 and the thumb 250
    // to the left of the base, -v is (250, 0), cut to (100, 0), so the base ends 100 to the right
    // of the thumb.
    Vector2 trail = thumb.anchoredPosition + Vector2::ClampMagnitude(-v, range);
    // Because of the bottom-right anchor x runs negative: on a 1920 by 1080 screen with range 100,
    // x stays in [-1820, -100] and y in [100, 980].
    trail.x = Clamp(trail.x, -(screen.x - range), -range);
    trail.y = Clamp(trail.y, range, screen.y - range);
    base.anchoredPosition = trail;

    if (UsePad) {
        switch (PadControlStyle) {
        case ControlStyle::Look:
            // Look keeps the speed of the motion: 96 pixels in a frame with a side of 1920 give
            // 0.05. Swipe below keeps only the direction.
            pointerDelta = maxScreenSide > 0 ? (p - previousTouchPos) / maxScreenSide : Vector2();
            onDownPosition = previousTouchPos;
            break;
        case ControlStyle::Swipe:
            pointerDelta = (p - previousTouchPos).Normalized();
            onDownPosition = previousTouchPos;
            break;
        case ControlStyle::Absolute:
        case ControlStyle::Relative: pointerDelta = (p - onDownPosition).Normalized(); break;
        }
        previousTouchPos = p;
    }
    // Motion takes precedence over deflection. Without the pad, pointerDelta still holds the last
    // frame's stick value, so UsePad has to be tested before the comparison with zero.
    if (UseJoy && (!UsePad || pointerDelta == Vector2())) {
        Vector2 joy(ClampTwoSided(v.x, range, JoySensitivityLimit), ClampTwoSided(v.y, range, JoySensitivityLimit));
        pointerDelta = (range > 0 ? joy / range : Vector2()) * JoySensitivity;
    }
    Write(pointerDelta * Multipler);
}

float JoyPad::ClampTwoSided(float s, float maxVal, float limit) {
    if (limit >= 1 || maxVal <= 0 || limit < 0) return 0;
    // Dividing by 1 - limit stretches what lies beyond the dead zone back to the full span. With
    // maxVal 100 and limit 0.2, 15 gives 0, 60 gives 40 / 0.8 = 50, and -150 gives -100.
    return Engine::Mathf::Sign(s) * Clamp(Engine::Mathf::Abs(s) - maxVal * limit, 0.0f, (1 - limit) * maxVal) /
           (1 - limit);
}

// onDownPosition is left alone, since Absolute needs it as the centre for the next touch.
void JoyPad::ResetJoyPad() {
    id = -1;
    dragging = false;
    ResetPositions();
    Write({});
}

void JoyPad::ResetPositions() {
    if (Thumb) Thumb->anchoredPosition = thumbStart_;
    if (Base) Base->anchoredPosition = baseStart_;
}

void JoyPad::Write(Vector2 value) {
    if (UsesX()) Engine::VirtualInput::SetAxis(HorizontalAxisName, value.x, this);
    if (UsesY()) Engine::VirtualInput::SetAxis(VerticalAxisName, value.y, this);
}

ENGINE_REGISTER(JoyPad);
