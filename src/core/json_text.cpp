/*
 * Turns numbers and strings into JSON text in two dialects, and rewrites the escapes peculiar to
 * one of them into standard JSON. A number is formatted first and then given a point if it has
 * neither point nor exponent. A string is decoded one code point at a time; the shared escapes are
 * tried first, and the rest goes to a rule that each dialect passes in. No state is kept between
 * calls, and the string writers append to the caller's text.
 */
#include "core/json_text.h"

#include "platform/text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Game::GlobalComponent::JsonText {

namespace {

// Only an upper-case E counts as an exponent. Text with neither sign gets ".0" whatever it holds
// ("5" becomes "5.0"), so only finite numbers belong here.
std::string WithPointOrExponent(std::string s) {
    if (s.find_first_of(".E") == std::string::npos) s += ".0";
    return s;
}

// .NET-style general format of `value` with at most `digits` significant digits.
std::string General(double value, int digits) {
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buffer[64];
    // The e format puts one digit before the point, hence digits - 1 after it. Rounding happens
    // here once and the exponent already includes its carry: 9.9999999 at 7 digits prints as
    // 1.000000e+01 and ends as "10".
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
    std::string text(buffer);
    bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa;
    // Leaves bare digits without point or trailing zeros, at least one of them; the layouts below
    // place the point anew from the exponent.
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') mantissa.push_back(text[i]);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    std::string out = negative ? "-" : "";
    // Scientific layout, with at least two exponent digits: 0.000015 has digits 15 and exponent
    // -5, giving "1.5E-05".
    if (exponent >= 15 || exponent < -4) {
        out += mantissa[0];
        if (mantissa.size() > 1) {
            out += '.';
            out.append(mantissa, 1, std::string::npos);
        }
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + exp;
    }
    // Zeros fill the gap after the point: 0.00125 has digits 125 and exponent -3, so two zeros go
    // in front of them.
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += mantissa;
    } else if (static_cast<int>(mantissa.size()) <= exponent + 1) {
        // All digits lie before the point, and zeros restore the size: 1200 has digits 12 and
        // exponent 3, so two zeros follow.
        out += mantissa;
        out.append(static_cast<size_t>(exponent + 1) - mantissa.size(), '0');
    } else {
        // The point falls inside the digits: 12.5 has digits 125 and exponent 1, so two digits
        // come before it.
        out.append(mantissa, 0, static_cast<size_t>(exponent + 1));
        out += '.';
        out.append(mantissa, static_cast<size_t>(exponent + 1), std::string::npos);
    }
    return out;
}

void AppendHex4(std::string& out, unsigned unit) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit & 0xFFFFu);
    out += buffer;
}

}  // namespace

std::string SaveFloat(float value) {
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    return WithPointOrExponent(Engine::TextFormat::ToString(value));
}

std::string SaveDouble(double value) {
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    return WithPointOrExponent(Engine::TextFormat::ToString(value));
}

std::string TypedFloat(float value) {
    // Seven digits would give 3.402823E+38, which is below the largest float, so the limits take
    // the 15-digit path.
    if (value == FLT_MAX || value == -FLT_MAX) return TypedDouble(static_cast<double>(value));
    return WithPointOrExponent(General(static_cast<double>(value), 7));
}

std::string TypedDouble(double value) { return WithPointOrExponent(General(value, 15)); }

// Needs i < s.size(). Each call advances i by at least one byte, which is what ends the callers'
// loops.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // Bytes 80 to C1 get length 0: they are continuation bytes or leads that could only begin an
    // overlong form.
    int length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    char32_t c = length == 4 ? (b & 0x07u) : length == 3 ? (b & 0x0Fu) : (b & 0x1Fu);
    // Checked before the loop so that a sequence cut off by the end of the text is not read past
    // it.
    bool ok = length > 0 && i + static_cast<size_t>(length) <= s.size();
    for (int k = 1; ok && k < length; ++k) {
        unsigned char n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((n & 0xC0) != 0x80) ok = false;
        c = (c << 6) | (n & 0x3Fu);
    }
    // Well-formed bytes can still spell a forbidden value: E0 80 AF yields 0x2F, which is below
    // 0x800 and so overlong. Surrogates are refused too.
    if (ok && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
               (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
        ok = false;
    // Skipping just one byte keeps a good character after a broken lead: C3 41 gives U+FFFD and
    // then "A".
    if (!ok) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(length);
    return c;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(NextCodePoint(s, i));
    return out;
}

namespace {

// The two-character escapes both string forms write.
bool AppendCommonEscape(std::string& out, char32_t c) {
    // False means nothing was written, and the caller must write the character itself.
    switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\b': out += "\\b"; return true;
    case '\f': out += "\\f"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    default: return false;
    }
}

// The text between quotes, each code point without a common escape written
// by the form's own rule.
template <class WriteOther>
void AppendQuoted(std::string& out, std::string_view text, WriteOther writeOther) {
    out.push_back('"');
    for (size_t i = 0; i < text.size();) {
        char32_t c = NextCodePoint(text, i);
        if (!AppendCommonEscape(out, c)) writeOther(c);
    }
    out.push_back('"');
}

}  // namespace

void AppendSaveString(std::string& out, std::string_view text) {
    AppendQuoted(out, text, [&out](char32_t c) {
        if (c < 0x20)
            AppendHex4(out, static_cast<unsigned>(c));
        else
            Engine::TextFormat::AppendUtf8(out, c);
    });
}

void AppendTypedString(std::string& out, std::string_view text) {
    AppendQuoted(out, text, [&out](char32_t c) {
        if (c == '\a') {
            out += "\\a";
        } else if (c == U'\0') {
            out += "\\0";
        } else if (c < 0x20) {
            AppendHex4(out, static_cast<unsigned>(c));
        } else if (c > 127) {
            if (c >= 0x10000) {
                char32_t v = c - 0x10000;
                AppendHex4(out, 0xD800u + static_cast<unsigned>(v >> 10));
                AppendHex4(out, 0xDC00u + static_cast<unsigned>(v & 0x3FF));
            } else {
                AppendHex4(out, static_cast<unsigned>(c));
            }
        } else {
            out.push_back(static_cast<char>(c));
        }
    });
}

std::string NormalizeTypedEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!inString) {
            if (c == '"') inString = true;
            out.push_back(c);
            continue;
        }
        if (c == '"') {
            inString = false;
            out.push_back(c);
        } else if (c == '\\' && i + 1 < text.size()) {
            // Taking the backslash and its follower as a pair keeps an escaped quote from ending
            // the string, and keeps the second of two backslashes from starting an escape: \\a
            // passes unchanged.
            char n = text[++i];
            if (n == 'a')
                out += "\\u0007";
            else if (n == '0')
                out += "\\u0000";
            else {
                out.push_back('\\');
                out.push_back(n);
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace Game::GlobalComponent::JsonText
