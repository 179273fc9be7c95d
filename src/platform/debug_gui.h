// The immediate-mode debug windows. Headless, the GUI is a recorder: every
// widget call is appended to the frame's draw list, and widgets answer with
// values a test (or the runner's script) set for them. A scripted answer is
// given once, as a user's one change would be; afterwards the widget returns
// whatever value the caller passes back in.
//
// A widget's answer is looked up by its id when it has one, else by its
// label, else by "<kind>#<n>" (the n-th widget of that kind this frame,
// from 0; kinds: button, toggle, slider, textfield, scrollview, window).
#pragma once

#include "platform/json.h"
#include "platform/math.h"

#include <functional>
#include <string>
#include <vector>

namespace Engine {

enum class GuiEventType { Layout, Repaint };

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct GuiStyle {
    int fontSize = 0;  // 0: the skin's
    Color textColor = Color(1, 1, 1, 1);
    TextAnchor alignment = TextAnchor::UpperLeft;
    float fixedWidth = 0;  // 0: natural width
    std::string skin;
};

enum class GuiCommandKind {
    Label,
    Box,
    Button,
    Toggle,
    Slider,
    TextField,
    Texture,
    Window,
    BeginScrollView,
    EndScrollView
};

struct GuiCommand {
    GuiCommandKind kind;
    std::string key;   // the lookup key the widget used
    std::string text;  // label, title or texture name
    Rect rect;         // top-left origin; empty for automatic layout
    GuiStyle style;
    Json::Value value;  // what the widget returned
};

class DebugGui {
public:
    static GuiEventType CurrentEvent();

    static void Label(Rect rect, const std::string& text, const GuiStyle& style = {});
    static void Label(const std::string& text, const GuiStyle& style = {});
    static void Box(Rect rect, const std::string& text, const GuiStyle& style = {});
    static bool Button(Rect rect, const std::string& text, const std::string& id = {});
    static bool Button(const std::string& text, const std::string& id = {});
    static bool Toggle(Rect rect, bool value, const std::string& text = {}, const std::string& id = {});
    static float HorizontalSlider(Rect rect, float value, float min, float max, const std::string& id = {});
    static int HorizontalSlider(Rect rect, int value, int min, int max, const std::string& id = {});
    static std::string TextField(Rect rect, const std::string& value, const std::string& id = {});
    static void DrawTexture(Rect rect, const std::string& texture);
    // Runs the contents at once; returns the window's rectangle.
    static Rect Window(int id, Rect rect, const std::string& title, const std::function<void(int)>& contents,
                       const std::string& skin = {});
    // Returns the scroll position to store for the next frame.
    static Vector2 BeginScrollView(Rect rect, Vector2 scroll, Rect view, const std::string& id = {});
    static void EndScrollView();
};

// The test side.
class DebugGuiScript {
public:
    // The next call of the widget returns this value (a button: true).
    static void Answer(const std::string& key, Json::Value value);
    static void Press(const std::string& key) { Answer(key, true); }
    static void SetEventType(GuiEventType type);
    // What was drawn this frame (cleared when the next frame starts).
    static const std::vector<GuiCommand>& Drawn();
    // The first command drawn with this key or text; null when none.
    static const GuiCommand* Find(const std::string& keyOrText);
    static void Clear();
};

}  // namespace Engine
