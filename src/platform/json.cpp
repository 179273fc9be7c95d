#include "platform/json.h"

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace Engine::Json {

ParseError::ParseError(std::string source, int line, int column, const std::string& what)
    : std::runtime_error(source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what),
      source_(std::move(source)),
      line_(line),
      column_(column) {}

Value Parse(std::string_view text, std::string_view sourceName) {
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // The library reports a byte offset (one past the offending byte); count
        // lines and columns from it so that content authors can find the fault.
        size_t offset = e.byte == 0 ? 0 : e.byte - 1;
        if (offset > text.size()) offset = text.size();
        int line = 1, column = 1;
        for (size_t i = 0; i < offset; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string reason = e.what();
        // Drop the library's own prefix ("[json.exception.parse_error.101] parse error
        // at line 1, column 8: "); the first ": " ends it, later ones belong to the reason.
        auto pos = reason.find(": ");
        if (pos != std::string::npos) reason = reason.substr(pos + 2);
        throw ParseError(std::string(sourceName), line, column, reason);
    }
}

std::optional<Value> TryParse(std::string_view text, std::string* error, std::string_view sourceName) {
    try {
        return Parse(text, sourceName);
    } catch (const std::exception& e) {
        // ParseError above, and whatever else the library may raise while
        // building the tree (it raises nothing but parse errors today).
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::string Dump(const Value& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

FieldError::FieldError(std::string field, const std::string& what)
    : std::runtime_error(what), field_(std::move(field)) {}

float ToFloat(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    double magnitude = std::fabs(value);
    if (magnitude <= FLT_MAX) return static_cast<float>(value);
    // Between FLT_MAX and FLT_MAX plus half its unit (2^103) a correctly
    // rounded conversion gives FLT_MAX; past it, infinity. The cast itself is
    // undefined out of range, so the two cases are spelt out.
    const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    float sign = value < 0 ? -1.0f : 1.0f;
    if (magnitude < limit) return sign * FLT_MAX;
    return sign * std::numeric_limits<float>::infinity();
}

namespace {

// Each converter gives the value, or nothing when the JSON has the wrong kind.
std::optional<float> AsFloat(const Value& v) {
    if (!v.is_number()) return std::nullopt;
    if (v.is_number_integer()) {
        // Integers convert exactly enough; keep the signed/unsigned forms apart
        // so that large unsigned values do not wrap.
        if (v.is_number_unsigned()) return static_cast<float>(v.get<uint64_t>());
        return static_cast<float>(v.get<int64_t>());
    }
    return ToFloat(v.get<double>());
}

std::optional<int> AsInt(const Value& v) {
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX) return std::nullopt;
        return static_cast<int>(d);
    }
    return std::nullopt;
}

std::optional<bool> AsBool(const Value& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

std::optional<std::string> AsString(const Value& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

template <size_t N>
std::optional<std::array<float, N>> AsFloats(const Value& v) {
    if (!v.is_array() || v.size() != N) return std::nullopt;
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) {
        auto f = AsFloat(v[i]);
        if (!f) return std::nullopt;
        out[i] = *f;
    }
    return out;
}

std::optional<Vector3> AsVector3(const Value& v) {
    auto a = AsFloats<3>(v);
    if (!a) return std::nullopt;
    return Vector3((*a)[0], (*a)[1], (*a)[2]);
}

std::optional<Quaternion> AsEuler(const Value& v) {
    auto e = AsVector3(v);
    if (!e) return std::nullopt;
    return Quaternion::Euler(*e);
}

std::optional<Color> AsColor(const Value& v) {
    auto a = AsFloats<4>(v);
    if (!a) return std::nullopt;
    return Color((*a)[0], (*a)[1], (*a)[2], (*a)[3]);
}

const Value* Find(const Value& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

template <typename T, typename Convert>
T Lenient(const Value& object, std::string_view name, T fallback, Convert convert) {
    const Value* v = Find(object, name);
    if (!v) return fallback;
    auto out = convert(*v);
    return out ? std::move(*out) : std::move(fallback);
}

template <typename Convert>
auto Strict(const Value& object, std::string_view name, const char* kind, Convert convert) {
    std::string field(name);
    if (!object.is_object()) throw FieldError(field, "field \"" + field + "\": not inside an object");
    const Value* v = Find(object, name);
    if (!v) throw FieldError(field, "missing field \"" + field + "\"");
    auto out = convert(*v);
    if (!out) throw FieldError(field, "field \"" + field + "\": expected " + kind);
    return std::move(*out);
}

}  // namespace

float ReadFloat(const Value& o, std::string_view n, float d) { return Lenient(o, n, d, AsFloat); }
int ReadInt(const Value& o, std::string_view n, int d) { return Lenient(o, n, d, AsInt); }
bool ReadBool(const Value& o, std::string_view n, bool d) { return Lenient(o, n, d, AsBool); }
std::string ReadString(const Value& o, std::string_view n, std::string_view d) {
    return Lenient(o, n, std::string(d), AsString);
}
Vector3 ReadVector3(const Value& o, std::string_view n, Vector3 d) { return Lenient(o, n, d, AsVector3); }
Quaternion ReadEuler(const Value& o, std::string_view n, Quaternion d) { return Lenient(o, n, d, AsEuler); }
Color ReadColor(const Value& o, std::string_view n, Color d) { return Lenient(o, n, d, AsColor); }

float RequireFloat(const Value& o, std::string_view n) { return Strict(o, n, "a number", AsFloat); }
int RequireInt(const Value& o, std::string_view n) { return Strict(o, n, "an integer", AsInt); }
bool RequireBool(const Value& o, std::string_view n) { return Strict(o, n, "true or false", AsBool); }
std::string RequireString(const Value& o, std::string_view n) { return Strict(o, n, "a string", AsString); }
Vector3 RequireVector3(const Value& o, std::string_view n) { return Strict(o, n, "[x, y, z]", AsVector3); }
Quaternion RequireEuler(const Value& o, std::string_view n) { return Strict(o, n, "Euler angles [x, y, z]", AsEuler); }
Color RequireColor(const Value& o, std::string_view n) { return Strict(o, n, "a colour [r, g, b, a]", AsColor); }

}  // namespace Engine::Json
