/*
 * Moves a thumb around a base and publishes the deflection, driven entirely by pointer events.
 * Each OnDrag passes the finger's position through ComputeInput, which places the thumb and
 * returns canvas units, and then through Publish, which scales, shapes and writes the axes.
 * Release and OnDisable publish zero, so no deflection outlasts the touch. The base stays put
 * during a drag, and framed_ marks whether the conversion frame belongs to the current touch.
 */
#include "player/joystick.h"

#include "core/game_manager.h"
#include "platform/input.h"

#include <cstdio>

using Engine::Vector2;

void Joystick::Fields(Engine::FieldVisitor& v) {
    v.Field("MovementRange", MovementRange);
    v.Field("StaticPosition", StaticPosition);
    v.Field("InputModefaer", InputModefaer);
    v.Field("axesToUse", axesToUse);
    v.Field("horizontalAxisName", horizontalAxisName);
    v.Field("verticalAxisName", verticalAxisName);
    v.Field("DebugLog", DebugLog);
    v.Field("Thumb", Thumb);
    v.Field("Base", Base);
}

void Joystick::Awake() {
    if (!InputModefaer.is_null()) {
        try {
            // If the constructor throws, the assignment never happens and curve_ keeps its
            // default, so a bad curve costs only the shaping.
            curve_ = Engine::AnimationCurve(InputModefaer);
        } catch (const std::exception& e) {
            Engine::Debug::LogWarning("Joystick '" + Name() + "': InputModefaer: " + e.what() + "; linear used");
        }
    }
    if (Thumb) thumbStart_ = Thumb->anchoredPosition;
    if (Base) baseStart_ = Base->anchoredPosition;
}

void Joystick::OnEnable() {
    if (UsesX()) Engine::VirtualInput::RegisterAxis(horizontalAxisName, this);
    if (UsesY()) Engine::VirtualInput::RegisterAxis(verticalAxisName, this);
    ResetPositions();
}

void Joystick::OnDisable() {
    // Zero has to be written before the axes are unregistered below.
    Publish({});
    ResetPositions();
    if (UsesX()) Engine::VirtualInput::UnregisterAxis(horizontalAxisName, this);
    if (UsesY()) Engine::VirtualInput::UnregisterAxis(verticalAxisName, this);
}

void Joystick::OnPointerDown(Engine::PointerEventData& e) {
    // Each touch needs a frame of its own; ComputeInput takes it on first use, which for a
    // floating stick is after the thumb has been moved.
    framed_ = false;
    if (StaticPosition) {
        // This only places the thumb. The returned deflection is dropped, so the axes do not
        // change until the first drag event.
        ComputeInput(e.position);
        return;
    }
    if (Thumb) WidgetGeometry::MoveToScreenPoint(*Thumb, e.position);
    if (Base) WidgetGeometry::MoveToScreenPoint(*Base, e.position);
}

void Joystick::OnDrag(Engine::PointerEventData& e) { Publish(ComputeInput(e.position)); }

Vector2 Joystick::ComputeInput(Vector2 screenPoint) {
    if (!Thumb || !Base) return {};
    Engine::RectTransform& thumb = *Thumb;
    Vector2 base = Base->anchoredPosition;
    if (!framed_) {
        thumbFrame_ = WidgetGeometry::PartFrame::Of(thumb);
        framed_ = true;
    }
    thumb.anchoredPosition = thumbFrame_.ToAnchored(screenPoint);
    // The thumb cannot leave the base's line on an unused axis, so that axis yields 0.
    if (!UsesX()) thumb.anchoredPosition.x = base.x;
    if (!UsesY()) thumb.anchoredPosition.y = base.y;
    Vector2 v = thumb.anchoredPosition - base;
    auto range = static_cast<float>(MovementRange);
    // The thumb stays on the circle, the value is clamped per axis: a
    // diagonal drag reaches (1, 1).
    thumb.anchoredPosition = base + Vector2::ClampMagnitude(v, range);
    // The value comes from the finger's offset, not from the thumb as drawn. With range 100 and an
    // offset of (150, 40), the thumb sits at about (96.6, 25.8) from the base, while the result is
    // (100, 40).
    return {Engine::Mathf::Clamp(v.x, -range, range), Engine::Mathf::Clamp(v.y, -range, range)};
}

void Joystick::Publish(Vector2 deflection) {
    auto range = static_cast<float>(MovementRange);
    // A range of zero or less gives no deflection instead of a division by zero.
    Vector2 raw = range > 0 ? deflection / range : Vector2();
    // The curve covers only [0, 1], so it gets the magnitude and the sign is put back afterwards.
    // A curve that maps 0.5 to 0.25 turns -0.5 into -0.25.
    auto shape = [this](float x) { return Engine::Mathf::Sign(x) * curve_.Evaluate(Engine::Mathf::Abs(x)); };
    Vector2 shaped(shape(raw.x), shape(raw.y));
    if (UsesX()) Engine::VirtualInput::SetAxis(horizontalAxisName, shaped.x, this);
    if (UsesY()) Engine::VirtualInput::SetAxis(verticalAxisName, shaped.y, this);
    // Logging needs both this stick's own switch and the game-wide one.
    if (DebugLog && Game::GlobalComponent::GameManager::ShowDebugs) {
        char line[96];
        std::snprintf(line, sizeof line, "(%.3f, %.3f) -> (%.3f, %.3f)", raw.x, raw.y, shaped.x, shaped.y);
        Engine::Debug::Log(line);
    }
}

void Joystick::ResetPositions() {
    if (Thumb) Thumb->anchoredPosition = thumbStart_;
    if (Base) Base->anchoredPosition = baseStart_;
}

// Pointer up and end of drag both lead here, so it may run twice for one touch; the second run
// sets the same state again.
void Joystick::Release() {
    framed_ = false;
    ResetPositions();
    Publish({});
}

ENGINE_REGISTER(Joystick);
