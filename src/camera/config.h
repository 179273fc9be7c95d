// The parameter store of a camera mode (and of the camera collision): named
// configurations ("Default", "Aim", ...) of the same typed keys, one of them
// current. A switch glides the numeric parameters from the values on screen
// to the new configuration's over its transition time; switch-like ones
// (Bool, String, Selection) take the target's value at once. The subclasses
// build their configurations in code; a document named after the subclass
// may then replace values, add keys and add configurations.
//
// Keys are looked up as string_view, so the per-frame reads of the modes
// build no strings.
#pragma once

#include "platform/engine.h"

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Game::Character {

// A missing configuration or key where the store requires one.
class ConfigKeyError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};
// A parameter read or written as another kind than it holds.
class ConfigCastError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};
// An entry of a configuration document that cannot be read.
class ConfigDocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Insertion order kept; lookups by text without building a string.
template <class V>
class OrderedDictionary {
public:
    using Entry = std::pair<std::string, V>;

    V* Find(std::string_view key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* Find(std::string_view key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Contains(std::string_view key) const { return index_.find(key) != index_.end(); }
    // ConfigKeyError when missing.
    V& At(std::string_view key) {
        if (V* v = Find(key)) return *v;
        throw ConfigKeyError("The given key '" + std::string(key) + "' was not present in the dictionary.");
    }
    const V& At(std::string_view key) const { return const_cast<OrderedDictionary*>(this)->At(key); }
    // Adds at the end; std::invalid_argument when the key is there already.
    V& Add(std::string key, V value) {
        if (Contains(key)) throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
        return Set(std::move(key), std::move(value));
    }
    // Adds at the end, or replaces the value in its place.
    V& Set(std::string key, V value) {
        if (V* v = Find(key)) return *v = std::move(value);
        index_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
        return entries_.back().second;
    }
    bool Remove(std::string_view key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        size_t at = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, i] : index_)
            if (i > at) --i;
        return true;
    }
    void Clear() {
        entries_.clear();
        index_.clear();
    }
    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    Entry& Front() { return entries_.front(); }
    const Entry& Front() const { return entries_.front(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> index_;
};

class Config : public Engine::Component {
public:
    enum class ConfigValue : int32_t { Bool = 0, Range = 1, Vector3 = 2, Vector2 = 3, String = 4, Selection = 5 };
    // The enumerator's name as documents hold it.
    static const char* ConfigValueName(ConfigValue kind);
    // The kind of an exact (case-sensitive) name.
    static std::optional<ConfigValue> ParseConfigValue(std::string_view name);

    // One parameter; each stored parameter is its own object, owned by its dictionary.
    class Param {
    public:
        virtual ~Param() = default;
        virtual ConfigValue Type() const = 0;
        // The kind's name, then the values.
        virtual Engine::Json::Value Serialize() const = 0;
        // Reads such an array (element 0 is not read); ConfigDocumentError when
        // it is too short or an element does not convert.
        virtual void Deserialize(const Engine::Json::Value& data) = 0;
        // This parameter becomes the blend of p0 and p1 at t.
        virtual void Interpolate(const Param& p0, const Param& p1, float t) = 0;
        // Takes the values of p, a parameter of the same kind.
        virtual void Set(const Param& p) = 0;
        virtual std::unique_ptr<Param> Clone() const = 0;
    };
    struct BoolParam;
    struct RangeParam;
    struct Vector3Param;
    struct Vector2Param;
    struct StringParam;
    struct SelectionParam;
    using ParamPtr = std::unique_ptr<Param>;
    using ParamDictionary = OrderedDictionary<ParamPtr>;

    // A new parameter of the kind with zero values.
    static ParamPtr Create(ConfigValue kind);

    void Fields(Engine::FieldVisitor& v) override;
    // The blend step; the owning camera mode runs it too, before it reads.
    void Update() override;
    void OnGUI() override;

    // The code's configurations, a transition of 0.25 s each, the document,
    // then "Default" current. The base store only makes "Default" current.
    virtual void LoadDefault();
    // The subclass's own name: the document is named after it.
    virtual std::string_view ClassName() const { return "Config"; }

    // ---- switching
    // Starts the blend to the configuration; false (and nothing happens) for
    // the current one or one the store does not hold.
    bool SetCameraMode(std::string_view mode);
    const std::string& GetCurrentMode() const { return currentMode; }
    // min(elapsed / transition, 1); 1 for a transition of 0 or less.
    float GetTransitionTime(std::string_view mode) const;

    // ---- reading the blend (ConfigKeyError when missing, ConfigCastError for another kind)
    float GetFloat(std::string_view key) const;
    Engine::Vector3 GetVector3(std::string_view key) const;
    Engine::Vector2 GetVector2(std::string_view key) const;
    // The current configuration's stored (target) value, not the blend.
    Engine::Vector3 GetVector3Direct(std::string_view key) const;
    // The blended parameter, or null; never throws.
    const Param* FindCurrentParam(std::string_view key) const { return Find(currParams, key); }

    // ---- reading a configuration (the defaults below when missing)
    bool GetBool(std::string_view mode, std::string_view key) const;                  // false
    float GetFloat(std::string_view mode, std::string_view key) const;                // -1
    float GetFloatMin(std::string_view mode, std::string_view key) const;             // -1
    float GetFloatMax(std::string_view mode, std::string_view key) const;             // -1
    Engine::Vector3 GetVector3(std::string_view mode, std::string_view key) const;    // zero
    Engine::Vector2 GetVector2(std::string_view mode, std::string_view key) const;    // zero
    const std::string* GetString(std::string_view mode, std::string_view key) const;  // null
    // The option at the stored index; null when missing, ConfigKeyError for an
    // index outside the options.
    const std::string* GetSelection(std::string_view mode, std::string_view key) const;
    // The forms above for the current (target) configuration.
    bool GetBool(std::string_view key) const { return GetBool(currentMode, key); }
    float GetFloatMin(std::string_view key) const { return GetFloatMin(currentMode, key); }
    float GetFloatMax(std::string_view key) const { return GetFloatMax(currentMode, key); }
    const std::string* GetString(std::string_view key) const { return GetString(currentMode, key); }
    const std::string* GetSelection(std::string_view key) const { return GetSelection(currentMode, key); }
    // The current configuration holds the key (of any kind).
    bool IsBool(std::string_view key) const;
    // The blend holds the key (of any kind).
    bool IsFloat(std::string_view key) const { return currParams.Contains(key); }
    bool IsVector3(std::string_view key) const { return currParams.Contains(key); }

    // ---- setters: only where the configuration and the key exist; they
    // change the configurations, and the blend follows at its next step.
    void SetBool(std::string_view mode, std::string_view key, bool value);
    void SetString(std::string_view mode, std::string_view key, std::string value);
    void SetVector3(std::string_view mode, std::string_view key, Engine::Vector3 value);
    void SetVector2(std::string_view mode, std::string_view key, Engine::Vector2 value);
    // The value only: min and max stay, nothing is clamped.
    void SetFloat(std::string_view mode, std::string_view key, float value);
    // An index outside the options is refused (false, with a warning), since
    // every later read of the selection would fail.
    bool SetSelection(std::string_view mode, std::string_view key, int index);
    // The first equal option; a text that is no option changes nothing.
    void SetSelection(std::string_view mode, std::string_view key, std::string_view option);

    // ---- editing
    // A configuration of copies of "Default" with a transition of 0.25 s;
    // std::invalid_argument for a name in use.
    void AddMode(const std::string& name);
    void DeleteMode(std::string_view name);
    // The document as text, and written whole to a file (not when empty).
    std::string SerializeText() const;
    void Serialize(const std::string& file) const;
    // Reads a file of the content folder (relative path), else the resource
    // (ResourceAsset, or "Config/" + the class name). False when there was no
    // text or the document was refused.
    bool Deserialize(const std::string& file);
    // Applies a document. A bad one is refused whole, with one error naming
    // the document, configuration and key, and changes nothing.
    bool DeserializeText(std::string_view text, std::string_view documentName);
    void RefreshResourceAsset();
    void EnableLiveGUI(bool on) { enableLiveGUI = on; }
    // For each key of src in order: dst's parameter takes the values, or dst
    // gets a clone when it lacks the key.
    static void CopyParams(const ParamDictionary& src, ParamDictionary& dst);

    // "Prefabs/Managers/GameCamera/Resources/Config/" + class name + ".json",
    // under the content folder (read-only data, like the resources).
    static constexpr std::string_view ResourceDir = "Prefabs/Managers/GameCamera/Resources/Config/";
    static constexpr std::string_view ResourceDirRel = "Config/";
    std::string DefaultConfigPath() const;

    static constexpr float DefaultTransition = 0.25f;

    OrderedDictionary<ParamDictionary> Params;
    OrderedDictionary<float> Transitions;
    // The resource holding the document; "Config/" + class name when empty.
    std::string ResourceAsset;
    Engine::Event<const std::string&, float> TransitCallback;
    Engine::Event<const std::string&, const std::string&> TransitionStartCallback;
    int ModeIndex = 0;
    std::string currentMode;
    float transitionTime = 0;
    ParamDictionary currParams;
    ParamDictionary oldParams;

    // The debug window.
    bool enableLiveGUI = false;
    Engine::Vector2 scrolling;
    Engine::Vector2 WindowPos{10, 10};
    Engine::Vector2 WindowSize{400, 800};
    int modeIndex = 0;
    bool showTransitions = false;

protected:
    // The subclasses' LoadDefault: BuildConfigurations into empty
    // dictionaries, then the steps every store shares.
    void LoadDefaults();
    virtual void BuildConfigurations() {}

private:
    static const Param* Find(const ParamDictionary& d, std::string_view key) {
        const ParamPtr* p = d.Find(key);
        return p ? p->get() : nullptr;
    }
    const Param* Stored(std::string_view mode, std::string_view key) const;
    Param* StoredForWrite(std::string_view mode, std::string_view key, ConfigValue kind);
    void DrawWindow(float width, float height);
};

struct Config::BoolParam final : Config::Param {
    static constexpr ConfigValue Kind = ConfigValue::Bool;
    bool value = false;
    ConfigValue Type() const override { return Kind; }
    Engine::Json::Value Serialize() const override;
    void Deserialize(const Engine::Json::Value& data) override;
    void Interpolate(const Param& p0, const Param& p1, float t) override;
    void Set(const Param& p) override;
    std::unique_ptr<Param> Clone() const override { return std::make_unique<BoolParam>(*this); }
};

struct Config::RangeParam final : Config::Param {
    static constexpr ConfigValue Kind = ConfigValue::Range;
    float value = 0, min = 0, max = 0;
    ConfigValue Type() const override { return Kind; }
    Engine::Json::Value Serialize() const override;
    void Deserialize(const Engine::Json::Value& data) override;
    void Interpolate(const Param& p0, const Param& p1, float t) override;
    void Set(const Param& p) override;
    std::unique_ptr<Param> Clone() const override { return std::make_unique<RangeParam>(*this); }
};

struct Config::Vector3Param final : Config::Param {
    static constexpr ConfigValue Kind = ConfigValue::Vector3;
    Engine::Vector3 value;
    ConfigValue Type() const override { return Kind; }
    Engine::Json::Value Serialize() const override;
    void Deserialize(const Engine::Json::Value& data) override;
    void Interpolate(const Param& p0, const Param& p1, float t) override;
    void Set(const Param& p) override;
    std::unique_ptr<Param> Clone() const override { return std::make_unique<Vector3Param>(*this); }
};

struct Config::Vector2Param final : Config::Param {
    static constexpr ConfigValue Kind = ConfigValue::Vector2;
    Engine::Vector2 value;
    ConfigValue Type() const override { return Kind; }
    Engine::Json::Value Serialize() const override;
    void Deserialize(const Engine::Json::Value& data) override;
    void Interpolate(const Param& p0, const Param& p1, float t) override;
    void Set(const Param& p) override;
    std::unique_ptr<Param> Clone() const override { return std::make_unique<Vector2Param>(*this); }
};

struct Config::StringParam final : Config::Param {
    static constexpr ConfigValue Kind = ConfigValue::String;
    std::string value;
    ConfigValue Type() const override { return Kind; }
    Engine::Json::Value Serialize() const override;
    void Deserialize(const Engine::Json::Value& data) override;
    void Interpolate(const Param& p0, const Param& p1, float t) override;
    void Set(const Param& p) override;
    std::unique_ptr<Param> Clone() const override { return std::make_unique<StringParam>(*this); }
};

struct Config::SelectionParam final : Config::Param {
    static constexpr ConfigValue Kind = ConfigValue::Selection;
    int32_t index = 0;
    std::vector<std::string> value;  // the options
    ConfigValue Type() const override { return Kind; }
    Engine::Json::Value Serialize() const override;
    // ConfigDocumentError also for an index outside the options.
    void Deserialize(const Engine::Json::Value& data) override;
    void Interpolate(const Param& p0, const Param& p1, float t) override;
    void Set(const Param& p) override;
    std::unique_ptr<Param> Clone() const override { return std::make_unique<SelectionParam>(*this); }
    // The first option equal to val (ordinal), or -1.
    int Find(std::string_view val) const;
};

}  // namespace Game::Character
