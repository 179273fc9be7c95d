// The on-screen steering wheel: turned with a finger on its rim, it writes
// its angle as a share of the largest angle to a virtual axis and eases back
// to the centre when let go.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

class Wheel : public Engine::Component,
              public Engine::IPointerDownHandler,
              public Engine::IDragHandler,
              public Engine::IPointerUpHandler {
public:
    int MovementRange = 100;
    Engine::Ref<Engine::GameObject> WheelImage;
    float MaxMinRotationAngle = 540;
    float WheelMoveSmoothness = 1;
    std::string horizontalAxisName = "Horizontal";

    // Screen points: the picture's centre at start, the centre it jumped to
    // under the finger, and the widget's own start.
    Engine::Vector2 _startPos;
    Engine::Vector2 _tempWheelPos;
    Engine::Vector2 _wheelStartPos;
    float _wheelRadius = 0;
    bool _isSteering = false;
    float _currWheelAngle = 0;
    float _angleOld = 0;
    float _angleNew = 0;
    Engine::Ref<Engine::RectTransform> wheelTransform;

    void Fields(Engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void FixedUpdate() override;

    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData& e) override;

    // Writes value / MaxMinRotationAngle to the axis.
    void UpdateVirtualAxes(float value);

private:
    void Frame();
    Engine::Vector2 pictureStart_;
    Engine::Vector2 widgetStart_;
};
