#include "platform/json.h"

#include "platform/text.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace Engine::Json {

ParseError::ParseError(std::string source, int line, int column, const std::string& what)
    : std::runtime_error(source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what),
      source_(std::move(source)),
      line_(line),
      column_(column) {}

namespace {

// The parser builds the ordered values itself, in one pass and without
// recursion: the library's own parser looks each key up in the ordered object
// it fills (quadratic in the member count), and it copies nested values when
// such an object grows, which for a deep document overflows the stack.
class Parser {
public:
    Parser(std::string_view text, std::string_view source)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), source_(source) {}

    // Hands the members of a top-level object to `sink` as they complete,
    // instead of keeping them in the value Run returns.
    void SendMembersTo(const MemberSink* sink) { memberSink_ = sink; }

    Value Run() {
        // A byte-order mark written by some editor is not part of the document.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        Value value;
        for (;;) {
            SkipSpace();
            if (!ParseValueOrOpen(value)) continue;  // a container opened: its first member next
            // A value is complete: put it in its container, then close every
            // container that ends right after it.
            for (;;) {
                if (depth_ == 0) {
                    SkipSpace();
                    if (p_ != end_) Fail(p_, "unexpected text after the document");
                    return value;
                }
                Frame& top = frames_[depth_ - 1];
                if (top.isObject && depth_ == 1 && memberSink_)
                    (*memberSink_)(std::move(top.key), std::move(value));
                else if (top.isObject)
                    AddMember(top, std::move(value));
                else
                    top.array.get_ref<Value::array_t&>().push_back(std::move(value));
                SkipSpace();
                if (p_ == end_)
                    Fail(p_, top.isObject ? "unexpected end of input; expected ',' or '}'"
                                          : "unexpected end of input; expected ',' or ']'");
                if (*p_ == ',') {
                    ++p_;
                    if (top.isObject) ReadKey(top);
                    break;
                }
                if (*p_ != (top.isObject ? '}' : ']'))
                    Fail(p_, top.isObject ? "expected ',' or '}'" : "expected ',' or ']'");
                ++p_;
                value = Close(top);
                --depth_;
            }
        }
    }

private:
    struct Frame {
        bool isObject = false;
        Value array;
        // Members gather here (a movable key, unlike the ordered object's) and
        // move into the object once it closes, repeated names resolved then.
        std::vector<std::pair<std::string, Value>> members;
        std::string key;
    };

    // Objects up to this size find repeated names by comparing every pair;
    // larger ones sort their names' hashes (a radix sort: linear, and it walks
    // memory in order, where a hash table would miss the cache on every key).
    static constexpr size_t kPairwiseMembers = 16;

    [[noreturn]] void Fail(const char* at, const std::string& reason) const {
        int line = 1, column = 1;
        for (const char* c = begin_; c < at; ++c) {
            if (*c == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw ParseError(std::string(source_), line, column, reason);
    }

    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // Parses a scalar or an empty container into `out` (true), or opens a
    // container whose first member is next (false).
    bool ParseValueOrOpen(Value& out) {
        if (p_ == end_) Fail(p_, "unexpected end of input; expected a value");
        switch (*p_) {
        case '{':
        case '[': {
            bool object = *p_ == '{';
            if (depth_ >= kMaxDepth)
                Fail(p_, "arrays and objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
            ++p_;
            SkipSpace();
            if (p_ != end_ && *p_ == (object ? '}' : ']')) {
                ++p_;
                out = object ? Value::object() : Value::array();
                return true;
            }
            if (depth_ == frames_.size()) frames_.emplace_back();
            Frame& f = frames_[depth_++];
            f.isObject = object;
            if (object)
                ReadKey(f);
            else
                f.array = Value::array();
            return false;
        }
        case '"': out = ParseString(); return true;
        case 't':
            Literal("true");
            out = true;
            return true;
        case 'f':
            Literal("false");
            out = false;
            return true;
        case 'n':
            Literal("null");
            out = nullptr;
            return true;
        default:
            if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
                out = ParseNumber();
                return true;
            }
            Fail(p_, "expected a value");
        }
    }

    void ReadKey(Frame& f) {
        SkipSpace();
        if (p_ == end_) Fail(p_, "unexpected end of input; expected a member name");
        if (*p_ != '"') Fail(p_, "expected a member name in double quotes");
        f.key = ParseString();
        SkipSpace();
        if (p_ == end_) Fail(p_, "unexpected end of input; expected ':'");
        if (*p_ != ':') Fail(p_, "expected ':' after a member name");
        ++p_;
    }

    void Literal(const char* word) {
        for (const char* w = word; *w; ++w, ++p_)
            if (p_ == end_ || *p_ != *w) Fail(p_, std::string("invalid literal; expected '") + word + "'");
    }

    void AddMember(Frame& f, Value&& value) { f.members.emplace_back(std::move(f.key), std::move(value)); }

    // Marks every later member of a name already seen as dropped, its value
    // moved to the first one: a repeated name keeps its first place and takes
    // its last value.
    void MarkRepeats(Frame& f) {
        auto& m = f.members;
        const size_t n = m.size();
        dropped_.assign(n, false);
        auto merge = [&](size_t first, size_t later) {
            if (dropped_[later] || m[first].first != m[later].first) return;
            m[first].second = std::move(m[later].second);
            dropped_[later] = true;
        };
        if (n <= kPairwiseMembers) {
            for (size_t i = 0; i < n; ++i)
                if (!dropped_[i])
                    for (size_t j = i + 1; j < n; ++j) merge(i, j);
            return;
        }
        // (hash << 32 | index), sorted by the hash alone: a stable radix sort
        // keeps the indexes of equal hashes in document order.
        sorted_.resize(n);
        for (size_t i = 0; i < n; ++i)
            sorted_[i] = (static_cast<uint64_t>(static_cast<uint32_t>(std::hash<std::string>{}(m[i].first))) << 32) |
                         static_cast<uint32_t>(i);
        SortByHash(sorted_, scratch_);
        for (size_t a = 0; a < n;) {
            size_t b = a + 1;
            while (b < n && (sorted_[b] >> 32) == (sorted_[a] >> 32)) ++b;
            for (size_t i = a; i + 1 < b; ++i) {
                size_t first = static_cast<uint32_t>(sorted_[i]);
                if (dropped_[first]) continue;
                for (size_t j = i + 1; j < b; ++j) merge(first, static_cast<uint32_t>(sorted_[j]));
            }
            a = b;
        }
    }

    Value Close(Frame& f) {
        if (!f.isObject) return std::move(f.array);
        MarkRepeats(f);
        size_t kept = 0;
        for (size_t i = 0; i < f.members.size(); ++i) kept += dropped_[i] ? 0 : 1;
        Value object = Value::object();
        auto& members = static_cast<Value::object_t::Container&>(object.get_ref<Value::object_t&>());
        members.reserve(kept);
        for (size_t i = 0; i < f.members.size(); ++i)
            if (!dropped_[i]) members.emplace_back(std::move(f.members[i].first), std::move(f.members[i].second));
        f.members.clear();
        return object;
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    unsigned Hex4() {
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            int d = p_ == end_ ? -1 : HexDigit(*p_);
            if (d < 0) Fail(p_, "a \\u escape needs four hexadecimal digits");
            unit = unit * 16 + static_cast<unsigned>(d);
        }
        return unit;
    }

    // The length of the UTF-8 sequence at p_ (RFC 3629: no overlong forms, no
    // surrogates, nothing above U+10FFFF); fails at the first byte that breaks it.
    size_t Utf8Sequence() {
        auto byte = [this](size_t i) { return static_cast<unsigned char>(p_[i]); };
        unsigned char b = byte(0);
        size_t length;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            Fail(p_, "invalid UTF-8 byte in a string");
        }
        for (size_t i = 1; i < length; ++i) {
            if (p_ + i >= end_) Fail(p_ + i, "unexpected end of input inside a UTF-8 sequence");
            unsigned char c = byte(i);
            if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) Fail(p_ + i, "invalid UTF-8 byte in a string");
        }
        return length;
    }

    std::string ParseString() {
        ++p_;  // the opening quote
        std::string out;
        for (;;) {
            const char* run = p_;
            while (p_ != end_) {
                unsigned char c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            out.append(run, static_cast<size_t>(p_ - run));
            if (p_ == end_) Fail(p_, "unexpected end of input inside a string");
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return out;
            }
            if (c < 0x20) Fail(p_, "control characters must be escaped inside a string");
            if (c >= 0x80) {
                size_t n = Utf8Sequence();
                out.append(p_, n);
                p_ += n;
                continue;
            }
            // A backslash.
            ++p_;
            if (p_ == end_) Fail(p_, "unexpected end of input inside a string");
            char e = *p_++;
            switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                const char* at = p_ - 2;
                unsigned unit = Hex4();
                if (unit >= 0xDC00 && unit <= 0xDFFF) Fail(at, "a low surrogate without a high one before it");
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                        Fail(p_, "a high surrogate must be followed by a \\u escape of a low one");
                    p_ += 2;
                    unsigned second = Hex4();
                    if (second < 0xDC00 || second > 0xDFFF)
                        Fail(p_ - 6, "a high surrogate must be followed by a \\u escape of a low one");
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
                }
                TextFormat::AppendUtf8(out, unit);
                break;
            }
            default: Fail(p_ - 1, "forbidden character after backslash");
            }
        }
    }

    Value ParseNumber() {
        const char* start = p_;
        bool negative = *p_ == '-';
        if (negative) ++p_;
        auto digit = [this] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
        if (!digit()) Fail(p_, "a number needs a digit here");
        // Integer digits, accumulated while they fit.
        uint64_t magnitude = 0;
        bool fits = true;
        int64_t integerDigits = 0;  // significant ones, for the range of a fraction
        if (*p_ == '0') {
            ++p_;
        } else {
            while (digit()) {
                unsigned d = static_cast<unsigned>(*p_ - '0');
                if (magnitude > (UINT64_MAX - d) / 10) fits = false;
                if (fits) magnitude = magnitude * 10 + d;
                ++integerDigits;
                ++p_;
            }
        }
        bool integer = true;
        int64_t leadingFractionZeros = 0;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (!digit()) Fail(p_, "a number needs a digit after the point");
            bool significant = integerDigits > 0;
            while (digit()) {
                if (!significant && *p_ == '0')
                    ++leadingFractionZeros;
                else
                    significant = true;
                ++p_;
            }
        }
        int64_t exponent = 0;
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            bool negativeExponent = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) negativeExponent = *p_++ == '-';
            if (!digit()) Fail(p_, "a number needs a digit in its exponent");
            while (digit()) {
                if (exponent < 1000000000) exponent = exponent * 10 + (*p_ - '0');
                ++p_;
            }
            if (negativeExponent) exponent = -exponent;
        }
        if (integer && fits) {
            if (!negative) return Value(static_cast<uint64_t>(magnitude));
            if (magnitude <= static_cast<uint64_t>(INT64_MAX)) return Value(-static_cast<int64_t>(magnitude));
            if (magnitude == static_cast<uint64_t>(INT64_MAX) + 1) return Value(INT64_MIN);
        }
        double d = 0;
        auto [end, ec] = std::from_chars(start, p_, d);
        if (ec == std::errc::result_out_of_range) {
            // Beyond the double range at either end: a value of ten to a power
            // above zero is too large; below it, it is a zero.
            int64_t decimal = exponent + (integerDigits > 0 ? integerDigits : -leadingFractionZeros);
            if (decimal > 0) Fail(start, "number out of range: " + std::string(start, p_));
            d = negative ? -0.0 : 0.0;
        } else if (ec != std::errc() || end != p_) {
            Fail(start, "invalid number");
        }
        return Value(d);
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::string_view source_;
    std::vector<Frame> frames_;
    size_t depth_ = 0;
    const MemberSink* memberSink_ = nullptr;
    // Scratch of MarkRepeats, kept for the next object.
    std::vector<uint64_t> sorted_, scratch_;
    std::vector<bool> dropped_;
};

}  // namespace

void SortByHash(std::vector<uint64_t>& keys, std::vector<uint64_t>& scratch) {
    scratch.resize(keys.size());
    constexpr int kBits = 11;
    constexpr size_t kBuckets = size_t{1} << kBits;
    for (int shift = 32; shift < 64; shift += kBits) {
        size_t count[kBuckets + 1] = {};
        for (uint64_t v : keys) ++count[((v >> shift) & (kBuckets - 1)) + 1];
        for (size_t b = 1; b <= kBuckets; ++b) count[b] += count[b - 1];
        for (uint64_t v : keys) scratch[count[(v >> shift) & (kBuckets - 1)]++] = v;
        keys.swap(scratch);
    }
}

Value Parse(std::string_view text, std::string_view sourceName) { return Parser(text, sourceName).Run(); }

std::optional<Value> ParseMembers(std::string_view text, std::string_view sourceName, const MemberSink& member) {
    Parser parser(text, sourceName);
    parser.SendMembersTo(&member);
    Value value = parser.Run();
    if (value.is_object()) return std::nullopt;
    return value;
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

std::optional<int64_t> IntegerIn(const Value& v, int64_t min, int64_t max) {
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (max < 0 || u > static_cast<uint64_t>(max) || static_cast<int64_t>(u) < min) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < min || i > max) return std::nullopt;
        return i;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Compared as doubles before any conversion: the cast is undefined outside.
        if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(min) || d > static_cast<double>(max))
            return std::nullopt;
        if (d >= 9223372036854775807.0) return std::nullopt;  // 2^63 itself does not fit
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

std::optional<float> FloatIn(const Value& v) {
    if (v.is_number_unsigned()) return static_cast<float>(v.get<uint64_t>());
    if (v.is_number_integer()) return static_cast<float>(v.get<int64_t>());
    if (!v.is_number_float()) return std::nullopt;
    float f = ToFloat(v.get<double>());
    if (!std::isfinite(f)) return std::nullopt;
    return f;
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
    auto i = IntegerIn(v, INT_MIN, INT_MAX);
    if (!i) return std::nullopt;
    return static_cast<int>(*i);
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
