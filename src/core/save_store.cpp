/*
 * Keeps named values in an insertion-ordered list with a hash table beside it that finds a name's
 * place, and ties that list to a JSON file on disk. Setting and deleting change the list and the
 * table together and draw a new stamp, while loading appends the parsed members first and builds
 * the table in one go afterwards. The number getters convert whatever kind is stored, because
 * numbers come back from the file wider than they were set. Load has to run before the first Save:
 * it fills the values and decides whether the file may be written at all. Save turns the whole
 * list into text, logs it and replaces the file, unless Load has switched writing off.
 */
#include "core/save_store.h"

#include "core/json_text.h"
#include "platform/event_record.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

namespace Game::GlobalComponent {

namespace {

// The stored value as plain text for GetInt's log line, without the quotes and escapes that
// WriteText puts around a text.
std::string ValueText(const SaveDictionary::Value& v) {
    struct Visitor {
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return Engine::TextFormat::ToString(f); }
        std::string operator()(double d) const { return Engine::TextFormat::ToString(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const KeptJson& k) const { return k.text; }
    };
    return std::visit(Visitor{}, v);
}

int32_t ToInt32(double d) {
    // NaN compares false with both limits and would pass the range check below into an undefined
    // cast, so it is turned away here.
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

// True for empty text too. The empty file that Load creates thus reads back as an empty dictionary
// instead of failing to parse and being put aside as unreadable.
bool IsBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

}  // namespace

namespace {
// Cut to 32 bits so that it fits a Slot. Two names may share a hash, so a match of hashes must be
// confirmed by comparing the names.
uint32_t KeyHash(std::string_view key) { return static_cast<uint32_t>(std::hash<std::string_view>{}(key)); }
// A hash's first slot: rising with the hash, so that names sorted by hash
// fill the table from its start to its end.
size_t Home(uint32_t hash, size_t slots) { return static_cast<size_t>((static_cast<uint64_t>(hash) * slots) >> 32); }
}  // namespace

// Probes forward from the home slot, wrapping at the end, until it meets the name or an empty
// slot. It ends because the table is kept at most half full, and the mask works because the slot
// count is a power of two.
size_t SaveDictionary::IndexOf(std::string_view key) const {
    // No table exists before the first entry and after DeleteAll, and the mask below would be
    // meaningless for zero slots.
    if (slots_.empty()) return SIZE_MAX;
    uint32_t h = KeyHash(key);
    size_t mask = slots_.size() - 1;
    for (size_t s = Home(h, slots_.size());; s = (s + 1) & mask) {
        const Slot& slot = slots_[s];
        if (slot.index == 0) return SIZE_MAX;
        if (slot.hash == h && entries_[slot.index - 1].first == key) return slot.index - 1;
    }
}

// Expects the entry to be in entries_ already. With 16 slots, seven entries fit (2 * 8 = 16); the
// eighth makes 18, and the rebuild goes to 64 slots, the first doubling that reaches 4 * 9 = 36.
void SaveDictionary::IndexEntry(size_t index, uint32_t hash) {
    // At most half full: rebuilt at four times the entries, amortised linear.
    if (2 * (entries_.size() + 1) > slots_.size()) {
        RebuildIndex();
        return;  // the rebuild indexed every entry, this one included
    }
    size_t mask = slots_.size() - 1;
    size_t s = Home(hash, slots_.size());
    while (slots_[s].index != 0) s = (s + 1) & mask;
    slots_[s] = Slot{static_cast<uint32_t>(index + 1), hash};
}

// Builds the table afresh from entries_ alone, so it is right after any change that moved entries.
// It compares no names, so the names must already be distinct.
void SaveDictionary::RebuildIndex() {
    size_t size = 16;
    while (size < 4 * (entries_.size() + 1)) size *= 2;
    slots_.assign(size, Slot{0, 0});
    size_t mask = size - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        uint32_t h = KeyHash(entries_[i].first);
        size_t s = Home(h, size);
        while (slots_[s].index != 0) s = (s + 1) & mask;
        slots_[s] = Slot{static_cast<uint32_t>(i + 1), h};
    }
}

const SaveDictionary::Value* SaveDictionary::Find(std::string_view key) const {
    size_t at = IndexOf(key);
    return at == SIZE_MAX ? nullptr : &entries_[at].second;
}

bool SaveDictionary::HasKey(std::string_view key) const { return Find(key) != nullptr; }

void SaveDictionary::Touch() {
    // Never reset between runtimes: a stamp stands for its values only while
    // no other dictionary can draw it again.
    static uint64_t lastVersion = 0;
    // Counted up before use, so the first stamp drawn is 1 and 0 remains the mark of a dictionary
    // that was never changed.
    version_ = ++lastVersion;
}

// Replacing a value leaves its entry in place, so the order of the written file stays and the
// table needs no update. The new value may be of another kind than the old one. The stamp changes
// even when the value is equal.
void SaveDictionary::Put(std::string_view key, Value value) {
    Touch();
    if (size_t at = IndexOf(key); at != SIZE_MAX) {
        entries_[at].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
    IndexEntry(entries_.size() - 1, KeyHash(key));
}

void SaveDictionary::IndexMergingRepeats() {
    // All names' hashes sorted first, so that repeats sit side by side and the
    // table fills in the order of its slots: one pass over memory in order
    // instead of a cache miss a name.
    const size_t n = entries_.size();
    // Packs the hash in the upper 32 bits and the entry's index in the lower 32, so that sorting
    // plain integers carries the index along.
    std::vector<uint64_t> keys(n), scratch;
    for (size_t i = 0; i < n; ++i)
        keys[i] = static_cast<uint64_t>(KeyHash(entries_[i].first)) << 32 | static_cast<uint32_t>(i);
    Engine::Json::SortByHash(keys, scratch);
    // A repeated name keeps its first place and takes its last value.
    std::vector<bool> dropped(n, false);
    bool anyDropped = false;
    // Handles one run of equal hashes, from a up to b, at a time. The merging relies on lower
    // indexes coming first within a run. For a=1, b=2, a=3, entry 0 takes the 3 and entry 2 is
    // dropped, which leaves a=3, b=2.
    for (size_t a = 0; a < n;) {
        size_t b = a + 1;
        while (b < n && (keys[b] >> 32) == (keys[a] >> 32)) ++b;
        for (size_t i = a; i + 1 < b; ++i) {
            size_t first = static_cast<uint32_t>(keys[i]);
            if (dropped[first]) continue;
            for (size_t j = i + 1; j < b; ++j) {
                size_t later = static_cast<uint32_t>(keys[j]);
                // Different names can share a hash, so the names themselves decide. With three or
                // more repeats the first entry takes the later values in turn and ends with the
                // last.
                if (dropped[later] || entries_[later].first != entries_[first].first) continue;
                entries_[first].second = std::move(entries_[later].second);
                dropped[later] = anyDropped = true;
            }
        }
        a = b;
    }
    if (anyDropped) {
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            if (dropped[i]) continue;
            if (kept != i) entries_[kept] = std::move(entries_[i]);  // never onto itself
            ++kept;
        }
        entries_.resize(kept);
        // Closing the gaps moved entries, so the indexes packed in keys no longer hold and the
        // table is built from the entries instead.
        RebuildIndex();
        return;
    }
    size_t size = 16;
    while (size < 4 * (n + 1)) size *= 2;
    slots_.assign(size, Slot{0, 0});
    size_t mask = size - 1;
    // Nothing was dropped, so the sorted keys still name the right entries and their hashes need
    // not be computed again.
    for (uint64_t key : keys) {
        uint32_t h = static_cast<uint32_t>(key >> 32);
        size_t s = Home(h, size);
        while (slots_[s].index != 0) s = (s + 1) & mask;
        slots_[s] = Slot{static_cast<uint32_t>(key) + 1, h};
    }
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
    // A number set as 32 bits comes back from the file as 64 bits, so this is the usual branch for
    // integers after a load.
    if (auto l = std::get_if<int64_t>(v)) return ToInt32(*l);
    if (auto f = std::get_if<float>(v)) return ToInt32(static_cast<double>(*f));
    if (auto d = std::get_if<double>(v)) return ToInt32(*d);
    const std::string* text = std::get_if<std::string>(v);
    if (!text) throw SaveStoreTypeError("The value under \"" + std::string(key) + "\" is not a number");
    const std::string& s = *text;
    int32_t parsed = 0;
    // A text counts as a number only when all of it parses: "12" gives 12, while "12 ", "+12",
    // "1.5" and an empty text throw. Digits beyond the 32-bit range also end in SaveStoreTypeError
    // here, not in the overflow error of the stored numbers.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    if (ec != std::errc() || end != s.data() + s.size())
        throw SaveStoreTypeError("The value under \"" + std::string(key) + "\" is not a number");
    return parsed;
}

float SaveDictionary::GetFloat(std::string_view key) const {
    const Value* v = Find(key);
    if (!v) return 0;
    // Large integers lose their low digits in a float: 16777217 becomes 16777216.
    if (auto i = std::get_if<int32_t>(v)) return static_cast<float>(*i);
    if (auto l = std::get_if<int64_t>(v)) return static_cast<float>(*l);
    if (auto f = std::get_if<float>(v)) return *f;
    if (auto d = std::get_if<double>(v)) return Engine::Json::ToFloat(*d);
    const std::string* text = std::get_if<std::string>(v);
    if (!text) throw SaveStoreTypeError("The value under \"" + std::string(key) + "\" is not a number");
    const std::string& s = *text;
    float parsed = 0;
    // from_chars ignores the locale, so the decimal sign is a point on any device. As in GetInt,
    // the whole text must be used up.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    if (ec != std::errc() || end != s.data() + s.size())
        throw SaveStoreTypeError("The value under \"" + std::string(key) + "\" is not a number");
    return parsed;
}

void SaveDictionary::DeleteKey(std::string_view key) {
    size_t at = IndexOf(key);
    // Leaves before the stamp changes, so deleting a missing key does not make readers parse their
    // values again.
    if (at == SIZE_MAX) return;
    Touch();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    RebuildIndex();  // the later entries moved down by one
}

void SaveDictionary::DeleteAll() {
    Touch();
    entries_.clear();
    // The slots must go with the entries, since a slot left behind would point past the end of the
    // empty list.
    slots_.clear();
}

std::string SaveDictionary::ToText() const {
    std::string out;
    WriteText(out);
    return out;
}

// An entry of key a and value 1 gives an opening brace, a line with two spaces and "a": 1, then
// the closing brace without a line break after it. The comma is put before the second and later
// members, so none trails the last.
void SaveDictionary::WriteText(std::string& out) const {
    out.clear();
    if (entries_.empty()) {
        out = "{}";
        return;
    }
    out += "{\n";
    bool first = true;
    // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so the conversions
    // below cannot run out of room and their error code is not looked at.
    char number[24];
    for (const auto& [key, value] : entries_) {
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        JsonText::AppendSaveString(out, key);
        out += ": ";
        if (auto i = std::get_if<int32_t>(&value)) {
            out.append(number, static_cast<size_t>(std::to_chars(number, number + sizeof number, *i).ptr - number));
        } else if (auto l = std::get_if<int64_t>(&value)) {
            out.append(number, static_cast<size_t>(std::to_chars(number, number + sizeof number, *l).ptr - number));
        } else if (auto f = std::get_if<float>(&value)) {
            out += JsonText::SaveFloat(*f);
        } else if (auto d = std::get_if<double>(&value)) {
            out += JsonText::SaveDouble(*d);
        } else if (auto k = std::get_if<KeptJson>(&value)) {
            // Already JSON text, so it goes in as it is; quoting it would turn a list or a true
            // into a text on the next load.
            out += k->text;
        } else {
            // Takes whatever is left to be a text. A new kind in Value needs its own branch above,
            // or std::get throws here.
            JsonText::AppendSaveString(out, std::get<std::string>(value));
        }
    }
    out += "\n}";
}

SaveDictionary SaveDictionary::FromText(std::string_view text, std::string_view sourceName) {
    SaveDictionary d;
    // Returns with the stamp still 0, unlike the text {}, which draws a new one below.
    if (IsBlank(text)) return d;
    // Members arrive as they are parsed, so a save of a million keys is never
    // held twice. A repeated name keeps its first place and its last value.
    auto notObject = Engine::Json::ParseMembers(text, sourceName, [&d](std::string&& key, Engine::Json::Value&& v) {
        // Integers up to 9223372036854775807 stay exact as 64 bits. A larger unsigned one falls
        // through to the double branch and may be rounded.
        Value value;
        if (v.is_number_integer() && !v.is_number_unsigned())
            value = v.get<int64_t>();
        else if (v.is_number_unsigned() && v.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max()))
            value = static_cast<int64_t>(v.get<uint64_t>());
        else if (v.is_number())
            value = v.get<double>();
        else if (v.is_string())
            value = std::move(v.get_ref<std::string&>());
        else
            value = KeptJson{Engine::Json::Dump(v)};
        // Appended without touching the table, so lookups do not work until IndexMergingRepeats
        // has run.
        d.entries_.emplace_back(std::move(key), std::move(value));
    });
    if (notObject) throw SaveStoreTypeError(std::string(sourceName) + ": the save file is not a JSON object");
    d.IndexMergingRepeats();
    d.Touch();
    return d;
}

void SaveStore::Load() {
    namespace S = Engine::Storage;
    // A kill between creating a temporary file and renaming it leaves the
    // temporary behind, as large as the save; nothing else writes this path.
    S::RemoveAtomicWriteLeftovers(path_);
    if (S::PathExists(path_) && !S::FileExists(path_)) {
        // Opening a pipe would wait for a writer forever, and a folder or a
        // link's target is not ours to replace.
        savesToFile_ = false;
        Engine::Debug::LogError(path_ + ": the save path is not a regular file; progress is kept in memory only");
        return;
    }
    if (!S::FileExists(path_)) {
        Engine::Debug::Log("Here 1 File Path: " + path_);
        if (!S::WriteAllText(path_, "")) Engine::Debug::LogWarning("Could not create the save file " + path_);
        return;
    }
    std::string problem;
    if (auto text = S::ReadAllText(path_)) {
        try {
            // Assigned only once the whole text has parsed, so a failure halfway leaves no partly
            // read values in data_.
            data_ = SaveDictionary::FromText(*text, path_);
            return;
        } catch (const std::exception& e) {
            problem = e.what();
        }
    } else {
        problem = path_ + ": the save file cannot be read";
    }
    Engine::Debug::LogError(problem);
    // A failed parse does not touch data_, so values held from before this load are cleared here.
    data_.DeleteAll();
    // Keep the player's unreadable progress where a person can still recover it.
    // Any entry counts as taken: a dangling link of the name is not free.
    std::string aside = path_ + ".unreadable";
    // The loop can stop with a name that is still taken: after .unreadable it tries -2 up to
    // -1000, which makes kMaxAsideNames names. That is why the name is tested once more below.
    for (int n = 2; S::PathExists(aside) && n <= kMaxAsideNames; ++n)
        aside = path_ + ".unreadable-" + std::to_string(n);
    if (!S::PathExists(aside) && S::Move(path_, aside)) {
        // Writing stays on here: the path is free after the move, and the next Save creates a new
        // file there.
        keptAside_ = aside;
        Engine::Debug::LogWarning("The unreadable save file was kept as " + aside);
    } else {
        // Saving now would write over the only copy of that progress.
        savesToFile_ = false;
        Engine::Debug::LogError("Could not keep the unreadable save file aside: " + path_ +
                                "; progress is kept in memory only");
    }
}

void SaveStore::Save() {
    data_.WriteText(text_);
    logLine_ = "Saving JSON data: ";
    logLine_ += text_;
    Engine::Debug::Log(logLine_);
    // Comes after the log line, so progress that is kept in memory can still be read from the log.
    if (!savesToFile_) return;
    if (!Engine::Storage::WriteAllTextAtomic(path_, text_))
        throw SaveWriteError("Could not write the save file " + path_);
    // Reached only after the write succeeded, so a failed save is neither counted nor recorded as
    // an event.
    ++saveCount_;
    if (Engine::EventRecord::Enabled())
        Engine::EventRecord::Add("save", {{"file", std::filesystem::path(path_).filename().string()},
                                          {"keys", data_.Count()},
                                          {"bytes", text_.size()}});
}

}  // namespace Game::GlobalComponent
