#include "core/save_store.h"

#include "core/json_text.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Game::GlobalComponent {

namespace {

std::string ValueText(const SaveDictionary::Value& v) {
    struct Visitor {
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return Engine::TextFormat::ToString(f); }
        std::string operator()(double d) const { return Engine::TextFormat::ToString(d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, v);
}

int32_t ToInt32(double d) {
    if (!std::isfinite(d)) throw std::overflow_error("Value was either too large or too small for an Int32.");
    double r = std::nearbyint(d);  // the default rounding mode: a half to the even neighbour
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        throw std::overflow_error("Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(r);
}

int32_t ToInt32(int64_t i) {
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        throw std::overflow_error("Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(i);
}

bool IsBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

}  // namespace

const SaveDictionary::Value* SaveDictionary::Find(std::string_view key) const {
    auto it = index_.find(std::string(key));
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

bool SaveDictionary::HasKey(std::string_view key) const { return Find(key) != nullptr; }

void SaveDictionary::Put(std::string_view key, Value value) {
    std::string k(key);
    if (auto it = index_.find(k); it != index_.end()) {
        entries_[it->second].second = std::move(value);
        return;
    }
    index_.emplace(k, entries_.size());
    entries_.emplace_back(std::move(k), std::move(value));
}

void SaveDictionary::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }
void SaveDictionary::SetInt(std::string_view key, int32_t value) { Put(key, value); }
void SaveDictionary::SetFloat(std::string_view key, float value) { Put(key, value); }

std::optional<std::string> SaveDictionary::GetString(std::string_view key) const {
    const Value* v = Find(key);
    if (!v) return std::nullopt;
    if (auto s = std::get_if<std::string>(v)) return *s;
    throw SaveStoreTypeError("The value under \"" + std::string(key) + "\" is not a text");
}

int32_t SaveDictionary::GetInt(std::string_view key) const {
    const Value* v = Find(key);
    if (!v) return 0;
    Engine::Debug::Log("Key: " + std::string(key) + "Value: " + ValueText(*v));
    if (auto i = std::get_if<int32_t>(v)) return *i;
    if (auto l = std::get_if<int64_t>(v)) return ToInt32(*l);
    if (auto f = std::get_if<float>(v)) return ToInt32(static_cast<double>(*f));
    if (auto d = std::get_if<double>(v)) return ToInt32(*d);
    const std::string& s = std::get<std::string>(*v);
    int32_t parsed = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    if (ec != std::errc() || end != s.data() + s.size())
        throw SaveStoreTypeError("The value under \"" + std::string(key) + "\" is not a number");
    return parsed;
}

float SaveDictionary::GetFloat(std::string_view key) const {
    const Value* v = Find(key);
    if (!v) return 0;
    if (auto i = std::get_if<int32_t>(v)) return static_cast<float>(*i);
    if (auto l = std::get_if<int64_t>(v)) return static_cast<float>(*l);
    if (auto f = std::get_if<float>(v)) return *f;
    if (auto d = std::get_if<double>(v)) return Engine::Json::ToFloat(*d);
    const std::string& s = std::get<std::string>(*v);
    float parsed = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    if (ec != std::errc() || end != s.data() + s.size())
        throw SaveStoreTypeError("The value under \"" + std::string(key) + "\" is not a number");
    return parsed;
}

void SaveDictionary::DeleteKey(std::string_view key) {
    auto it = index_.find(std::string(key));
    if (it == index_.end()) return;
    size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (size_t i = at; i < entries_.size(); ++i) index_[entries_[i].first] = i;
}

void SaveDictionary::DeleteAll() {
    entries_.clear();
    index_.clear();
}

std::string SaveDictionary::ToText() const {
    if (entries_.empty()) return "{}";
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : entries_) {
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        JsonText::AppendSaveString(out, key);
        out += ": ";
        if (auto i = std::get_if<int32_t>(&value))
            out += std::to_string(*i);
        else if (auto l = std::get_if<int64_t>(&value))
            out += std::to_string(*l);
        else if (auto f = std::get_if<float>(&value))
            out += JsonText::SaveFloat(*f);
        else if (auto d = std::get_if<double>(&value))
            out += JsonText::SaveDouble(*d);
        else
            JsonText::AppendSaveString(out, std::get<std::string>(value));
    }
    out += "\n}";
    return out;
}

SaveDictionary SaveDictionary::FromText(std::string_view text, std::string_view sourceName) {
    SaveDictionary d;
    if (IsBlank(text)) return d;
    Engine::Json::Value doc = Engine::Json::Parse(text, sourceName);
    if (!doc.is_object()) throw SaveStoreTypeError(std::string(sourceName) + ": the save file is not a JSON object");
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        if (v.is_number_integer() && !v.is_number_unsigned())
            d.Put(it.key(), v.get<int64_t>());
        else if (v.is_number_unsigned() && v.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max()))
            d.Put(it.key(), static_cast<int64_t>(v.get<uint64_t>()));
        else if (v.is_number())
            d.Put(it.key(), v.get<double>());
        else if (v.is_string())
            d.Put(it.key(), v.get<std::string>());
        else
            Engine::Debug::LogWarning(std::string(sourceName) + ": the save file member \"" + it.key() +
                                      "\" is neither a number nor a text and is ignored");
    }
    return d;
}

void SaveStore::Load() {
    namespace S = Engine::Storage;
    if (!S::FileExists(path_)) {
        Engine::Debug::Log("Here 1 File Path: " + path_);
        if (!S::WriteAllText(path_, "")) Engine::Debug::LogWarning("Could not create the save file " + path_);
        return;
    }
    std::string problem;
    if (auto text = S::ReadAllText(path_)) {
        try {
            data_ = SaveDictionary::FromText(*text, path_);
            return;
        } catch (const std::exception& e) {
            problem = e.what();
        }
    } else {
        problem = path_ + ": the save file cannot be read";
    }
    Engine::Debug::LogError(problem);
    data_.DeleteAll();
    // Keep the player's unreadable progress where a person can still recover it.
    std::string aside = path_ + ".unreadable";
    for (int n = 2; S::FileExists(aside); ++n) aside = path_ + ".unreadable-" + std::to_string(n);
    if (S::Move(path_, aside)) {
        keptAside_ = aside;
        Engine::Debug::LogWarning("The unreadable save file was kept as " + aside);
    } else {
        Engine::Debug::LogError("Could not keep the unreadable save file aside: " + path_);
    }
}

void SaveStore::Save() {
    std::string text = data_.ToText();
    Engine::Debug::Log("Saving JSON data: " + text);
    if (!Engine::Storage::WriteAllTextAtomic(path_, text))
        throw SaveWriteError("Could not write the save file " + path_);
    ++saveCount_;
}

}  // namespace Game::GlobalComponent
