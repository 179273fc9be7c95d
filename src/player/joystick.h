// The move stick: a floating stick that re-centres under the finger and
// publishes its deflection, per axis a share of MovementRange shaped by a
// response curve, to the virtual axes "Horizontal" and "Vertical".
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "player/widget_geometry.h"

#include <string>

class Joystick : public Engine::Component,
                 public Engine::IPointerDownHandler,
                 public Engine::IDragHandler,
                 public Engine::IPointerUpHandler,
                 public Engine::IEndDragHandler {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationFocus(bool) override { Release(); }

    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData&) override { Release(); }
    void OnEndDrag(Engine::PointerEventData&) override { Release(); }

    // The raw deflection in canvas units, each axis within the range; places the thumb.
    Engine::Vector2 ComputeInput(Engine::Vector2 screenPoint);
    // Writes the shaped deflection to the used axes.
    void Publish(Engine::Vector2 deflection);

    bool UsesX() const { return axesToUse != AxisOption::OnlyVertical; }
    bool UsesY() const { return axesToUse != AxisOption::OnlyHorizontal; }

    int MovementRange = 100;
    bool StaticPosition = false;
    Engine::Json::Value InputModefaer;  // a curve over [0, 1]; linear when absent
    AxisOption axesToUse = AxisOption::Both;
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";
    bool DebugLog = false;
    Engine::Ref<Engine::RectTransform> Thumb;
    Engine::Ref<Engine::RectTransform> Base;

private:
    void ResetPositions();
    void Release();
    Engine::AnimationCurve curve_;
    Engine::Vector2 thumbStart_, baseStart_;
    WidgetGeometry::PartFrame thumbFrame_;
    bool framed_ = false;  // thumbFrame_ holds for the finger now down
};
