/*
 * Turns touches over the full map into user marks, taps on marks and zoom input. A press stores
 * its world offset, Update counts how long the finger holds still and then passes that offset to
 * the map, and a release passes its own offset on as a tap. The pinch works apart from this: while
 * enabled it owns a virtual axis and writes the change in finger distance to it.
 */
#include "world/mini_map_touch.h"

#include "platform/input.h"
#include "platform/rendering.h"

// ---------------------------------------------------------------- touch pad

void TouchPadForUserMark::Fields(Engine::FieldVisitor& v) {
    v.Field("TouchTime", TouchTime);
    v.Field("MainRect", MainRect);
    v.Field("resolutionIdeal", resolutionIdeal);
}

// Without a camera or rectangle, or with an empty one, the result is the zero offset, the map's
// centre. The view is 2 * size world units across the rectangle: at size 550, a rectangle 1000
// high and a 1080-pixel screen (sy = 1), a touch 100 pixels above the pivot gives z = 110.
Engine::Vector3 TouchPadForUserMark::ToWorldOffset(Engine::Vector2 p) const {
    MiniMap* map = MiniMap::Instance();
    const Engine::Camera* camera = map ? map->MiniMapCamera.Get() : nullptr;
    const Engine::RectTransform* rect = MainRect ? MainRect.Get() : GetComponent<Engine::RectTransform>();
    if (!camera || !rect) return {};
    float size = camera->OrthographicSize();
    // The rectangle's place on the screen is its pivot; its size is in the
    // units of the ideal resolution that the screen is scaled from.
    Engine::Vector2 at = Engine::RectTransformUtility::LocalPointToScreenPoint(*rect, Engine::Vector2());
    Engine::Rect r = rect->GetRect();
    float sx = static_cast<float>(Engine::Screen::Width()) / resolutionIdeal.x;
    float sy = static_cast<float>(Engine::Screen::Height()) / resolutionIdeal.y;
    if (r.width <= 0 || r.height <= 0 || sx <= 0 || sy <= 0) return {};
    return {(p.x - at.x) * (2 * size / r.width) / sx, 0, (p.y - at.y) * (2 * size / r.height) / sy};
}

void TouchPadForUserMark::OnPointerDown(Engine::PointerEventData& e) {
    touching = true;
    touchTimer = 0;
    pointerId = e.pointerId;
    lastPointerPosition = e.position;
    lastMarkPosition = ToWorldOffset(e.position);
}

void TouchPadForUserMark::Update() {
    if (!touching) return;
    std::optional<Engine::Vector2> now = Engine::EventSystem::PointerPosition(pointerId);
    // The distance is taken from the press, not from the previous frame, so a slow drag also ends
    // the hold once it passes 10.
    if (!now || Engine::Vector2::Distance(*now, lastPointerPosition) > DraggingTolerance) {
        touching = false;
        return;
    }
    // The hold is counted in frames, not seconds: a TouchTime of 1 needs a hundred updates.
    touchTimer += TouchStep;
    // A hundred steps of 0.01 summed in float fall short of 1 by less than a millionth.
    if (touchTimer < TouchTime - 1e-6f) return;
    // Cleared first, so one press puts down at most one mark.
    touching = false;
    if (MiniMap* map = MiniMap::Instance()) map->LocateUserMark(lastMarkPosition);
}

void TouchPadForUserMark::OnPointerUp(Engine::PointerEventData& e) {
    touching = false;
    if (MiniMap* map = MiniMap::Instance()) map->MarkOnClick(ToWorldOffset(e.position));
}

// ---------------------------------------------------------------- pinch

void ZoomPinch::OnEnable() { Engine::VirtualInput::RegisterAxis(AxisName, this); }

void ZoomPinch::OnDisable() {
    // The axis is zeroed while still registered to this component, so a pinch cut short leaves no
    // zoom behind.
    Engine::VirtualInput::SetAxisZero(AxisName, this);
    Engine::VirtualInput::UnregisterAxis(AxisName, this);
    touching = false;
}

void ZoomPinch::Update() {
    deltaMagnitudeDiff = 0;
    if (touching && Engine::Input::TouchCount() == 2) {
        // A finger that lands this frame has not moved yet.
        auto previous = [](const Engine::Touch& t) {
            return t.phase == Engine::TouchPhase::Began ? t.position : t.position - t.deltaPosition;
        };
        Engine::Touch a = Engine::Input::GetTouch(0), b = Engine::Input::GetTouch(1);
        // Fingers 200 apart that close to 180 give +20; spreading them back gives -20.
        deltaMagnitudeDiff =
            Engine::Vector2::Distance(previous(a), previous(b)) - Engine::Vector2::Distance(a.position, b.position);
    }
    // Written without a pinch too, so that zero replaces the last value.
    Engine::VirtualInput::SetAxis(AxisName, deltaMagnitudeDiff, this);
}

ENGINE_REGISTER(TouchPadForUserMark);
ENGINE_REGISTER(ZoomPinch);
