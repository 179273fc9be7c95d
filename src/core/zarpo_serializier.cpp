/*
 * Converts between JSON text and typed values wherever no template is needed: numbers, dates,
 * universal values that carry their own tags, and graphs of shared records. Universal values are
 * written and read recursively through the parsed tree. Shared records are read straight from the
 * text with an explicit stack, each finished record moving to a flat list and leaving a reference
 * in its place. The set of known tags is process-wide state, shared with the header's templates,
 * which add to it as their types are first used. Low-level readers return false and let the caller
 * word the error; the others throw.
 */
#include "core/zarpo_serializier.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace Game::GlobalComponent {

namespace {
// The set lives inside the function so that it is built on first call, even when a static
// initialiser elsewhere registers a tag first. The transparent comparison lets IsKnown look up a
// string_view without building a string.
std::set<std::string, std::less<>>& Known() {
    static std::set<std::string, std::less<>> known = {"System.Boolean", "System.Int32",  "System.Int64",
                                                       "System.Single",  "System.Double", "System.String",
                                                       "System.DateTime"};
    return known;
}
}  // namespace

bool ZarpoRegistry::IsKnown(std::string_view tag) { return Known().find(tag) != Known().end(); }

// Adding a tag twice returns the entry already there. Set nodes do not move, so the returned
// reference stays valid as more tags are added.
const std::string& ZarpoRegistry::Add(std::string tag) { return *Known().insert(std::move(tag)).first; }

Engine::Json::Value ZarpoSerializier::ParseText(std::string_view text) { return ParseText(text, "<profile value>"); }

Engine::Json::Value ZarpoSerializier::ParseText(std::string_view text, std::string_view sourceName) {
    // An empty text never enters the loop and so counts as blank, giving "No input" instead of a
    // parser error.
    bool blank = true;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') blank = false;
    if (blank) throw ZarpoError("No input");
    return Engine::Json::Parse(JsonText::NormalizeTypedEscapes(text), sourceName);
}

namespace ZarpoDetail {

// Integers are accepted as well, so 5 reads as 5.0. The three texts must match exactly, and `out`
// is left alone on failure.
bool ReadDouble(const Engine::Json::Value& j, double& out) {
    if (j.is_number()) {
        out = j.get<double>();
        return true;
    }
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "Infinity")
            out = std::numeric_limits<double>::infinity();
        else if (s == "-Infinity")
            out = -std::numeric_limits<double>::infinity();
        else if (s == "NaN")
            out = std::numeric_limits<double>::quiet_NaN();
        else
            return false;
        return true;
    }
    return false;
}

// The suffix carries the kind: "Z" for UTC, an offset for local time, nothing for unspecified.
// ReadDateTime relies on this to restore it. The fraction is the ticks within the second,
// zero-padded to seven digits, so half a second is written ".5000000".
void WriteDateTime(std::string& out, const Engine::DateTime& v) {
    using Engine::TimeSpan;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld", v.Year(), v.Month(), v.Day(), v.Hour(),
                  v.Minute(), v.Second(), static_cast<long long>(v.Ticks() % TimeSpan::TicksPerSecond));
    std::string text = buffer;
    if (v.Kind() == Engine::DateTimeKind::Utc) {
        text += 'Z';
    } else if (v.Kind() == Engine::DateTimeKind::Local) {
        // The offset is asked for the written instant, not for the present moment, since it can
        // differ between seasons. The sign is printed separately and both parts use the absolute
        // value: -210 minutes gives "-03:30".
        int64_t minutes = Engine::WallClock::UtcOffset(v.ToUniversalTime()).Ticks() / TimeSpan::TicksPerMinute;
        std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld", minutes < 0 ? '-' : '+',
                      static_cast<long long>(std::llabs(minutes) / 60),
                      static_cast<long long>(std::llabs(minutes) % 60));
        text += buffer;
    }
    JsonText::AppendTypedString(out, text);
}

namespace {
// Reads exactly `count` digits starting at `at`. The length is checked before any character is
// touched, so callers may pass a position past the end; after a failure `out` may hold a partial
// number.
bool Digits(const std::string& s, size_t at, size_t count, int& out) {
    if (at + count > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}
}  // namespace

// "yyyy-MM-ddTHH:mm:ss" with an optional fraction of up to seven digits and an
// optional "Z" or offset; a space may stand for the "T".
bool ReadDateTime(const Engine::Json::Value& j, Engine::DateTime& out) {
    using Engine::TimeSpan;
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    int y, mo, d, h = 0, mi = 0, se = 0;
    // The order of the tests matters: the length check must come before s[4] and s[7] are indexed.
    if (!Digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
        !Digits(s, 8, 2, d))
        return false;
    // Ten characters is the length of "yyyy-MM-dd". A date without a time part is accepted and
    // keeps the zero hour, minute and second set above.
    size_t at = 10;
    if (at < s.size() && (s[at] == 'T' || s[at] == ' ')) {
        // The nine characters are the separator plus "HH:mm:ss"; the length test again precedes
        // the indexing of both colons.
        if (!Digits(s, at + 1, 2, h) || s.size() < at + 9 || s[at + 3] != ':' || !Digits(s, at + 4, 2, mi) ||
            s[at + 6] != ':' || !Digits(s, at + 7, 2, se))
            return false;
        at += 9;
    }
    int64_t fraction = 0;
    if (at < s.size() && s[at] == '.') {
        size_t digits = 0;
        ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            // Digits after the seventh are consumed but dropped, so the fraction is cut, not
            // rounded: ".12345678" gives 1234567 ticks.
            if (digits < 7) {
                fraction = fraction * 10 + (s[at] - '0');
                ++digits;
            }
            ++at;
        }
        if (digits == 0) return false;
        // Scales a short fraction up to ticks: ".5" is read as 5 and becomes 5000000 after six
        // multiplications.
        for (; digits < 7; ++digits) fraction *= 10;
    }
    // Digits checks the form alone; whether the numbers make a real date is decided here.
    auto date = Engine::DateTime::TryCreate(y, mo, d, h, mi, se);
    if (!date) return false;
    int64_t ticks = date->Ticks() + fraction;
    if (at == s.size()) {
        out = Engine::DateTime(ticks, Engine::DateTimeKind::Unspecified);
        return true;
    }
    if (s[at] == 'Z' && at + 1 == s.size()) {
        out = Engine::DateTime(ticks, Engine::DateTimeKind::Utc);
        return true;
    }
    int oh, om;
    // The exact length of six, as in "+03:00", rejects trailing text and also guards the indexing
    // of the colon.
    if ((s[at] != '+' && s[at] != '-') || s.size() != at + 6 || !Digits(s, at + 1, 2, oh) || s[at + 3] != ':' ||
        !Digits(s, at + 4, 2, om))
        return false;
    // An offset is how far the written clock is ahead of UTC, so it is subtracted: 12:00 with
    // "+03:00" is 180 minutes ahead and becomes 09:00 UTC. The result is then turned into this
    // machine's local time, so the written offset itself is not kept.
    int64_t offset = (oh * 60 + om) * TimeSpan::TicksPerMinute * (s[at] == '-' ? -1 : 1);
    out = Engine::DateTime(ticks - offset, Engine::DateTimeKind::Utc).ToLocalTime();
    return true;
}

// ---------------------------------------------------------------- documents of objects

const std::string& ObjectDictionaryTag() {
    // Builds and registers the tag once, on first use:
    // "System.Collections.Generic.Dictionary`2[[System.String],[System.Object]]".
    static const std::string t = ZarpoRegistry::Add(DictionaryTag<std::string>("System.Object"));
    return t;
}

const std::string& ObjectArrayTag() {
    static const std::string t = ZarpoRegistry::Add("System.Object[]");
    return t;
}

namespace {

// `content` is appended as it stands and must already be valid JSON text; the tag alone is quoted
// and escaped here.
void WriteTagged(std::string& out, std::string_view content, std::string_view tag) {
    out += "{\"$content\":";
    out += content;
    out += ",\"$type\":";
    JsonText::AppendTypedString(out, tag);
    out += '}';
}

}  // namespace

// Picks the tag from the JSON kind of the value, so the number 60.0 is written as a Single
// although it is whole. Null is written bare, without a tag. Nested dictionaries come back here
// through ZarpoType<ZarpoObjectDictionary>. The context exists to satisfy the Write signatures, as
// this form has no shared ids.
void WriteObject(std::string& out, const Engine::Json::Value& v) {
    ZarpoContext ctx;
    switch (v.type()) {
    case Engine::Json::Value::value_t::boolean:
        WriteTagged(out, v.get<bool>() ? "true" : "false", "System.Boolean");
        return;
    case Engine::Json::Value::value_t::number_integer:
    case Engine::Json::Value::value_t::number_unsigned: {
        int64_t i = 0;
        if (!ToInteger(v, i)) {  // beyond the 64-bit range: only a float holds it
            std::string text;
            ZarpoType<double>::Write(text, v.get<double>(), ctx);
            // The narrowest integer tag that fits is chosen next: 7 becomes an Int32, while
            // 3000000000 is above 2147483647 and becomes an Int64.
            WriteTagged(out, text, "System.Double");
        } else if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
            WriteTagged(out, std::to_string(i), "System.Int32");
        } else {
            WriteTagged(out, std::to_string(i), "System.Int64");
        }
        return;
    }
    case Engine::Json::Value::value_t::number_float: {
        std::string text;
        // A fractional number is narrowed to a 32-bit float, so digits beyond float precision are
        // lost in writing.
        ZarpoType<float>::Write(text, Engine::Json::ToFloat(v.get<double>()), ctx);
        WriteTagged(out, text, "System.Single");
        return;
    }
    case Engine::Json::Value::value_t::string: {
        std::string text;
        JsonText::AppendTypedString(text, v.get_ref<const std::string&>());
        WriteTagged(out, text, "System.String");
        return;
    }
    // The array is tagged and so is each element that is not null: [1] becomes
    // {"$content":[{"$content":1,"$type":"System.Int32"}],"$type":"System.Object[]"}.
    case Engine::Json::Value::value_t::array: {
        out += "{\"$content\":[";
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            WriteObject(out, e);
        }
        out += "],\"$type\":";
        JsonText::AppendTypedString(out, ObjectArrayTag());
        out += '}';
        return;
    }
    case Engine::Json::Value::value_t::object: {
        ZarpoObjectDictionary nested{v};
        ZarpoType<ZarpoObjectDictionary>::Write(out, nested, ctx);
        return;
    }
    default: out += "null"; return;
    }
}

// The reverse of WriteObject: returns the value with its tags removed at every level, and throws
// ZarpoError when a tag and its content disagree.
Engine::Json::Value ReadObject(const Engine::Json::Value& in) {
    using Engine::Json::Value;
    if (in.is_array()) {
        Value out = Value::array();
        for (const auto& e : in) out.push_back(ReadObject(e));
        return out;
    }
    if (!in.is_object()) return in;  // a plain value stands for itself
    auto tagged = in.find("$type");
    std::string tag;
    if (tagged != in.end()) {
        if (!tagged->is_string()) throw ZarpoError("A type tag must be a text");
        tag = tagged->get<std::string>();
    }
    // An object without a tag, or with an empty one, is taken as a dictionary. Reserved names such
    // as "$type" and "$id" are dropped from it, so they cannot serve as keys of the document.
    if (tag.empty() || tag == ObjectDictionaryTag()) {
        Value out = Value::object();
        for (auto it = in.begin(); it != in.end(); ++it)
            if (!IsReserved(it.key())) out[it.key()] = ReadObject(it.value());
        return out;
    }
    auto content = in.find("$content");
    if (content == in.end()) throw ZarpoError("A " + tag + " has no $content");
    const Value& c = *content;
    if (tag == ObjectArrayTag()) {
        if (!c.is_array()) throw ZarpoError("The text is not a " + tag);
        // The content is known to be an array here, so this call takes the array branch above and
        // reads the elements one by one.
        return ReadObject(c);
    }
    if (tag == "System.Boolean" || tag == "System.String") {
        if (tag == "System.Boolean" ? !c.is_boolean() : !c.is_string()) throw ZarpoError("The text is not a " + tag);
        return c;
    }
    if (tag == "System.Int32") {
        int32_t n = 0;
        // ToInteger rounds a fractional number to the nearest integer and refuses one outside the
        // target range, so 3000000000 tagged as an Int32 is an error.
        if (!ToInteger(c, n)) throw ZarpoError("The text is not a " + tag);
        return Value(n);
    }
    if (tag == "System.Int64") {
        int64_t n = 0;
        if (!ToInteger(c, n)) throw ZarpoError("The text is not a " + tag);
        return Value(n);
    }
    if (tag == "System.Single" || tag == "System.Double") {
        double d = 0;
        if (!ReadDouble(c, d)) throw ZarpoError("The text is not a " + tag);
        // A Single passes through float and back, so 0.1 yields the double nearest to the float
        // 0.1, not the double 0.1.
        return Value(tag == "System.Single" ? static_cast<double>(Engine::Json::ToFloat(d)) : d);
    }
    // Being in the registry is not enough: "System.DateTime" is a known tag, yet it is refused
    // here because this form has no such kind.
    throw ZarpoError("Unknown type " + tag);
}

}  // namespace ZarpoDetail
}  // namespace Game::GlobalComponent

// ---------------------------------------------------------------- flat shared records

namespace Game::GlobalComponent {
namespace {

// Reads one text per instance, since the position, stack and root are used up by Read. Both views
// must outlive the reader.
class SharedRecordReader {
public:
    SharedRecordReader(std::string_view text, std::string_view source) : text_(text), source_(source) {}

    // Alternates between two states: with `needValue` set a value must start here, otherwise one
    // has just ended and a comma or closing bracket must follow. For {"$id":"a","n":{"$id":"b"}},
    // "b" closes first and becomes records[0], "n" receives {"$ref":"b"}, then "a" becomes
    // records[1] and the root is {"$ref":"a"}.
    ZarpoSharedText Read() {
        ZarpoSharedText out;
        SkipSpace();
        out.rootLine = line_;
        bool needValue = true;
        for (;;) {
            if (needValue) {
                SkipSpace();
                if (pos_ >= text_.size()) Fail("unexpected end of text");
                char c = text_[pos_];
                if (c == '{' || c == '[') {
                    Open(c == '{');
                    SkipSpace();
                    // An empty container has to be recognised right after its opening bracket. A
                    // closing bracket after a comma, as in "[1,]", therefore still fails as a
                    // missing value.
                    if (pos_ < text_.size() && text_[pos_] == (c == '{' ? '}' : ']')) {
                        ++pos_;
                        Close(out);
                        needValue = false;
                    } else if (c == '{') {
                        ReadKey();
                    }
                    // `needValue` stays set after a non-empty opening: the next value is the first
                    // element, or the member whose key was just read.
                    continue;
                }
                Deliver(ReadScalar(), out);
                needValue = false;
                continue;
            }
            // A value has ended and nothing is open, so it was the root.
            if (stack_.empty()) break;
            SkipSpace();
            if (pos_ >= text_.size()) Fail("unexpected end of text");
            Frame& f = stack_.back();
            char c = text_[pos_];
            if (c == ',') {
                ++pos_;
                if (f.isObject) ReadKey();
                needValue = true;
            } else if (c == (f.isObject ? '}' : ']')) {
                ++pos_;
                Close(out);
            } else {
                Fail(f.isObject ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
        SkipSpace();
        if (pos_ != text_.size()) Fail("unexpected text after the document");
        out.root = std::move(root_);
        return out;
    }

private:
    // One object or array still open. `key` holds the member name waiting for its value, and
    // `empty` tells whether "$id" would still be the first member.
    struct Frame {
        Engine::Json::Value value;
        std::string key;
        std::string id, type;
        bool isObject = false;
        bool isRecord = false;
        bool empty = true;
        int line = 0;
        // Plain levels since the nearest record (or the document).
        size_t depth = 0;
    };

    [[noreturn]] void Fail(const std::string& why) const {
        // Lines and columns count from 1, and columns count bytes.
        throw Engine::Json::ParseError(std::string(source_), line_, static_cast<int>(pos_ - lineStart_) + 1, why);
    }

    // The one place where lines are counted. That is enough because ReadString refuses a raw
    // newline inside a plain stretch of string.
    void SkipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                lineStart_ = pos_ + 1;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                break;
            }
            ++pos_;
        }
    }

    void Open(bool isObject) {
        Frame f;
        f.isObject = isObject;
        f.line = line_;
        f.value = isObject ? Engine::Json::Value::object() : Engine::Json::Value::array();
        // An object counts as a level until its "$id" resets it: a record inside a record opens at
        // depth 1 and drops to 0, so long chains of records never reach the limit.
        f.depth = stack_.empty() ? 1 : stack_.back().depth + 1;
        if (f.depth > Engine::Json::kMaxDepth) Fail("nesting too deep");
        ++pos_;
        stack_.push_back(std::move(f));
    }

    void ReadKey() {
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '"') Fail("expected a member name");
        stack_.back().key = ReadString();
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != ':') Fail("expected ':'");
        ++pos_;
    }

    // Puts a finished value into the innermost open container, or makes it the root. A repeated
    // member name overwrites the earlier value.
    void Deliver(Engine::Json::Value&& v, ZarpoSharedText&) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return;
        }
        Frame& f = stack_.back();
        if (!f.isObject) {
            f.value.push_back(std::move(v));
            return;
        }
        // "$id" marks a record when it is a text and comes first; anywhere later it is kept as an
        // ordinary member. Likewise "$type" is set apart in records but stays among the members of
        // a plain object.
        if (f.empty && f.key == "$id" && v.is_string()) {
            // A record: its members nest from here as from the document's top.
            f.isRecord = true;
            f.id = v.get<std::string>();
            f.depth = 0;
        } else if (f.isRecord && f.key == "$type" && v.is_string()) {
            f.type = v.get<std::string>();
        } else {
            f.value[f.key] = std::move(v);
        }
        f.empty = false;
    }

    void Close(ZarpoSharedText& out) {
        // The frame is taken off the stack first, so that Deliver reaches the enclosing container.
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        if (!f.isRecord) {
            Deliver(std::move(f.value), out);
            return;
        }
        if (out.byId.count(f.id)) {
            throw ZarpoError(std::string(source_) + ":" + std::to_string(f.line) + ": the id \"" + f.id +
                             "\" names two records");
        }
        // The index is the list's size before the record is appended, so this must precede the
        // push_back. The reference is likewise built before the id is moved away.
        out.byId.emplace(f.id, out.records.size());
        Engine::Json::Value ref = Engine::Json::Value::object();
        ref["$ref"] = f.id;
        out.records.push_back(ZarpoSharedRecord{std::move(f.id), std::move(f.type), f.line, std::move(f.value)});
        Deliver(std::move(ref), out);
    }

    std::string ReadString() {
        // Starts on the opening quote and ends just past the closing one.
        size_t start = ++pos_;
        bool escaped = false;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '"') break;
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
            if (c == '\\') {
                escaped = true;
                // Skips the escaped character so that \" does not end the string. A backslash at
                // the very end moves the position beyond the text, which the >= test below
                // catches.
                ++pos_;
            }
            ++pos_;
        }
        if (pos_ >= text_.size()) Fail("unterminated string");
        std::string_view body = text_.substr(start, pos_ - start);
        ++pos_;
        if (!escaped) return std::string(body);
        // Escapes are rare in these texts: the JSON parser decodes them.
        std::string quoted = "\"" + std::string(body) + "\"";
        try {
            return Engine::Json::Parse(JsonText::NormalizeTypedEscapes(quoted), source_).get<std::string>();
        } catch (const Engine::Json::ParseError&) {
            // The parser saw the string alone, so its position would mean nothing in the whole
            // text; Fail reports this reader's own.
            Fail("invalid escape in a string");
        }
    }

    Engine::Json::Value ReadScalar() {
        char c = text_[pos_];
        if (c == '"') return ReadString();
        // Matches by prefix: in "trueX" the word is consumed and the caller then rejects the "X".
        for (const auto& [word, value] : {std::pair<std::string_view, int>{"true", 1}, {"false", 0}, {"null", -1}})
            if (text_.substr(pos_, word.size()) == word) {
                pos_ += word.size();
                if (value < 0) return nullptr;
                return value == 1;
            }
        return ReadNumber();
    }

    // Whole numbers stay integers, signed when negative and unsigned otherwise; a fraction or
    // exponent makes a double. The syntax is checked by hand because from_chars would accept forms
    // that JSON forbids, such as "01".
    Engine::Json::Value ReadNumber() {
        size_t start = pos_;
        auto digits = [&] {
            size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ - from;
        };
        bool negative = pos_ < text_.size() && text_[pos_] == '-';
        if (negative) ++pos_;
        size_t intStart = pos_;
        size_t intDigits = digits();
        if (intDigits == 0) Fail("expected a value");
        if (intDigits > 1 && text_[intStart] == '0') Fail("leading zero in a number");
        bool fractional = false;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            fractional = true;
            if (digits() == 0) Fail("expected a digit after '.'");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            fractional = true;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (digits() == 0) Fail("expected a digit in the exponent");
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        // An integer that does not fit 64 bits falls through to the double below:
        // 18446744073709551616 is read as 2 to the power 64.
        if (!fractional) {
            if (negative) {
                int64_t i = 0;
                if (std::from_chars(first, last, i).ec == std::errc()) return i;
            } else {
                uint64_t u = 0;
                if (std::from_chars(first, last, u).ec == std::errc()) return u;
            }
        }
        double d = 0;
        auto result = std::from_chars(first, last, d);
        // Refuses a number such as 1e400 instead of storing infinity.
        if (result.ec != std::errc() || !std::isfinite(d)) Fail("number beyond the double range");
        return d;
    }

    std::string_view text_;
    std::string_view source_;
    size_t pos_ = 0;
    size_t lineStart_ = 0;
    int line_ = 1;
    std::vector<Frame> stack_;
    Engine::Json::Value root_;
};

}  // namespace

ZarpoSharedText ZarpoSharedRecords::Read(std::string_view text, std::string_view sourceName) {
    return SharedRecordReader(text, sourceName).Read();
}

bool ZarpoSharedRecords::RefOf(const Engine::Json::Value& value, std::string& id) {
    // The size test keeps an object with further members from passing as a reference. `id` is set
    // on success alone.
    if (!value.is_object() || value.size() != 1) return false;
    auto it = value.find("$ref");
    if (it == value.end() || !it->is_string()) return false;
    id = it->get<std::string>();
    return true;
}

void ZarpoSharedRecords::WriteRef(std::string& out, std::string_view id) {
    out += "{\"$ref\":";
    JsonText::AppendTypedString(out, id);
    out += '}';
}

// Writes neither brace nor comma; the caller supplies them. It has to come first in the object,
// because the reader recognises a record by its first member.
void ZarpoSharedRecords::WriteIdMember(std::string& out, std::string_view id) {
    out += "\"$id\":";
    JsonText::AppendTypedString(out, id);
}

}  // namespace Game::GlobalComponent
