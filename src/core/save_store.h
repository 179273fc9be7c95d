// The save store's dictionary and file, apart from any scene object, so that
// the store's logic can be used and tested without the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

// A member of the file that is neither a number nor a text (true, null, a
// list, an object): kept as its compact JSON text and written back as it was
// read, so that a save never drops what another version of the game stored.
struct KeptJson {
    std::string text;
    bool operator==(const KeptJson&) const = default;
};

// Text keys to 32-bit integers and floats (set in this run), texts, the
// 64-bit integers and floats that numbers read back from the file become, and
// kept members of other kinds. Iteration order is insertion order, so the
// written file is deterministic.
class SaveDictionary {
public:
    using Value = std::variant<int32_t, float, std::string, int64_t, double, KeptJson>;

    bool HasKey(std::string_view key) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    // None when the key is missing; SaveStoreTypeError when the value is not a text.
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
    // A stamp that changes with every change of the values (a set, a delete,
    // a load), drawn from one counter for all dictionaries: two dictionaries
    // with the same stamp hold the same values, so a reader may keep what it
    // parsed for as long as the stamp stays.
    uint64_t Version() const { return version_; }
    const std::vector<std::pair<std::string, Value>>& Entries() const { return entries_; }
    const Value* Find(std::string_view key) const;

    // The indented document: "{}" when empty, otherwise one member per line.
    std::string ToText() const;
    // The same text into a buffer the caller keeps (cleared first), so that
    // saving again reuses its memory.
    void WriteText(std::string& out) const;
    // Members of a JSON object text; numbers without fraction or exponent
    // become 64-bit integers, the others 64-bit floats; members of other
    // kinds are kept (KeptJson). Throws
    // Engine::Json::ParseError on malformed text and SaveStoreTypeError when
    // the document is not an object. Empty or white-space text is empty.
    static SaveDictionary FromText(std::string_view text, std::string_view sourceName);

private:
    void Put(std::string_view key, Value value);
    void Touch();
    // Indexes entries appended without an index (a file being read), merging
    // repeated names.
    void IndexMergingRepeats();
    // Entry index of the key, or SIZE_MAX.
    size_t IndexOf(std::string_view key) const;
    void IndexEntry(size_t index, uint32_t hash);
    void RebuildIndex();

    // An open-addressing table over entries_: an entry's index plus one (0:
    // empty) and its key's hash. A save of a million keys loads in linear
    // time with about one cache miss a key, where a node-based map took three.
    struct Slot {
        uint32_t index;
        uint32_t hash;
    };
    std::vector<std::pair<std::string, Value>> entries_;
    std::vector<Slot> slots_;
    uint64_t version_ = 0;  // 0: never changed, hence empty
};

// The dictionary bound to its file: read once, written whole on Save.
class SaveStore {
public:
    explicit SaveStore(std::string path) : path_(std::move(path)) {}

    // The most names tried when keeping an unreadable file aside.
    static constexpr int kMaxAsideNames = 1000;

    // First removes the temporary files that interrupted saves left beside
    // the file. Missing file: logs "Here 1 File Path: " + path and writes an
    // empty file. A present file that cannot be read or parsed is logged as
    // an error and moved aside to path + ".unreadable" (".unreadable-2", ...
    // when an entry of that name exists, a dangling link included) before
    // anything can overwrite it; the store starts empty. When the path holds
    // something other than a regular file (a folder, a pipe, a dangling
    // link), or no aside name can be had, that is logged as an error and the
    // store runs in memory: Save writes nothing over what is there.
    void Load();
    // Logs "Saving JSON data: " + text and replaces the file atomically (a
    // temporary file in the same folder, flushed, renamed over it), so that a
    // kill during the write leaves the previous save whole. SaveWriteError
    // when the write fails; the values stay in memory for the next save.
    // Running in memory, it only logs.
    void Save();
    // False once Load found that the file must not be written.
    bool SavesToFile() const { return savesToFile_; }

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
    bool savesToFile_ = true;
    // Reused by every save: the text and its log line.
    std::string text_;
    std::string logLine_;
};

}  // namespace Game::GlobalComponent
