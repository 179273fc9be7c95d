#include "platform/input.h"

#include "platform/engine.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace Engine {
namespace {

struct Finger {
    Touch touch;
    bool changed = false;
};

struct VirtualAxis {
    const void* owner = nullptr;
    float value = 0;
};

struct VirtualButton {
    bool held = false;
    int pressedFrame = -1;
    int releasedFrame = -1;
};

struct InputState {
    std::set<int> held, previous, down, up;
    std::map<std::string, bool, std::less<>> buttons, previousButtons;
    std::map<std::string, float, std::less<>> axes;
    Vector3 mouse;
    std::map<int, Finger> fingers;
    std::vector<Touch> touches;
    bool cursorVisible = true;
    CursorLockMode lock = CursorLockMode::None;
    std::vector<std::function<void()>> queued;
    std::map<std::string, VirtualAxis, std::less<>> virtualAxes;
    std::map<std::string, VirtualButton, std::less<>> virtualButtons;
};

InputState& S() {
    static InputState state;
    static bool hooked = (Runtime::AddResetHook([] { state = InputState{}; }), true);
    (void)hooked;
    return state;
}

// The frame a change made now belongs to: the current one inside a frame,
// the next one between frames (tests and the runner script between frames).
int EffectiveFrame() {
    bool inFrame = Runtime::Exists() && Runtime::Current().InFrame();
    return Time::FrameCount() + (inFrame ? 0 : 1);
}

class InputSystem final : public EngineSystem {
public:
    void FrameStart() override {
        InputState& s = S();
        s.previous = s.held;
        s.previousButtons = s.buttons;
        for (auto it = s.fingers.begin(); it != s.fingers.end();) {
            TouchPhase p = it->second.touch.phase;
            if (p == TouchPhase::Ended || p == TouchPhase::Canceled) it = s.fingers.erase(it);
            else {
                it->second.changed = false;
                ++it;
            }
        }
        auto queued = std::move(s.queued);
        s.queued.clear();
        for (auto& op : queued) op();
        s.down.clear();
        s.up.clear();
        for (int k : s.held)
            if (!s.previous.count(k)) s.down.insert(k);
        for (int k : s.previous)
            if (!s.held.count(k)) s.up.insert(k);
        s.touches.clear();
        for (auto& [id, f] : s.fingers) {
            if (!f.changed) {
                f.touch.phase = TouchPhase::Stationary;
                f.touch.deltaPosition = Vector2();
            }
            f.touch.deltaTime = Time::UnscaledDeltaTime();
            s.touches.push_back(f.touch);
        }
    }
};

void Queue(std::function<void()> op) {
    Input::EnsureSystem();
    S().queued.push_back(std::move(op));
}

bool ButtonIn(const std::map<std::string, bool, std::less<>>& m, std::string_view name) {
    auto it = m.find(name);
    return it != m.end() && it->second;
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
static KeyCode MouseKey(int button) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button); }
bool Input::GetMouseButton(int button) { return button >= 0 && button <= 2 && GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return button >= 0 && button <= 2 && GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button <= 2 && GetKeyUp(MouseKey(button)); }
Vector3 Input::MousePosition() { return S().mouse; }
bool Input::MousePresent() { return true; }

float Input::GetAxis(std::string_view name) {
    auto it = S().axes.find(name);
    return it == S().axes.end() ? 0.0f : it->second;
}
bool Input::GetButton(std::string_view name) { return ButtonIn(S().buttons, name); }
bool Input::GetButtonDown(std::string_view name) {
    return ButtonIn(S().buttons, name) && !ButtonIn(S().previousButtons, name);
}
bool Input::GetButtonUp(std::string_view name) {
    return !ButtonIn(S().buttons, name) && ButtonIn(S().previousButtons, name);
}
bool Input::OnDevice() { return !Application::IsEditor(); }
void Input::EnsureSystem() {
    if (Runtime::Exists() && !Runtime::Current().GetSystem<InputSystem>())
        Runtime::Current().AddSystem<InputSystem>();
}

bool Cursor::Visible() { return S().cursorVisible; }
void Cursor::SetVisible(bool visible) { S().cursorVisible = visible; }
CursorLockMode Cursor::LockState() { return S().lock; }
void Cursor::SetLockState(CursorLockMode mode) { S().lock = mode; }

// ---------------------------------------------------------------- virtual layer

void VirtualInput::RegisterAxis(const std::string& name, const void* owner) {
    S().virtualAxes[name] = VirtualAxis{owner, 0};
}

void VirtualInput::UnregisterAxis(const std::string& name, const void* owner) {
    auto& axes = S().virtualAxes;
    auto it = axes.find(name);
    if (it != axes.end() && it->second.owner == owner) axes.erase(it);
}

bool VirtualInput::AxisExists(std::string_view name) { return S().virtualAxes.count(name) > 0; }

void VirtualInput::SetAxis(const std::string& name, float value, const void* owner) {
    auto& axes = S().virtualAxes;
    auto it = axes.find(name);
    if (it != axes.end() && it->second.owner == owner) it->second.value = value;
}

float VirtualInput::GetAxis(std::string_view name) {
    auto it = S().virtualAxes.find(name);
    return it == S().virtualAxes.end() ? 0.0f : it->second.value;
}

void VirtualInput::SetButtonDown(const std::string& name) {
    VirtualButton& b = S().virtualButtons[name];
    if (b.held) return;  // a repeat press is not a new press
    b.held = true;
    b.pressedFrame = EffectiveFrame();
}

void VirtualInput::SetButtonUp(const std::string& name) {
    VirtualButton& b = S().virtualButtons[name];
    if (!b.held) return;
    b.held = false;
    b.releasedFrame = EffectiveFrame();
}

bool VirtualInput::GetButton(std::string_view name) {
    auto it = S().virtualButtons.find(name);
    return it != S().virtualButtons.end() && it->second.held;
}

bool VirtualInput::GetButtonDown(std::string_view name) {
    auto it = S().virtualButtons.find(name);
    return it != S().virtualButtons.end() && it->second.pressedFrame == Time::FrameCount();
}

bool VirtualInput::GetButtonUp(std::string_view name) {
    auto it = S().virtualButtons.find(name);
    return it != S().virtualButtons.end() && it->second.releasedFrame == Time::FrameCount();
}

// ---------------------------------------------------------------- scripting

void InputScript::PressKey(KeyCode key) {
    Queue([key] { S().held.insert(static_cast<int>(key)); });
}
void InputScript::ReleaseKey(KeyCode key) {
    Queue([key] { S().held.erase(static_cast<int>(key)); });
}
void InputScript::SetMouseButton(int button, bool held) {
    if (button < 0 || button > 2) return;
    if (held) PressKey(MouseKey(button));
    else ReleaseKey(MouseKey(button));
}
void InputScript::SetMousePosition(Vector3 position) {
    Queue([position] { S().mouse = position; });
}
void InputScript::SetAxis(const std::string& name, float value) {
    Queue([name, value] { S().axes[name] = value; });
}
void InputScript::SetButton(const std::string& name, bool held) {
    Queue([name, held] { S().buttons[name] = held; });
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
        t.deltaPosition = position - before;
        t.position = position;
        if (!it->second.changed || t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        it->second.changed = true;
    });
}

void InputScript::TouchEnd(int fingerId, bool canceled) {
    Queue([=] {
        auto it = S().fingers.find(fingerId);
        if (it == S().fingers.end()) return;
        Touch& t = it->second.touch;
        if (!it->second.changed) t.deltaPosition = Vector2();
        t.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        it->second.changed = true;
    });
}

}  // namespace Engine
