// The mini-map's touch areas: the pad over the full map that puts the user
// mark down and taps marks, and the two-finger pinch that zooms.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "world/mini_map.h"

#include <string>

// The touch area over the full map: a long press puts the user mark down, a
// release taps the mark under the finger.
class TouchPadForUserMark : public Engine::Component,
                            public Engine::IPointerDownHandler,
                            public Engine::IPointerUpHandler {
public:
    float TouchTime = 1;
    Engine::Ref<Engine::RectTransform> MainRect;
    bool touching = false;
    float touchTimer = 0;
    // The press as a world offset from the map's centre, and where it was on the screen.
    Engine::Vector3 lastMarkPosition;
    Engine::Vector2 lastPointerPosition;
    Engine::Vector2 resolutionIdeal{1920, 1080};

    static constexpr float DraggingTolerance = 10;
    // What a long press adds each frame.
    static constexpr float TouchStep = 0.01f;

    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;
    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData& e) override;

    // A screen point as a world offset from the map's centre.
    Engine::Vector3 ToWorldOffset(Engine::Vector2 screenPoint) const;

private:
    int pointerId = 0;
};

// Two fingers on the area zoom the map through the "MapZoom" axis.
class ZoomPinch : public Engine::Component, public Engine::IPointerDownHandler, public Engine::IPointerUpHandler {
public:
    std::string AxisName = MiniMap::ZoomAxis;
    bool touching = false;
    // The fingers' distance in the previous frame minus the distance now:
    // positive when pinching in, which zooms out.
    float deltaMagnitudeDiff = 0;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override { v.Field("AxisName", AxisName); }
    void OnPointerDown(Engine::PointerEventData&) override { touching = true; }
    void OnPointerUp(Engine::PointerEventData&) override { touching = false; }
};
