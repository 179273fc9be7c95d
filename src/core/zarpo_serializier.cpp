#include "core/zarpo_serializier.h"

#include <cstdio>
#include <set>

namespace Game::GlobalComponent {

namespace {
std::set<std::string, std::less<>>& Known() {
    static std::set<std::string, std::less<>> known = {"System.Boolean", "System.Int32",  "System.Int64",
                                                       "System.Single",  "System.Double", "System.String",
                                                       "System.DateTime"};
    return known;
}
}  // namespace

bool ZarpoRegistry::IsKnown(std::string_view tag) { return Known().find(tag) != Known().end(); }

const std::string& ZarpoRegistry::Add(std::string tag) { return *Known().insert(std::move(tag)).first; }

Engine::Json::Value ZarpoSerializier::ParseText(std::string_view text) { return ParseText(text, "<profile value>"); }

Engine::Json::Value ZarpoSerializier::ParseText(std::string_view text, std::string_view sourceName) {
    bool blank = true;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') blank = false;
    if (blank) throw ZarpoError("No input");
    return Engine::Json::Parse(JsonText::NormalizeTypedEscapes(text), sourceName);
}

namespace ZarpoDetail {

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

void WriteDateTime(std::string& out, const Engine::DateTime& v) {
    using Engine::TimeSpan;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld", v.Year(), v.Month(), v.Day(), v.Hour(),
                  v.Minute(), v.Second(), static_cast<long long>(v.Ticks() % TimeSpan::TicksPerSecond));
    std::string text = buffer;
    if (v.Kind() == Engine::DateTimeKind::Utc) {
        text += 'Z';
    } else if (v.Kind() == Engine::DateTimeKind::Local) {
        int64_t minutes = Engine::WallClock::UtcOffset(v.ToUniversalTime()).Ticks() / TimeSpan::TicksPerMinute;
        std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld", minutes < 0 ? '-' : '+',
                      static_cast<long long>(std::llabs(minutes) / 60),
                      static_cast<long long>(std::llabs(minutes) % 60));
        text += buffer;
    }
    JsonText::AppendTypedString(out, text);
}

namespace {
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
    if (!Digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
        !Digits(s, 8, 2, d))
        return false;
    size_t at = 10;
    if (at < s.size() && (s[at] == 'T' || s[at] == ' ')) {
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
            if (digits < 7) {
                fraction = fraction * 10 + (s[at] - '0');
                ++digits;
            }
            ++at;
        }
        if (digits == 0) return false;
        for (; digits < 7; ++digits) fraction *= 10;
    }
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
    if ((s[at] != '+' && s[at] != '-') || s.size() != at + 6 || !Digits(s, at + 1, 2, oh) || s[at + 3] != ':' ||
        !Digits(s, at + 4, 2, om))
        return false;
    int64_t offset = (oh * 60 + om) * TimeSpan::TicksPerMinute * (s[at] == '-' ? -1 : 1);
    out = Engine::DateTime(ticks - offset, Engine::DateTimeKind::Utc).ToLocalTime();
    return true;
}

// ---------------------------------------------------------------- documents of objects

const std::string& ObjectDictionaryTag() {
    static const std::string t = ZarpoRegistry::Add(DictionaryTag<std::string>("System.Object"));
    return t;
}

const std::string& ObjectArrayTag() {
    static const std::string t = ZarpoRegistry::Add("System.Object[]");
    return t;
}

namespace {

void WriteTagged(std::string& out, std::string_view content, std::string_view tag) {
    out += "{\"$content\":";
    out += content;
    out += ",\"$type\":";
    JsonText::AppendTypedString(out, tag);
    out += '}';
}

}  // namespace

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
        return ReadObject(c);
    }
    if (tag == "System.Boolean" || tag == "System.String") {
        if (tag == "System.Boolean" ? !c.is_boolean() : !c.is_string()) throw ZarpoError("The text is not a " + tag);
        return c;
    }
    if (tag == "System.Int32") {
        int32_t n = 0;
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
        return Value(tag == "System.Single" ? static_cast<double>(Engine::Json::ToFloat(d)) : d);
    }
    throw ZarpoError("Unknown type " + tag);
}

}  // namespace ZarpoDetail
}  // namespace Game::GlobalComponent
