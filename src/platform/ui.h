// The interface toolkit: canvases, rectangle layout with anchors and pivots,
// images and texts, buttons, sliders, toggles, scroll views, fading groups,
// horizontal and grid layout groups, an aspect-ratio fitter, world-space text
// meshes (state only), and pointer events routed by a ray cast over the
// interface to the top-most element under the pointer. Designer-bound event
// lists call methods that component types register by name.
//
// Coordinates: screen pixels with the origin at the bottom left, as touches
// report them. A canvas covers the screen; its scale factor multiplies the
// sizes and offsets of everything under it. The screen size is the storage
// layer's screen setting, which the runner sets.
#pragma once

#include "platform/engine.h"
#include "platform/tween.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class Canvas;
class CanvasGroup;

// ---------------------------------------------------------------- layout

class RectTransform final : public Component {
public:
    const char* KindName() const override { return "RectTransform"; }
    void Fields(FieldVisitor& v) override;
    // Its layout is relative to the parent's rectangle, so a reparented
    // element keeps its anchored position, size and local scale.
    bool KeepsLocalPoseOnReparent() const override { return true; }

    Vector2 AnchorMin() const { return anchorMin; }
    void SetAnchorMin(Vector2 a) { anchorMin = a; }
    Vector2 AnchorMax() const { return anchorMax; }
    void SetAnchorMax(Vector2 a) { anchorMax = a; }
    Vector2 AnchoredPosition() const { return anchoredPosition; }
    void SetAnchoredPosition(Vector2 p) { anchoredPosition = p; }
    Vector2 SizeDelta() const { return sizeDelta; }
    void SetSizeDelta(Vector2 s) { sizeDelta = s; }
    Vector2 Pivot() const { return pivot; }
    void SetPivot(Vector2 p) { pivot = p; }
    // Fills the parent exactly.
    void StretchToParent();

    // The rectangle in its own units, relative to the pivot.
    Rect GetRect() const;
    // The rectangle on the screen, in pixels.
    Rect ScreenRect() const;
    // Pixels per own unit on the screen (canvas scale times local scales).
    Vector2 ScreenScale() const;

    // The parent's rectangle transform, if any.
    RectTransform* ParentRect() const;
    Canvas* GetCanvas() const;

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};
};

class RectTransformUtility {
public:
    // The screen point in the element's own units relative to its pivot.
    static Vector2 ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint);
    static Vector2 LocalPointToScreenPoint(const RectTransform& rect, Vector2 localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint);
};

// A screen-space overlay canvas covering the screen.
class Canvas final : public Component {
public:
    const char* KindName() const override { return "Canvas"; }
    void Fields(FieldVisitor& v) override;
    void OnEnable() override;

    float ScaleFactor() const { return scaleFactor; }
    void SetScaleFactor(float s) { scaleFactor = s > 0 ? s : 1; }
    int SortingOrder() const { return sortingOrder; }
    void SetSortingOrder(int o) { sortingOrder = o; }
    Rect PixelRect() const;

    // Storage::ScreenWidth() x Storage::ScreenHeight().
    static Vector2 ScreenSize();

    float scaleFactor = 1;
    int sortingOrder = 0;
};

// ---------------------------------------------------------------- graphics

class Sprite final : public Asset {
public:
    const char* KindName() const override { return "Sprite"; }
    void Fields(FieldVisitor& v) override;
    // A sprite cut from a texture (a downloaded image), not registered as content.
    static std::unique_ptr<Sprite> Create(std::string texture, Rect rect, Vector2 pivot);

    std::string texture;
    Vector4 rect;  // x, y, width, height in texture pixels
    Vector2 pivot{0.5f, 0.5f};
};

// Something drawn: a colour whose alpha is the element's one alpha, which a
// cross-fade changes over frames too.
class Graphic : public Component {
public:
    void Fields(FieldVisitor& v) override;

    Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }
    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    bool RaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool v) { raycastTarget = v; }
    RectTransform* GetRectTransform() const;

    // Moves the alpha to the value over the duration; a new fade replaces
    // the running one. Zero duration sets it at once. A fade pauses while
    // the element is inactive.
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    bool Fading() const { return fade_.has_value(); }
    // The alpha of this element times every fading group above it.
    float EffectiveAlpha() const;

    // Called by the interface step.
    void StepFade(float scaledDt, float unscaledDt);

    Color color = Color(1, 1, 1, 1);
    bool raycastTarget = true;

private:
    struct Fade {
        float from, to, duration, elapsed;
        bool unscaled;
    };
    std::optional<Fade> fade_;
};

class Image final : public Graphic {
public:
    const char* KindName() const override { return "Image"; }
    void Fields(FieldVisitor& v) override;
    enum class Type { Simple, Sliced, Tiled, Filled };

    Sprite* GetSprite() const { return sprite.Get(); }
    void SetSprite(Sprite* s) { sprite = Ref<Sprite>(s); }
    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float f) { fillAmount = Mathf::Clamp01(f); }
    void SetNativeSize();

    // Headless, the image's alpha stands for its pixels' alpha: below the
    // threshold the image lets the pointer through.
    float AlphaHitTestMinimumThreshold() const { return alphaHitTestMinimumThreshold; }
    void SetAlphaHitTestMinimumThreshold(float t) { alphaHitTestMinimumThreshold = Mathf::Clamp01(t); }

    Ref<Sprite> sprite;
    Type type = Type::Simple;
    float fillAmount = 1;
    bool preserveAspect = false;
    float alphaHitTestMinimumThreshold = 0;
};

class Text final : public Graphic {
public:
    const char* KindName() const override { return "Text"; }
    void Fields(FieldVisitor& v) override;
    const std::string& GetText() const { return text; }
    // Rich text is kept as given.
    void SetText(std::string t) { text = std::move(t); }

    std::string text;
    int fontSize = 14;
};

// Text drawn in the world (labels over objects). Nothing is drawn headless;
// the state is kept for the code and tests that read it.
class TextMesh final : public Component {
public:
    const char* KindName() const override { return "TextMesh"; }
    void Fields(FieldVisitor& v) override;
    const std::string& GetText() const { return text; }
    void SetText(std::string t) { text = std::move(t); }
    Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }

    std::string text;
    Color color = Color(1, 1, 1, 1);
    int fontSize = 0;  // 0: the font's own
    float characterSize = 1;
};

// ---------------------------------------------------------------- events

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    bool dragging = false;
    Ref<GameObject> pointerPress;  // the object that took the down
    Ref<GameObject> pointerDrag;   // the object being dragged
    Ref<GameObject> pointerEnter;  // the top-most object hit
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData&) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData&) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData&) = 0;
};

// One designer-bound call: a method registered by name on the components of
// a target object (of one component type when named), with an optional fixed
// argument. Without one, the event's own value is passed.
struct PersistentCall {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    Json::Value argument;
    void Fields(FieldVisitor& v);
};

// A designer-bound list plus listeners added in code. A failing call is
// logged and the others still run, as with any interface event.
template <class... Args>
class UiEvent {
public:
    std::vector<PersistentCall> calls;

    ListenerId AddListener(std::function<void(Args...)> fn) { return listeners_->Add(std::move(fn)); }
    void RemoveListener(ListenerId id) { listeners_->Remove(id); }
    // Drops the listeners added in code; designer calls stay.
    void RemoveAllListeners() { listeners_->Clear(); }
    size_t ListenerCount() const { return listeners_->ListenerCount(); }
    int PersistentCallCount() const { return static_cast<int>(calls.size()); }
    void Invoke(Args... args);
    void Fields(FieldVisitor& v) { v.Field("calls", calls); }

private:
    // Held apart so that lists of events can grow.
    std::unique_ptr<Event<Args...>> listeners_ = std::make_unique<Event<Args...>>();
};

namespace UiDetail {
void InvokePersistent(const std::vector<PersistentCall>& calls, const Json::Value* value);
void Guarded(const char* what, const std::function<void()>& fn);
template <class T>
Json::Value ToJson(const T& v) {
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>)
        return Json::Value(v);
    else
        return Json::Value();
}
}  // namespace UiDetail

template <class... Args>
void UiEvent<Args...>::Invoke(Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        UiDetail::InvokePersistent(calls, nullptr);
    } else {
        Json::Value value = UiDetail::ToJson(std::get<0>(std::tie(args...)));
        UiDetail::InvokePersistent(calls, &value);
    }
    UiDetail::Guarded("interface event", [&] { listeners_->Raise(args...); });
}

enum class EventTriggerType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    Drag,
    BeginDrag,
    EndDrag
};

// Designer-bound lists per pointer event on one element.
class EventTrigger final : public Component,
                           public IPointerEnterHandler,
                           public IPointerExitHandler,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler {
public:
    const char* KindName() const override { return "EventTrigger"; }
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        UiEvent<> callback;
        void Fields(FieldVisitor& v) {
            v.Field("eventID", eventID);
            callback.Fields(v);
        }
    };
    void Fields(FieldVisitor& v) override { v.Field("triggers", triggers); }
    std::vector<Entry> triggers;
    Entry& Add(EventTriggerType type);

    void OnPointerEnter(PointerEventData&) override { Run(EventTriggerType::PointerEnter); }
    void OnPointerExit(PointerEventData&) override { Run(EventTriggerType::PointerExit); }
    void OnPointerDown(PointerEventData&) override { Run(EventTriggerType::PointerDown); }
    void OnPointerUp(PointerEventData&) override { Run(EventTriggerType::PointerUp); }
    void OnPointerClick(PointerEventData&) override { Run(EventTriggerType::PointerClick); }
    void OnBeginDrag(PointerEventData&) override { Run(EventTriggerType::BeginDrag); }
    void OnDrag(PointerEventData&) override { Run(EventTriggerType::Drag); }
    void OnEndDrag(PointerEventData&) override { Run(EventTriggerType::EndDrag); }

private:
    void Run(EventTriggerType type);
};

// ---------------------------------------------------------------- widgets

// A fading group: its alpha multiplies every graphic below it; when it does
// not block the pointer, nothing below it is hit; when not interactable,
// nothing below it reacts.
class CanvasGroup final : public Component {
public:
    const char* KindName() const override { return "CanvasGroup"; }
    void Fields(FieldVisitor& v) override;
    float Alpha() const { return alpha; }
    void SetAlpha(float a) { alpha = Mathf::Clamp01(a); }
    bool Interactable() const { return interactable; }
    void SetInteractable(bool v) { interactable = v; }
    bool BlocksRaycasts() const { return blocksRaycasts; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts = v; }

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class Selectable : public Component {
public:
    void Fields(FieldVisitor& v) override;
    bool Interactable() const { return interactable; }
    void SetInteractable(bool v) { interactable = v; }
    // Interactable itself and not inside a group that turns interaction off.
    bool IsInteractable() const;

    bool interactable = true;
    Color normalColor = Color(1, 1, 1, 1);
    Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);
};

class Button final : public Selectable, public IPointerClickHandler {
public:
    const char* KindName() const override { return "Button"; }
    void Fields(FieldVisitor& v) override;
    void OnPointerClick(PointerEventData&) override;
    UiEvent<> onClick;
};

class Slider final : public Selectable, public IPointerDownHandler, public IDragHandler {
public:
    const char* KindName() const override { return "Slider"; }
    void Fields(FieldVisitor& v) override;
    float MinValue() const { return minValue; }
    void SetMinValue(float v);
    float MaxValue() const { return maxValue; }
    void SetMaxValue(float v);
    float Value() const { return value; }
    // Clamped (and rounded for whole numbers); raises the change when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(Mathf::Lerp(minValue, maxValue, t)); }

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    UiEvent<float> onValueChanged;

private:
    float Clean(float v) const;
    void FromScreen(Vector2 screenPoint);
};

class Toggle final : public Selectable, public IPointerClickHandler {
public:
    const char* KindName() const override { return "Toggle"; }
    void Fields(FieldVisitor& v) override;
    bool IsOn() const { return isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn = on; }
    void OnPointerClick(PointerEventData&) override;

    bool isOn = false;
    UiEvent<bool> onValueChanged;
};

class ScrollRect final : public Component {
public:
    const char* KindName() const override { return "ScrollRect"; }
    void Fields(FieldVisitor& v) override;
    // Finds "Viewport/Content" when the designer left the fields empty.
    void Awake() override;
    RectTransform* Content() const { return content.Get(); }
    RectTransform* Viewport() const { return viewport.Get(); }
    // 1 is the top, 0 the bottom.
    float VerticalNormalizedPosition() const { return verticalNormalizedPosition; }
    void SetVerticalNormalizedPosition(float v) { verticalNormalizedPosition = Mathf::Clamp01(v); }

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    float verticalNormalizedPosition = 1;
};

// Something that places rectangles, run at the start and the end of every
// frame while enabled and at once when enabled.
class LayoutController : public Component {
public:
    void OnEnable() override;
    virtual void LayoutNow() = 0;
};

// Lays its active children out left to right in sibling order, each in a
// cell of its own width (or of the fixed cell width when set).
class HorizontalLayoutGroup final : public LayoutController {
public:
    const char* KindName() const override { return "HorizontalLayoutGroup"; }
    void Fields(FieldVisitor& v) override;
    void LayoutNow() override;

    float spacing = 0;
    float paddingLeft = 0;
    float cellWidth = 0;  // 0: each child's own width
};

// Lays its active children out in cells of one size, in sibling order, rows
// from the top left: left to right, then down.
class GridLayoutGroup final : public LayoutController {
public:
    const char* KindName() const override { return "GridLayoutGroup"; }
    void Fields(FieldVisitor& v) override;
    void LayoutNow() override;
    // Columns per row: the fixed count when set, else as many as fit the
    // group's width (at least one).
    int ColumnCount() const;

    Vector2 cellSize{100, 100};
    Vector2 spacing;
    float paddingLeft = 0;
    float paddingTop = 0;
    int constraintCount = 0;  // 0: flexible
};

// Keeps its own rectangle at a width-to-height ratio.
class AspectRatioFitter final : public LayoutController {
public:
    const char* KindName() const override { return "AspectRatioFitter"; }
    void Fields(FieldVisitor& v) override;
    void LayoutNow() override;
    enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

    AspectMode aspectMode = AspectMode::None;
    float aspectRatio = 1;  // width / height
};

// ---------------------------------------------------------------- routing

struct RaycastResult {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
};

// Routes pointers to elements. Touches become pointers (finger id = pointer
// id) at the start of each frame; tests may also drive pointers directly.
class EventSystem {
public:
    // Every graphic under the point that takes the pointer, top-most first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);

    static void PointerDown(int pointerId, Vector2 screenPoint);
    // Pressed or not: moving over elements enters and exits them (each object
    // the pointer comes over or leaves, its parents included, once); a
    // pressed pointer also drags.
    static void PointerMove(int pointerId, Vector2 screenPoint);
    static void PointerUp(int pointerId, Vector2 screenPoint);
    // Down then up at the same point.
    static void Click(Vector2 screenPoint, int pointerId = 0);
    static bool IsPointerOverGameObject(int pointerId = -1);
    // Where a pressed pointer is now, read by widgets that follow their
    // finger every frame; none once it is up. Allocates nothing.
    static std::optional<Vector2> PointerPosition(int pointerId);

    // Pixels a pointer moves before a drag begins.
    static float DragThreshold();
    static void SetDragThreshold(float pixels);
    static void SetRouteTouches(bool route);

    // Raises a handler kind on the first object from `target` upwards that
    // has one, on every such component of it; returns that object.
    template <class Handler>
    static GameObject* ExecuteHierarchy(GameObject* target, PointerEventData& data,
                                        void (Handler::*fn)(PointerEventData&));
    // Raises a handler kind on every such component of this object only;
    // false when it has none.
    template <class Handler>
    static bool Execute(GameObject* target, PointerEventData& data, void (Handler::*fn)(PointerEventData&));
    template <class Handler>
    static GameObject* HandlerObject(GameObject* target);
};

template <class Handler>
GameObject* EventSystem::HandlerObject(GameObject* target) {
    for (GameObject* go = target; go;) {
        for (auto& c : go->Components())
            if (c->IsActiveAndEnabled() && dynamic_cast<Handler*>(c.get())) return go;
        Transform* parent = go->transform().Parent();
        go = parent ? parent->GetGameObject() : nullptr;
    }
    return nullptr;
}

template <class Handler>
bool EventSystem::Execute(GameObject* go, PointerEventData& data, void (Handler::*fn)(PointerEventData&)) {
    if (!go) return false;
    std::vector<Ref<Component>> handlers;
    for (auto& c : go->Components())
        if (c->IsActiveAndEnabled() && dynamic_cast<Handler*>(c.get())) handlers.emplace_back(c.get());
    for (auto& r : handlers)
        if (Component* c = r.Get()) UiDetail::Guarded("pointer event", [&] { (dynamic_cast<Handler*>(c)->*fn)(data); });
    return !handlers.empty();
}

template <class Handler>
GameObject* EventSystem::ExecuteHierarchy(GameObject* target, PointerEventData& data,
                                          void (Handler::*fn)(PointerEventData&)) {
    GameObject* go = HandlerObject<Handler>(target);
    Execute<Handler>(go, data, fn);
    return go;
}

namespace Tweens {
// Fades a group's alpha; killed with the group.
TweenPtr Fade(CanvasGroup& group, float alpha, float duration);
TweenPtr Fade(Graphic& graphic, float alpha, float duration);
}  // namespace Tweens

}  // namespace Engine
