#include "player/wheel.h"

#include "platform/input.h"
#include "platform/time.h"
#include "player/widget_geometry.h"

#include <cmath>

using Engine::Vector2;

void Wheel::Fields(Engine::FieldVisitor& v) {
    v.Field("MovementRange", MovementRange);
    v.Field("WheelImage", WheelImage);
    v.Field("MaxMinRotationAngle", MaxMinRotationAngle);
    v.Field("WheelMoveSmoothness", WheelMoveSmoothness);
    v.Field("horizontalAxisName", horizontalAxisName);
}

void Wheel::OnEnable() {
    Engine::VirtualInput::RegisterAxis(horizontalAxisName, this);
    _isSteering = false;
}

void Wheel::OnDisable() { Engine::VirtualInput::UnregisterAxis(horizontalAxisName, this); }

void Wheel::Start() {
    if (Engine::GameObject* picture = WheelImage.Get()) wheelTransform = picture->GetComponent<Engine::RectTransform>();
    if (Engine::RectTransform* own = GetComponent<Engine::RectTransform>()) widgetStart_ = own->anchoredPosition;
    Engine::RectTransform* picture = wheelTransform.Get();
    if (!picture) return;
    pictureStart_ = picture->anchoredPosition;
    _startPos = _wheelStartPos = WidgetGeometry::ScreenPoint(*picture);
    // Screen points throughout: the radius is half the picture's height on screen.
    _wheelRadius = picture->ScreenRect().height / 2;
}

void Wheel::OnPointerDown(Engine::PointerEventData& e) {
    Vector2 dir = (e.position - _startPos).Normalized();
    _tempWheelPos = e.position - dir * _wheelRadius;
    // The wheel jumps so that the finger is on its rim.
    if (Engine::RectTransform* picture = wheelTransform.Get())
        WidgetGeometry::MoveToScreenPoint(*picture, _tempWheelPos);
    OnDrag(e);
}

void Wheel::OnDrag(Engine::PointerEventData& e) {
    Vector2 v = (e.position - _tempWheelPos).Normalized();
    // A finger on the centre has no direction.
    if (v.x == 0 && v.y == 0) return;
    // The angle modulo a half turn: where the finger crosses the vertical it
    // jumps by 180 degrees, which the 90-degree limit below drops.
    float a = std::atan(v.y / v.x) * Engine::Mathf::Rad2Deg;
    if (!_isSteering) {
        _angleOld = _angleNew = a;
        _isSteering = true;
    } else {
        _angleOld = _angleNew;
        _angleNew = a;
    }
    float change = a - _angleOld;
    if (std::fabs(change) <= 90) _currWheelAngle += change;
    _currWheelAngle = Engine::Mathf::Clamp(_currWheelAngle, -MaxMinRotationAngle, MaxMinRotationAngle);
    // A counter-clockwise angle is a turn to the left: the axis takes the
    // stick's sign, right positive.
    UpdateVirtualAxes(-_currWheelAngle);
    Frame();
}

void Wheel::OnPointerUp(Engine::PointerEventData&) {
    _isSteering = false;
    if (Engine::RectTransform* own = GetComponent<Engine::RectTransform>()) own->anchoredPosition = widgetStart_;
    if (Engine::RectTransform* picture = wheelTransform.Get()) picture->anchoredPosition = pictureStart_;
}

void Wheel::FixedUpdate() {
    if (!_isSteering && _currWheelAngle != 0) {
        _currWheelAngle = Engine::Mathf::Lerp(_currWheelAngle, 0, Engine::Time::DeltaTime() * WheelMoveSmoothness);
        UpdateVirtualAxes(-_currWheelAngle);
    }
    Frame();
}

void Wheel::Frame() {
    if (Engine::RectTransform* picture = wheelTransform.Get())
        picture->transform().SetLocalRotation(Engine::Quaternion::Euler(0, 0, _currWheelAngle));
}

void Wheel::UpdateVirtualAxes(float value) {
    if (MaxMinRotationAngle != 0) Engine::VirtualInput::SetAxis(horizontalAxisName, value / MaxMinRotationAngle, this);
}

ENGINE_REGISTER(Wheel, {});
