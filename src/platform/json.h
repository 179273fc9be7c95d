// JSON documents: parsing with ordered objects, integers told apart from
// fractional numbers, and errors that name the source, line and column.
// The save file's and the profile store's exact writers are the game's own
// code; this header parses and offers the plain writers that scenes and tools need.
#pragma once

#include "platform/math.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Json {

using Value = nlohmann::ordered_json;

class ParseError : public std::runtime_error {
public:
    ParseError(std::string source, int line, int column, const std::string& what);
    const std::string& Source() const { return source_; }
    int Line() const { return line_; }
    int Column() const { return column_; }

private:
    std::string source_;
    int line_;
    int column_;
};

// The deepest nesting of arrays and objects that a document may have. Deeper
// text is a parse error: walking or copying a value recurses once a level, so
// without a bound a hostile file could overflow the stack.
inline constexpr size_t kMaxDepth = 512;

// Throws ParseError ("<source>:<line>:<column>: <reason>") on malformed text,
// on nesting beyond kMaxDepth and on a number beyond the double range. Time
// and memory are linear in the text. Members keep their document order; a
// repeated name keeps its first place and takes its last value. Integers
// without fraction or exponent are unsigned when not negative, signed when
// negative, and fractional numbers when beyond 64 bits.
Value Parse(std::string_view text, std::string_view sourceName = "<text>");

// The same parse for a document that is one large object (a save file): its
// members go to `member` in document order as each completes, and are not
// kept, so that the caller builds its own table without a copy in between.
// A repeated name reaches `member` again. Throws as Parse. When the document
// is not an object, nothing is sent and its value is returned.
using MemberSink = std::function<void(std::string&& name, Value&& value)>;
std::optional<Value> ParseMembers(std::string_view text, std::string_view sourceName, const MemberSink& member);

// Sorts keys of the form (32-bit hash << 32 | index) by their hash, stably, in
// linear time (a radix sort that walks memory in order); `scratch` is reused
// storage. Large name tables find their repeated names with it: a hash table
// filled one name at a time misses the cache on every name.
void SortByHash(std::vector<uint64_t>& keys, std::vector<uint64_t>& scratch);

// The same parse for text from outside (remote documents, save files) read
// inside callbacks, where an exception must not escape: an empty result on
// malformed text, with the ParseError's message in *error when one is given.
std::optional<Value> TryParse(std::string_view text, std::string* error = nullptr,
                              std::string_view sourceName = "<text>");

// Plain writers: compact (indent < 0) or indented by the given number of spaces.
std::string Dump(const Value& value, int indent = -1);

// A field that a strict reader could not read: missing, or of the wrong kind.
class FieldError : public std::runtime_error {
public:
    FieldError(std::string field, const std::string& what);
    const std::string& Field() const { return field_; }

private:
    std::string field_;
};

// Typed field readers for content. The lenient forms give the default when the
// object is not an object, or the field is missing, null or of the wrong kind;
// they never throw. The Require forms throw FieldError naming the field.
//
// Kinds: a float reads any number (a double outside the float range rounds to
// the nearest float as IEEE rounding does, so 3.4028235E+38 reads as FLT_MAX);
// an int reads an integer in the int range, or a fractional number with no
// fraction; a bool reads only true/false; a string only a string; a Vector3 an
// array [x, y, z]; a rotation an array of Euler angles [x, y, z] in degrees; a
// Color an array [r, g, b, a].
float ReadFloat(const Value& object, std::string_view name, float fallback = 0);
int ReadInt(const Value& object, std::string_view name, int fallback = 0);
bool ReadBool(const Value& object, std::string_view name, bool fallback = false);
std::string ReadString(const Value& object, std::string_view name, std::string_view fallback = {});
Vector3 ReadVector3(const Value& object, std::string_view name, Vector3 fallback = {});
Quaternion ReadEuler(const Value& object, std::string_view name, Quaternion fallback = Quaternion::Identity());
Color ReadColor(const Value& object, std::string_view name, Color fallback = {});

float RequireFloat(const Value& object, std::string_view name);
int RequireInt(const Value& object, std::string_view name);
bool RequireBool(const Value& object, std::string_view name);
std::string RequireString(const Value& object, std::string_view name);
Vector3 RequireVector3(const Value& object, std::string_view name);
Quaternion RequireEuler(const Value& object, std::string_view name);
Color RequireColor(const Value& object, std::string_view name);

// A number of a document as an integer within [min, max]: none when it is
// not a number, has a fraction, or lies outside (never a wrapped value).
std::optional<int64_t> IntegerIn(const Value& value, int64_t min, int64_t max);
// A number of a document as a float: none when it is not a number or its
// magnitude lies beyond the float range.
std::optional<float> FloatIn(const Value& value);

// A JSON number as a float without undefined behaviour for values beyond the
// float range: IEEE round-to-nearest, so only values past FLT_MAX's half-unit
// become infinite.
float ToFloat(double value);

}  // namespace Engine::Json
