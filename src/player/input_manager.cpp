/*
 * Once per frame GameUpdate settles which preset is current, clears the slots' Valid flags and
 * lets the preset write the slot array through SetInput, which drops values for disabled slots.
 * Readers then fetch typed values with GetInput, which checks the requested type against KindOf.
 * Awake has to gather the presets from the manager's object before any of them can be selected.
 * InputWrapper is a separate static route to raw controls; its Mobile flag is copied from the
 * manager at the start of each GameUpdate.
 */
#include "player/input_manager.h"

#include "camera/camera_collision.h"
#include "camera/camera_instance.h"
#include "camera/camera_manager.h"
#include "camera/cursor_locking.h"
#include "platform/event_record.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/controls.h"
#include "player/mobile_controls.h"

#include <algorithm>

namespace Game::Character::Input {

using Engine::Vector2;
using Engine::Vector3;

// GetInput compares this kind with the type it was asked for and returns the default on a
// mismatch, so asking for Zoom as a bool yields the default even while the slot is valid. A new
// InputType counts as Bool unless it gets its own case here.
InputValueKind KindOf(InputType type) {
    switch (type) {
    case InputType::Pan:
    case InputType::Rotate:
    case InputType::Move: return InputValueKind::Vector2;
    case InputType::Zoom: return InputValueKind::Float;
    case InputType::WaypointPos: return InputValueKind::Vector3;
    case InputType::InputLast: return InputValueKind::None;
    default: return InputValueKind::Bool;
    }
}

namespace {

// The slots of a group, as [first, last).
std::pair<int, int> GroupRange(InputGroup group) {
    // The bounds are InputType ordinals: 0 to 5 run from Pan to Aim, 6 to 17 from Fire to Action.
    // Inserting or reordering enumerators shifts them, so these numbers must change along with the
    // enum. InputLast, slot 18, belongs only to All, and None gives an empty range.
    switch (group) {
    case InputGroup::CameraMove: return {0, 6};
    case InputGroup::Character: return {6, 18};
    case InputGroup::All: return {0, InputCount};
    default: return {0, 0};
    }
}

}  // namespace

// ---------------------------------------------------------------- manager

InputManager* InputManager::Instance() {
    if (InputManager* m = InstanceOrNull()) return m;
    return Utils::CameraInstance::CreateInstance<InputManager>("CameraInput");
}

void InputManager::Fields(Engine::FieldVisitor& v) {
    v.Field("FilterInput", FilterInput);
    v.Field("InputPreset", inputPreset);
    v.Field("MobileInput", MobileInput);
}

void InputManager::Awake() {
    ForceInstance(this);
    // Type must equal the slot's own index, because every lookup casts the InputType straight to
    // an array position. The slots start disabled and are switched on together at the end of
    // Awake.
    for (int i = 0; i < InputCount; ++i)
        inputs[static_cast<size_t>(i)] = Input{false, static_cast<InputType>(i), {}, false};
    // The list has to be rebuilt before SetInputPreset, which searches nothing else.
    GameInputs.clear();
    for (GameInput* g : GetComponents<GameInput>()) GameInputs.emplace_back(g);
    SetInputPreset(inputPreset);
    EnableInputGroup(InputGroup::All, true);
}

void InputManager::Start() {
    // In the editor MobileInput keeps the value of its field; everywhere else it is forced on and
    // the touch layer is activated.
    if (Engine::Application::IsEditor()) return;
    MobileInput = true;
    MobileControls* layer = MobileControls::Instance();
    layer->gameObject().SetActive(true);
    layer->SetEnabled(true);
}

// The first live preset of the wanted type wins. Without a match neither currInput nor inputPreset
// changes, so the old preset stays in charge.
void InputManager::SetInputPreset(InputPreset preset) {
    for (auto& ref : GameInputs)
        if (GameInput* g = ref.Get(); g && g->PresetType() == preset) {
            currInput = ref;
            inputPreset = preset;
            return;
        }
}

// Only later writes are affected. A slot that is already valid stays readable after being
// disabled, until the next ResetInputArray, because GetInput tests Valid and not Enabled.
void InputManager::EnableInputGroup(InputGroup group, bool status) {
    auto [first, last] = GroupRange(group);
    for (int i = first; i < last; ++i) inputs[static_cast<size_t>(i)].Enabled = status;
}

void InputManager::ResetInputArray() {
    // Value keeps its old content, which is why a reader has to test Valid first.
    for (Input& in : inputs) in.Valid = false;
}

void InputManager::GameUpdate() {
    // Copied before the preset runs, so that a preset reading through InputWrapper gets this
    // frame's choice of source.
    InputWrapper::Mobile = MobileInput;
    GameInput* preset = currInput.Get();
    if (!preset) {
        // A manager made on demand, or a scene without the asked-for preset:
        // no slot may keep a value from an earlier frame.
        ResetInputArray();
        SetInputPreset(inputPreset);
        if (!(preset = currInput.Get())) {
            // The flag is never cleared, so each manager reports this once and not on every frame.
            if (!missingPresetLogged_) {
                missingPresetLogged_ = true;
                Engine::Debug::LogError("InputManager on '" + gameObject().Name() + "' has no input preset of type " +
                                        std::to_string(static_cast<int>(inputPreset)) + "; the input slots stay empty");
            }
            return;
        }
    }
    // This is the preset's own flag, not the manager's method of the same name. With the flag off,
    // slots that are not rewritten stay valid from one frame to the next.
    if (preset->ResetInputArray) ResetInputArray();
    // SetInputPreset keeps the two in step, so a difference means inputPreset was assigned
    // directly. If no preset of the new type exists, the current one goes on working and the
    // search is repeated next frame.
    if (preset->PresetType() != inputPreset) {
        SetInputPreset(inputPreset);
        preset = currInput.Get();
    }
    preset->UpdateInput(inputs);
    if (Engine::EventRecord::Enabled()) RecordSwitches();
}

// The on-off slots as they turn: what the preset made of the controls.
void InputManager::RecordSwitches() {
    // Of the Bool slots, Reset, Die and ShootRope are not recorded.
    static constexpr std::pair<InputType, const char*> kSwitches[] = {
        {InputType::Aim, "Aim"},           {InputType::Fire, "Fire"},           {InputType::Crouch, "Crouch"},
        {InputType::Walk, "Walk"},         {InputType::Sprint, "Sprint"},       {InputType::Jump, "Jump"},
        {InputType::MeleeArm, "MeleeArm"}, {InputType::MeleeFoot, "MeleeFoot"}, {InputType::Fly, "Fly"},
        {InputType::Action, "Action"}};
    for (auto [type, name] : kSwitches) {
        // An invalid slot reads as false, so a switch whose slot gets disabled while on is
        // recorded as turning off once its Valid flag is cleared.
        bool on = GetInput(type, false);
        bool& was = recordedSwitches_[static_cast<size_t>(type)];
        // Only changes are recorded: a button held for 100 frames gives two events, one on and one
        // off.
        if (on == was) continue;
        was = on;
        Engine::EventRecord::Add("slot", {{"name", name}, {"value", on}});
    }
}

ENGINE_REGISTER(InputManager);

// ---------------------------------------------------------------- presets

void GameInput::SetInput(InputArray& inputs, InputType type, InputValue value) {
    Input& in = inputs[static_cast<size_t>(type)];
    if (!in.Enabled) return;
    // The kind is not checked here. A bool stored in Move would be marked valid, yet GetInput for
    // a Vector2 would still return its default, since the variant holds no Vector2.
    in.Value = value;
    in.Valid = true;
}

bool GameInput::FindWaypointPosition(Vector2 screenPoint, Vector3& worldPoint) {
    // Cleared first, so that every failing return leaves (0, 0, 0) behind.
    worldPoint = Vector3();
    CameraManager* cameras = CameraManager::Instance();
    Engine::Camera* camera = cameras ? cameras->VantorCamera.Get() : nullptr;
    if (!camera) return false;
    Engine::Ray ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0));
    std::vector<Engine::RaycastHit> hits =
        Engine::Physics::RaycastAll(ray, Engine::Mathf::Infinity, Engine::Physics::AllLayers);
    // The loop below takes the first solid hit, so the hits must run from near to far. With a
    // see-through collider at 2 and solid ones at 5 and 9, the result is the point at 5.
    std::sort(hits.begin(), hits.end(),
              [](const Engine::RaycastHit& a, const Engine::RaycastHit& b) { return a.distance < b.distance; });
    for (const Engine::RaycastHit& hit : hits) {
        Engine::Collider* collider = hit.collider.Get();
        if (collider && CameraCollision::ClassOf(*collider) == CollisionClass::Collision) {
            worldPoint = hit.point;
            return true;
        }
    }
    // Only see-through, ignored or trigger colliders: no ground here.
    return false;
}

// Pan, Zoom, Die and WaypointPos are not written here, so under this preset alone their readers
// get the default.
void ThirdPersonInput::UpdateInput(InputArray& inputs) {
    Vector2 rotate(Controls::GetAxis("Horizontal_R"), Controls::GetAxis("Vertical_R"));
    SetInput(inputs, InputType::Rotate, rotate);
    // The mouse replaces the stick's value only while the stick is practically at rest and the
    // cursor is locked; otherwise the value written just above stands.
    if (rotate.SqrMagnitude() < Engine::Mathf::Epsilon && CursorLocking::IsLocked())
        SetInput(inputs, InputType::Rotate, Vector2(Controls::GetAxis("Mouse X"), Controls::GetAxis("Mouse Y")));
    // Buttons are written whether pressed or not, so Valid means that the slot was filled, not
    // that the button is down.
    SetInput(inputs, InputType::Reset, Controls::GetButton("Reset"));
    // The stick enters the filter every frame, whether the slot takes it or not.
    padFilter.AddSample(Vector2(Controls::GetAxis("Horizontal"), Controls::GetAxis("Vertical")));
    SetInput(inputs, InputType::Move, padFilter.GetValue());
    SetInput(inputs, InputType::Aim, Controls::GetButton("Aim"));
    SetInput(inputs, InputType::Fire, Controls::GetButton("Fire"));
    SetInput(inputs, InputType::Crouch, Controls::GetButton("Crouch"));
    SetInput(inputs, InputType::Walk, Controls::GetButton("Walk"));
    SetInput(inputs, InputType::Jump, Controls::GetButton("Jump"));
    SetInput(inputs, InputType::Sprint, Controls::GetButton("Sprint"));
    SetInput(inputs, InputType::MeleeArm, Controls::GetButton("Jab"));
    SetInput(inputs, InputType::MeleeFoot, Controls::GetButton("Cross"));
    SetInput(inputs, InputType::ShootRope, Controls::GetButton("ShootRope"));
    SetInput(inputs, InputType::Fly, Controls::GetButton("Fly"));
    SetInput(inputs, InputType::Action, Controls::GetButton("Action"));
}

ENGINE_REGISTER(ThirdPersonInput);

// ---------------------------------------------------------------- wrapper

bool InputWrapper::GetButton(std::string_view key) {
    return Mobile ? MobileControls::Instance()->GetButton(key) : Engine::Input::GetButton(key);
}
bool InputWrapper::GetButtonDown(std::string_view name) {
    return Mobile ? MobileControls::Instance()->GetButtonDown(name) : Engine::Input::GetButtonDown(name);
}
bool InputWrapper::GetButtonUp(std::string_view name) {
    return Mobile ? MobileControls::Instance()->GetButtonUp(name) : Engine::Input::GetButtonUp(name);
}
float InputWrapper::GetAxis(std::string_view key) {
    return Mobile ? MobileControls::Instance()->GetAxis(key) : Engine::Input::GetAxis(key);
}
// Zoom, rotation and pan come only from the touch layer; on desktop they are zero.
float InputWrapper::GetZoom(std::string_view key) { return Mobile ? MobileControls::Instance()->GetZoom(key) : 0.0f; }
float InputWrapper::GetRotation(std::string_view key) {
    return Mobile ? MobileControls::Instance()->GetRotation(key) : 0.0f;
}
Vector2 InputWrapper::GetPan(std::string_view key) {
    return Mobile ? MobileControls::Instance()->GetPan(key) : Vector2();
}

namespace {
// The comma expression runs the registration during static initialisation, and the bool only gives
// it a place to live. The hook is needed because Mobile is static and belongs to no manager
// instance.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { InputWrapper::Mobile = false; }), true);
}

}  // namespace Game::Character::Input
