/*
 * Records widget calls as commands in one process-wide state and hands back either a scripted
 * answer or the caller's own value. An interactive widget builds its key, takes the answer filed
 * under it, forces it into range where it has one, and appends a command holding what it returned.
 * DebugGuiScript files the answers and reads the commands back. A small engine system, added on
 * first use, empties the draw list and the per-kind counters when a frame starts; answers not yet
 * taken stay filed across frames.
 */
#include "platform/debug_gui.h"

#include "platform/engine.h"

#include <cmath>
#include <map>

namespace Engine {
namespace {

struct GuiState {
    GuiEventType event = GuiEventType::Repaint;
    std::vector<GuiCommand> drawn;
    std::map<std::string, Json::Value> answers;
    std::map<std::string, int> counts;
};

GuiState& G() {
    static GuiState state;
    // Registered once, on the first call. The hook replaces the whole state, so answers, event
    // type and commands left by one runtime do not reach the next.
    static bool hooked = (Runtime::AddResetHook([] { state = GuiState{}; }), true);
    (void)hooked;
    return state;
}

class DebugGuiSystem final : public EngineSystem {
public:
    void FrameStart() override {
        G().drawn.clear();
        G().counts.clear();
    }
};

void EnsureSystem() {
    if (Runtime::Exists() && !Runtime::Current().GetSystem<DebugGuiSystem>())
        Runtime::Current().AddSystem<DebugGuiSystem>();
}

std::string KeyOf(const char* kind, const std::string& id, const std::string& label) {
    // The counter moves even when an id or label supplies the key, so numbers count every widget
    // of the kind: after a button labelled "OK", an unlabelled button is "button#1", not
    // "button#0".
    int n = G().counts[kind]++;
    if (!id.empty()) return id;
    if (!label.empty()) return label;
    return std::string(kind) + "#" + std::to_string(n);
}

// The scripted answer for a key, taken once.
const Json::Value* Take(const std::string& key, Json::Value& holder) {
    auto it = G().answers.find(key);
    if (it == G().answers.end()) return nullptr;
    // Moved into the caller's holder because the map entry is erased next; the returned pointer is
    // good for as long as that holder lives.
    holder = std::move(it->second);
    G().answers.erase(it);
    return &holder;
}

GuiCommand& Record(GuiCommandKind kind, std::string key, std::string text, Rect rect, GuiStyle style = {}) {
    EnsureSystem();
    // The reference returned below points into the vector, so callers set its value at once,
    // before another widget can be recorded and move it.
    G().drawn.push_back(GuiCommand{kind, std::move(key), std::move(text), rect, std::move(style), Json::Value()});
    return G().drawn.back();
}

}  // namespace

GuiEventType DebugGui::CurrentEvent() { return G().event; }

void DebugGui::Label(Rect rect, const std::string& text, const GuiStyle& style) {
    Record(GuiCommandKind::Label, text, text, rect, style);
}
void DebugGui::Label(const std::string& text, const GuiStyle& style) { Label(Rect(), text, style); }
void DebugGui::Box(Rect rect, const std::string& text, const GuiStyle& style) {
    Record(GuiCommandKind::Box, text, text, rect, style);
}

bool DebugGui::Button(Rect rect, const std::string& text, const std::string& id) {
    std::string key = KeyOf("button", id, text);
    Json::Value h;
    const Json::Value* a = Take(key, h);
    // An answer of another kind is used up all the same and counts as not pressed.
    bool pressed = a && a->is_boolean() && a->get<bool>();
    Record(GuiCommandKind::Button, key, text, rect).value = pressed;
    return pressed;
}
bool DebugGui::Button(const std::string& text, const std::string& id) { return Button(Rect(), text, id); }

bool DebugGui::Toggle(Rect rect, bool value, const std::string& text, const std::string& id) {
    std::string key = KeyOf("toggle", id, text);
    Json::Value h;
    if (const Json::Value* a = Take(key, h); a && a->is_boolean()) value = a->get<bool>();
    Record(GuiCommandKind::Toggle, key, text, rect).value = value;
    return value;
}

float DebugGui::HorizontalSlider(Rect rect, float value, float min, float max, const std::string& id) {
    std::string key = KeyOf("slider", id, {});
    Json::Value h;
    if (const Json::Value* a = Take(key, h); a && a->is_number()) value = a->get<float>();
    // A slider never answers outside its range, whatever was scripted.
    value = Mathf::Clamp(value, Mathf::Min(min, max), Mathf::Max(min, max));
    Record(GuiCommandKind::Slider, key, {}, rect).value = value;
    return value;
}

int DebugGui::HorizontalSlider(Rect rect, int value, int min, int max, const std::string& id) {
    float v = HorizontalSlider(rect, static_cast<float>(value), static_cast<float>(min), static_cast<float>(max), id);
    int r = static_cast<int>(std::lround(v));
    // The float overload has just recorded the unrounded value as the last command; it is replaced
    // so that the list shows what the caller gets. A scripted 2.5 returns, and is recorded as, 3.
    G().drawn.back().value = r;
    return r;
}

std::string DebugGui::TextField(Rect rect, const std::string& value, const std::string& id) {
    std::string key = KeyOf("textfield", id, {});
    std::string result = value;
    Json::Value h;
    if (const Json::Value* a = Take(key, h); a && a->is_string()) result = a->get<std::string>();
    Record(GuiCommandKind::TextField, key, {}, rect).value = result;
    return result;
}

void DebugGui::DrawTexture(Rect rect, const std::string& texture) {
    Record(GuiCommandKind::Texture, texture, texture, rect);
}

Rect DebugGui::Window(int id, Rect rect, const std::string& title, const std::function<void(int)>& contents,
                      const std::string& skin) {
    std::string key = KeyOf("window", "window" + std::to_string(id), title);
    GuiStyle style;
    style.skin = skin;
    // Recorded before the contents run, so a window precedes its own widgets in the list. Its key
    // is "window" plus the number, such as "window7"; the title serves as text alone.
    Record(GuiCommandKind::Window, key, title, rect, style).value = id;
    if (contents) contents(id);
    return rect;
}

Vector2 DebugGui::BeginScrollView(Rect rect, Vector2 scroll, Rect view, const std::string& id) {
    std::string key = KeyOf("scrollview", id, {});
    Json::Value h;
    if (const Json::Value* a = Take(key, h); a && a->is_array() && a->size() == 2)
        scroll = Vector2((*a)[0].get<float>(), (*a)[1].get<float>());
    // Never past the content.
    scroll.x = Mathf::Clamp(scroll.x, 0.0f, Mathf::Max(0.0f, view.width - rect.width));
    // A view 300 high in a rectangle 100 high scrolls from 0 to 200; content smaller than its
    // rectangle stays at 0.
    scroll.y = Mathf::Clamp(scroll.y, 0.0f, Mathf::Max(0.0f, view.height - rect.height));
    Record(GuiCommandKind::BeginScrollView, key, {}, rect).value = Json::Value::array({scroll.x, scroll.y});
    return scroll;
}

void DebugGui::EndScrollView() { Record(GuiCommandKind::EndScrollView, {}, {}, Rect()); }

void DebugGuiScript::Answer(const std::string& key, Json::Value value) {
    EnsureSystem();
    G().answers[key] = std::move(value);
}
void DebugGuiScript::SetEventType(GuiEventType type) { G().event = type; }
const std::vector<GuiCommand>& DebugGuiScript::Drawn() { return G().drawn; }
const GuiCommand* DebugGuiScript::Find(const std::string& keyOrText) {
    // The result points into the draw list and is good until another widget is recorded or the
    // list is cleared.
    for (const GuiCommand& c : G().drawn)
        if (c.key == keyOrText || c.text == keyOrText) return &c;
    return nullptr;
}
void DebugGuiScript::Clear() {
    G().drawn.clear();
    G().counts.clear();
}

}  // namespace Engine
