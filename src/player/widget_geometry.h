// What the on-screen sticks and pads share: which axes a widget publishes,
// how a pad turns finger motion into a value, and where a part of a widget
// stands. A part's position is its anchored position; the thumb and the base
// of a widget are siblings with the same anchors, so their difference is in
// the canvas units of their parent (pixels on a canvas of scale 1).
#pragma once

#include "platform/ui.h"

enum class AxisOption { Both = 0, OnlyHorizontal = 1, OnlyVertical = 2 };

// How a pad reads its finger: the direction from where it went down
// (Absolute, Relative), the direction of its last motion (Swipe) or that
// motion as a share of the screen's longer side (Look).
enum class ControlStyle { Absolute = 0, Relative = 1, Swipe = 2, Look = 3 };

namespace WidgetGeometry {

// The screen point of a part's pivot.
inline Engine::Vector2 ScreenPoint(const Engine::RectTransform& part) {
    Engine::Rect r = part.ScreenRect();
    return {r.x + r.width * part.pivot.x, r.y + r.height * part.pivot.y};
}

// Moves a part so that its pivot lies on the screen point.
inline void MoveToScreenPoint(Engine::RectTransform& part, Engine::Vector2 screen) {
    Engine::RectTransform* parent = part.ParentRect();
    Engine::Vector2 scale = parent ? parent->ScreenScale() : Engine::Vector2(1, 1);
    Engine::Vector2 d = screen - ScreenPoint(part);
    part.anchoredPosition += Engine::Vector2(scale.x != 0 ? d.x / scale.x : 0, scale.y != 0 ? d.y / scale.y : 0);
}

// How a part's anchored position maps to the screen while the layout above
// it stays as it is: screen = origin + anchored x scale. Taken when a finger
// lands, it spares a drag the walk up the hierarchy on every frame.
struct PartFrame {
    Engine::Vector2 origin;
    Engine::Vector2 scale{1, 1};

    static PartFrame Of(const Engine::RectTransform& part) {
        Engine::RectTransform* parent = part.ParentRect();
        PartFrame f;
        f.scale = parent ? parent->ScreenScale() : Engine::Vector2(1, 1);
        f.origin = ScreenPoint(part) - Engine::Vector2::Scale(part.anchoredPosition, f.scale);
        return f;
    }
    Engine::Vector2 ToAnchored(Engine::Vector2 screen) const {
        Engine::Vector2 d = screen - origin;
        return {scale.x != 0 ? d.x / scale.x : 0, scale.y != 0 ? d.y / scale.y : 0};
    }
};

inline float ScreenSide() {
    Engine::Vector2 s = Engine::Canvas::ScreenSize();
    return Engine::Mathf::Max(s.x, s.y);
}

}  // namespace WidgetGeometry
