/*
 * Turns nested anchored rectangles into screen pixels and pointer input into handler calls.
 * Rectangles are computed on demand by walking up to the root, with no cache, so a changed anchor
 * or scale shows in the next query. The system at the top runs the controllers' layout, then feeds
 * touches to EventSystem, which ray casts, updates hover and calls handlers on the hit object or
 * its ancestors; later in the frame it steps fades and lays out again. Pointer state is shared by
 * id in one static store. Handlers run arbitrary code, so that state is copied or fetched again
 * around many of the calls.
 */
#include "platform/ui.h"

#include "platform/input.h"
#include "platform/storage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace Engine {
namespace {

Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
// A zero divisor gives 0 instead of infinity, so an element scaled to nothing reports an empty
// rectangle and a zero local point.
Vector2 Div(Vector2 a, Vector2 b) { return {b.x != 0 ? a.x / b.x : 0, b.y != 0 ? a.y / b.y : 0}; }
Vector2 Xy(Vector3 v) { return {v.x, v.y}; }

// What is remembered of one pointer between events. PointerDown and PointerMove create it, and
// PointerUp erases it for a pressed pointer. Objects are held as Refs because they may be
// destroyed between the press and the release; each use tests the Ref first.
struct PointerState {
    PointerEventData data;
    // Found at the press; the release must resolve to the same object for a click.
    Ref<GameObject> click;
    Ref<GameObject> drag;
    std::vector<Ref<GameObject>> hovered;  // the top-most hit and its parents
    // False for a pointer that only hovers: it enters and exits objects but never drags, and
    // PointerUp ignores it.
    bool down = false;
};

struct UiState {
    float dragThreshold = 10;
    bool routeTouches = true;
    // Map nodes keep their address when other ids are added, so a PointerState reference held
    // across a handler survives the press of another pointer. Erasing the same id ends it.
    std::map<int, PointerState> pointers;
};

// The hook is added once, by the initialiser of a static, and puts the settings and pointers back
// to their defaults at a runtime reset, so nothing leaks from one run into the next.
UiState& U() {
    static UiState state;
    static bool hooked = (Runtime::AddResetHook([] { state = UiState{}; }), true);
    (void)hooked;
    return state;
}

// Steps fades, routes touches and keeps layout groups laid out.
class UiSystem final : public EngineSystem {
public:
    // Graphics with a running fade. CrossFadeAlpha adds them, and AnimationPass drops the finished
    // and the destroyed ones.
    std::vector<Ref<Graphic>> fading;

    void FrameStart() override {
        // Layout comes before the touches, so that presses are tested against up-to-date
        // rectangles, and before the routing test, so that it also runs with routing off.
        Layout();
        if (!U().routeTouches) return;
        for (const Touch& t : Input::Touches()) {
            switch (t.phase) {
            case TouchPhase::Began: EventSystem::PointerDown(t.fingerId, t.position); break;
            case TouchPhase::Moved: EventSystem::PointerMove(t.fingerId, t.position); break;
            // A resting finger sends nothing: an element that slides under it is entered only at
            // the next move.
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended:
            // A cancelled touch ends the press as a lifted one does, so no pointer is left down.
            case TouchPhase::Canceled: EventSystem::PointerUp(t.fingerId, t.position); break;
            }
        }
    }
    void AnimationPass(float scaled) override {
        float unscaled = Time::UnscaledDeltaTime();
        // A fade may start another one: step a copy kept from frame to frame.
        fadingStep.assign(fading.begin(), fading.end());
        for (auto& r : fadingStep)
            if (Graphic* g = r.Get()) g->StepFade(scaled, unscaled);
        fadingStep.clear();
        // A paused fade still counts as fading and keeps its place here, so it goes on once its
        // element is active again.
        std::erase_if(fading, [](const Ref<Graphic>& r) { return !r || !r->Fading(); });
    }
    void EndOfFrame() override { Layout(); }
    // A layout controller joins when first enabled; one never enabled has
    // nothing to lay out.
    void Register(LayoutController* layout) { known.insert_or_assign(layout, Ref<LayoutController>(layout)); }
    // Twice a frame over every object, in their order, so that a group
    // inside another is laid out after it. A component is looked up among
    // the known controllers rather than cast: the casts of every component
    // twice a frame cost more than the rest of the interface. The lists are
    // kept so that a steady frame allocates nothing.
    void Layout() {
        if (known.empty()) return;
        Runtime::Current().AllObjects(false, objects);
        layouts.clear();
        for (GameObject* go : objects)
            for (const auto& c : go->Components()) {
                auto it = known.find(c.get());
                if (it == known.end()) continue;
                // A destroyed controller's address may hold another component now.
                if (LayoutController* layout = it->second.Get(); layout == c.get())
                    layouts.push_back(layout);
                else
                    known.erase(it);
            }
        // The controllers are collected before the first one runs. Whether each is active is asked
        // just before its turn, so one switched off by an earlier layout is skipped.
        for (LayoutController* layout : layouts)
            if (layout->IsActiveAndEnabled()) layout->LayoutNow();
    }

private:
    std::vector<Ref<Graphic>> fadingStep;
    std::vector<GameObject*> objects;
    std::vector<LayoutController*> layouts;
    // The key is just an address to look up and is not read through; the Ref says whether the
    // controller is still alive.
    std::unordered_map<const Component*, Ref<LayoutController>> known;
};

// Creates the system on first use and returns the same one afterwards. Enabling a canvas or a
// layout controller, or starting a fade, is what brings it into being.
UiSystem& Ui() {
    Runtime& rt = Runtime::Current();
    if (auto s = rt.GetSystem<UiSystem>()) return *s;
    Input::EnsureSystem();  // touches must be read after the input step
    return rt.AddSystem<UiSystem>();
}

GameObject* ParentObject(GameObject* go) {
    Transform* p = go->transform().Parent();
    return p ? p->GetGameObject() : nullptr;
}

// Groups between the element and its canvas.
template <class Fn>
void ForEachGroup(const Component& c, Fn fn) {
    // Begins with the element's own object, so a group placed on it counts too, and goes on until
    // there is no parent. Disabled groups are passed over.
    for (GameObject* go = c.GetGameObject(); go; go = ParentObject(go))
        for (auto* g : go->GetComponents<CanvasGroup>())
            if (g->IsActiveAndEnabled()) fn(*g);
}

}  // namespace

// ---------------------------------------------------------------- detail

namespace UiDetail {

// Turns a thrown std::exception into a log line. How much a failure cuts short depends on what is
// wrapped: InvokePersistent wraps each component's call alone, while UiEvent::Invoke wraps the
// raising of its code listeners as a whole.
void Guarded(const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Exception in ") + what + ": " + e.what());
    }
}

void InvokePersistent(const std::vector<PersistentCall>& calls, const Json::Value* value) {
    for (const PersistentCall& call : calls) {
        GameObject* go = call.target.Get();
        if (!go || call.method.empty()) continue;
        // Matching components are gathered as Refs before any is called, because a called method
        // may add or destroy components of the same object. An empty component name matches every
        // type that has the method.
        std::vector<Ref<Component>> targets;
        for (auto& c : go->Components()) {
            const ComponentType* t = c->Type();
            if (!t || (!call.component.empty() && t->name != call.component)) continue;
            if (t->methods.count(call.method) || t->methodsWithArg.count(call.method)) targets.emplace_back(c.get());
        }
        if (targets.empty()) {
            Debug::LogWarning("Interface event: no method \"" + call.method + "\" on " + go->Name());
            continue;
        }
        // The designer's fixed argument wins over the event's value. With neither, as for a click
        // without an argument, the null argument is passed on.
        const Json::Value& arg = !call.argument.is_null() || !value ? call.argument : *value;
        for (auto& r : targets)
            if (Component* c = r.Get()) Guarded("interface event", [&] { c->CallMethod(call.method, arg); });
    }
}

}  // namespace UiDetail

void PersistentCall::Fields(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("component", component);
    v.Field("method", method);
    v.Field("argument", argument);
}

// ---------------------------------------------------------------- layout

void RectTransform::Fields(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
    v.Field("pivot", pivot);
}

// With the anchors on the parent's corners the anchor span is the whole parent, so a zero
// sizeDelta adds nothing to it.
void RectTransform::StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
}

// Looks at the direct parent only. A parent without a rectangle transform ends the chain, and the
// element is then placed against the screen at scale 1.
RectTransform* RectTransform::ParentRect() const {
    Transform* p = transform().Parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::GetCanvas() const { return GetComponentInParent<Canvas>(); }

// Multiplies the local scales from the root down. A canvas at the root gives its scale factor
// alone, its own local scale being left out: factor 2 above an element scaled 0.5 makes 1 pixel
// per unit. A canvas below another rectangle is treated as an ordinary element.
Vector2 RectTransform::ScreenScale() const {
    RectTransform* parent = ParentRect();
    if (!parent)
        if (Canvas* c = GetComponent<Canvas>()) return {c->ScaleFactor(), c->ScaleFactor()};
    Vector2 ps = parent ? parent->ScreenScale() : Vector2(1, 1);
    return Mul(ps, Xy(transform().LocalScale()));
}

// Places the element inside its parent's screen rectangle, found by recursion. On a 1000 x 500
// parent at scale 1, centre anchors give the point (500, 250); with size 100 x 100, a centre pivot
// and no offset, the result starts at (450, 200).
Rect RectTransform::ScreenRect() const {
    RectTransform* parent = ParentRect();
    if (!parent)
        if (Canvas* c = GetComponent<Canvas>()) return c->PixelRect();
    Vector2 screen = Canvas::ScreenSize();
    Rect pr = parent ? parent->ScreenRect() : Rect(0, 0, screen.x, screen.y);
    Vector2 ps = parent ? parent->ScreenScale() : Vector2(1, 1);
    Vector2 pmin{pr.x, pr.y}, psize{pr.width, pr.height};
    Vector2 amin = pmin + Mul(psize, anchorMin);
    Vector2 amax = pmin + Mul(psize, anchorMax);
    // The anchor span is already in pixels because the parent's rectangle is, so only sizeDelta is
    // multiplied by the parent's scale. The local scale then applies to the sum, and since the
    // minimum is taken from the pivot below, the element grows and shrinks around its pivot.
    Vector2 size = Mul((amax - amin) + Mul(sizeDelta, ps), Xy(transform().LocalScale()));
    Vector2 pivotAt = amin + Mul(amax - amin, pivot) + Mul(anchoredPosition, ps);
    Vector2 min = pivotAt - Mul(size, pivot);
    return Rect(min.x, min.y, size.x, size.y);
}

// Dividing by the full scale leaves the anchor span in own units plus sizeDelta. AspectRatioFitter
// relies on this when it corrects sizeDelta by a difference of sizes.
Rect RectTransform::GetRect() const {
    Rect r = ScreenRect();
    Vector2 size = Div({r.width, r.height}, ScreenScale());
    return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

Vector2 RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 p) {
    Rect r = rect.ScreenRect();
    Vector2 pivotAt = Vector2(r.x, r.y) + Mul({r.width, r.height}, rect.pivot);
    return Div(p - pivotAt, rect.ScreenScale());
}

Vector2 RectTransformUtility::LocalPointToScreenPoint(const RectTransform& rect, Vector2 local) {
    Rect r = rect.ScreenRect();
    Vector2 pivotAt = Vector2(r.x, r.y) + Mul({r.width, r.height}, rect.pivot);
    return pivotAt + Mul(local, rect.ScreenScale());
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 p) {
    return rect.ScreenRect().Contains(p);
}

// ---------------------------------------------------------------- canvas

void Canvas::Fields(FieldVisitor& v) {
    v.Field("scaleFactor", scaleFactor);
    v.Field("sortingOrder", sortingOrder);
}
// Makes sure the system exists, without which no touch would be routed to the canvas.
void Canvas::OnEnable() { Ui(); }
Rect Canvas::PixelRect() const { return Rect(0, 0, ScreenSize().x, ScreenSize().y); }
Vector2 Canvas::ScreenSize() {
    return {static_cast<float>(Storage::ScreenWidth()), static_cast<float>(Storage::ScreenHeight())};
}

// ---------------------------------------------------------------- graphics

void Sprite::Fields(FieldVisitor& v) {
    v.Field("texture", texture);
    v.Field("rect", rect);
    v.Field("pivot", pivot);
}

std::unique_ptr<Sprite> Sprite::Create(std::string texture, Rect r, Vector2 pivot) {
    auto s = std::make_unique<Sprite>();
    s->texture = std::move(texture);
    s->rect = Vector4(r.x, r.y, r.width, r.height);
    s->pivot = pivot;
    return s;
}

void Graphic::Fields(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    if (duration <= 0) {
        fade_.reset();
        color.a = alpha;
        return;
    }
    bool wasFading = fade_.has_value();
    // Starts from the current alpha, so replacing a fade halfway does not jump. The graphic joins
    // the list only when no fade was running, since a second entry would step it twice a frame.
    fade_ = Fade{color.a, alpha, duration, 0, ignoreTimeScale};
    if (!wasFading) Ui().fading.emplace_back(this);
}

void Graphic::StepFade(float scaledDt, float unscaledDt) {
    if (!fade_ || !IsActiveAndEnabled()) return;
    Fade& f = *fade_;
    f.elapsed += f.unscaled ? unscaledDt : scaledDt;
    // The small tolerance ends a fade whose summed frame times fall just short of the duration,
    // and the exact target is then stored. Until then the alpha is interpolated: from 1 to 0 over
    // 0.5 seconds, it is 0.5 after 0.25.
    if (f.elapsed >= f.duration - 1e-6f) {
        color.a = f.to;
        fade_.reset();
        return;
    }
    color.a = Mathf::Lerp(f.from, f.to, f.elapsed / f.duration);
}

// A colour alpha of 0.8 under two groups at 0.5 each gives 0.2. The stored colour is not changed.
float Graphic::EffectiveAlpha() const {
    float a = color.a;
    ForEachGroup(*this, [&](CanvasGroup& g) { a *= g.Alpha(); });
    return a;
}

void Image::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v.Field("sprite", sprite);
    v.Field("type", type);
    v.Field("fillAmount", fillAmount);
    v.Field("preserveAspect", preserveAspect);
    v.Field("alphaHitTestMinimumThreshold", alphaHitTestMinimumThreshold);
}

void Image::SetNativeSize() {
    Sprite* s = sprite.Get();
    RectTransform* rt = GetRectTransform();
    if (!s || !rt) return;
    // Bringing the anchors together makes their span zero, so sizeDelta is the whole size and not
    // an addition to a stretched one.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = {s->rect.z, s->rect.w};
}

void Text::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v.Field("text", text);
    v.Field("fontSize", fontSize);
}

void TextMesh::Fields(FieldVisitor& v) {
    v.Field("text", text);
    v.Field("color", color);
    v.Field("fontSize", fontSize);
    v.Field("characterSize", characterSize);
}

// ---------------------------------------------------------------- triggers

EventTrigger::Entry& EventTrigger::Add(EventTriggerType type) {
    triggers.emplace_back();
    triggers.back().eventID = type;
    return triggers.back();
}

void EventTrigger::Run(EventTriggerType type) {
    for (auto& e : triggers)
        if (e.eventID == type) e.callback.Invoke();
}

// ---------------------------------------------------------------- widgets

void CanvasGroup::Fields(FieldVisitor& v) {
    v.Field("alpha", alpha);
    v.Field("interactable", interactable);
    v.Field("blocksRaycasts", blocksRaycasts);
}

void Selectable::Fields(FieldVisitor& v) {
    v.Field("interactable", interactable);
    v.Field("normalColor", normalColor);
    v.Field("disabledColor", disabledColor);
}

// One group above with interaction off is enough to say no, whatever the groups nearer to the
// element say.
bool Selectable::IsInteractable() const {
    if (!interactable || !IsActiveAndEnabled()) return false;
    bool ok = true;
    ForEachGroup(*this, [&](CanvasGroup& g) { ok = ok && g.Interactable(); });
    return ok;
}

void Button::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    v.Field("onClick", onClick);
}

// The test is made here and not in the ray cast, so a button that is not interactable still takes
// the click, and neither an element behind it nor a handler above it gets it.
void Button::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

void Slider::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    v.Field("minValue", minValue);
    v.Field("maxValue", maxValue);
    v.Field("wholeNumbers", wholeNumbers);
    v.Field("value", value);
    v.Field("onValueChanged", onValueChanged);
}

// The bounds may be given in either order. With a range of 0 to 10 and whole numbers, 3.6 becomes
// 4 and 12 becomes 10.
float Slider::Clean(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Mathf::Clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

// Applies the current value again so that it obeys the new bound: with value 2, a minimum of 5
// moves it to 5 and raises the change.
void Slider::SetMinValue(float v) {
    minValue = v;
    SetValue(value);
}
void Slider::SetMaxValue(float v) {
    maxValue = v;
    SetValue(value);
}

void Slider::SetValue(float v) {
    v = Clean(v);
    // Compares after cleaning, so dragging a whole-number slider from 3.1 to 3.3 raises nothing.
    // The value is stored before the event, so a listener that sets the same value again does not
    // start a loop.
    if (v == value) return;
    value = v;
    onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float v) { value = Clean(v); }

float Slider::NormalizedValue() const {
    // Equal bounds leave no range to measure in, so the answer is 0.
    return minValue == maxValue ? 0 : Mathf::InverseLerp(minValue, maxValue, value);
}

// Maps the horizontal position across the whole rectangle to the value: x = 150 on a rectangle
// from 100 with width 200 gives 0.25. A drag that leaves the rectangle is held at the bounds.
// Interaction is tested here, so code can still set the value of a slider that users cannot move.
void Slider::FromScreen(Vector2 p) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || !IsInteractable()) return;
    Rect r = rt->ScreenRect();
    if (r.width <= 0) return;
    SetNormalizedValue((p.x - r.x) / r.width);
}

void Slider::OnPointerDown(PointerEventData& e) { FromScreen(e.position); }
void Slider::OnDrag(PointerEventData& e) { FromScreen(e.position); }

void Toggle::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    v.Field("isOn", isOn);
    v.Field("onValueChanged", onValueChanged);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    onValueChanged.Invoke(isOn);
}

// Goes through SetIsOn, so a click raises the same change event as code does.
void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn);
}

void ScrollRect::Fields(FieldVisitor& v) {
    v.Field("content", content);
    v.Field("viewport", viewport);
    v.Field("verticalNormalizedPosition", verticalNormalizedPosition);
}

void ScrollRect::Awake() {
    // The two fields are looked up apart, so one may be bound by the designer and the other found
    // by path.
    if (!viewport)
        if (Transform* t = transform().Find("Viewport"))
            viewport = Ref<RectTransform>(t->GetComponent<RectTransform>());
    if (!content)
        if (Transform* t = transform().Find("Viewport/Content"))
            content = Ref<RectTransform>(t->GetComponent<RectTransform>());
}

void HorizontalLayoutGroup::Fields(FieldVisitor& v) {
    v.Field("spacing", spacing);
    v.Field("paddingLeft", paddingLeft);
    v.Field("cellWidth", cellWidth);
}

void LayoutController::OnEnable() {
    // Enabling again just replaces the entry for the same address, so a controller is not laid out
    // twice in one pass.
    Ui().Register(this);
    LayoutNow();
}

// Sets only the horizontal values; the vertical placing stays the child's own. With padding 10,
// spacing 5 and two centre-pivot children 100 wide, the positions are 60 and 165. Inactive
// children and those without a rectangle take no space.
void HorizontalLayoutGroup::LayoutNow() {
    float x = paddingLeft;
    for (Transform* child : transform().Children()) {
        if (!child->GetGameObject()->ActiveSelf()) continue;
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        float width = cellWidth > 0 ? cellWidth : rt->sizeDelta.x;
        // Anchoring to the parent's left edge makes the position below count from that edge; the
        // pivot term puts the child's left side, not its pivot, at x.
        rt->anchorMin.x = rt->anchorMax.x = 0;
        rt->sizeDelta.x = width;
        rt->anchoredPosition.x = x + width * rt->pivot.x;
        x += width + spacing;
    }
}

void GridLayoutGroup::Fields(FieldVisitor& v) {
    v.Field("cellSize", cellSize);
    v.Field("spacing", spacing);
    v.Field("paddingLeft", paddingLeft);
    v.Field("paddingTop", paddingTop);
    v.Field("constraintCount", constraintCount);
}

int GridLayoutGroup::ColumnCount() const {
    if (constraintCount > 0) return constraintCount;
    auto* rt = GetComponent<RectTransform>();
    // Without a rectangle the width is 0 and the group falls back to one column.
    float width = rt ? rt->GetRect().width - paddingLeft : 0;
    float step = cellSize.x + spacing.x;
    // A cell fits without the spacing after it.
    int fit = step > 0 ? static_cast<int>(std::floor((width + spacing.x) / step + 1e-4f)) : 1;
    // Three cells of 100 with spacing 10 need 320: (320 + 10) / 110 is exactly 3, and the small
    // addition above keeps rounding from making it 2. At least 1 is returned because LayoutNow
    // divides by it.
    return std::max(1, fit);
}

void GridLayoutGroup::LayoutNow() {
    int columns = ColumnCount();
    int i = 0;
    for (Transform* child : transform().Children()) {
        if (!child->GetGameObject()->ActiveSelf()) continue;
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        // Counts only the children that were placed, so a hidden one leaves no gap. With 3
        // columns, the fifth child (i = 4) goes to column 1, row 1.
        int col = i % columns, row = i / columns;
        ++i;
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->sizeDelta = cellSize;
        // Measured from the top left corner, so y goes down as a negative number. For that child,
        // with cells of 100, spacing 10, no padding and a centre pivot, this gives (160, -160).
        rt->anchoredPosition = {paddingLeft + col * (cellSize.x + spacing.x) + cellSize.x * rt->pivot.x,
                                -(paddingTop + row * (cellSize.y + spacing.y)) - cellSize.y * (1 - rt->pivot.y)};
    }
}

void AspectRatioFitter::Fields(FieldVisitor& v) {
    v.Field("aspectMode", aspectMode);
    v.Field("aspectRatio", aspectRatio);
}

void AspectRatioFitter::LayoutNow() {
    auto* rt = GetComponent<RectTransform>();
    // The ratio is divided by below, so zero and negative ones leave the rectangle as it is.
    if (!rt || aspectMode == AspectMode::None || aspectRatio <= 0) return;
    Rect own = rt->GetRect();
    switch (aspectMode) {
    case AspectMode::None: break;
    // Adds the missing height instead of setting it, which also works with stretched anchors: 200
    // x 50 at ratio 2 needs 100, so 50 is added. A second run then adds nothing.
    case AspectMode::WidthControlsHeight: rt->sizeDelta.y += own.width / aspectRatio - own.height; break;
    case AspectMode::HeightControlsWidth: rt->sizeDelta.x += own.height * aspectRatio - own.width; break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
        RectTransform* parent = rt->ParentRect();
        Rect pr = parent ? parent->GetRect() : Rect(0, 0, Canvas::ScreenSize().x, Canvas::ScreenSize().y);
        Vector2 size{pr.width, pr.width / aspectRatio};
        bool tooTall = size.y > pr.height;
        // Starts from the parent's full width and changes to its full height when the mode needs
        // it. In a 400 x 200 parent at ratio 1 the first try is 400 x 400, too tall: fitting takes
        // 200 x 200, enveloping keeps 400 x 400.
        if (tooTall == (aspectMode == AspectMode::FitInParent)) size = {pr.height * aspectRatio, pr.height};
        // Centred in the parent, sized by the offset from the full stretch.
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->anchoredPosition = {};
        rt->sizeDelta = {size.x - pr.width, size.y - pr.height};
        break;
    }
    }
}

// ---------------------------------------------------------------- routing

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 p) {
    std::vector<RaycastResult> hits;
    if (!Runtime::Exists()) return hits;
    std::vector<Canvas*> canvases;
    for (Canvas* c : FindObjectsOfType<Canvas>())
        if (c->IsActiveAndEnabled()) canvases.push_back(c);
    // Canvases with equal order keep the order they were found in, so the result does not vary
    // between calls.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
    // Draw order: canvases by sorting order, then depth first; the last drawn is on top.
    std::vector<Transform*> all;
    for (Canvas* canvas : canvases) {
        all.clear();
        canvas->transform().Descendants(all);
        for (Transform* t : all) {
            GameObject* go = t->GetGameObject();
            if (!go->ActiveInHierarchy()) continue;
            for (Graphic* g : go->GetComponents<Graphic>()) {
                // The nearest canvas must be the one being walked. Otherwise a graphic under a
                // nested canvas would be hit once for each canvas above it, and at the wrong
                // sorting order.
                if (!g->Enabled() || !g->RaycastTarget() || g->GetComponentInParent<Canvas>() != canvas) continue;
                auto* rt = g->GetRectTransform();
                if (!rt || !rt->ScreenRect().Contains(p)) continue;
                if (auto* img = dynamic_cast<Image*>(g))
                    if (img->alphaHitTestMinimumThreshold > 0 && img->Alpha() < img->alphaHitTestMinimumThreshold)
                        continue;
                bool blocked = false;
                // Here blocked means that the pointer passes through: one group that does not
                // block takes the graphic out of the hits, and what lies behind it can still be
                // hit.
                ForEachGroup(*g, [&](CanvasGroup& grp) { blocked = blocked || !grp.BlocksRaycasts(); });
                if (!blocked) hits.push_back(RaycastResult{g, go});
            }
        }
    }
    std::reverse(hits.begin(), hits.end());
    return hits;
}

namespace {

bool Contains(const std::vector<Ref<GameObject>>& list, GameObject* go) {
    return std::any_of(list.begin(), list.end(), [go](const Ref<GameObject>& r) { return r.Get() == go; });
}

// Moves the pointer's hover to the chain above `top` (none when null): the
// objects it leaves are exited, then the ones it comes over entered, each
// deepest first. Returns the state, which handlers may have replaced.
PointerState& Hover(int id, GameObject* top) {
    std::vector<Ref<GameObject>> now;
    for (GameObject* go = top; go; go = ParentObject(go)) now.emplace_back(go);
    // The new chain is stored before any handler runs, and handlers get a copy of the data, so one
    // that presses or lifts this pointer does not pull it from under the loops. Going from one
    // button to another in the same panel exits the first and enters the second; the panel is in
    // both chains and hears nothing.
    PointerState& st = U().pointers[id];
    std::vector<Ref<GameObject>> before = std::exchange(st.hovered, now);
    st.data.pointerEnter = Ref<GameObject>(top);
    PointerEventData data = st.data;
    for (auto& r : before)
        if (GameObject* go = r.Get(); go && !Contains(now, go))
            EventSystem::Execute<IPointerExitHandler>(go, data, &IPointerExitHandler::OnPointerExit);
    for (auto& r : now)
        if (GameObject* go = r.Get(); go && !Contains(before, go))
            EventSystem::Execute<IPointerEnterHandler>(go, data, &IPointerEnterHandler::OnPointerEnter);
    return U().pointers[id];
}

GameObject* TopAt(Vector2 p) {
    auto hits = EventSystem::RaycastAll(p);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

}  // namespace

void EventSystem::PointerDown(int id, Vector2 p) {
    {
        PointerState& st = U().pointers[id];
        std::vector<Ref<GameObject>> hovered = std::move(st.hovered);  // a hovering pointer stays over
        st = PointerState{};
        st.hovered = std::move(hovered);
        st.down = true;
        st.data.pointerId = id;
        st.data.position = st.data.pressPosition = p;
    }
    GameObject* top = TopAt(p);
    PointerState& st = Hover(id, top);
    // A handler that lifted the pointer during the hover leaves a fresh state that is not down,
    // and the press stops here.
    if (!top || !st.down) return;
    GameObject* press = ExecuteHierarchy<IPointerDownHandler>(top, st.data, &IPointerDownHandler::OnPointerDown);
    GameObject* click = HandlerObject<IPointerClickHandler>(top);
    // Without a down handler the click object stands in, so it can still receive the up event.
    st.data.pointerPress = Ref<GameObject>(press ? press : click);
    st.click = Ref<GameObject>(click);
    GameObject* drag = HandlerObject<IDragHandler>(top);
    // An object that handles only the beginning of a drag is chosen when no ancestor handles the
    // drag itself.
    if (!drag) drag = HandlerObject<IBeginDragHandler>(top);
    st.drag = Ref<GameObject>(drag);
}

void EventSystem::PointerMove(int id, Vector2 p) {
    {
        auto [it, fresh] = U().pointers.try_emplace(id);
        PointerEventData& d = it->second.data;
        d.pointerId = id;
        // A pointer seen for the first time has no earlier position; measured from zero, its first
        // move would report a huge delta.
        d.delta = fresh ? Vector2() : p - d.position;
        d.position = p;
    }
    PointerState& st = Hover(id, TopAt(p));
    if (!st.down) return;
    PointerEventData& d = st.data;
    GameObject* drag = st.drag.Get();
    // Measured from the press, not from the last move, so slow drags add up. At threshold 10, a
    // press at x = 100 does not drag at 106 and does at 112.
    if (drag && !d.dragging && (p - d.pressPosition).Magnitude() >= U().dragThreshold) {
        d.dragging = true;
        d.pointerDrag = Ref<GameObject>(drag);
        ExecuteHierarchy<IBeginDragHandler>(drag, d, &IBeginDragHandler::OnBeginDrag);
    }
    // The target is read again because the begin handler may have destroyed it. The first drag
    // event follows in the same move, and later ones go to this target even when the pointer has
    // left it.
    if (d.dragging && (drag = st.drag.Get())) ExecuteHierarchy<IDragHandler>(drag, d, &IDragHandler::OnDrag);
}

void EventSystem::PointerUp(int id, Vector2 p) {
    auto it = U().pointers.find(id);
    if (it == U().pointers.end() || !it->second.down) return;
    // The last stretch is sent as a move first, so that hover and drag have reached the release
    // point before the up event.
    if (p != it->second.data.position) {
        PointerMove(id, p);
        it = U().pointers.find(id);
        if (it == U().pointers.end() || !it->second.down) return;  // a handler ended it
    }
    PointerState st = it->second;  // handlers may press again
    // Erased before the handlers run, so that a new press of the same id starts clean and is not
    // removed afterwards; the rest works on the copy.
    U().pointers.erase(id);
    PointerEventData& d = st.data;
    if (GameObject* press = d.pointerPress.Get())
        ExecuteHierarchy<IPointerUpHandler>(press, d, &IPointerUpHandler::OnPointerUp);
    auto hits = RaycastAll(p);
    GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
    GameObject* clickHere = top ? HandlerObject<IPointerClickHandler>(top) : nullptr;
    // Pressing a button's label and releasing on its icon is a click, as both resolve to the
    // button. The ray cast is made after the up handlers, so it sees the interface as they left
    // it.
    if (GameObject* click = st.click.Get(); click && click == clickHere)
        ExecuteHierarchy<IPointerClickHandler>(click, d, &IPointerClickHandler::OnPointerClick);
    if (d.dragging)
        if (GameObject* drag = st.drag.Get()) ExecuteHierarchy<IEndDragHandler>(drag, d, &IEndDragHandler::OnEndDrag);
    // A lifted finger is over nothing any more.
    for (auto& r : st.hovered)
        if (GameObject* go = r.Get()) Execute<IPointerExitHandler>(go, d, &IPointerExitHandler::OnPointerExit);
}

void EventSystem::Click(Vector2 p, int id) {
    PointerDown(id, p);
    PointerUp(id, p);
}

// Id -1 asks about the mouse; other ids use the pointer's last position, and an unknown or lifted
// one is over nothing. Casting anew, instead of reading the stored hover, also takes in elements
// that have moved since.
bool EventSystem::IsPointerOverGameObject(int id) {
    Vector2 p;
    if (id == -1) {
        Vector3 m = Input::MousePosition();
        p = {m.x, m.y};
    } else {
        auto it = U().pointers.find(id);
        if (it == U().pointers.end()) return false;
        p = it->second.data.position;
    }
    return !RaycastAll(p).empty();
}

std::optional<Vector2> EventSystem::PointerPosition(int id) {
    auto it = U().pointers.find(id);
    if (it == U().pointers.end() || !it->second.down) return std::nullopt;
    return it->second.data.position;
}

float EventSystem::DragThreshold() { return U().dragThreshold; }
// Negative values become 0, at which the first move after a press begins the drag.
void EventSystem::SetDragThreshold(float pixels) { U().dragThreshold = std::max(0.0f, pixels); }
void EventSystem::SetRouteTouches(bool route) { U().routeTouches = route; }

namespace Tweens {
// The functions hold a plain pointer, so the tween must not outlive the group; SetTarget ties it
// to the group for that reason.
TweenPtr Fade(CanvasGroup& group, float alpha, float duration) {
    CanvasGroup* g = &group;
    auto t = To([g] { return g->Alpha(); }, [g](float a) { g->SetAlpha(a); }, alpha, duration);
    t->SetTarget(g);
    return t;
}
// Writes the same alpha as CrossFadeAlpha but is not one of its fades, so running both on one
// graphic makes them overwrite each other.
TweenPtr Fade(Graphic& graphic, float alpha, float duration) {
    Graphic* g = &graphic;
    auto t = To([g] { return g->Alpha(); }, [g](float a) { g->SetAlpha(a); }, alpha, duration);
    t->SetTarget(g);
    return t;
}
}  // namespace Tweens

ENGINE_REGISTER(RectTransform);
ENGINE_REGISTER(Canvas);
ENGINE_REGISTER(Sprite);
ENGINE_REGISTER(Image);
ENGINE_REGISTER(Text);
ENGINE_REGISTER(EventTrigger);
ENGINE_REGISTER(CanvasGroup);
ENGINE_REGISTER(Button);
ENGINE_REGISTER(Slider);
ENGINE_REGISTER(Toggle);
ENGINE_REGISTER(ScrollRect);
ENGINE_REGISTER(HorizontalLayoutGroup);

}  // namespace Engine
