// The save store's dictionary and file, apart from any scene object, so that
// the store's logic can be used and tested without the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Game::GlobalComponent {

// A value that is not of the kind the accessor needs (GetString on a number).
class SaveStoreTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file could not be written; the values stay in memory.
class SaveWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text keys to 32-bit integers and floats (set in this run), texts, and the
// 64-bit integers and floats that numbers read back from the file become.
// Iteration order is insertion order, so the written file is deterministic.
class SaveDictionary {
public:
    using Value = std::variant<int32_t, float, std::string, int64_t, double>;

    bool HasKey(std::string_view key) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    // None when the key is missing; SaveStoreTypeError when the value is a number.
    std::optional<std::string> GetString(std::string_view key) const;
    // 0 when missing. Integers convert exactly, floats to the nearest integer
    // (a half to the even neighbour); out of range is an error. Logs
    // "Key: " + key + "Value: " + the value's text.
    int32_t GetInt(std::string_view key) const;
    // 0 when missing; any stored number narrowed to 32 bits.
    float GetFloat(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    size_t Count() const { return entries_.size(); }
    const std::vector<std::pair<std::string, Value>>& Entries() const { return entries_; }
    const Value* Find(std::string_view key) const;

    // The indented document: "{}" when empty, otherwise one member per line.
    std::string ToText() const;
    // Members of a JSON object text; numbers without fraction or exponent
    // become 64-bit integers, the others 64-bit floats. Throws
    // Engine::Json::ParseError on malformed text and SaveStoreTypeError when
    // the document is not an object. Empty or white-space text is empty.
    static SaveDictionary FromText(std::string_view text, std::string_view sourceName);

private:
    void Put(std::string_view key, Value value);
    std::vector<std::pair<std::string, Value>> entries_;
    std::unordered_map<std::string, size_t> index_;
};

// The dictionary bound to its file: read once, written whole on Save.
class SaveStore {
public:
    explicit SaveStore(std::string path) : path_(std::move(path)) {}

    // Missing file: logs "Here 1 File Path: " + path and writes an empty file.
    // A present file that cannot be read or parsed is logged as an error and
    // moved aside to path + ".unreadable" (".unreadable-2", ... when taken)
    // before anything can overwrite it; the store starts empty.
    void Load();
    // Logs "Saving JSON data: " + text and replaces the file atomically (a
    // temporary file in the same folder, flushed, renamed over it), so that a
    // kill during the write leaves the previous save whole. SaveWriteError
    // when the write fails.
    void Save();

    SaveDictionary& Data() { return data_; }
    const SaveDictionary& Data() const { return data_; }
    const std::string& Path() const { return path_; }
    // Successful saves so far.
    uint64_t SaveCount() const { return saveCount_; }
    // Where an unreadable file was put aside at load; empty when none was.
    const std::string& KeptAsidePath() const { return keptAside_; }

private:
    std::string path_;
    SaveDictionary data_;
    uint64_t saveCount_ = 0;
    std::string keptAside_;
};

}  // namespace Game::GlobalComponent
