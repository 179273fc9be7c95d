// Player input: touches, desktop keys, mouse and cursor, named desktop axes
// and buttons, and the virtual-axis and virtual-button layer the on-screen
// controls write into. Headless runs script the device side through
// InputScript; scripted changes take effect at the start of the next frame,
// before its fixed steps, so a press queued for frame N is first seen there.
// A key, mouse button or named button pressed and released before one frame
// reads as down and as up in that frame (and not held); a touch that begins
// and ends before one frame reads Began in it and Ended in the next.
//
// The desktop input map names axes and buttons over keys, mouse motion and
// the wheel. It is the world settings' "input" table, else the content's
// "settings/input.json", else the built-in desktop layout:
//   {"axes": {"Horizontal": {"positive": ["d", "right"], "negative": ["a", "left"]},
//             "Mouse X": {"mouse": "x", "scale": 0.1}, "Mouse ScrollWheel": {"mouse": "wheel"}},
//    "buttons": {"Jump": ["space"], "Pan": ["mouse 2"]}}
// An axis reads +1 while a positive key is held, -1 for a negative one (0
// for both), plus the mouse motion of the frame (or the wheel) times its
// scale. A button is held while any of its keys is; an axis name also works
// as a button over its positive keys.
#pragma once

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;  // pixels, origin bottom-left
    Vector2 deltaPosition;
    float deltaTime = 0;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

// Key codes with the values of the common desktop layout.
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Keypad0 = 256,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod = 266,
    KeypadDivide = 267,
    KeypadMultiply = 268,
    KeypadMinus = 269,
    KeypadPlus = 270,
    UpArrow = 273,
    DownArrow,
    RightArrow,
    LeftArrow,
    LeftShift = 304,
    LeftControl = 306,
    LeftAlt = 308,
    Mouse0 = 323,
    Mouse1,
    Mouse2,
};

enum class CursorLockMode { None, Locked, Confined };

// "a".."z", "0".."9", "space", "tab", "return", "escape", "backspace", "up",
// "down", "left", "right", "left shift", "left ctrl", "left alt", "[0]".."[9]",
// "[.]", "[/]", "[*]", "[-]", "[+]", "mouse 0".."mouse 2", in any case;
// None for anything else.
KeyCode KeyCodeByName(std::string_view name);

// The device as the game reads it during a frame.
class Input {
public:
    static int TouchCount();
    // Out of range gives a default touch.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& Touches();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 MousePosition();
    // The wheel's turn this frame (y; one notch is 1).
    static Vector2 MouseScrollDelta();
    static bool MousePresent();

    // Named desktop axes and buttons of the input map; unknown names read 0 /
    // false. An axis or button the script set directly reads that instead.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name) { return GetAxis(name); }
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);

    // Replaces the input map (the document form above) until the runtime
    // ends; unknown key names are logged and skipped.
    static void SetInputMap(const Json::Value& map);

    // Running on a phone rather than in a desktop tool.
    static bool OnDevice();
    // Adds the input step to the frame loop now, so that layers reading the
    // device in their own frame start (the interface) come after it.
    static void EnsureSystem();
};

class Cursor {
public:
    static bool Visible();
    static void SetVisible(bool visible);
    static CursorLockMode LockState();
    static void SetLockState(CursorLockMode mode);
};

// The layer under the game's on-screen controls. An axis belongs to the
// widget that registered it last; writes and unregisters from anyone else are
// ignored, so a stale widget cannot zero a live one's stick (an owner is
// never null). Names are read as views: after a name's first registration or
// press, no call allocates.
class VirtualInput {
public:
    static void RegisterAxis(std::string_view name, const void* owner);
    static void UnregisterAxis(std::string_view name, const void* owner);
    static bool AxisExists(std::string_view name);
    static void SetAxis(std::string_view name, float value, const void* owner);
    static void SetAxisZero(std::string_view name, const void* owner) { SetAxis(name, 0, owner); }
    // 0 for an axis nobody registered.
    static float GetAxis(std::string_view name);

    // Buttons exist once pressed or released. A press counts for the current
    // frame up to the end of its Update hooks; between frames or after
    // Update (routines, LateUpdate, the end of the frame) for the next one.
    static void SetButtonDown(std::string_view name);
    static void SetButtonUp(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
};

// A button of the layer as a component: designer event lists call "Press" and
// "Release" (with a name as argument, or none for ButtonName). What it pressed
// it releases itself when it is disabled or the application loses focus, so
// a button hidden or interrupted mid-press does not stay held.
class VirtualButton final : public Component {
public:
    const char* KindName() const override { return "VirtualButton"; }
    void Fields(FieldVisitor& v) override;
    void OnDisable() override { ReleaseAll(); }
    void OnApplicationFocus(bool focused) override {
        if (!focused) ReleaseAll();
    }

    void Press() { Press(ButtonName); }
    void Release() { Release(ButtonName); }
    void Press(std::string_view name);
    void Release(std::string_view name);
    // Releases every name this component holds down.
    void ReleaseAll();
    bool Holds(std::string_view name) const;

    std::string ButtonName;

private:
    std::vector<std::string> held_;
};

// The on-screen controls a script step can touch, found by the game.
// Answer is the button of the shown question to the player that answers it
// with the name ("yes" or "no").
enum class ScreenControlKind { Button, Stick, LookPad, FireButton, Answer };

struct ScreenControl {
    Vector2 centre;   // the screen point to touch
    float range = 0;  // a stick's full deflection, in pixels
};

// Finds the shown control of a kind: for a button the one that presses the
// name, for the others the one that publishes the axis name (empty: the
// game's own default). None when no such control is shown.
using ScreenControlLocator = std::optional<ScreenControl> (*)(ScreenControlKind kind, std::string_view name);

// Scripting of the device for tests and the runner's input script.
class InputScript {
public:
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    static void SetMouseButton(int button, bool held);
    static void SetMousePosition(Vector3 position);
    // Turns the wheel for one frame.
    static void ScrollMouse(float notches);
    static void SetAxis(const std::string& name, float value);
    static void SetButton(const std::string& name, bool held);
    static void SetCursorLock(CursorLockMode mode);
    // Fingers: a begin, moves and an end; a finger not touched in a frame is
    // stationary; an ended finger is gone the frame after.
    static void TouchBegin(int fingerId, Vector2 position, int tapCount = 1);
    static void TouchMove(int fingerId, Vector2 position);
    static void TouchEnd(int fingerId, bool canceled = false);

    // The game's look-up of its on-screen controls, for the steps that touch
    // them; returns the one it replaces.
    static ScreenControlLocator SetScreenControlLocator(ScreenControlLocator locator);

    // A timed script (the runner's input file), replacing the loaded one.
    // Steps of the desktop layer:
    //   [{"at": 0.5, "key": "w", "down": true},
    //    {"at": 1, "button": "Jump", "down": true}, {"at": 1, "button": 0, "down": true} (mouse),
    //    {"at": 1.5, "axis": "Horizontal", "value": 1},
    //    {"at": 2, "touch": 0, "position": [100, 200], "down": true, "tapCount"?: 1} (begin),
    //    {"at": 2.1, "touch": 0, "position": [120, 200]} (move), {"at": 2.2, "touch": 0, "down": false} (end),
    //    {"at": 3, "mouse": [x, y]}, {"at": 3, "scroll": 1}]
    // Steps that become touches on the shown on-screen controls:
    //   {"at": 1, "hold": "Jump"}, {"at": 1.2, "release": "Jump"}  a button by its virtual name
    //   {"at": 2, "stick": [0, 1]} ... {"at": 4, "stick": "up"}     the move stick held at (x, y) in [-1, 1]
    //   {"at": 2, "look": [0.01, 0]} ... {"at": 3, "look": "up"}    the look pad dragged by a share of
    //                                                              the screen's longer side per frame
    //   {"at": 5, "fire": "down", "aim"?: [0.005, 0]} ... {"at": 6, "fire": "up"}  the fire button,
    //                                                              aiming by a share per frame
    //   {"at": 7, "focus": false}, {"at": 7.5, "focus": true}      the application's focus
    //   {"at": 8, "answer": "yes"}                                 a tap on the answer of the question
    //                                                              shown to the player ("yes" or "no")
    // Steps of the application:
    //   {"at": 9, "pause": true}, {"at": 9.5, "pause": false}      the application sent to the background
    //                                                              and back
    //   {"at": 10, "quit": true}                                   asks the application to quit
    // "at" is seconds on the caller's clock; in its place "frame" is the
    // number of the frame the step takes effect in, counted from 1 as the
    // caller counts (0 also means the first). Throws EngineError naming the
    // step ("<source> step <n>") and its field when one is malformed (a number
    // outside its field's range included: a finger id from 0, a tap count
    // from 1); nothing is loaded then. Load it after the runtime is made: a
    // runtime's end clears it.
    static void LoadJson(const Json::Value& steps, const std::string& source = "input script");
    // One call per frame, before it: applies every loaded step due by `time`
    // or by the frame number `frame` (none of the frame steps when it is
    // negative) that has not run yet, each clock's steps in their order (the
    // file's order among equal times or frames, and between a due time step
    // and a due frame step), then moves the fingers of running drags by one
    // frame; returns how many steps ran. A step that touches a control no
    // longer shown throws EngineError naming the step.
    static int ApplyDue(double time, int frame = -1);
    static int PendingSteps();
    // Raised with each step as it is applied (the step's JSON without "at").
    static Event<const std::string&>& stepApplied();
};

}  // namespace Engine
