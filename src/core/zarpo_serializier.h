// The game's JSON facade: compact text with a type tag, read back into the
// type the tag names. Used by the typed profile store, the camera
// configurations, the control layouts, the dialogs and the road graphs.
//
// What can be written is decided at compile time by ZarpoType<T>:
// - bool, 32/64-bit integers, 32/64-bit floats, texts, Engine::DateTime;
// - enumerations that declare their names with ZARPO_ENUM;
// - records: a `static constexpr const char* ZarpoTypeName` (the full type
//   name, "Namespace.Type" or "Outer+Nested") and a member
//   `void ZarpoMembers(Game::GlobalComponent::ZarpoFields& f)` listing
//   `f.Field("Name", field)` for the type's own members first, then calling
//   the base type's ZarpoMembers;
// - std::vector<T>, std::map<int32_t|int64_t, V>, std::map<std::string, V>;
// - std::shared_ptr<R> of a record R, for shared and cyclic references.
// Reading accepts only the tags of these types (a closed registry): a "$type"
// that names no known type, or a type the caller cannot hold, is a read
// failure and never makes anything.
#pragma once

#include "core/json_text.h"
#include "platform/json.h"
#include "platform/time/calendar.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Game::GlobalComponent {

// A text that cannot be read as the requested value.
class ZarpoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tags the reader recognises. Plain values are known from the start; the
// tags of records, enumerations, arrays and dictionaries become known when
// their type is first used.
class ZarpoRegistry {
public:
    static bool IsKnown(std::string_view tag);
    static const std::string& Add(std::string tag);
};

// Shared references of one serialisation or one read ("$id" / "$ref").
struct ZarpoContext {
    std::unordered_map<const void*, int> writtenIds;
    struct Shared {
        std::shared_ptr<void> object;
        const std::type_info* type;
    };
    std::unordered_map<std::string, Shared> readIds;
    int nextId = 1;
};

template <class T, class = void>
struct ZarpoType;  // no writer for this type

// Enumerations declare their tag and member names with ZARPO_ENUM.
template <class E>
struct ZarpoEnumInfo;

// Visits the members of a record, for writing or for reading.
class ZarpoFields {
public:
    static ZarpoFields ForWriting(std::string& out, bool& first, ZarpoContext& ctx) {
        ZarpoFields f;
        f.out_ = &out;
        f.first_ = &first;
        f.ctx_ = &ctx;
        return f;
    }
    static ZarpoFields ForReading(const Engine::Json::Value& in, ZarpoContext& ctx) {
        ZarpoFields f;
        f.in_ = &in;
        f.ctx_ = &ctx;
        return f;
    }
    bool Writing() const { return out_ != nullptr; }

    template <class T>
    void Field(const char* name, T& value);

private:
    ZarpoFields() = default;
    std::string* out_ = nullptr;
    bool* first_ = nullptr;
    const Engine::Json::Value* in_ = nullptr;
    ZarpoContext* ctx_ = nullptr;
};

namespace ZarpoDetail {

inline bool IsReserved(std::string_view name) {
    return name == "$type" || name == "$content" || name == "$id" || name == "$ref" || name == "$version";
}

template <class T>
concept Record = requires(T t, ZarpoFields& f) {
    { T::ZarpoTypeName } -> std::convertible_to<const char*>;
    t.ZarpoMembers(f);
};

template <class T>
concept Enumeration = std::is_enum_v<T> && requires {
    ZarpoEnumInfo<T>::Tag;
};

// Reads a JSON number (or the texts of infinities and not-a-number) as a double.
bool ReadDouble(const Engine::Json::Value& j, double& out);
// General conversion of a read number to an integer type: the nearest integer
// (a half to the even neighbour); out of range fails.
template <class I>
bool ToInteger(const Engine::Json::Value& j, I& out) {
    if (j.is_number_integer()) {
        if (j.is_number_unsigned()) {
            uint64_t u = j.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) return false;
            out = static_cast<I>(u);
            return true;
        }
        int64_t i = j.get<int64_t>();
        if (i < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
            i > static_cast<int64_t>(std::numeric_limits<I>::max()))
            return false;
        out = static_cast<I>(i);
        return true;
    }
    double d;
    if (!j.is_number_float() || !ReadDouble(j, d) || !std::isfinite(d)) return false;
    double r = std::nearbyint(d);
    // The bounds as doubles: max() of int64 rounds up to 2^63, which is already out of range.
    if (r < static_cast<double>(std::numeric_limits<I>::min()) ||
        r >= -static_cast<double>(std::numeric_limits<I>::min()))
        return false;
    out = static_cast<I>(r);
    return true;
}

void WriteDateTime(std::string& out, const Engine::DateTime& v);
bool ReadDateTime(const Engine::Json::Value& j, Engine::DateTime& out);

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class K>
std::string DictionaryTag(const std::string& valueTag) {
    return "System.Collections.Generic.Dictionary`2[[" + ZarpoType<K>::Tag() + "],[" + valueTag + "]]";
}

}  // namespace ZarpoDetail

// ---------------------------------------------------------------- plain values

template <>
struct ZarpoType<bool> {
    static constexpr bool IsObject = false;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add("System.Boolean");
        return t;
    }
    static void Write(std::string& out, const bool& v, ZarpoContext&) { out += v ? "true" : "false"; }
    static bool Read(const Engine::Json::Value& j, bool& v, ZarpoContext&) {
        if (!j.is_boolean()) return false;
        v = j.get<bool>();
        return true;
    }
};

template <class I>
struct ZarpoType<I, std::enable_if_t<std::is_same_v<I, int32_t> || std::is_same_v<I, int64_t>>> {
    static constexpr bool IsObject = false;
    static constexpr bool IsNumber = true;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add(std::is_same_v<I, int32_t> ? "System.Int32" : "System.Int64");
        return t;
    }
    static void Write(std::string& out, const I& v, ZarpoContext&) { out += std::to_string(v); }
    static bool Read(const Engine::Json::Value& j, I& v, ZarpoContext&) { return ZarpoDetail::ToInteger(j, v); }
};

template <class F>
struct ZarpoType<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static_assert(std::is_same_v<F, float> || std::is_same_v<F, double>);
    static constexpr bool IsObject = false;
    static constexpr bool IsNumber = true;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add(std::is_same_v<F, float> ? "System.Single" : "System.Double");
        return t;
    }
    static void Write(std::string& out, const F& v, ZarpoContext&) {
        // Infinities and not-a-number have no JSON number form; they are written
        // as the texts "Infinity", "-Infinity" and "NaN", which our reader turns
        // back into the same values wherever a float is expected.
        if (std::isnan(v))
            out += "\"NaN\"";
        else if (std::isinf(v))
            out += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        else if constexpr (std::is_same_v<F, float>)
            out += JsonText::TypedFloat(v);
        else
            out += JsonText::TypedDouble(v);
    }
    static bool Read(const Engine::Json::Value& j, F& v, ZarpoContext&) {
        double d;
        if (!ZarpoDetail::ReadDouble(j, d)) return false;
        if constexpr (std::is_same_v<F, float>)
            v = Engine::Json::ToFloat(d);
        else
            v = d;
        return true;
    }
};

template <>
struct ZarpoType<std::string> {
    static constexpr bool IsObject = false;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add("System.String");
        return t;
    }
    static void Write(std::string& out, const std::string& v, ZarpoContext&) { JsonText::AppendTypedString(out, v); }
    static bool Read(const Engine::Json::Value& j, std::string& v, ZarpoContext&) {
        if (!j.is_string()) return false;
        v = j.get<std::string>();
        return true;
    }
};

template <>
struct ZarpoType<Engine::DateTime> {
    static constexpr bool IsObject = false;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add("System.DateTime");
        return t;
    }
    static void Write(std::string& out, const Engine::DateTime& v, ZarpoContext&) {
        ZarpoDetail::WriteDateTime(out, v);
    }
    static bool Read(const Engine::Json::Value& j, Engine::DateTime& v, ZarpoContext&) {
        return ZarpoDetail::ReadDateTime(j, v);
    }
};

// ---------------------------------------------------------------- enumerations

template <class E>
struct ZarpoType<E, std::enable_if_t<ZarpoDetail::Enumeration<E>>> {
    using U = std::underlying_type_t<E>;
    static constexpr bool IsObject = false;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add(ZarpoEnumInfo<E>::Tag);
        return t;
    }
    static void Write(std::string& out, const E& v, ZarpoContext&) {
        for (const auto& [value, name] : ZarpoEnumInfo<E>::Members())
            if (value == v) {
                JsonText::AppendTypedString(out, name);
                return;
            }
        out += std::to_string(static_cast<int64_t>(static_cast<U>(v)));  // a value without a name
    }
    static bool Read(const Engine::Json::Value& j, E& v, ZarpoContext&) {
        if (j.is_number_integer()) {
            int64_t i = j.get<int64_t>();
            v = static_cast<E>(static_cast<U>(i));
            return true;
        }
        if (!j.is_string()) return false;
        std::string text = j.get<std::string>();
        U combined = 0;
        size_t start = 0;
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            while (!part.empty() && part.front() == ' ') part.erase(0, 1);
            while (!part.empty() && part.back() == ' ') part.pop_back();
            bool found = false;
            for (const auto& [value, name] : ZarpoEnumInfo<E>::Members())
                if (part == name) {
                    combined = static_cast<U>(combined | static_cast<U>(value));
                    found = true;
                    break;
                }
            if (!found) throw ZarpoError("Cannot find enum name " + part + " on type " + Tag());
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        v = static_cast<E>(combined);
        return true;
    }
};

// ---------------------------------------------------------------- records

template <class R>
struct ZarpoType<R, std::enable_if_t<ZarpoDetail::Record<R>>> {
    static constexpr bool IsObject = true;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add(R::ZarpoTypeName);
        return t;
    }
    static void WriteMembers(std::string& out, const R& v, ZarpoContext& ctx, bool& first) {
        ZarpoFields f = ZarpoFields::ForWriting(out, first, ctx);
        const_cast<R&>(v).ZarpoMembers(f);  // the writing visitor only reads the fields
    }
    static void Write(std::string& out, const R& v, ZarpoContext& ctx) {
        bool first = true;
        out += '{';
        WriteMembers(out, v, ctx, first);
        out += '}';
    }
    static bool Read(const Engine::Json::Value& j, R& v, ZarpoContext& ctx) {
        if (!j.is_object()) return false;
        ZarpoFields f = ZarpoFields::ForReading(j, ctx);
        v.ZarpoMembers(f);
        return true;
    }
};

// A record held by a shared pointer: the first time an object is written it
// carries "$id" (a decimal text, counted from "1" per serialisation) as its
// first member; every later occurrence of the same object in that text is
// {"$ref":"<id>"}. The reader registers an object under its id before reading
// its members, so references back to an enclosing object (cycles) resolve.
template <class R>
struct ZarpoType<std::shared_ptr<R>, std::enable_if_t<ZarpoDetail::Record<R>>> {
    static constexpr bool IsObject = true;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() { return ZarpoType<R>::Tag(); }
    static void WriteMembers(std::string& out, const std::shared_ptr<R>& v, ZarpoContext& ctx, bool& first) {
        int id = ctx.nextId++;
        ctx.writtenIds.emplace(v.get(), id);
        out += "\"$id\":\"" + std::to_string(id) + "\"";
        first = false;
        ZarpoType<R>::WriteMembers(out, *v, ctx, first);
    }
    static void Write(std::string& out, const std::shared_ptr<R>& v, ZarpoContext& ctx) {
        if (!v) {
            out += "null";
            return;
        }
        if (auto it = ctx.writtenIds.find(v.get()); it != ctx.writtenIds.end()) {
            out += "{\"$ref\":\"" + std::to_string(it->second) + "\"}";
            return;
        }
        bool first = true;
        out += '{';
        WriteMembers(out, v, ctx, first);
        out += '}';
    }
    static bool Read(const Engine::Json::Value& j, std::shared_ptr<R>& v, ZarpoContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_object()) return false;
        if (auto ref = j.find("$ref"); ref != j.end()) {
            if (!ref->is_string()) return false;
            auto it = ctx.readIds.find(ref->get<std::string>());
            if (it == ctx.readIds.end() || *it->second.type != typeid(R)) return false;
            v = std::static_pointer_cast<R>(it->second.object);
            return true;
        }
        auto object = std::make_shared<R>();
        if (auto id = j.find("$id"); id != j.end() && id->is_string())
            ctx.readIds[id->get<std::string>()] = ZarpoContext::Shared{object, &typeid(R)};
        if (!ZarpoType<R>::Read(j, *object, ctx)) return false;
        v = std::move(object);
        return true;
    }
};

// ---------------------------------------------------------------- containers

// Arrays inside a record or a container are plain JSON arrays of their
// elements' plain forms; an array written on its own carries the element tag
// followed by "[]" ({"$content":[1,2],"$type":"System.Int32[]"}).
template <class T>
struct ZarpoType<std::vector<T>> {
    static constexpr bool IsObject = false;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add(ZarpoType<T>::Tag() + "[]");
        return t;
    }
    static void Write(std::string& out, const std::vector<T>& v, ZarpoContext& ctx) {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            ZarpoType<T>::Write(out, static_cast<const T&>(e), ctx);
        }
        out += ']';
    }
    static bool Read(const Engine::Json::Value& j, std::vector<T>& v, ZarpoContext& ctx) {
        if (!j.is_array()) return false;
        std::vector<T> result;
        result.reserve(j.size());
        for (const auto& e : j) {
            T item{};
            if (!ZarpoType<T>::Read(e, item, ctx)) return false;
            result.push_back(std::move(item));
        }
        v = std::move(result);
        return true;
    }
};

template <class K, class V>
struct ZarpoType<std::map<K, V>, std::enable_if_t<std::is_same_v<K, int32_t> || std::is_same_v<K, int64_t>>> {
    static constexpr bool IsObject = false;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add(ZarpoDetail::DictionaryTag<K>(ZarpoType<V>::Tag()));
        return t;
    }
    static void Write(std::string& out, const std::map<K, V>& v, ZarpoContext& ctx) {
        out += '[';
        bool first = true;
        for (const auto& [key, value] : v) {
            if (!first) out += ',';
            first = false;
            out += "{\"Key\":" + std::to_string(key) + ",\"Value\":";
            ZarpoType<V>::Write(out, value, ctx);
            out += '}';
        }
        out += ']';
    }
    static bool Read(const Engine::Json::Value& j, std::map<K, V>& v, ZarpoContext& ctx) {
        if (!j.is_array()) return false;
        std::map<K, V> result;
        for (const auto& e : j) {
            if (!e.is_object() || !e.contains("Key") || !e.contains("Value")) return false;
            K key{};
            V value{};
            if (!ZarpoDetail::ToInteger(e["Key"], key) || !ZarpoType<V>::Read(e["Value"], value, ctx)) return false;
            result[key] = std::move(value);
        }
        v = std::move(result);
        return true;
    }
};

template <class V>
struct ZarpoType<std::map<std::string, V>> {
    static constexpr bool IsObject = true;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() {
        static const std::string t = ZarpoRegistry::Add(ZarpoDetail::DictionaryTag<std::string>(ZarpoType<V>::Tag()));
        return t;
    }
    static void WriteMembers(std::string& out, const std::map<std::string, V>& v, ZarpoContext& ctx, bool& first) {
        for (const auto& [key, value] : v) {
            if (!first) out += ',';
            first = false;
            JsonText::AppendTypedString(out, key);
            out += ':';
            ZarpoType<V>::Write(out, value, ctx);
        }
    }
    static void Write(std::string& out, const std::map<std::string, V>& v, ZarpoContext& ctx) {
        bool first = true;
        out += '{';
        WriteMembers(out, v, ctx, first);
        out += '}';
    }
    static bool Read(const Engine::Json::Value& j, std::map<std::string, V>& v, ZarpoContext& ctx) {
        if (!j.is_object()) return false;
        std::map<std::string, V> result;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (ZarpoDetail::IsReserved(it.key())) continue;
            V value{};
            if (!ZarpoType<V>::Read(it.value(), value, ctx)) return false;
            result[it.key()] = std::move(value);
        }
        v = std::move(result);
        return true;
    }
};

template <class T>
void ZarpoFields::Field(const char* name, T& value) {
    if (out_) {
        if (!*first_) *out_ += ',';
        *first_ = false;
        JsonText::AppendTypedString(*out_, name);
        *out_ += ':';
        ZarpoType<T>::Write(*out_, value, *ctx_);
        return;
    }
    auto it = in_->find(name);
    if (it == in_->end()) return;
    // A member of the wrong kind keeps its default: the value is built as far as possible.
    T read{};
    if (ZarpoType<T>::Read(*it, read, *ctx_)) value = std::move(read);
}

// ---------------------------------------------------------------- documents of objects

// A text-keyed dictionary of the universal object type, in insertion order:
// the form of documents whose values may be of any kind (the camera
// configurations). The values are held as JSON values: a text, true or
// false, a number (a 32-bit float when it is fractional, a 32-bit integer, or
// a 64-bit one beyond that range, otherwise), null, an array of objects or a
// nested dictionary of objects (a JSON object).
//
// Written, each value carries its own tag, as every value declared as the
// universal object type does: {"$content":60.0,"$type":"System.Single"},
// {"$content":[...],"$type":"System.Object[]"}, and a nested dictionary as
// its members followed by "$type". Read, a value may carry such a tag or
// stand as a plain JSON value. This form is closed like the rest of the
// registry: only the tags of the kinds above are read, any other is an error.
struct ZarpoObjectDictionary {
    Engine::Json::Value members = Engine::Json::Value::object();
};

namespace ZarpoDetail {
const std::string& ObjectDictionaryTag();
const std::string& ObjectArrayTag();
// One value of the universal object type, in the written form above.
void WriteObject(std::string& out, const Engine::Json::Value& value);
// One value of the universal object type, tagged or plain; ZarpoError for a
// tag of another kind.
Engine::Json::Value ReadObject(const Engine::Json::Value& in);
}  // namespace ZarpoDetail

template <>
struct ZarpoType<ZarpoObjectDictionary> {
    static constexpr bool IsObject = true;
    static constexpr bool IsNumber = false;
    static const std::string& Tag() { return ZarpoDetail::ObjectDictionaryTag(); }
    static void WriteMembers(std::string& out, const ZarpoObjectDictionary& v, ZarpoContext&, bool& first) {
        if (!v.members.is_object()) return;
        for (auto it = v.members.begin(); it != v.members.end(); ++it) {
            if (!first) out += ',';
            first = false;
            JsonText::AppendTypedString(out, it.key());
            out += ':';
            ZarpoDetail::WriteObject(out, it.value());
        }
    }
    static void Write(std::string& out, const ZarpoObjectDictionary& v, ZarpoContext& ctx) {
        bool first = true;
        out += '{';
        WriteMembers(out, v, ctx, first);
        if (!first) out += ',';
        out += "\"$type\":";
        JsonText::AppendTypedString(out, Tag());
        out += '}';
    }
    static bool Read(const Engine::Json::Value& j, ZarpoObjectDictionary& v, ZarpoContext&) {
        if (!j.is_object()) return false;
        Engine::Json::Value read = ZarpoDetail::ReadObject(j);
        if (!read.is_object()) return false;
        v.members = std::move(read);
        return true;
    }
};

// ---------------------------------------------------------------- flat shared records

// Large graphs of shared records (the road graphs: thousands of points that
// link to each other both ways) are read without recursion, and references
// resolve after the whole text, forward ones included. The reader walks the
// text with its own stack: every object whose first member is "$id" becomes a
// record of its own, and its place in the enclosing value holds
// {"$ref":"<id>"}, so a chain of any length nests no deeper than one record.
struct ZarpoSharedRecord {
    std::string id;
    // The record's "$type", empty when it has none.
    std::string type;
    // The line on which the record's object opens.
    int line = 0;
    // The members besides "$id" and "$type", inner records as references.
    Engine::Json::Value members;
};

struct ZarpoSharedText {
    // The document with its records replaced by references.
    Engine::Json::Value root;
    int rootLine = 1;
    // In the order the records close (inner before outer).
    std::vector<ZarpoSharedRecord> records;
    std::unordered_map<std::string, size_t> byId;
};

class ZarpoSharedRecords {
public:
    // Engine::Json::ParseError ("<source>:<line>:<column>: <reason>") on
    // malformed text; ZarpoError ("<source>:<line>: ...") for an id used by
    // two records. Plain values nest at most Engine::Json::kMaxDepth deep
    // between two records.
    static ZarpoSharedText Read(std::string_view text, std::string_view sourceName);
    // The id of a reference value ({"$ref":"<id>"} and nothing else).
    static bool RefOf(const Engine::Json::Value& value, std::string& id);
    // The written forms: a reference, and the first member of a record.
    static void WriteRef(std::string& out, std::string_view id);
    static void WriteIdMember(std::string& out, std::string_view id);
};

// ---------------------------------------------------------------- the facade

class ZarpoSerializier {
public:
    enum class ReadResult { Value, Null };

    // The value's compact text with its type tag, as written for a value
    // declared as the universal object type.
    template <class T>
    static std::string JSONSerialize(const T& value);

    // The text read as a T. A "$type", when present, must name T's own type
    // or, for numbers, any numeric type (converted); without a tag the text is
    // read as T's plain form. ZarpoError (or Engine::Json::ParseError for
    // malformed text; "No input" for empty text) when it cannot be read.
    template <class T>
    static T JSONDeserialize(std::string_view text, std::string_view sourceName = "<profile value>");

    // The typed profile store's read: the text must carry a known type tag.
    // Null for the text null. Throws as JSONDeserialize.
    template <class T>
    static ReadResult ReadTagged(std::string_view text, T& out);

    static Engine::Json::Value ParseText(std::string_view text);
    // The same, naming the text's source in a parse error.
    static Engine::Json::Value ParseText(std::string_view text, std::string_view sourceName);

private:
    template <class T>
    static void ReadContent(const Engine::Json::Value& doc, const std::string& tag, T& out);
};

template <class T>
std::string ZarpoSerializier::JSONSerialize(const T& value) {
    using Z = ZarpoType<T>;
    ZarpoContext ctx;
    std::string out;
    if constexpr (ZarpoDetail::IsSharedPtr<T>::value) {
        if (!value) return "null";
    }
    if constexpr (Z::IsObject) {
        bool first = true;
        out += '{';
        Z::WriteMembers(out, value, ctx, first);
        if (!first) out += ',';
        out += "\"$type\":";
    } else {
        out += "{\"$content\":";
        Z::Write(out, value, ctx);
        out += ",\"$type\":";
    }
    JsonText::AppendTypedString(out, Z::Tag());
    out += '}';
    return out;
}

template <class T>
void ZarpoSerializier::ReadContent(const Engine::Json::Value& doc, const std::string& tag, T& out) {
    using Z = ZarpoType<T>;
    ZarpoContext ctx;
    bool ok = false;
    if (tag.empty()) {
        ok = Z::Read(doc, out, ctx);
    } else {
        const std::string& own = Z::Tag();  // makes T's own tag known
        if (tag != own && !ZarpoRegistry::IsKnown(tag)) throw ZarpoError("Unknown type " + tag);
        auto content = doc.find("$content");
        const Engine::Json::Value& body = content != doc.end() ? *content : doc;
        if (tag == Z::Tag()) {
            ok = Z::Read(body, out, ctx);
        } else if constexpr (Z::IsNumber) {
            // A number converts between the numeric types (general conversion).
            bool numericTag =
                tag == "System.Int32" || tag == "System.Int64" || tag == "System.Single" || tag == "System.Double";
            if (!numericTag) throw ZarpoError("A " + tag + " cannot be read as " + Z::Tag());
            ok = Z::Read(body, out, ctx);
        } else {
            throw ZarpoError("A " + tag + " cannot be read as " + Z::Tag());
        }
    }
    if (!ok) throw ZarpoError("The text is not a " + Z::Tag());
}

template <class T>
T ZarpoSerializier::JSONDeserialize(std::string_view text, std::string_view sourceName) {
    Engine::Json::Value doc = ParseText(text, sourceName);
    std::string tag;
    if (doc.is_object())
        if (auto t = doc.find("$type"); t != doc.end() && t->is_string()) tag = t->get<std::string>();
    T out{};
    ReadContent(doc, tag, out);
    return out;
}

template <class T>
ZarpoSerializier::ReadResult ZarpoSerializier::ReadTagged(std::string_view text, T& out) {
    Engine::Json::Value doc = ParseText(text);
    if (doc.is_null()) return ReadResult::Null;
    if (!doc.is_object()) throw ZarpoError("The text has no type tag");
    auto t = doc.find("$type");
    if (t == doc.end() || !t->is_string()) throw ZarpoError("The text has no type tag");
    ReadContent(doc, t->get<std::string>(), out);
    return ReadResult::Value;
}

}  // namespace Game::GlobalComponent

// Declares an enumeration's type tag and member names for the serializer.
// Use at global scope: ZARPO_ENUM(Game::Sound::Kind, "Game.Sound.Kind", {Kind::A, "A"}, {Kind::B, "B"});
#define ZARPO_ENUM(E, TAG, ...)                                               \
    template <>                                                               \
    struct Game::GlobalComponent::ZarpoEnumInfo<E> {                          \
        static constexpr const char* Tag = TAG;                               \
        static std::span<const std::pair<E, const char*>> Members() {         \
            static const std::pair<E, const char*> members[] = {__VA_ARGS__}; \
            return members;                                                   \
        }                                                                     \
    }
