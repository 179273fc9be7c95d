/*
 * Draws the rows of a debug window in immediate mode. An editing row hands the current value to a
 * DebugGui widget, takes the widget's answer in the same call, compares it with the old value and
 * stores it through the reference. Slider rows clamp the answer before comparing; vector rows go
 * through text and back, so they compare with a tolerance.
 */
#include "camera/gui_utils.h"

#include "platform/debug_gui.h"
#include "platform/text.h"

#include <charconv>
#include <cmath>

namespace Game::Character::Utils {

namespace {

Engine::GuiStyle LabelStyle() {
    Engine::GuiStyle style;
    style.fixedWidth = GUIUtils::labelMaxWidth;
    return style;
}

// Returns a reference to one of its arguments, so the result must not outlive them.
const std::string& IdOr(const std::string& id, const std::string& label) { return id.empty() ? label : id; }

// A float written the way a user types it; false for anything else.
bool ReadFloat(const std::string& text, float& out) {
    // std::from_chars takes neither leading spaces nor a plus sign, so both are skipped first: "
    // +1.5 " reads as 1.5.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    if (first < last && *first == '+') ++first;
    float v = 0;
    auto [end, ec] = std::from_chars(first, last, v);
    // Requiring end == last refuses trailing text, so "1.5m" fails as a whole and out keeps its
    // old number.
    if (ec != std::errc() || end != last || first == last) return false;
    out = v;
    return true;
}

// The components' text fields, read back in order until one is no number.
template <size_t N>
void EditComponents(float (&values)[N], const std::string& id) {
    std::string typed[N];
    // All fields are drawn before one is parsed, so a half-typed x does not make y and z vanish
    // for that pass.
    for (size_t i = 0; i < N; ++i)
        typed[i] = Engine::DebugGui::TextField(Engine::Rect(), Engine::Text::ToString(values[i]), id + "." + "xyz"[i]);
    // With "2", "-" and "7" typed, x becomes 2 while y and z keep their old values.
    for (size_t i = 0; i < N; ++i)
        if (!ReadFloat(typed[i], values[i])) return;
}

}  // namespace

bool GUIUtils::SliderEdit(const std::string& label, float min, float max, float& value, const std::string& id) {
    Engine::DebugGui::Label(label, LabelStyle());
    float v = Engine::DebugGui::HorizontalSlider(Engine::Rect(), value, min, max, IdOr(id, label));
    // A value that was already out of range counts as changed even if nobody touched the slider:
    // 12 with a maximum of 10 comes back as 10 at most.
    v = Engine::Mathf::Clamp(v, min, max);
    bool changed = v != value;
    value = v;
    return changed;
}

bool GUIUtils::SliderEdit(const std::string& label, int min, int max, int& value, const std::string& id) {
    Engine::DebugGui::Label(label);
    float slid = Engine::DebugGui::HorizontalSlider(Engine::Rect(), static_cast<float>(value), static_cast<float>(min),
                                                    static_cast<float>(max), IdOr(id, label));
    // The cut drops the fraction, so a slider at 3.9 gives 3.
    int v = Engine::Mathf::Clamp(Engine::Mathf::TruncateToInt(slid), min, max);
    bool changed = v != value;
    value = v;
    return changed;
}

bool GUIUtils::Toggle(const std::string& label, bool& value, const std::string& id) {
    Engine::DebugGui::Label(label, LabelStyle());
    bool v = Engine::DebugGui::Toggle(Engine::Rect(), value, {}, IdOr(id, label));
    bool changed = v != value;
    value = v;
    return changed;
}

bool GUIUtils::Selection(const std::string&, std::span<const std::string>, int&) { return false; }

bool GUIUtils::String(const std::string& label, std::string& value, const std::string& id) {
    Engine::DebugGui::Label(label, LabelStyle());
    std::string v = Engine::DebugGui::TextField(Engine::Rect(), value, IdOr(id, label));
    bool changed = v != value;
    value = std::move(v);
    return changed;
}

bool GUIUtils::Vector2(const std::string& label, Engine::Vector2& value, const std::string& id) {
    Engine::DebugGui::Label(label, LabelStyle());
    float c[2] = {value.x, value.y};
    EditComponents(c, IdOr(id, label));
    Engine::Vector2 v(c[0], c[1]);
    bool changed = (v - value).SqrMagnitude() >= 1e-10f;
    value = v;
    return changed;
}

bool GUIUtils::Vector3(const std::string& label, Engine::Vector3& value, const std::string& id) {
    Engine::DebugGui::Label(label, LabelStyle());
    float c[3] = {value.x, value.y, value.z};
    EditComponents(c, IdOr(id, label));
    Engine::Vector3 v(c[0], c[1], c[2]);
    bool changed = (v - value).SqrMagnitude() >= 1e-10f;
    value = v;
    return changed;
}

void GUIUtils::Separator(const std::string& label, float height) {
    Engine::DebugGui::Box(Engine::Rect(0, 0, 0, height), label);
}

}  // namespace Game::Character::Utils
