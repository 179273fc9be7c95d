// The middle of the input chain: 19 named input slots that the player reads
// every physics step and the camera modes every frame. Once per frame, from
// the camera manager's frame step, the current preset (a GameInput on the
// manager's object) turns raw controls into slot values.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "player/input_filter.h"

#include <array>
#include <type_traits>
#include <variant>
#include <vector>

namespace Game::Character::Input {

enum class InputType {
    Pan = 0,
    Zoom,
    Rotate,
    Move,
    Reset,
    Aim,
    Fire,
    Crouch,
    Walk,
    Sprint,
    Jump,
    Die,
    WaypointPos,
    ShootRope,
    MeleeArm,
    MeleeFoot,
    Fly,
    Action,
    InputLast,
};
inline constexpr int InputCount = static_cast<int>(InputType::InputLast) + 1;

enum class InputPreset { ThirdPerson = 0, RTS, RPG, Orbit, FPS, Custom };

enum class InputGroup { CameraMove = 0, Character, All, None };

// The kinds a slot value takes; a slot holds the kind of its row (below).
enum class InputValueKind { None, Bool, Float, Vector2, Vector3 };
using InputValue = std::variant<std::monostate, bool, float, Engine::Vector2, Engine::Vector3>;

// The kind presets write into a slot and readers read from it.
InputValueKind KindOf(InputType type);

// One slot. Readers test Valid before using Value.
struct Input {
    bool Valid = false;
    InputType Type = InputType::Pan;
    InputValue Value;
    bool Enabled = false;
};

using InputArray = std::array<Input, InputCount>;

class GameInput;

class InputManager : public Engine::Component, public GlobalComponent::Singleton<InputManager> {
public:
    // The registered manager; when none is alive, one is made on the camera
    // root's child "CameraInput".
    static InputManager* Instance();
    // The registered manager, or null; makes nothing.
    static InputManager* Existing() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

    const Input& GetInput(InputType type) const { return inputs[static_cast<size_t>(type)]; }
    // The default while the slot is invalid, or when T is not the kind of the
    // slot's row; the value otherwise.
    template <class T>
    T GetInput(InputType type, T defaultValue) const;

    void SetInputPreset(InputPreset preset);
    InputArray& GetInputArray() { return inputs; }
    GameInput* GetInputPresetCurrent() const { return currInput.Get(); }
    void EnableInputGroup(InputGroup group, bool status);
    void ResetInputArray();
    // The per-frame input step; the camera manager calls it first in its frame.
    void GameUpdate();

    static constexpr float DoubleClickTimeout = 0.25f;

    bool FilterInput = true;
    InputPreset inputPreset = InputPreset::ThirdPerson;
    bool MobileInput = false;
    InputArray inputs{};
    std::vector<Engine::Ref<GameInput>> GameInputs;
    Engine::Ref<GameInput> currInput;

private:
    void RecordSwitches();
    bool missingPresetLogged_ = false;
    std::array<bool, InputCount> recordedSwitches_{};
};

// A preset: a component beside the manager that writes the slots.
class GameInput : public Engine::Component {
public:
    virtual InputPreset PresetType() const = 0;
    virtual void UpdateInput(InputArray& inputs) = 0;

    // Stores the value when the slot is enabled; otherwise leaves it as it is.
    static void SetInput(InputArray& inputs, InputType type, InputValue value);
    // A ray from the camera manager's camera through the screen point; the
    // nearest hit on a solid collider (camera-collision class 0) gives the
    // world point. False, with (0, 0, 0), when the ray meets no solid collider.
    static bool FindWaypointPosition(Engine::Vector2 screenPoint, Engine::Vector3& worldPoint);

    bool ResetInputArray = true;
    InputFilter mouseFilter{10, 0.5f};
    InputFilter padFilter{10, 0.6f};
    float doubleClickTimeout = 0;
};

// The game's own preset: the on-screen sticks and buttons through Controls.
class ThirdPersonInput final : public GameInput {
public:
    InputPreset PresetType() const override { return InputPreset::ThirdPerson; }
    void UpdateInput(InputArray& inputs) override;
};

// Raw controls for the kit's presets: the touch layer on a device, the
// platform's desktop input otherwise.
class InputWrapper {
public:
    static inline bool Mobile = false;
    static bool GetButton(std::string_view key);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static float GetAxis(std::string_view key);
    static float GetZoom(std::string_view key);
    static float GetRotation(std::string_view key);
    static Engine::Vector2 GetPan(std::string_view key);
};

template <class T>
T InputManager::GetInput(InputType type, T defaultValue) const {
    const Input& in = inputs[static_cast<size_t>(type)];
    if (!in.Valid) return defaultValue;
    constexpr InputValueKind wanted = std::is_same_v<T, bool>              ? InputValueKind::Bool
                                      : std::is_same_v<T, float>           ? InputValueKind::Float
                                      : std::is_same_v<T, Engine::Vector2> ? InputValueKind::Vector2
                                      : std::is_same_v<T, Engine::Vector3> ? InputValueKind::Vector3
                                                                           : InputValueKind::None;
    static_assert(wanted != InputValueKind::None, "slots hold bool, float, Vector2 or Vector3");
    if (KindOf(type) != wanted) return defaultValue;
    const T* v = std::get_if<T>(&in.Value);
    return v ? *v : defaultValue;
}

}  // namespace Game::Character::Input
