#include "platform/engine.h"
#include "platform/json.h"
#include "platform/storage.h"
#include "platform/storage/internal.h"

#include <climits>
#include <mutex>

namespace Engine {

namespace {

struct Store {
    bool open = false;
    bool inMemory = false;
    std::string path;
    std::string loadError;
    // One JSON object: integers for ints, fractional numbers for floats,
    // strings for strings, so each value keeps its type across a reload.
    Json::Value values = Json::Value::object();
    // A change whose write failed.
    bool unsaved = false;
};

std::recursive_mutex mutex;
Store store;

// A file's values belong to the run that read them: at its end a change not
// yet written goes out and the store is forgotten, so that the next run reads
// the file as it is then (a run in a fresh data folder starts with none). A
// store in memory has no file to read again and stays.
void EndOfRun() {
    std::lock_guard lock(mutex);
    if (!store.open || store.inMemory) return;
    if (store.unsaved) Storage::WriteAllTextAtomic(store.path, Json::Dump(store.values, 2));
    store = {};
}
[[maybe_unused]] const bool endsWithTheRun = (Runtime::AddResetHook(EndOfRun), true);

void OpenLocked(std::string path) {
    store = {};
    store.open = true;
    store.path = std::move(path);
    if (!Storage::FileExists(store.path)) return;
    auto text = Storage::ReadAllText(store.path);
    if (!text) {
        store.loadError = store.path + ": cannot be read";
        return;
    }
    std::string error;
    auto parsed = Json::TryParse(*text, &error, store.path);
    if (!parsed || !parsed->is_object()) {
        store.loadError = parsed ? store.path + ": not a JSON object" : error;
        return;
    }
    store.values = std::move(*parsed);
}

bool WriteLocked(Store& s) {
    if (s.inMemory) return true;
    s.unsaved = !Storage::WriteAllTextAtomic(s.path, Json::Dump(s.values, 2));
    return !s.unsaved;
}

// The store in use, opening the default file on first use.
Store& Current() {
    if (!store.open) OpenLocked(Storage::PersistentDataPath() + "/prefs.json");
    return store;
}

template <typename T>
void Set(std::string_view key, T value) {
    std::lock_guard lock(mutex);
    Store& s = Current();
    s.values[std::string(key)] = value;
    WriteLocked(s);
}

const Json::Value* Find(std::string_view key) {
    Store& s = Current();
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : &*it;
}

}  // namespace

void Preferences::Open(std::string filePath) {
    std::lock_guard lock(mutex);
    OpenLocked(std::move(filePath));
}

void Preferences::OpenInMemory() {
    std::lock_guard lock(mutex);
    store = {};
    store.open = true;
    store.inMemory = true;
}

void Preferences::Close() {
    std::lock_guard lock(mutex);
    store = {};
}

std::string Preferences::FilePath() {
    std::lock_guard lock(mutex);
    return Current().path;
}

std::string Preferences::LoadError() {
    std::lock_guard lock(mutex);
    return Current().loadError;
}

int Preferences::GetInt(std::string_view key, int fallback) {
    std::lock_guard lock(mutex);
    const Json::Value* v = Find(key);
    if (!v || !v->is_number_integer()) return fallback;
    // A hand-edited file may hold a number past the int range.
    if (v->is_number_unsigned()) return v->get<uint64_t>() > INT_MAX ? fallback : static_cast<int>(v->get<uint64_t>());
    int64_t i = v->get<int64_t>();
    return i < INT_MIN || i > INT_MAX ? fallback : static_cast<int>(i);
}

float Preferences::GetFloat(std::string_view key, float fallback) {
    std::lock_guard lock(mutex);
    const Json::Value* v = Find(key);
    if (!v || !v->is_number_float()) return fallback;
    return Json::ToFloat(v->get<double>());
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) {
    std::lock_guard lock(mutex);
    const Json::Value* v = Find(key);
    if (!v || !v->is_string()) return std::string(fallback);
    return v->get<std::string>();
}

void Preferences::SetInt(std::string_view key, int value) { Set(key, value); }
// A float is kept as a double, which holds it exactly. Infinity and NaN have
// no JSON form: they are not kept across a reload.
void Preferences::SetFloat(std::string_view key, float value) { Set(key, static_cast<double>(value)); }
void Preferences::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool Preferences::HasKey(std::string_view key) {
    std::lock_guard lock(mutex);
    return Find(key) != nullptr;
}

void Preferences::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex);
    Store& s = Current();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    WriteLocked(s);
}

void Preferences::DeleteAll() {
    std::lock_guard lock(mutex);
    Store& s = Current();
    s.values = Json::Value::object();
    WriteLocked(s);
}

bool Preferences::Save() {
    std::lock_guard lock(mutex);
    return WriteLocked(Current());
}

namespace Storage::Detail {
void ResetPreferences() { Preferences::Close(); }
}  // namespace Storage::Detail

}  // namespace Engine
