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

Engine::Json::Value ZarpoSerializier::ParseText(std::string_view text) {
    bool blank = true;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') blank = false;
    if (blank) throw ZarpoError("No input");
    return Engine::Json::Parse(JsonText::NormalizeTypedEscapes(text), "<profile value>");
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

}  // namespace ZarpoDetail
}  // namespace Game::GlobalComponent
