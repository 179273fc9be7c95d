// The aim pad: a stick whose base trails the finger. While the finger moves
// it publishes the direction of the motion (by PadControlStyle); while it
// rests off-centre, the stick's deflection. The fire button hands it its
// finger. Thumb and Base are anchored at the bottom right of a screen-sized
// parent, and the base never leaves the screen.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "player/widget_geometry.h"

#include <string>

class JoyPad : public Engine::Component, public Engine::IPointerDownHandler, public Engine::IPointerUpHandler {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override { FirstFrame(); }
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationFocus(bool) override { ResetJoyPad(); }

    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData&) override { ResetJoyPad(); }

    // The first-frame step, also run by the fire button for a pad that starts disabled.
    void FirstFrame();
    // Forgets the finger, puts the thumb and the base back and writes zero.
    void ResetJoyPad();
    void ResetPositions();
    // A dead zone of limit × maxVal, and maxVal at the edge; 0 for a limit
    // outside [0, 1) or a maxVal not above 0.
    static float ClampTwoSided(float s, float maxVal, float limit);

    int MovementRange = 100;
    Engine::Ref<Engine::RectTransform> Thumb;
    Engine::Ref<Engine::RectTransform> Base;
    AxisOption AxesToUse = AxisOption::Both;
    std::string HorizontalAxisName = "Horizontal";
    std::string VerticalAxisName = "Vertical";
    ControlStyle PadControlStyle = ControlStyle::Swipe;
    bool UseJoy = true;
    bool UsePad = true;
    float JoySensitivity = 1;
    float JoySensitivityLimit = 0;
    float Multipler = 1;

    bool dragging = false;
    int id = -1;
    Engine::Vector2 onDownPosition, previousTouchPos, pointerDelta;
    float maxScreenSide = 0;

private:
    bool UsesX() const { return AxesToUse != AxisOption::OnlyVertical; }
    bool UsesY() const { return AxesToUse != AxisOption::OnlyHorizontal; }
    void Write(Engine::Vector2 value);
    bool recorded_ = false;
    Engine::Vector2 thumbStart_, baseStart_;
    WidgetGeometry::PartFrame thumbFrame_;  // taken when the finger lands
};
