/*
 * Holds the input state the game reads and plays scripted input into it. InputScript's changes to
 * keys, mouse, axes, named buttons and touches wait in a queue that InputSystem empties at the
 * start of a frame, so the getters of Input give the same answers throughout that frame.
 * VirtualInput works apart from this: its axes and buttons change at once, and presses and
 * releases are stamped with a frame number. JSON scripts are checked and turned into closures on
 * loading; ApplyDue then runs the due ones in order and moves the script's fingers on the
 * on-screen controls. The state behind S() is shared by all of these.
 */
#include "platform/input.h"

#include "platform/engine.h"
#include "platform/event_record.h"
#include "platform/storage.h"
#include "platform/ui.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace Engine {
namespace {

// A finger from its begin until its end has been seen. With the phase Ended or Canceled it stays
// for that frame and is erased at the next FrameStart.
struct Finger {
    Touch touch;
    // Set by a begin, move or end applied in this frame; without it the finger is turned to
    // Stationary when the touch list is built.
    bool changed = false;
    // Ended in the frame it began: it reads Began now and ends in the next frame.
    bool endPending = false;
    bool endCanceled = false;
};

// The axis counts as existing while owner is set. The owner is compared by address and not read
// through.
struct VirtualAxis {
    const void* owner = nullptr;
    float value = 0;
};

// One flag per name and not a count, so the first release ends the press, however many callers
// asked for it. The frame numbers keep a press and a release within one frame visible.
struct ButtonState {
    bool held = false;
    int pressedFrame = -1;
    int releasedFrame = -1;
};

enum class MouseSource { None, X, Y, Wheel };

// Keys give +1 and -1 unscaled; scale applies to the mouse source, whose share is added on top.
struct MapAxis {
    std::vector<int> positive, negative;
    MouseSource mouse = MouseSource::None;
    float scale = 1;
};

// std::less<> lets these maps be searched by string_view without building a string.
struct InputMap {
    std::map<std::string, MapAxis, std::less<>> axes;
    std::map<std::string, std::vector<int>, std::less<>> buttons;
};

// A parsed step, either timed (frame stays -1) or tied to a frame (at stays 0). The two kinds are
// sorted into separate lists, and index settles which goes first when both are due.
struct ScriptStep {
    double at = 0;
    int frame = -1;    // a frame step, in place of a time
    size_t index = 0;  // its place in the file
    std::function<void()> apply;
    std::string text;  // the step without its time, for listeners
};

// A finger the script keeps on a control across frames: moves queued for
// the coming frames, then a steady motion per frame.
struct Gesture {
    int finger = 0;
    Vector2 centre, position;
    // Movement per ApplyDue call once pending is empty; zero leaves the finger resting.
    Vector2 perFrame;
    std::vector<Vector2> pending;
    bool dragging = false;  // moved past the drag threshold once
    int touchedCall = 0;    // the script call that last placed it
};

struct InputState {
    // Keys held now and at the frame's start; keys pressed and released by
    // this frame's changes (both for a tap within the frame).
    std::set<int> held, previous, down, up;
    std::map<std::string, bool, std::less<>> buttons, previousButtons;
    std::set<std::string, std::less<>> buttonsDown, buttonsUp;
    // Set by the script. An entry here wins over the map in Input::GetAxis, even at 0, and stays
    // until the state is reset.
    std::map<std::string, float, std::less<>> axes;
    Vector3 mouse, mouseDelta;
    float scroll = 0;
    std::optional<InputMap> map;  // loaded on first use
    std::vector<ScriptStep> script, frameScript;
    size_t scriptNext = 0, frameNext = 0;
    std::map<int, Finger> fingers;
    std::vector<Touch> touches;
    bool cursorVisible = true;
    CursorLockMode lock = CursorLockMode::None;
    std::vector<std::function<void()>> queued;
    std::map<std::string, VirtualAxis, std::less<>> virtualAxes;
    std::map<std::string, ButtonState, std::less<>> virtualButtons;
    // The script's fingers on the on-screen controls.
    std::map<std::string, int, std::less<>> heldButtons;
    std::map<ScreenControlKind, Gesture> gestures;
    // Counts ApplyDue calls, so that a gesture can tell whether it was placed in the current one.
    int scriptCall = 0;
};

// The second static registers the reset hook once, on the first call. A reset assigns defaults to
// the same object, so a reference to the state stays valid, but one to an element inside it does
// not. The loaded map, the script and the queue all go with it.
InputState& S() {
    static InputState state;
    static bool hooked = (Runtime::AddResetHook([] {
                              state = InputState{};
                              InputScript::stepApplied().Clear();
                          }),
                          true);
    (void)hooked;
    return state;
}

// The frame a change made now belongs to: the current one up to the end of
// its Update hooks, else the next one (between frames, as tests and the
// runner script do, or after Update, where no Update would see it).
int EffectiveFrame() {
    // With FrameCount at 41, a press during Update is stamped 41. One made after Update or between
    // frames is stamped 42, and is reported once FrameCount reads 42.
    bool current = Runtime::Exists() && Runtime::Current().InFrame() && !Runtime::Current().PastUpdate();
    return Time::FrameCount() + (current ? 0 : 1);
}

class InputSystem final : public EngineSystem {
public:
    // The order matters: the old state is saved and the edge sets are cleared before the queue
    // runs, so that the edges describe this frame's changes alone. The touch list is built last,
    // from the result.
    void FrameStart() override {
        InputState& s = S();
        s.previous = s.held;
        s.previousButtons = s.buttons;
        Vector3 mouseBefore = s.mouse;
        s.scroll = 0;
        for (auto it = s.fingers.begin(); it != s.fingers.end();) {
            Finger& f = it->second;
            TouchPhase p = f.touch.phase;
            // This end has been visible for a frame. The test comes before pending ends are
            // applied, or those would be erased unseen.
            if (p == TouchPhase::Ended || p == TouchPhase::Canceled) {
                it = s.fingers.erase(it);
                continue;
            }
            f.changed = false;
            // A begin and an end queued together read Began in frame N, become Ended here in N + 1
            // and are erased in N + 2. Setting changed keeps the loop below from making the finger
            // Stationary.
            if (f.endPending) {
                f.endPending = false;
                f.touch.phase = f.endCanceled ? TouchPhase::Canceled : TouchPhase::Ended;
                f.touch.deltaPosition = Vector2();
                f.changed = true;
            }
            ++it;
        }
        s.down.clear();
        s.up.clear();
        s.buttonsDown.clear();
        s.buttonsUp.clear();
        // Taken out before it runs, so a change queued by one of these operations waits for the
        // next frame and cannot disturb the loop. A moved-from vector has no promised content,
        // hence the clear.
        auto queued = std::move(s.queued);
        s.queued.clear();
        for (auto& op : queued) op();
        // The net move over the whole queue: from x = 10 by way of 30 to 25 gives 15.
        s.mouseDelta = s.mouse - mouseBefore;
        s.touches.clear();
        for (auto& [id, f] : s.fingers) {
            // An untouched finger must not repeat last frame's Began or Moved, nor its delta.
            if (!f.changed) {
                f.touch.phase = TouchPhase::Stationary;
                f.touch.deltaPosition = Vector2();
            }
            f.touch.deltaTime = Time::UnscaledDeltaTime();
            s.touches.push_back(f.touch);
        }
    }
};

// Makes sure a system is there to run the queue. Without a Runtime none is added and the operation
// stays in the list. Operations must capture by value, as they run after the caller has returned.
void Queue(std::function<void()> op) {
    Input::EnsureSystem();
    S().queued.push_back(std::move(op));
}

bool ButtonIn(const std::map<std::string, bool, std::less<>>& m, std::string_view name) {
    auto it = m.find(name);
    return it != m.end() && it->second;
}

// The desktop layout used when the content has no map of its own.
constexpr const char* kDefaultMap = R"({
  "axes": {
    "Horizontal": {"positive": ["d", "right"], "negative": ["a", "left"]},
    "Vertical": {"positive": ["w", "up"], "negative": ["s", "down"]},
    "Horizontal_R": {"positive": ["l"], "negative": ["j"]},
    "Vertical_R": {"positive": ["i"], "negative": ["k"]},
    "Mouse X": {"mouse": "x", "scale": 0.1},
    "Mouse Y": {"mouse": "y", "scale": 0.1},
    "Mouse ScrollWheel": {"mouse": "wheel", "scale": 0.1},
    "Aim": {"positive": ["mouse 1"]},
    "Fire": {"positive": ["mouse 0", "left ctrl"]},
    "ZoomIn": {"positive": ["[+]"]},
    "ZoomOut": {"positive": ["[-]"]}
  },
  "buttons": {
    "Pan": ["mouse 2"], "RotatePan": ["mouse 1"], "RotateLeft": ["q"], "RotateRight": ["e"],
    "Waypoint": ["mouse 0"], "Jump": ["space"], "Crouch": ["c"], "Walk": ["left alt"], "Sprint": ["left shift"]
  }
})";

// Anything but an array, such as the null of a missing entry, gives no keys and no warning. An
// unknown name is warned about and left out, so the rest of the list still works.
std::vector<int> KeyList(const Json::Value& names, const std::string& where) {
    std::vector<int> keys;
    if (!names.is_array()) return keys;
    for (const Json::Value& n : names) {
        KeyCode k = n.is_string() ? KeyCodeByName(n.get<std::string>()) : KeyCode::None;
        if (k == KeyCode::None)
            Debug::LogWarning("Input map: " + where + ": unknown key " + n.dump());
        else
            keys.push_back(static_cast<int>(k));
    }
    return keys;
}

// The result stands alone: built-in bindings are not merged in, and a document that is not an
// object gives an empty map.
InputMap ParseMap(const Json::Value& doc) {
    InputMap map;
    if (!doc.is_object()) return map;
    if (auto it = doc.find("axes"); it != doc.end() && it->is_object())
        for (auto a = it->begin(); a != it->end(); ++a) {
            const Json::Value& v = a.value();
            if (!v.is_object()) continue;
            MapAxis axis;
            axis.positive = KeyList(v.value("positive", Json::Value()), a.key());
            axis.negative = KeyList(v.value("negative", Json::Value()), a.key());
            std::string mouse = v.value("mouse", std::string());
            axis.mouse = mouse == "x"       ? MouseSource::X
                         : mouse == "y"     ? MouseSource::Y
                         : mouse == "wheel" ? MouseSource::Wheel
                                            : MouseSource::None;
            if (!mouse.empty() && axis.mouse == MouseSource::None)
                Debug::LogWarning("Input map: " + a.key() + ": unknown mouse source \"" + mouse + "\"");
            axis.scale = v.value("scale", 1.0f);
            map.axes[a.key()] = std::move(axis);
        }
    if (auto it = doc.find("buttons"); it != doc.end() && it->is_object())
        for (auto b = it->begin(); b != it->end(); ++b) map.buttons[b.key()] = KeyList(b.value(), b.key());
    return map;
}

// The content's map document, else the built-in one.
Json::Value MapDocument() {
    // The world's "input" wins whenever it is present, whatever its type; next comes the settings
    // file. A file that gives no text is passed over silently, one that cannot be parsed is
    // logged, and both cases end at the built-in map.
    if (Runtime::Exists()) {
        const Json::Value& world = Runtime::Current().WorldSettings();
        if (world.is_object() && world.contains("input")) return world["input"];
        const std::string& folder = Runtime::Current().Settings().contentFolder;
        if (!folder.empty()) {
            std::string path = folder + "/settings/input.json";
            if (auto text = Storage::ReadAllText(path)) {
                std::string error;
                if (auto doc = Json::TryParse(*text, &error, path)) return *doc;
                Debug::LogError("Input map: " + error);
            }
        }
    }
    return Json::Parse(kDefaultMap, "built-in input map");
}

// Loaded on the first look-up and kept until a reset or SetInputMap. If SetInputMap comes first,
// the content's map is not read.
const InputMap& Map() {
    InputState& s = S();
    if (!s.map) s.map = ParseMap(MapDocument());
    return *s.map;
}

bool AnyHeld(const std::vector<int>& keys, const std::set<int>& held) {
    return std::any_of(keys.begin(), keys.end(), [&](int k) { return held.count(k) > 0; });
}

// A map button (or an axis's positive keys) held in the given key set.
bool MappedHeld(std::string_view name, const std::set<int>& held) {
    // In the built-in map "Fire" is an axis and not a button, so GetButton("Fire") falls through
    // to its positive keys and is true while mouse 0 or left ctrl is held.
    const InputMap& m = Map();
    if (auto it = m.buttons.find(name); it != m.buttons.end() && AnyHeld(it->second, held)) return true;
    auto it = m.axes.find(name);
    return it != m.axes.end() && AnyHeld(it->second.positive, held);
}

bool ButtonHeldNow(std::string_view name) { return ButtonIn(S().buttons, name) || MappedHeld(name, S().held); }
bool ButtonHeldBefore(std::string_view name) {
    return ButtonIn(S().previousButtons, name) || MappedHeld(name, S().previous);
}
// Pressed (or released) by one of this frame's changes, even if undone by a later one.
bool ButtonPressedInFrame(std::string_view name) {
    return S().buttonsDown.count(name) > 0 || MappedHeld(name, S().down);
}
bool ButtonReleasedInFrame(std::string_view name) { return S().buttonsUp.count(name) > 0 || MappedHeld(name, S().up); }

void SetKeyHeld(int key, bool held) {
    InputState& s = S();
    // insert and erase report whether the set changed, so a repeated press, or a release of a key
    // not held, makes no edge. A key tapped within one frame ends up in both down and up, but not
    // in held.
    if (held ? s.held.insert(key).second : s.held.erase(key) > 0) (held ? s.down : s.up).insert(key);
}

}  // namespace

// ---------------------------------------------------------------- device

int Input::TouchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : Touch{};
}
const std::vector<Touch>& Input::Touches() { return S().touches; }

bool Input::GetKey(KeyCode key) { return S().held.count(static_cast<int>(key)) > 0; }
bool Input::GetKeyDown(KeyCode key) { return S().down.count(static_cast<int>(key)) > 0; }
bool Input::GetKeyUp(KeyCode key) { return S().up.count(static_cast<int>(key)) > 0; }
// Relies on the codes of the three mouse buttons being consecutive. Callers check for 0 to 2
// first, as another number would land on an unrelated key.
static KeyCode MouseKey(int button) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button); }
bool Input::GetMouseButton(int button) { return button >= 0 && button <= 2 && GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return button >= 0 && button <= 2 && GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button <= 2 && GetKeyUp(MouseKey(button)); }
Vector3 Input::MousePosition() { return S().mouse; }
Vector2 Input::MouseScrollDelta() { return {0, S().scroll}; }
bool Input::MousePresent() { return true; }

float Input::GetAxis(std::string_view name) {
    InputState& s = S();
    if (auto it = s.axes.find(name); it != s.axes.end()) return it->second;
    const InputMap& m = Map();
    auto it = m.axes.find(name);
    if (it == m.axes.end()) return 0;
    const MapAxis& a = it->second;
    // Opposite keys held together cancel to 0. The mouse part is added without a clamp: at scale
    // 0.1, a move of 30 with a positive key held gives 1 + 3 = 4.
    float v = (AnyHeld(a.positive, s.held) ? 1.0f : 0.0f) - (AnyHeld(a.negative, s.held) ? 1.0f : 0.0f);
    switch (a.mouse) {
    case MouseSource::None: break;
    case MouseSource::X: v += s.mouseDelta.x * a.scale; break;
    case MouseSource::Y: v += s.mouseDelta.y * a.scale; break;
    case MouseSource::Wheel: v += s.scroll * a.scale; break;
    }
    return v;
}
bool Input::GetButton(std::string_view name) { return ButtonHeldNow(name); }
// A button bound to several keys presses once: while left ctrl holds "Fire", adding mouse 0 is no
// new press. The in-frame test catches a tap, which has left the button up again by the time it is
// read.
bool Input::GetButtonDown(std::string_view name) {
    return !ButtonHeldBefore(name) && (ButtonHeldNow(name) || ButtonPressedInFrame(name));
}
// The last held key has to go before this is true. A tap within one frame makes both this and
// GetButtonDown true.
bool Input::GetButtonUp(std::string_view name) {
    return !ButtonHeldNow(name) && (ButtonHeldBefore(name) || ButtonReleasedInFrame(name));
}
void Input::SetInputMap(const Json::Value& map) { S().map = ParseMap(map); }
bool Input::OnDevice() { return !Application::IsEditor(); }
// Can be called repeatedly. The check matters because a second system would run FrameStart twice
// and clear the edges the first one had just made.
void Input::EnsureSystem() {
    if (Runtime::Exists() && !Runtime::Current().GetSystem<InputSystem>()) Runtime::Current().AddSystem<InputSystem>();
}

bool Cursor::Visible() { return S().cursorVisible; }
void Cursor::SetVisible(bool visible) { S().cursorVisible = visible; }
CursorLockMode Cursor::LockState() { return S().lock; }
void Cursor::SetLockState(CursorLockMode mode) { S().lock = mode; }

// ---------------------------------------------------------------- virtual layer

// An unregistered axis keeps its entry with no owner, so that registering it
// again allocates nothing.
void VirtualInput::RegisterAxis(std::string_view name, const void* owner) {
    auto& axes = S().virtualAxes;
    auto it = axes.find(name);
    if (it == axes.end()) it = axes.emplace(std::string(name), VirtualAxis{}).first;
    // Takes the axis over from any earlier owner and starts it at 0.
    it->second = VirtualAxis{owner, 0};
}

void VirtualInput::UnregisterAxis(std::string_view name, const void* owner) {
    auto& axes = S().virtualAxes;
    auto it = axes.find(name);
    // The owner must match, so an old owner that unregisters late does not cut off the one that
    // took over.
    if (it != axes.end() && owner && it->second.owner == owner) it->second = VirtualAxis{};
}

bool VirtualInput::AxisExists(std::string_view name) {
    auto it = S().virtualAxes.find(name);
    return it != S().virtualAxes.end() && it->second.owner;
}

void VirtualInput::SetAxis(std::string_view name, float value, const void* owner) {
    auto& axes = S().virtualAxes;
    auto it = axes.find(name);
    // Writes from anyone but the current owner are dropped. The null test is needed because a null
    // owner would match an unregistered entry.
    if (it != axes.end() && owner && it->second.owner == owner) it->second.value = value;
}

float VirtualInput::GetAxis(std::string_view name) {
    auto it = S().virtualAxes.find(name);
    return it == S().virtualAxes.end() ? 0.0f : it->second.value;
}

namespace {
// Adds the entry on first use; the getters use find instead, so asking about an unknown button
// adds nothing.
ButtonState& ButtonEntry(std::string_view name) {
    auto& buttons = S().virtualButtons;
    auto it = buttons.find(name);
    if (it == buttons.end()) it = buttons.emplace(std::string(name), ButtonState{}).first;
    return it->second;
}
}  // namespace

void VirtualInput::SetButtonDown(std::string_view name) {
    ButtonState& b = ButtonEntry(name);
    if (b.held) return;  // a repeat press is not a new press
    b.held = true;
    b.pressedFrame = EffectiveFrame();
    if (EventRecord::Enabled()) EventRecord::Add("button", {{"name", name}, {"down", true}});
}

void VirtualInput::SetButtonUp(std::string_view name) {
    ButtonState& b = ButtonEntry(name);
    // A release without a press makes no stamp and no event.
    if (!b.held) return;
    b.held = false;
    b.releasedFrame = EffectiveFrame();
    if (EventRecord::Enabled()) EventRecord::Add("button", {{"name", name}, {"down", false}});
}

bool VirtualInput::GetButton(std::string_view name) {
    auto it = S().virtualButtons.find(name);
    return it != S().virtualButtons.end() && it->second.held;
}

bool VirtualInput::GetButtonDown(std::string_view name) {
    auto it = S().virtualButtons.find(name);
    // Compared with the current frame number, so it holds for the whole frame and needs no
    // clearing. After a press and a release in one frame this and GetButtonUp are both true, while
    // GetButton is false.
    return it != S().virtualButtons.end() && it->second.pressedFrame == Time::FrameCount();
}

bool VirtualInput::GetButtonUp(std::string_view name) {
    auto it = S().virtualButtons.find(name);
    return it != S().virtualButtons.end() && it->second.releasedFrame == Time::FrameCount();
}

// ---------------------------------------------------------------- button component

void VirtualButton::Fields(FieldVisitor& v) { v.Field("ButtonName", ButtonName); }

// held_ records what this component pressed, without duplicates, so that ReleaseAll can let go of
// exactly those names.
void VirtualButton::Press(std::string_view name) {
    if (!Holds(name)) held_.emplace_back(name);
    VirtualInput::SetButtonDown(name);
}

void VirtualButton::Release(std::string_view name) {
    std::erase_if(held_, [name](const std::string& h) { return h == name; });
    VirtualInput::SetButtonUp(name);
}

void VirtualButton::ReleaseAll() {
    std::vector<std::string> held = std::move(held_);
    held_.clear();
    for (const std::string& name : held) VirtualInput::SetButtonUp(name);
}

bool VirtualButton::Holds(std::string_view name) const {
    return std::find(held_.begin(), held_.end(), name) != held_.end();
}

namespace {
// With a text argument the named button, else the component's own.
void ButtonMethods(ComponentType& t) {
    t.methodsWithArg["Press"] = [](Component& c, const Json::Value& v) {
        if (v.is_string())
            static_cast<VirtualButton&>(c).Press(v.get_ref<const std::string&>());
        else
            static_cast<VirtualButton&>(c).Press();
    };
    t.methodsWithArg["Release"] = [](Component& c, const Json::Value& v) {
        if (v.is_string())
            static_cast<VirtualButton&>(c).Release(v.get_ref<const std::string&>());
        else
            static_cast<VirtualButton&>(c).Release();
    };
}
}  // namespace

ENGINE_REGISTER(VirtualButton, ButtonMethods(t));

// ---------------------------------------------------------------- scripting

void InputScript::PressKey(KeyCode key) {
    Queue([key] { SetKeyHeld(static_cast<int>(key), true); });
}
void InputScript::ReleaseKey(KeyCode key) {
    Queue([key] { SetKeyHeld(static_cast<int>(key), false); });
}
// Mouse buttons are stored as key codes, so they share the held and edge sets with the keyboard
// and can be bound in the map.
void InputScript::SetMouseButton(int button, bool held) {
    if (button < 0 || button > 2) return;
    if (held)
        PressKey(MouseKey(button));
    else
        ReleaseKey(MouseKey(button));
}
void InputScript::SetMousePosition(Vector3 position) {
    Queue([position] { S().mouse = position; });
}
void InputScript::ScrollMouse(float notches) {
    // Scrolls within a frame add up: two of 1 read as 2. FrameStart zeroes the sum before the
    // queue runs.
    Queue([notches] { S().scroll += notches; });
}
void InputScript::SetAxis(const std::string& name, float value) {
    Queue([name, value] { S().axes[name] = value; });
}
void InputScript::SetButton(const std::string& name, bool held) {
    Queue([name, held] {
        // A missing entry is created as false, so releasing an unknown name makes no edge. The
        // comparison has to come before b is overwritten.
        bool& b = S().buttons[name];
        if (held != b) (held ? S().buttonsDown : S().buttonsUp).insert(name);
        b = held;
    });
}
void InputScript::SetCursorLock(CursorLockMode mode) {
    Queue([mode] { S().lock = mode; });
}

void InputScript::TouchBegin(int fingerId, Vector2 position, int tapCount) {
    Queue([=] {
        Finger& f = S().fingers[fingerId];
        f.touch = Touch{fingerId, position, Vector2(), 0, TouchPhase::Began, tapCount};
        f.changed = true;
    });
}

void InputScript::TouchMove(int fingerId, Vector2 position) {
    Queue([=] {
        auto it = S().fingers.find(fingerId);
        if (it == S().fingers.end()) return;
        Touch& t = it->second.touch;
        // Several moves in one frame add up; a move in the frame of the
        // begin stays a begin.
        Vector2 before = it->second.changed ? t.position - t.deltaPosition : t.position;
        // before is where the finger stood at the frame's start. From x = 10, a move to 15 gives a
        // delta of 5; a second one to 18 finds 15 - 5 = 10 again and gives 8.
        t.deltaPosition = position - before;
        t.position = position;
        // A finger that began last frame still has the phase Began but no longer the changed flag,
        // so it does become Moved.
        if (!it->second.changed || t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        it->second.changed = true;
    });
}

void InputScript::TouchEnd(int fingerId, bool canceled) {
    Queue([=] {
        auto it = S().fingers.find(fingerId);
        if (it == S().fingers.end()) return;
        Finger& f = it->second;
        Touch& t = f.touch;
        if (f.changed && t.phase == TouchPhase::Began) {
            // Its begin is still to be seen: it ends in the next frame.
            f.endPending = true;
            f.endCanceled = canceled;
            return;
        }
        // A move earlier in this frame keeps its delta; otherwise the delta is left from an
        // earlier frame and is cleared.
        if (!f.changed) t.deltaPosition = Vector2();
        t.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        f.changed = true;
    });
}

}  // namespace Engine

namespace Engine {

// Case does not matter. Letters and digits are computed and rely on consecutive codes: "D" becomes
// A + 3 and "[5]" becomes Keypad0 + 5. Other names must match the table. An unknown name gives
// None, which KeyList warns about and a script step refuses.
KeyCode KeyCodeByName(std::string_view name) {
    std::string n(name);
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (n[0] - 'a'));
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (n[0] - '0'));
    if (n.size() == 3 && n[0] == '[' && n[2] == ']' && n[1] >= '0' && n[1] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + (n[1] - '0'));
    static const std::map<std::string, KeyCode, std::less<>> named = {
        {"space", KeyCode::Space},           {"tab", KeyCode::Tab},
        {"return", KeyCode::Return},         {"escape", KeyCode::Escape},
        {"backspace", KeyCode::Backspace},   {"up", KeyCode::UpArrow},
        {"down", KeyCode::DownArrow},        {"left", KeyCode::LeftArrow},
        {"right", KeyCode::RightArrow},      {"left shift", KeyCode::LeftShift},
        {"left ctrl", KeyCode::LeftControl}, {"left alt", KeyCode::LeftAlt},
        {"[.]", KeyCode::KeypadPeriod},      {"[/]", KeyCode::KeypadDivide},
        {"[*]", KeyCode::KeypadMultiply},    {"[-]", KeyCode::KeypadMinus},
        {"[+]", KeyCode::KeypadPlus},        {"mouse 0", KeyCode::Mouse0},
        {"mouse 1", KeyCode::Mouse1},        {"mouse 2", KeyCode::Mouse2},
    };
    auto it = named.find(n);
    return it == named.end() ? KeyCode::None : it->second;
}

namespace {

// Script numbers are checked before any conversion: beyond its range a cast
// is undefined, and a wrapped finger or button number would act on another.
float FloatOf(const Json::Value& v, const std::string& where, const char* what) {
    auto f = Json::FloatIn(v);
    if (!f) throw EngineError(where + ": " + what + " must be a number within the float range");
    return *f;
}

int IntOf(const Json::Value& v, int min, int max, const std::string& where, const char* what) {
    auto i = Json::IntegerIn(v, min, max);
    if (!i)
        throw EngineError(where + ": " + what + " must be a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max));
    return static_cast<int>(*i);
}

Vector2 PointOf(const Json::Value& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw EngineError(where + ": a position is [x, y]");
    return {FloatOf(v[0], where, "a position"), FloatOf(v[1], where, "a position")};
}

bool DownOf(const Json::Value& step, const std::string& where) {
    auto it = step.find("down");
    if (it == step.end() || !it->is_boolean()) throw EngineError(where + ": \"down\" must be true or false");
    return it->get<bool>();
}

// ---------------------------------------------------------------- touches on the controls

ScreenControlLocator g_locator = nullptr;

const char* KindText(ScreenControlKind kind) {
    switch (kind) {
    case ScreenControlKind::Button: return "button";
    case ScreenControlKind::Stick: return "move stick";
    case ScreenControlKind::LookPad: return "look pad";
    case ScreenControlKind::FireButton: return "fire button";
    case ScreenControlKind::Answer: return "question to answer";
    }
    return "control";
}

ScreenControl Locate(ScreenControlKind kind, std::string_view name, const std::string& where) {
    // Reached while a step runs and not on loading, since the control has to be shown at that
    // moment. With no locator set, each look-up ends in the error below.
    std::optional<ScreenControl> found = g_locator ? g_locator(kind, name) : std::nullopt;
    if (!found) {
        std::string what = kind == ScreenControlKind::Button ? "button \"" + std::string(name) + "\"" : KindText(kind);
        throw EngineError(where + ": no " + what + " is shown");
    }
    return *found;
}

// Fingers of the script start at 100, apart from those a script names itself.
int FreeFinger() {
    // Gives the lowest number not taken by a held button or a gesture: with 100 and 102 in use,
    // 101. The number of a lifted finger can be given out again.
    InputState& s = S();
    for (int id = 100;; ++id) {
        bool used = false;
        for (auto& [name, finger] : s.heldButtons) used = used || finger == id;
        for (auto& [kind, g] : s.gestures) used = used || g.finger == id;
        if (!used) return id;
    }
}

Vector2 OnScreen(Vector2 p) {
    return {Mathf::Clamp(p.x, 0.0f, static_cast<float>(Storage::ScreenWidth() - 1)),
            Mathf::Clamp(p.y, 0.0f, static_cast<float>(Storage::ScreenHeight() - 1))};
}

float LongerSide() { return static_cast<float>(std::max(Storage::ScreenWidth(), Storage::ScreenHeight())); }

// Lands a finger on a control; its moves start in the next frame.
Gesture& Begin(ScreenControlKind kind, const ScreenControl& control) {
    // Callers first check that no gesture of this kind exists, as the new one would overwrite it
    // and its finger would stay down. The returned reference remains valid while other kinds are
    // added, because map entries do not move.
    Gesture g;
    g.finger = FreeFinger();
    g.centre = g.position = control.centre;
    g.touchedCall = S().scriptCall;
    InputScript::TouchBegin(g.finger, g.position);
    return S().gestures[kind] = g;
}

void Lift(ScreenControlKind kind) {
    auto& gestures = S().gestures;
    auto it = gestures.find(kind);
    if (it == gestures.end()) return;
    InputScript::TouchEnd(it->second.finger);
    gestures.erase(it);
}

// Where the stick's finger goes for (x, y); a drag shorter than the
// interface's threshold first passes it, as a finger would, so that the
// stick takes the drag at all.
void AimStick(Gesture& g, Vector2 xy, float range, bool now) {
    Vector2 target = OnScreen(g.centre + xy * range);
    // A new aim replaces the old one, along with any points not yet reached.
    g.pending.clear();
    float threshold = EventSystem::DragThreshold();
    Vector2 offset = target - g.centre;
    // With a threshold of 10 and a target 4 away, the finger goes 11 out and then back to 4. A
    // zero offset has no direction to go out in, and a finger that is already dragging needs no
    // detour.
    if (!g.dragging && offset.SqrMagnitude() > 0 && offset.Magnitude() < threshold)
        g.pending.push_back(OnScreen(g.centre + offset.Normalized() * (threshold + 1)));
    g.pending.push_back(target);
    // A finger already down takes its first point in this call and is marked, so that
    // AdvanceGestures does not move it a second time. One that has just landed keeps all its
    // points for later calls.
    if (now) {
        g.position = g.pending.front();
        g.pending.erase(g.pending.begin());
        InputScript::TouchMove(g.finger, g.position);
        g.dragging = g.dragging || (g.position - g.centre).Magnitude() >= threshold;
        g.touchedCall = S().scriptCall;
    }
}

// A finger placed by this call's steps moves from the next call on: moves in
// the frame of a begin would merge into the begin.
void AdvanceGestures() {
    for (auto& [kind, g] : S().gestures) {
        if (g.touchedCall == S().scriptCall) continue;
        Vector2 next = g.position;
        if (!g.pending.empty()) {
            next = g.pending.front();
            g.pending.erase(g.pending.begin());
        } else if (g.perFrame != Vector2()) {
            next = OnScreen(g.position + g.perFrame);
        }
        // A finger that is resting, or stopped by the clamp at the screen's edge, sends no move
        // and so reads as Stationary.
        if (next == g.position) continue;
        g.position = next;
        g.dragging = g.dragging || (g.position - g.centre).Magnitude() >= EventSystem::DragThreshold();
        InputScript::TouchMove(g.finger, g.position);
    }
}

Vector2 PairOf(const Json::Value& v, float limit, const std::string& where, const char* key, const char* form) {
    // The size is compared as a double before the cast, so a number too large for a float is
    // refused and not converted.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
        std::fabs(v[0].get<double>()) > limit || std::fabs(v[1].get<double>()) > limit)
        throw EngineError(where + ": \"" + key + "\" is " + form);
    return {v[0].get<float>(), v[1].get<float>()};
}

// Checks the values now and returns a closure for later: a malformed step fails on loading, a
// control that is not shown fails when the step runs. The first key found, in the order tested
// here, decides. Null means that the step is not a control step.
std::function<void()> ParseControlStep(const Json::Value& step, const std::string& where) {
    if (auto h = step.find("hold"); h != step.end()) {
        if (!h->is_string() || h->get_ref<const std::string&>().empty())
            throw EngineError(where + ": \"hold\" names a button");
        std::string name = h->get<std::string>();
        return [name, where] {
            if (S().heldButtons.count(name)) return;
            ScreenControl c = Locate(ScreenControlKind::Button, name, where);
            int finger = FreeFinger();
            S().heldButtons[name] = finger;
            InputScript::TouchBegin(finger, c.centre);
        };
    }
    if (auto r = step.find("release"); r != step.end()) {
        if (!r->is_string()) throw EngineError(where + ": \"release\" names a button");
        std::string name = r->get<std::string>();
        return [name, where] {
            auto it = S().heldButtons.find(name);
            if (it == S().heldButtons.end()) throw EngineError(where + ": \"" + name + "\" is not held");
            InputScript::TouchEnd(it->second);
            S().heldButtons.erase(it);
        };
    }
    if (auto st = step.find("stick"); st != step.end()) {
        if (*st == "up") return [] { Lift(ScreenControlKind::Stick); };
        Vector2 xy = PairOf(*st, 1, where, "stick", "[x, y] with each in [-1, 1], or \"up\"");
        return [xy, where] {
            auto& gestures = S().gestures;
            // Needed for the range even when the finger is already down; the centre stays the one
            // it landed on.
            ScreenControl c = Locate(ScreenControlKind::Stick, "", where);
            auto it = gestures.find(ScreenControlKind::Stick);
            if (it == gestures.end())
                AimStick(Begin(ScreenControlKind::Stick, c), xy, c.range, false);
            else
                AimStick(it->second, xy, c.range, true);
        };
    }
    // Shared by "look" and "fire": the finger lands once, and later steps change its motion
    // without a new begin. A share of 0.01 on a 1920 by 1080 screen is 19.2 pixels per ApplyDue
    // call.
    auto drag = [&](const char* key, ScreenControlKind kind, const Json::Value& v) -> std::function<void()> {
        Vector2 share = PairOf(v, 1, where, key, "[dx, dy], shares of the screen's longer side per frame");
        return [kind, share, where] {
            auto& gestures = S().gestures;
            auto it = gestures.find(kind);
            // The control is looked up just for a new finger, so a drag under way goes on even if
            // the control is no longer shown.
            Gesture& g = it != gestures.end() ? it->second : Begin(kind, Locate(kind, "", where));
            g.perFrame = share * LongerSide();
        };
    };
    if (auto l = step.find("look"); l != step.end()) {
        if (*l == "up") return [] { Lift(ScreenControlKind::LookPad); };
        return drag("look", ScreenControlKind::LookPad, *l);
    }
    if (auto f = step.find("fire"); f != step.end()) {
        if (*f == "up") return [] { Lift(ScreenControlKind::FireButton); };
        if (*f != "down") throw EngineError(where + ": \"fire\" is \"down\" or \"up\"");
        // Without "aim" the motion is zero and the finger rests. Repeating "down" without it
        // therefore stops a drag but keeps the finger on the button.
        return drag("aim", ScreenControlKind::FireButton, step.value("aim", Json::Value::array({0, 0})));
    }
    if (auto a = step.find("answer"); a != step.end()) {
        if (*a != "yes" && *a != "no") throw EngineError(where + ": \"answer\" is \"yes\" or \"no\"");
        std::string answer = a->get<std::string>();
        return [answer, where] {
            ScreenControl c = Locate(ScreenControlKind::Answer, answer, where);
            // A tap: down in this frame, up in the next, as a click is.
            int finger = FreeFinger();
            InputScript::TouchBegin(finger, c.centre);
            // Queued right behind the begin: TouchEnd finds the begin not yet seen and puts the
            // end off by a frame.
            InputScript::TouchEnd(finger);
        };
    }
    if (auto p = step.find("pause"); p != step.end()) {
        if (!p->is_boolean()) throw EngineError(where + ": \"pause\" is true or false");
        bool paused = p->get<bool>();
        // Takes effect as the step runs, while input changes from the same call wait in the queue.
        return [paused] {
            if (Runtime::Exists()) Runtime::Current().SetApplicationPause(paused);
        };
    }
    if (auto q = step.find("quit"); q != step.end()) {
        if (*q != true) throw EngineError(where + ": \"quit\" is true");
        return [] { Application::Quit(); };
    }
    if (auto fo = step.find("focus"); fo != step.end()) {
        if (!fo->is_boolean()) throw EngineError(where + ": \"focus\" is true or false");
        bool focused = fo->get<bool>();
        return [focused] {
            if (Runtime::Exists()) Runtime::Current().SetApplicationFocus(focused);
        };
    }
    return nullptr;
}

std::function<void()> ParseStep(const Json::Value& step, const std::string& where) {
    // Control steps are tried first, so a step that also has one of the keys below is still read
    // as a control step.
    if (auto control = ParseControlStep(step, where)) return control;
    if (auto k = step.find("key"); k != step.end()) {
        KeyCode key = k->is_string() ? KeyCodeByName(k->get<std::string>()) : KeyCode::None;
        if (key == KeyCode::None) throw EngineError(where + ": unknown key " + k->dump());
        bool down = DownOf(step, where);
        return [key, down] { down ? InputScript::PressKey(key) : InputScript::ReleaseKey(key); };
    }
    if (auto b = step.find("button"); b != step.end()) {
        bool down = DownOf(step, where);
        if (b->is_number()) {
            auto number = Json::IntegerIn(*b, 0, 2);
            if (!number) throw EngineError(where + ": mouse buttons are 0, 1 and 2");
            int button = static_cast<int>(*number);
            return [button, down] { InputScript::SetMouseButton(button, down); };
        }
        if (!b->is_string()) throw EngineError(where + ": \"button\" is a name or a mouse button number");
        std::string name = b->get<std::string>();
        return [name, down] { InputScript::SetButton(name, down); };
    }
    if (auto a = step.find("axis"); a != step.end()) {
        auto v = step.find("value");
        if (!a->is_string() || v == step.end() || !v->is_number())
            throw EngineError(where + ": an axis step is {\"axis\": name, \"value\": number}");
        std::string name = a->get<std::string>();
        float value = FloatOf(*v, where, "\"value\"");
        return [name, value] { InputScript::SetAxis(name, value); };
    }
    if (auto t = step.find("touch"); t != step.end()) {
        if (!t->is_number()) throw EngineError(where + ": \"touch\" is a finger id");
        int finger = IntOf(*t, 0, INT_MAX, where, "\"touch\"");
        // "down" picks the kind of touch: false ends it and needs no position, true begins it, and
        // without "down" the finger moves. The last two require a position.
        if (step.contains("down") && !DownOf(step, where)) return [finger] { InputScript::TouchEnd(finger); };
        Vector2 p = PointOf(step.value("position", Json::Value()), where);
        if (step.contains("down")) {
            int taps = step.contains("tapCount") ? IntOf(step["tapCount"], 1, INT_MAX, where, "\"tapCount\"") : 1;
            return [finger, p, taps] { InputScript::TouchBegin(finger, p, taps); };
        }
        return [finger, p] { InputScript::TouchMove(finger, p); };
    }
    if (auto m = step.find("mouse"); m != step.end()) {
        Vector2 p = PointOf(*m, where);
        return [p] { InputScript::SetMousePosition(Vector3(p.x, p.y, 0)); };
    }
    if (auto w = step.find("scroll"); w != step.end()) {
        if (!w->is_number()) throw EngineError(where + ": \"scroll\" is a number of notches");
        float notches = FloatOf(*w, where, "\"scroll\"");
        return [notches] { InputScript::ScrollMouse(notches); };
    }
    throw EngineError(where +
                      ": a step has \"key\", \"button\", \"axis\", \"touch\", \"mouse\", \"scroll\", \"hold\", "
                      "\"release\", \"stick\", \"look\", \"fire\", \"focus\", \"answer\", \"pause\" or \"quit\"");
}

}  // namespace

// The whole list is parsed before the state is touched, so a step that throws leaves the loaded
// script as it was. Loading does not lift fingers that earlier steps put down.
void InputScript::LoadJson(const Json::Value& steps, const std::string& source) {
    if (!steps.is_array()) throw EngineError(source + ": a list of steps is expected");
    std::vector<ScriptStep> timed, framed;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Json::Value& step = steps[i];
        std::string where = source + " step " + std::to_string(i);
        if (!step.is_object()) throw EngineError(where + ": a step is an object");
        auto at = step.find("at");
        auto frame = step.find("frame");
        if (at != step.end() && frame != step.end())
            throw EngineError(where + ": a step has \"at\" or \"frame\", not both");
        ScriptStep parsed;
        parsed.index = i;
        if (frame != step.end()) {
            // The minimum of 0 keeps frame steps apart from timed ones, which are told by their -1
            // when the lists are split.
            parsed.frame = IntOf(*frame, 0, INT_MAX, where, "\"frame\"");
        } else if (at == step.end() || !at->is_number() || at->get<double>() < 0) {
            throw EngineError(where + ": \"at\" must be seconds from 0 (or \"frame\" a frame number)");
        } else {
            parsed.at = at->get<double>();
        }
        Json::Value rest = step;
        rest.erase(frame != step.end() ? "frame" : "at");
        parsed.apply = ParseStep(step, where);
        parsed.text = rest.dump();
        (parsed.frame >= 0 ? framed : timed).push_back(std::move(parsed));
    }
    // Stable, so that steps with the same time run in file order.
    std::stable_sort(timed.begin(), timed.end(), [](const ScriptStep& a, const ScriptStep& b) { return a.at < b.at; });
    std::stable_sort(framed.begin(), framed.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.frame < b.frame; });
    S().script = std::move(timed);
    S().frameScript = std::move(framed);
    S().scriptNext = 0;
    S().frameNext = 0;
}

int InputScript::ApplyDue(double time, int frame) {
    InputState& s = S();
    // Raised before the steps run, because the gestures they place are marked with this number.
    ++s.scriptCall;
    int ran = 0;
    for (;;) {
        bool timeDue = s.scriptNext < s.script.size() && s.script[s.scriptNext].at <= time;
        // A negative frame leaves the frame steps waiting.
        bool frameDue = frame >= 0 && s.frameNext < s.frameScript.size() && s.frameScript[s.frameNext].frame <= frame;
        if (!timeDue && !frameDue) break;
        // When the heads of both lists are due, the one earlier in the file goes first: at time 1
        // and frame 30, step 0 with frame 30 runs before step 2 with "at" 1. Within a list the
        // sorted order stands.
        bool takeFrame = frameDue && (!timeDue || s.frameScript[s.frameNext].index < s.script[s.scriptNext].index);
        // Taken out first: a step may queue work that touches the state.
        ScriptStep step = takeFrame ? s.frameScript[s.frameNext++] : s.script[s.scriptNext++];
        // The position has already moved on, so a step that throws is not run again; later steps
        // and the gestures wait for the next call.
        step.apply();
        stepApplied().Raise(step.text);
        ++ran;
    }
    // Comes after the steps, so a new speed counts in this call for a finger that was already
    // down.
    AdvanceGestures();
    return ran;
}

// Created on first use, so it is there for whichever listener or step asks first. The reset hook
// in S() clears its listeners.
Event<const std::string&>& InputScript::stepApplied() {
    static Event<const std::string&> event;
    return event;
}

// Returns the former locator, so that a caller can put it back. It is kept outside InputState, so
// the reset hook leaves it in place.
ScreenControlLocator InputScript::SetScreenControlLocator(ScreenControlLocator locator) {
    return std::exchange(g_locator, locator);
}

// Counts the steps left in both lists; queued changes and gestures still in motion are not
// included.
int InputScript::PendingSteps() {
    return static_cast<int>(S().script.size() - S().scriptNext + S().frameScript.size() - S().frameNext);
}

}  // namespace Engine
