// The rows of the parameter store's debug window: a label and one widget,
// each returning whether the value changed. Widgets are addressed by their
// id, else by their label (see debug_gui.h).
#pragma once

#include "platform/math.h"

#include <span>
#include <string>

namespace Game::Character::Utils {

class GUIUtils {
public:
    static constexpr float labelMaxWidth = 130;

    // The value is clamped to min..max; changed when the clamped value differs.
    static bool SliderEdit(const std::string& label, float min, float max, float& value, const std::string& id = {});
    // A label of natural width; the value cut to an integer and clamped.
    static bool SliderEdit(const std::string& label, int min, int max, int& value, const std::string& id = {});
    static bool Toggle(const std::string& label, bool& value, const std::string& id = {});
    // Draws nothing and never changes the selection.
    static bool Selection(const std::string& label, std::span<const std::string> labels, int& selected);
    static bool String(const std::string& label, std::string& value, const std::string& id = {});
    // One text field per component; the texts are read back as floats in
    // order, and a text that is no number stops the reading there. Changed
    // when the squared distance to the old vector is at least 1e-10.
    static bool Vector2(const std::string& label, Engine::Vector2& value, const std::string& id = {});
    static bool Vector3(const std::string& label, Engine::Vector3& value, const std::string& id = {});
    // A box with the label, the full width, of the given height.
    static void Separator(const std::string& label, float height);
};

}  // namespace Game::Character::Utils
