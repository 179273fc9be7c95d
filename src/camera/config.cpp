/*
 * Stores named camera configurations as ordered dictionaries of typed parameters and blends
 * between them. LoadDefaults fills Params from the built-in configurations, lays a JSON document
 * over them and copies 'Default' into currParams and oldParams. SetCameraMode freezes the present
 * values in oldParams; Update then moves currParams from there toward the current configuration.
 * Getters with only a key read the blended currParams, apart from GetVector3Direct, while those
 * with a mode and a key read the stored values. Loading and editing must keep one rule: every
 * configuration holds the keys of the first with the same kinds.
 */
#include "camera/config.h"

#include "camera/camera_manager.h"
#include "camera/gui_utils.h"
#include "core/dev_tools.h"
#include "core/gameplay_utils.h"
#include "core/zarpo_serializier.h"
#include "platform/debug_gui.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Game::Character {

using Engine::Json::Value;
using GlobalComponent::Interpolation;

namespace {

// Indexed by the numeric value of ConfigValue and also the first element of each document entry. A
// new kind needs its name at the matching place here, the count of 6 raised in both lookups, and a
// case in Create.
const char* const KindNames[] = {"Bool", "Range", "Vector3", "Vector2", "String", "Selection"};

[[noreturn]] void CastFailure(std::string_view key, const char* wanted) {
    throw ConfigCastError("The parameter '" + std::string(key) + "' is not a " + wanted);
}

// Compares the kind tag before the static_cast, so a mismatch throws ConfigCastError instead of
// reading the wrong type. A parameter does not know its own key, hence the empty one in the
// message.
template <class P>
const P& As(const Config::Param& p, const char* wanted) {
    if (p.Type() != P::Kind) CastFailure("", wanted);
    return static_cast<const P&>(p);
}

// ---- the ordinary conversions of document elements

bool ParseNumber(const std::string& text, double& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(*first))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1]))) --last;
    if (first < last && *first == '+') ++first;
    if (first == last) return false;
    auto [end, ec] = std::from_chars(first, last, out);
    // The whole text has to be used up: '1.5' is a number, '1.5x' is not.
    return ec == std::errc() && end == last;
}

// Takes booleans as 1 or 0, numbers, and texts that ReadDouble or ParseNumber can read; null,
// arrays and objects give false and leave out unchanged.
bool ToSingle(const Value& j, float& out) {
    double d = 0;
    if (j.is_boolean()) {
        out = j.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    if (j.is_string() && !GlobalComponent::ZarpoDetail::ReadDouble(j, d) && !ParseNumber(j.get<std::string>(), d))
        return false;
    if (j.is_number()) d = j.get<double>();
    if (!j.is_number() && !j.is_string()) return false;
    out = Engine::Json::ToFloat(d);
    return true;
}

// Numbers count as true unless 0. Texts must spell true or false, in any case and with spaces
// around; the text '1' fails although the number 1 is true.
bool ToBoolean(const Value& j, bool& out) {
    if (j.is_boolean()) {
        out = j.get<bool>();
        return true;
    }
    if (j.is_number()) {
        out = j.get<double>() != 0;
        return true;
    }
    if (!j.is_string()) return false;
    std::string t = Engine::Text::ToUpper(j.get<std::string>());
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    size_t start = 0;
    while (start < t.size() && std::isspace(static_cast<unsigned char>(t[start]))) ++start;
    t = t.substr(start);
    if (t == "TRUE" || t == "FALSE") {
        out = t == "TRUE";
        return true;
    }
    return false;
}

bool ToInt32(const Value& j, int32_t& out) {
    if (j.is_boolean()) {
        out = j.get<bool>() ? 1 : 0;
        return true;
    }
    if (j.is_number()) return GlobalComponent::ZarpoDetail::ToInteger(j, out);
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    const char* first = s.data();
    const char* last = first + s.size();
    while (first < last && std::isspace(static_cast<unsigned char>(*first))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1]))) --last;
    if (first < last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, out);
    // Text with a fraction such as '7.5' fails because parsing stops at the point, and a value
    // beyond 32 bits fails through ec. The content of out counts only when the result is true.
    return first != last && ec == std::errc() && end == last;
}

// Integers are tested before general numbers, because is_number also holds for them and would send
// them through double. Null, arrays and objects are no text.
bool ToText(const Value& j, std::string& out) {
    if (j.is_string()) {
        out = j.get<std::string>();
    } else if (j.is_boolean()) {
        out = j.get<bool>() ? "True" : "False";
    } else if (j.is_number_integer()) {
        out = Engine::Text::ToString(j.get<int64_t>());
    } else if (j.is_number()) {
        out = Engine::Text::ToString(j.get<double>());
    } else {
        return false;
    }
    return true;
}

// The count includes the kind name at index 0, so a Range needs 4: the name, value, min and max.
// Extra elements are let through. This has to run before FloatAt or data[1], which do not check
// the size themselves.
void NeedElements(const Value& data, size_t count, const char* kind) {
    if (!data.is_array() || data.size() < count)
        throw ConfigDocumentError(std::string("a ") + kind + " entry needs " + std::to_string(count) + " elements, " +
                                  "this one has " + std::to_string(data.is_array() ? data.size() : 0));
}

[[noreturn]] void ElementFailure(size_t index, const char* wanted) {
    throw ConfigDocumentError("element " + std::to_string(index) + " is not " + wanted);
}

float FloatAt(const Value& data, size_t i) {
    float f = 0;
    if (!ToSingle(data[i], f)) ElementFailure(i, "a number");
    return f;
}

Value Number(float f) { return Value(static_cast<double>(f)); }

}  // namespace

// ---------------------------------------------------------------- kinds

const char* Config::ConfigValueName(ConfigValue kind) {
    int i = static_cast<int>(kind);
    return i >= 0 && i < 6 ? KindNames[i] : "";
}

std::optional<Config::ConfigValue> Config::ParseConfigValue(std::string_view name) {
    for (int i = 0; i < 6; ++i)
        if (name == KindNames[i]) return static_cast<ConfigValue>(i);
    return std::nullopt;
}

Config::ParamPtr Config::Create(ConfigValue kind) {
    switch (kind) {
    case ConfigValue::Bool: return std::make_unique<BoolParam>();
    case ConfigValue::Range: return std::make_unique<RangeParam>();
    case ConfigValue::Vector3: return std::make_unique<Vector3Param>();
    case ConfigValue::Vector2: return std::make_unique<Vector2Param>();
    case ConfigValue::String: return std::make_unique<StringParam>();
    case ConfigValue::Selection: return std::make_unique<SelectionParam>();
    }
    return nullptr;
}

// ---------------------------------------------------------------- parameters

Value Config::BoolParam::Serialize() const { return Value::array({"Bool", value}); }
void Config::BoolParam::Deserialize(const Value& data) {
    NeedElements(data, 2, "Bool");
    if (!ToBoolean(data[1], value)) ElementFailure(1, "true or false");
}
// A bool has no halfway value: it takes the target's on the first step, whatever t is. StringParam
// and SelectionParam switch in the same way.
void Config::BoolParam::Interpolate(const Param&, const Param& p1, float) { value = As<BoolParam>(p1, "Bool").value; }
void Config::BoolParam::Set(const Param& p) { value = As<BoolParam>(p, "Bool").value; }

Value Config::RangeParam::Serialize() const { return Value::array({"Range", Number(value), Number(min), Number(max)}); }
void Config::RangeParam::Deserialize(const Value& data) {
    NeedElements(data, 4, "Range");
    value = FloatAt(data, 1);
    min = FloatAt(data, 2);
    max = FloatAt(data, 3);
}
void Config::RangeParam::Interpolate(const Param& p0, const Param& p1, float t) {
    const RangeParam& a = As<RangeParam>(p0, "Range");
    const RangeParam& b = As<RangeParam>(p1, "Range");
    value = Interpolation::LerpS2(a.value, b.value, t);
    min = Interpolation::LerpS2(a.min, b.min, t);
    max = Interpolation::LerpS2(a.max, b.max, t);
}
void Config::RangeParam::Set(const Param& p) {
    const RangeParam& r = As<RangeParam>(p, "Range");
    value = r.value;
    min = r.min;
    max = r.max;
}

Value Config::Vector3Param::Serialize() const {
    return Value::array({"Vector3", Number(value.x), Number(value.y), Number(value.z)});
}
void Config::Vector3Param::Deserialize(const Value& data) {
    NeedElements(data, 4, "Vector3");
    value = {FloatAt(data, 1), FloatAt(data, 2), FloatAt(data, 3)};
}
void Config::Vector3Param::Interpolate(const Param& p0, const Param& p1, float t) {
    value = Interpolation::LerpS2(As<Vector3Param>(p0, "Vector3").value, As<Vector3Param>(p1, "Vector3").value, t);
}
void Config::Vector3Param::Set(const Param& p) { value = As<Vector3Param>(p, "Vector3").value; }

Value Config::Vector2Param::Serialize() const { return Value::array({"Vector2", Number(value.x), Number(value.y)}); }
void Config::Vector2Param::Deserialize(const Value& data) {
    NeedElements(data, 3, "Vector2");
    value = {FloatAt(data, 1), FloatAt(data, 2)};
}
void Config::Vector2Param::Interpolate(const Param& p0, const Param& p1, float t) {
    value = Interpolation::LerpS2(As<Vector2Param>(p0, "Vector2").value, As<Vector2Param>(p1, "Vector2").value, t);
}
void Config::Vector2Param::Set(const Param& p) { value = As<Vector2Param>(p, "Vector2").value; }

Value Config::StringParam::Serialize() const { return Value::array({"String", value}); }
void Config::StringParam::Deserialize(const Value& data) {
    NeedElements(data, 2, "String");
    if (!ToText(data[1], value)) ElementFailure(1, "a text");
}
void Config::StringParam::Interpolate(const Param&, const Param& p1, float) {
    const std::string& target = As<StringParam>(p1, "String").value;
    if (value != target) value = target;  // assigned only on a change: no per-frame copy
}
void Config::StringParam::Set(const Param& p) { value = As<StringParam>(p, "String").value; }

// The options follow the index in one flat array: index 1 of Near and Far becomes [Selection, 1,
// Near, Far]. Deserialize reads options from element 2 for that reason.
Value Config::SelectionParam::Serialize() const {
    Value out = Value::array({"Selection", index});
    for (const std::string& option : value) out.push_back(option);
    return out;
}
void Config::SelectionParam::Deserialize(const Value& data) {
    NeedElements(data, 2, "Selection");
    if (!ToInt32(data[1], index)) ElementFailure(1, "a whole number");
    value.clear();
    for (size_t i = 2; i < data.size(); ++i) {
        std::string option;
        if (!ToText(data[i], option)) ElementFailure(i, "a text");
        value.push_back(std::move(option));
    }
    // Checked last, when the number of options is known. With two options index 2 is refused, and
    // without options every index is.
    if (index < 0 || static_cast<size_t>(index) >= value.size())
        throw ConfigDocumentError("the index " + std::to_string(index) + " is outside its " +
                                  std::to_string(value.size()) + " options");
}
// Takes the index alone and keeps the option list this parameter already has. The index names the
// same option only if the configurations list their options in the same order.
void Config::SelectionParam::Interpolate(const Param&, const Param& p1, float) {
    index = As<SelectionParam>(p1, "Selection").index;
}
void Config::SelectionParam::Set(const Param& p) {
    const SelectionParam& s = As<SelectionParam>(p, "Selection");
    index = s.index;
    value = s.value;
}
// The first exact match wins; -1 stands for no match, and SetSelection then leaves the index
// alone.
int Config::SelectionParam::Find(std::string_view val) const {
    for (size_t i = 0; i < value.size(); ++i)
        if (value[i] == val) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- life cycle

void Config::Fields(Engine::FieldVisitor& v) {
    v.Field("ResourceAsset", ResourceAsset);
    v.Field("WindowPos", WindowPos);
    v.Field("WindowSize", WindowSize);
}

// CopyParams only overwrites and adds, so both dictionaries are cleared to drop keys of a former
// load. Giving both the same values makes the blend start at rest. They are separate copies, since
// Update writes currParams while reading oldParams.
void Config::LoadDefault() {
    currentMode = "Default";
    currParams.Clear();
    oldParams.Clear();
    if (const ParamDictionary* d = Params.Find("Default")) {
        CopyParams(*d, currParams);
        CopyParams(*d, oldParams);
    }
}

// The order matters: the built-in configurations come first, each gets a blend time, and the
// document then overrides what it names. A missing or refused document makes Deserialize return
// false, which leaves the built-in values in place.
void Config::LoadDefaults() {
    Params.Clear();
    Transitions.Clear();
    BuildConfigurations();
    for (auto& [name, params] : Params) Transitions.Set(name, DefaultTransition);
    try {
        Deserialize(DefaultConfigPath());
    } catch (const std::exception& e) {
        // Whatever happens to the document, the store keeps a current configuration.
        Engine::Debug::LogError("Camera configuration document of " + std::string(ClassName()) +
                                " could not be read: " + e.what() + "; the store keeps its values");
    }
    // Runs last because it copies 'Default' as the document left it. The qualified name calls this
    // class's version even where a derived one exists.
    Config::LoadDefault();
}

std::string Config::DefaultConfigPath() const { return std::string(ResourceDir) + std::string(ClassName()) + ".json"; }

void Config::Update() {
    transitionTime += Engine::Time::DeltaTime();
    if (Params.Empty()) return;  // a store that was never loaded has nothing to blend
    const ParamDictionary& target = Params.At(currentMode);
    float transition = Transitions.At(currentMode);
    // The fraction of the blend done: 0.2 s into a transition of 0.5 s gives 0.4. A time of 0 or
    // less jumps straight to 1.
    float t = transition <= 0 ? 1.0f : Engine::Mathf::Min(transitionTime / transition, 1.0f);
    // Listeners hear only of steps strictly between start and end; the final step at 1 is not
    // reported.
    if (t > 0 && t < 1) TransitCallback.Raise(currentMode, t);
    // Walks the keys of the first configuration and looks each up in the current one, which is why
    // all must share them. The loop goes on at t = 1, so an edit of the stored values is picked up
    // without another switch.
    for (const auto& [key, first] : Params.Front().second)
        currParams.At(key)->Interpolate(*oldParams.At(key), *target.At(key), t);
}

// ---------------------------------------------------------------- switching

bool Config::SetCameraMode(std::string_view mode) {
    if (!Params.Contains(mode) || mode == currentMode) return false;
    // Raised before anything changes, so a listener still finds the old mode current.
    TransitionStartCallback.Raise(currentMode, std::string(mode));
    currentMode = mode;
    transitionTime = 0;
    // The blend starts from what currParams holds now, not from the stored old configuration. If a
    // value was at 3 on its way from 2 to 4, the new blend sets out from 3 and the value does not
    // jump.
    CopyParams(currParams, oldParams);
    return true;
}

float Config::GetTransitionTime(std::string_view mode) const {
    // Gives a fraction, at most 1, not seconds. The time since the last switch is measured against
    // the blend time of the mode asked for, whether or not that mode is current.
    float transition = Transitions.At(mode);
    return transition <= 0 ? 1.0f : Engine::Mathf::Min(transitionTime / transition, 1.0f);
}

// ---------------------------------------------------------------- getters

float Config::GetFloat(std::string_view key) const {
    // Reads the blended value. Nothing is converted between kinds, so asking for a Bool as a float
    // throws ConfigCastError.
    const Param& p = *currParams.At(key);
    if (p.Type() != ConfigValue::Range) CastFailure(key, "Range");
    return static_cast<const RangeParam&>(p).value;
}

Engine::Vector3 Config::GetVector3(std::string_view key) const {
    const Param& p = *currParams.At(key);
    if (p.Type() != ConfigValue::Vector3) CastFailure(key, "Vector3");
    return static_cast<const Vector3Param&>(p).value;
}

Engine::Vector2 Config::GetVector2(std::string_view key) const {
    const Param& p = *currParams.At(key);
    if (p.Type() != ConfigValue::Vector2) CastFailure(key, "Vector2");
    return static_cast<const Vector2Param&>(p).value;
}

Engine::Vector3 Config::GetVector3Direct(std::string_view key) const {
    // Reads the stored value of the current configuration, which is where a running blend will
    // end, and not the blended one.
    const Param& p = *Params.At(currentMode).At(key);
    if (p.Type() != ConfigValue::Vector3) CastFailure(key, "Vector3");
    return static_cast<const Vector3Param&>(p).value;
}

const Config::Param* Config::Stored(std::string_view mode, std::string_view key) const {
    const ParamDictionary* d = Params.Find(mode);
    return d ? Find(*d, key) : nullptr;
}

namespace {
// Keeps two cases apart: a missing mode or key passes through as null, which the getters below
// answer with a default, while a parameter of another kind throws.
template <class P>
const P* Typed(const Config::Param* p, std::string_view key, const char* wanted) {
    if (!p) return nullptr;
    if (p->Type() != P::Kind) CastFailure(key, wanted);
    return static_cast<const P*>(p);
}
}  // namespace

bool Config::GetBool(std::string_view mode, std::string_view key) const {
    const BoolParam* p = Typed<BoolParam>(Stored(mode, key), key, "Bool");
    return p && p->value;
}
// A missing parameter gives -1, which a caller can't tell from a stored -1.
float Config::GetFloat(std::string_view mode, std::string_view key) const {
    const RangeParam* p = Typed<RangeParam>(Stored(mode, key), key, "Range");
    return p ? p->value : -1.0f;
}
float Config::GetFloatMin(std::string_view mode, std::string_view key) const {
    const RangeParam* p = Typed<RangeParam>(Stored(mode, key), key, "Range");
    return p ? p->min : -1.0f;
}
float Config::GetFloatMax(std::string_view mode, std::string_view key) const {
    const RangeParam* p = Typed<RangeParam>(Stored(mode, key), key, "Range");
    return p ? p->max : -1.0f;
}
Engine::Vector3 Config::GetVector3(std::string_view mode, std::string_view key) const {
    const Vector3Param* p = Typed<Vector3Param>(Stored(mode, key), key, "Vector3");
    return p ? p->value : Engine::Vector3();
}
Engine::Vector2 Config::GetVector2(std::string_view mode, std::string_view key) const {
    const Vector2Param* p = Typed<Vector2Param>(Stored(mode, key), key, "Vector2");
    return p ? p->value : Engine::Vector2();
}
// Null when missing. The pointer leads into the stored parameter, which SetString and a document
// read replace, so it must not be kept across them.
const std::string* Config::GetString(std::string_view mode, std::string_view key) const {
    const StringParam* p = Typed<StringParam>(Stored(mode, key), key, "String");
    return p ? &p->value : nullptr;
}
const std::string* Config::GetSelection(std::string_view mode, std::string_view key) const {
    const SelectionParam* p = Typed<SelectionParam>(Stored(mode, key), key, "Selection");
    if (!p) return nullptr;
    // A document's index is checked on reading, but index is a plain member that code can set
    // unchecked, so the range is tested before the access.
    if (p->index < 0 || static_cast<size_t>(p->index) >= p->value.size())
        throw ConfigKeyError("The selection '" + std::string(key) + "' holds the index " + std::to_string(p->index) +
                             " outside its options");
    return &p->value[static_cast<size_t>(p->index)];
}

// Tests only that the current configuration has the key, of whatever kind; before a load, when
// Params is empty, it gives false.
bool Config::IsBool(std::string_view key) const {
    const ParamDictionary* d = Params.Find(currentMode);
    return d && d->Contains(key);
}

// ---------------------------------------------------------------- setters

Config::Param* Config::StoredForWrite(std::string_view mode, std::string_view key, ConfigValue kind) {
    // Setters change existing parameters and never add one: a missing mode or key gives null and
    // the call has no effect. A kind mismatch throws, so callers can cast the result to the kind
    // they asked for.
    ParamDictionary* d = Params.Find(mode);
    ParamPtr* p = d ? d->Find(key) : nullptr;
    if (!p) return nullptr;
    if ((*p)->Type() != kind) CastFailure(key, ConfigValueName(kind));
    return p->get();
}

// The stored object is replaced, not changed, so earlier pointers to it end here; SetString,
// SetVector3 and SetVector2 do the same. Only the stored configuration is written; currParams
// follows from the next Update on if the mode is current.
void Config::SetBool(std::string_view mode, std::string_view key, bool value) {
    if (StoredForWrite(mode, key, ConfigValue::Bool)) {
        auto fresh = std::make_unique<BoolParam>();
        fresh->value = value;
        *Params.At(mode).Find(key) = std::move(fresh);
    }
}

void Config::SetString(std::string_view mode, std::string_view key, std::string value) {
    if (StoredForWrite(mode, key, ConfigValue::String)) {
        auto fresh = std::make_unique<StringParam>();
        fresh->value = std::move(value);
        *Params.At(mode).Find(key) = std::move(fresh);
    }
}

void Config::SetVector3(std::string_view mode, std::string_view key, Engine::Vector3 value) {
    if (StoredForWrite(mode, key, ConfigValue::Vector3)) {
        auto fresh = std::make_unique<Vector3Param>();
        fresh->value = value;
        *Params.At(mode).Find(key) = std::move(fresh);
    }
}

void Config::SetVector2(std::string_view mode, std::string_view key, Engine::Vector2 value) {
    if (StoredForWrite(mode, key, ConfigValue::Vector2)) {
        auto fresh = std::make_unique<Vector2Param>();
        fresh->value = value;
        *Params.At(mode).Find(key) = std::move(fresh);
    }
}

void Config::SetFloat(std::string_view mode, std::string_view key, float value) {
    // Written in place, which keeps the parameter's min and max. The value is not clamped to them.
    if (auto* p = static_cast<RangeParam*>(StoredForWrite(mode, key, ConfigValue::Range))) p->value = value;
}

bool Config::SetSelection(std::string_view mode, std::string_view key, int index) {
    auto* p = static_cast<SelectionParam*>(StoredForWrite(mode, key, ConfigValue::Selection));
    if (!p) return false;
    // An index out of range keeps the old option and warns, whereas a missing parameter has
    // returned false silently above.
    if (index < 0 || static_cast<size_t>(index) >= p->value.size()) {
        Engine::Debug::LogWarning("Config " + std::string(ClassName()) + ": the selection '" + std::string(key) +
                                  "' of '" + std::string(mode) + "' has no option " + std::to_string(index) +
                                  "; it keeps option " + std::to_string(p->index));
        return false;
    }
    p->index = index;
    return true;
}

void Config::SetSelection(std::string_view mode, std::string_view key, std::string_view option) {
    auto* p = static_cast<SelectionParam*>(StoredForWrite(mode, key, ConfigValue::Selection));
    if (!p) return;
    if (int i = p->Find(option); i >= 0) p->index = i;
}

// ---------------------------------------------------------------- editing

void Config::AddMode(const std::string& name) {
    if (Params.Contains(name))
        throw std::invalid_argument("An item with the same key has already been added. Key: " + name);
    // The new configuration is a full clone of 'Default', so it has every key the blend needs. The
    // copy is finished before Add, so no reference into Params is in use while the dictionary
    // grows.
    ParamDictionary copy;
    CopyParams(Params.At("Default"), copy);
    Params.Add(name, std::move(copy));
    Transitions.Set(name, DefaultTransition);
}

// Not for the current mode or 'Default': currentMode stays as it is and Update looks it up, and
// AddMode copies from 'Default'.
void Config::DeleteMode(std::string_view name) {
    Params.Remove(name);
    Transitions.Remove(name);
    ModeIndex = 0;
}

// Existing keys take the value in place through Set, which throws on a kind mismatch; missing ones
// get a clone, so the two dictionaries never share a parameter. Keys found only in dst stay.
void Config::CopyParams(const ParamDictionary& src, ParamDictionary& dst) {
    for (const auto& [key, p] : src) {
        if (ParamPtr* existing = dst.Find(key))
            (*existing)->Set(*p);
        else
            dst.Set(key, p->Clone());
    }
}

std::string Config::SerializeText() const {
    GlobalComponent::ZarpoObjectDictionary doc;
    for (const auto& [name, params] : Params) {
        Value configuration = Value::object();
        for (const auto& [key, p] : params) configuration[key] = p->Serialize();
        doc.members[name] = std::move(configuration);
    }
    // A single configuration has nothing to blend with, so its time is not written. 'Transitions'
    // shares the top level with the configurations and is thus not usable as the name of one.
    if (Params.Size() > 1) {
        Value transitions = Value::object();
        for (const auto& [name, seconds] : Transitions) transitions[name] = Number(seconds);
        doc.members["Transitions"] = std::move(transitions);
    }
    return GlobalComponent::ZarpoSerializier::JSONSerialize(doc);
}

void Config::Serialize(const std::string& file) const {
    std::string text = SerializeText();
    if (!text.empty()) GlobalComponent::IO::WriteTextFile(file, text);
}

void Config::RefreshResourceAsset() { ResourceAsset = std::string(ResourceDirRel) + std::string(ClassName()); }

bool Config::Deserialize(const std::string& file) {
    std::optional<std::string> text = Engine::Storage::ReadContentText(file);
    std::string name = file;
    // The file wins; if it is missing or empty, the text resource takes its place. A ResourceAsset
    // that is already set is kept, so the field can point to another resource. name follows the
    // source so that error messages quote the right one.
    if (!text || text->empty()) {
        if (ResourceAsset.empty()) RefreshResourceAsset();
        text = Engine::Storage::LoadTextResource(ResourceAsset);
        name = ResourceAsset;
    }
    if (!text || text->empty()) return false;
    return DeserializeText(*text, name);
}

bool Config::DeserializeText(std::string_view text, std::string_view documentName) {
    std::string document(documentName);
    auto refuse = [&](std::string_view configuration, std::string_view key, const std::string& reason) {
        std::string message =
            "Camera configuration document '" + document + "' of " + std::string(ClassName()) + " refused";
        if (!configuration.empty()) message += ": configuration '" + std::string(configuration) + "'";
        if (!key.empty()) message += ", key '" + std::string(key) + "'";
        Engine::Debug::LogError(message + ": " + reason + "; the store keeps its values");
        return false;
    };

    Value members;
    try {
        members =
            GlobalComponent::ZarpoSerializier::JSONDeserialize<GlobalComponent::ZarpoObjectDictionary>(text, document)
                .members;
    } catch (const std::exception& e) {
        return refuse({}, {}, e.what());
    }

    // Read into a copy, so that a refused document changes nothing.
    OrderedDictionary<ParamDictionary> params;
    // Starting from the present values means a document needs to name only what it changes.
    // CopyParams clones, so editing the copy does not reach the store.
    for (const auto& [name, configuration] : Params) {
        ParamDictionary copy;
        CopyParams(configuration, copy);
        params.Set(name, std::move(copy));
    }
    OrderedDictionary<float> transitions;
    for (const auto& [name, seconds] : Transitions) transitions.Set(name, seconds);

    for (auto it = members.begin(); it != members.end(); ++it) {
        const std::string& name = it.key();
        const Value& body = it.value();
        if (!body.is_object()) continue;  // only dictionaries of objects are configurations
        // This name holds blend times, not parameters. The text '0.5' is as good as the number
        // here, since ToSingle reads both; a time for an unknown configuration is kept as well.
        if (name == "Transitions") {
            for (auto t = body.begin(); t != body.end(); ++t) {
                float seconds = 0;
                if (!ToSingle(t.value(), seconds)) return refuse(name, t.key(), "the seconds are not a number");
                transitions.Set(t.key(), seconds);
            }
            continue;
        }
        ParamDictionary* configuration = params.Find(name);
        // An added configuration starts empty, not from 'Default'. It must therefore list every
        // key of the first one, or the check below refuses the whole document.
        if (!configuration) configuration = &params.Set(name, ParamDictionary());
        for (auto e = body.begin(); e != body.end(); ++e) {
            const Value& entry = e.value();
            if (!entry.is_array()) return refuse(name, e.key(), "the entry is not an array");
            if (entry.empty() || !entry[0].is_string()) return refuse(name, e.key(), "the entry names no kind");
            std::optional<ConfigValue> kind = ParseConfigValue(entry[0].get_ref<const std::string&>());
            if (!kind) return refuse(name, e.key(), "the kind '" + entry[0].get<std::string>() + "' is unknown");
            // Read into a fresh parameter, which replaces the old entry only when complete; a
            // Range entry therefore has to state value, min and max.
            ParamPtr p = Create(*kind);
            try {
                p->Deserialize(entry);
            } catch (const ConfigDocumentError& error) {
                return refuse(name, e.key(), error.what());
            }
            configuration->Set(e.key(), std::move(p));
        }
    }

    // Every configuration must hold the keys of the first with their kinds:
    // the blend reads them from whichever configuration is current.
    if (!params.Empty()) {
        // The first configuration sets the pattern. Extra keys in others pass, but Update does not
        // blend them. The kinds matter too: a document that turns a key from Range to Bool in just
        // one of several configurations is refused.
        const auto& [firstName, first] = params.Front();
        for (const auto& [name, configuration] : params)
            for (const auto& [key, p] : first) {
                const ParamPtr* own = configuration.Find(key);
                if (!own)
                    return refuse(name, key, "missing; every configuration holds the keys of '" + firstName + "'");
                if ((*own)->Type() != p->Type())
                    return refuse(name, key,
                                  std::string("a ") + ConfigValueName((*own)->Type()) + " where '" + firstName +
                                      "' holds a " + ConfigValueName(p->Type()));
            }
    }
    // A configuration the document adds blends in the time every other one starts with.
    for (const auto& [name, configuration] : params)
        if (!transitions.Contains(name)) transitions.Set(name, DefaultTransition);

    // Nothing has touched the store's values up to here. The former parameters go with these
    // moves, so pointers from earlier GetString or GetSelection calls end.
    Params = std::move(params);
    Transitions = std::move(transitions);
    // A read after start-up may add keys: the blend gets them from the current configuration.
    if (const ParamDictionary* current = Params.Find(currentMode); current && !Params.Empty())
        for (const auto& [key, p] : Params.Front().second) {
            const ParamPtr* source = current->Find(key);
            if (!source) continue;
            if (!currParams.Contains(key)) currParams.Set(key, (*source)->Clone());
            if (!oldParams.Contains(key)) oldParams.Set(key, (*source)->Clone());
        }
    return true;
}

// ---------------------------------------------------------------- debug window

void Config::OnGUI() {
    if (!enableLiveGUI) return;
    float screenWidth = static_cast<float>(Engine::Screen::Width());
    float screenHeight = static_cast<float>(Engine::Screen::Height());
    float width = Engine::Mathf::Min(WindowSize.x, screenWidth);
    float height = Engine::Mathf::Min(WindowSize.y, screenHeight);
    // WindowPos.x counts from the right edge: on a screen 1920 wide, a window of 400 with an
    // offset of 10 starts at 1510.
    Engine::Rect rect(screenWidth - width - WindowPos.x, WindowPos.y, width, height);
    std::string skin;
    if (CameraManager* manager = CameraManager::Existing()) skin = manager->GuiSkin;
    Engine::DebugGui::Window(
        0, rect, "Live GUI", [&](int) { DrawWindow(width, height); }, skin);
}

void Config::DrawWindow(float width, float height) {
    using Utils::GUIUtils;
    // Estimates the height of the content at 25 per row: two configurations of 10 parameters and
    // two transitions make 2 + 22 + 4 = 28 rows, or 700. The transitions are counted even while
    // hidden.
    size_t rows = 2;
    for (const auto& [name, params] : Params) rows += 1 + params.Size();
    rows += Transitions.Size() + 2;
    scrolling =
        Engine::DebugGui::BeginScrollView(Engine::Rect(0, 20, width, height - 20), scrolling,
                                          Engine::Rect(0, 0, width - 20, 25.0f * static_cast<float>(rows)), "LiveGUI");
    std::vector<std::string> labels{"All"};
    for (const auto& [name, params] : Params) labels.push_back(name);
    GUIUtils::Selection("Show modes", labels, modeIndex);
    for (auto& [name, params] : Params) {
        GUIUtils::Separator(name, 23);
        for (auto& [key, p] : params) {
            // The same key appears in every configuration, so the mode's name is put in front to
            // keep the controls apart.
            std::string id = name + "/" + key;
            switch (p->Type()) {
            case ConfigValue::Bool: {
                // All kinds but Selection edit a copy that is written back only on a change;
                // Selection gets the stored index itself. The edits go to the stored
                // configuration, so those of the current mode show through Update.
                bool v = static_cast<BoolParam&>(*p).value;
                if (GUIUtils::Toggle(key, v, id)) static_cast<BoolParam&>(*p).value = v;
                break;
            }
            case ConfigValue::Range: {
                auto& r = static_cast<RangeParam&>(*p);
                float v = r.value;
                if (GUIUtils::SliderEdit(key, r.min, r.max, v, id)) r.value = v;
                break;
            }
            case ConfigValue::Vector3: {
                Engine::Vector3 v = static_cast<Vector3Param&>(*p).value;
                if (GUIUtils::Vector3(key, v, id)) static_cast<Vector3Param&>(*p).value = v;
                break;
            }
            case ConfigValue::Vector2: {
                Engine::Vector2 v = static_cast<Vector2Param&>(*p).value;
                if (GUIUtils::Vector2(key, v, id)) static_cast<Vector2Param&>(*p).value = v;
                break;
            }
            case ConfigValue::String: {
                std::string v = static_cast<StringParam&>(*p).value;
                if (GUIUtils::String(key, v, id)) static_cast<StringParam&>(*p).value = std::move(v);
                break;
            }
            case ConfigValue::Selection: {
                auto& s = static_cast<SelectionParam&>(*p);
                GUIUtils::Selection(key, s.value, s.index);
                break;
            }
            }
        }
    }
    if (Params.Size() > 1) {
        if (!showTransitions) GUIUtils::Separator("", 1);
        GUIUtils::Toggle("Show transitions", showTransitions);
        if (showTransitions) {
            GUIUtils::Separator("Transitions", 23);
            // Edits the stored times, which Update reads each frame; dragging one to 0 makes a
            // switch to that mode immediate.
            for (auto& [name, seconds] : Transitions) {
                float v = seconds;
                if (GUIUtils::SliderEdit(name, 0.0f, 2.0f, v, "Transitions/" + name)) {
                    seconds = v;
                    break;  // the other sliders wait for the next pass
                }
            }
        }
    }
    Engine::DebugGui::EndScrollView();
}

}  // namespace Game::Character
