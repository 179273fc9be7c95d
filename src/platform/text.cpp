/*
 * Turns numbers into text through one decimal form, and also fills composite formats and converts
 * colours and code points. Each number becomes a Decimal holding its digits, scale and sign; the
 * format then picks the shortest, fixed or pattern writer, and the last two round it first.
 * Working on decimal digits rather than binary values makes rounding follow the number as it
 * reads. FormatList parses placeholders and sends each value back through the same ToString
 * overloads.
 */
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Engine::TextFormat {

namespace {

// value = 0.digits × 10^scale; no leading or trailing zero digits; zero has none.
struct Decimal {
    std::string digits;
    int scale = 0;
    bool negative = false;
    bool IsZero() const { return digits.empty(); }
};

// Dropping zeros at the end leaves the value alone, because scale counts from the front: "500"
// with scale 3 becomes "5" with scale 3.
void TrimTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

template <class F>
Decimal FromFloating(F value) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0) return d;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') d.digits.push_back(c);
    int exponent = 0;
    std::string_view exp = text.substr(e + 1);
    // from_chars does not accept a leading plus sign, which to_chars writes for exponents of zero
    // or more.
    if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
    std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    // Scientific text has one digit before the point and Decimal has none, hence one more power of
    // ten.
    d.scale = exponent + 1;
    TrimTrailingZeros(d);
    return d;
}

Decimal FromInteger(std::int64_t value) {
    Decimal d;
    d.negative = value < 0;
    // Negates in unsigned arithmetic, because the lowest int64_t has no positive counterpart and
    // negating it as signed would overflow.
    std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (magnitude == 0) return d;
    d.digits = std::to_string(magnitude);
    d.scale = static_cast<int>(d.digits.size());
    TrimTrailingZeros(d);
    return d;
}

// Keeps `decimals` digits after the point, rounding half away from zero.
Decimal RoundTo(Decimal d, int decimals) {
    // Number of leading digits that survive. For 2.675 with two decimals, scale 1 gives keep 3;
    // the digit at index 3 is '5', so "267" goes up to "268".
    int keep = d.scale + decimals;
    if (keep >= static_cast<int>(d.digits.size())) return d;
    // The first digit lies at least two places past the last kept one, so the value is under a
    // tenth of a unit there and becomes zero. With keep equal to 0 it may still round up: 0.5 with
    // no decimals gives 1.
    if (keep < 0) {
        d.digits.clear();
        return d;
    }
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            // Every kept digit was 9, or none was kept, so the carry needs a new leading digit.
            // 9.99 to one decimal goes from "99" to "00" to "100" with scale 2, which is 10 after
            // trimming.
            d.digits.insert(d.digits.begin(), '1');
            ++d.scale;
        }
    }
    TrimTrailingZeros(d);
    return d;
}

// Negative positions are integer digits, with -1 the units. Places outside the stored digits read
// as '0', which brings back trimmed zeros and fills the gap after the point in a value like 0.05.
char DigitAt(const Decimal& d, int position) {  // position 0 is the first digit after the point
    int index = d.scale + position;
    if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(index)];
}

std::string IntegerDigits(const Decimal& d) {  // empty for values below 1
    std::string s;
    for (int i = -d.scale; i < 0; ++i) s.push_back(DigitAt(d, i));
    return s;
}

std::string FractionDigits(const Decimal& d, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(DigitAt(d, i));
    return s;
}

std::string Sign(const Decimal& d) { return d.negative && !d.IsZero() ? "-" : ""; }

// Writes all stored digits and uses precision only to decide when exponent form starts. 0.0001 has
// scale -3 and stays plain, while 0.00001 has scale -4 and gives "1E-05".
std::string Shortest(const Decimal& d, int precision) {
    if (d.IsZero()) return "0";
    int length = static_cast<int>(d.digits.size());
    // A number whose digits all lie before the point stays plain even when it has more digits than
    // precision.
    int maxDigits = std::max(length, precision);
    std::string s = Sign(d);
    if (d.scale > maxDigits || d.scale < -3) {
        s += d.digits[0];
        if (length > 1) {
            s += '.';
            s.append(d.digits, 1);
        }
        int exponent = d.scale - 1;
        s += exponent < 0 ? "E-" : "E+";
        int magnitude = std::abs(exponent);
        if (magnitude < 10) s += '0';
        s += std::to_string(magnitude);
        return s;
    }
    std::string integer = IntegerDigits(d);
    s += integer.empty() ? "0" : integer;
    // Counts stored digits after the point; a negative scale then adds its leading zeros. For
    // 0.05, length 1 and scale -1 give one stored digit and a count of two, so "05".
    int fraction = length - std::max(d.scale, 0);
    if (fraction > 0) {
        s += '.';
        s += FractionDigits(d, fraction - std::min(d.scale, 0));
    }
    return s;
}

std::string Fixed(const Decimal& value, int decimals) {
    Decimal d = RoundTo(value, decimals);
    std::string integer = IntegerDigits(d);
    // Sign looks at the rounded value, so -0.001 with two decimals gives "0.00".
    std::string s = Sign(d);
    s += integer.empty() ? "0" : integer;
    if (decimals > 0) {
        s += '.';
        s += FractionDigits(d, decimals);
    }
    return s;
}

[[noreturn]] void BadFormat(std::string_view format) {
    throw std::invalid_argument("unsupported number format \"" + std::string(format) + "\"");
}

// Precision of a standard format such as "F2": -1 when absent.
bool ParseStandard(std::string_view format, char& kind, int& precision) {
    // A letter with up to two digits is a standard format; anything else is a pattern.
    if (format.empty() || format.size() > 3) return false;
    // Clears the lower-case bit, so "f2" works like "F2". The pattern characters '0', '#' and '.'
    // land below 'A' and are turned away by the next test.
    char c = static_cast<char>(format[0] & ~0x20);
    if (c < 'A' || c > 'Z') return false;
    precision = -1;
    if (format.size() > 1) {
        precision = 0;
        for (char ch : format.substr(1)) {
            // A letter followed by something other than digits is left to the pattern code,
            // whereas an unsupported letter such as in "E2" throws below.
            if (ch < '0' || ch > '9') return false;
            precision = precision * 10 + (ch - '0');
        }
    }
    if (c != 'F' && c != 'D' && c != 'G' && c != 'R') BadFormat(format);
    kind = c;
    return true;
}

// Writes the value by one section of a pattern. The whole format is passed along just for the
// error message, and sign is false when the section's own text has to show the sign.
std::string CustomSection(const Decimal& value, std::string_view section, bool sign, std::string_view format) {
    std::size_t start = section.find_first_of("0#.");
    if (start == std::string_view::npos) {
        if (section.find('%') != std::string_view::npos) BadFormat(format);
        return std::string(section);  // a section of text only
    }
    std::size_t end = section.find_first_not_of("0#.", start);
    if (end == std::string_view::npos) end = section.size();
    std::string_view prefix = section.substr(0, start), body = section.substr(start, end - start),
                     suffix = section.substr(end);
    // A section may hold one run of placeholders, so another '0' or '#' after it is refused, as is
    // a percent sign. A '.' in the suffix passes as plain text.
    if (suffix.find_first_of("0#%") != std::string_view::npos || prefix.find('%') != std::string_view::npos)
        BadFormat(format);
    std::size_t point = body.find('.');
    std::string_view integerPart = body.substr(0, point);
    std::string_view fractionPart = point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
    if (fractionPart.find('.') != std::string_view::npos) BadFormat(format);

    // A '0' forces every place between itself and the point, even those marked '#': "0##" prints
    // at least three integer digits. After the point the last '0' decides, so "0.0#" keeps one
    // decimal and allows two.
    std::size_t firstZero = integerPart.find('0');
    std::size_t minInteger = firstZero == std::string_view::npos ? 0 : integerPart.size() - firstZero;
    std::size_t lastZero = fractionPart.rfind('0');
    std::size_t minFraction = lastZero == std::string_view::npos ? 0 : lastZero + 1;
    int maxFraction = static_cast<int>(fractionPart.size());

    Decimal d = RoundTo(value, maxFraction);
    std::string integer = IntegerDigits(d);
    if (integer.size() < minInteger) integer.insert(0, minInteger - integer.size(), '0');
    std::string fraction = FractionDigits(d, maxFraction);
    while (fraction.size() > minFraction && fraction.back() == '0') fraction.pop_back();

    // The sign goes ahead of the literal prefix, so -5 with "x0" gives "-x5".
    std::string s = sign ? Sign(d) : "";
    s += prefix;
    s += integer;
    // The point is written just when decimals remain, so 5 gives "5" with both "0." and "0.##".
    if (!fraction.empty()) s += "." + fraction;
    s += suffix;
    return s;
}

// Splits the format at each ';' and picks a section by the value's sign. With two sections zero
// uses the first. The negative section gets no automatic sign: -1.5 with "+0.00;-0.00" takes its
// minus from the pattern and gives "-1.50".
std::string Custom(const Decimal& value, std::string_view format) {
    std::vector<std::string_view> sections;
    for (std::size_t from = 0;;) {
        std::size_t cut = format.find(';', from);
        sections.push_back(format.substr(from, cut == std::string_view::npos ? cut : cut - from));
        if (cut == std::string_view::npos) break;
        from = cut + 1;
    }
    if (sections.size() > 3) BadFormat(format);
    if (value.IsZero() && sections.size() == 3) return CustomSection(value, sections[2], false, format);
    if (value.negative && !value.IsZero() && sections.size() >= 2)
        return CustomSection(value, sections[1], false, format);
    return CustomSection(value, sections[0], true, format);
}

// Shared by float and double. NaN and infinity return before the format is looked at, so even an
// unsupported format does not throw for them.
template <class F>
std::string FormatFloating(F value, std::string_view format, int shortestPrecision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    Decimal d = FromFloating(value);
    char kind;
    int precision;
    if (format.empty()) return Shortest(d, shortestPrecision);
    if (ParseStandard(format, kind, precision)) {
        if (kind == 'F') return Fixed(d, precision < 0 ? 2 : precision);
        if (kind == 'G' || kind == 'R') return Shortest(d, shortestPrecision);
        // What is left here is 'D', which is for integers.
        BadFormat(format);
    }
    return Custom(d, format);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each channel becomes a whole number from 0 to 255 and is written as its high and low four bits:
// 254 gives "FE".
std::string Hex(const Color& c, bool alpha) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const float channels[4] = {c.r, c.g, c.b, c.a};
    std::string s;
    for (int i = 0; i < (alpha ? 4 : 3); ++i) {
        int v = Mathf::RoundToInt(Mathf::Clamp01(channels[i]) * 255.0f);
        s.push_back(kDigits[v >> 4]);
        s.push_back(kDigits[v & 15]);
    }
    return s;
}

}  // namespace

// 9 is where exponent form may start, not a digit limit: 1e8f has scale 9 and prints "100000000",
// while 1e9f has scale 10 and prints "1E+09".
std::string ToString(float value, std::string_view format) { return FormatFloating(value, format, 9); }

std::string ToString(double value, std::string_view format) { return FormatFloating(value, format, 15); }

std::string ToString(std::int64_t value, std::string_view format) {
    Decimal d = FromInteger(value);
    char kind;
    int precision;
    // An int64_t has at most 19 digits, so this limit keeps integers out of exponent form.
    if (format.empty()) return Shortest(d, 19);
    if (ParseStandard(format, kind, precision)) {
        if (kind == 'F') return Fixed(d, precision < 0 ? 2 : precision);
        if (kind == 'G' || kind == 'R') return Shortest(d, 19);
        // Just 'D' reaches this point. Zero has no stored digits and needs its own "0"; padding
        // leaves out the sign, so -5 with "D3" gives "-005". An absent precision is -1 and pads
        // nothing.
        std::string digits = d.IsZero() ? "0" : IntegerDigits(d);
        if (precision > static_cast<int>(digits.size()))
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        return Sign(d) + digits;
    }
    return Custom(d, format);
}

// Strings come back unchanged whatever the format says; numbers go to the overload for their
// stored type.
std::string FormatArg::ToString(std::string_view format) const {
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return v;
            else
                return TextFormat::ToString(v, format);
        },
        value_);
}

// Scans once from left to right, copying plain text and replacing placeholders. Braces inside an
// inserted value are not parsed again, since values go straight to out.
std::string FormatList(std::string_view composite, std::span<const FormatArg> args) {
    // Throws on every call, so the code after a failed check can rely on the condition holding.
    auto fail = [&](const char* why) {
        throw std::invalid_argument(std::string("composite format \"") + std::string(composite) + "\": " + why);
    };
    std::string out;
    std::size_t i = 0, n = composite.size();
    while (i < n) {
        char c = composite[i];
        if (c == '}') {
            if (i + 1 < n && composite[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            fail("unmatched '}'");
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < n && composite[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        ++i;
        std::size_t index = 0;
        bool hasIndex = false;
        while (i < n && composite[i] >= '0' && composite[i] <= '9') {
            index = index * 10 + static_cast<std::size_t>(composite[i++] - '0');
            hasIndex = true;
            // Checked after each digit, so a long run of digits cannot overflow the index.
            if (index > 1000000) fail("index too large");
        }
        if (!hasIndex) fail("placeholder without an index");
        int alignment = 0;
        if (i < n && composite[i] == ',') {
            ++i;
            bool left = i < n && composite[i] == '-';
            if (left) ++i;
            bool hasWidth = false;
            // Stops reading once the width reaches 100000, which keeps the int from overflowing.
            // Digits left over then fail the check for the closing brace.
            while (i < n && composite[i] >= '0' && composite[i] <= '9' && alignment < 100000) {
                alignment = alignment * 10 + (composite[i++] - '0');
                hasWidth = true;
            }
            if (!hasWidth) fail("alignment without a width");
            if (left) alignment = -alignment;
        }
        std::string_view format;
        if (i < n && composite[i] == ':') {
            // The format ends at the first '}', so a format cannot itself contain a closing brace.
            std::size_t close = composite.find('}', ++i);
            if (close == std::string_view::npos) fail("unclosed placeholder");
            format = composite.substr(i, close - i);
            i = close;
        }
        if (i >= n || composite[i] != '}') fail("unclosed placeholder");
        ++i;
        if (index >= args.size()) fail("index past the values");
        std::string text = args[index].ToString(format);
        // A minimum width in bytes; longer text is not cut. "{0,5}" with 12 puts three spaces in
        // front, and "{0,-5}" puts them behind.
        std::size_t width = static_cast<std::size_t>(std::abs(alignment));
        if (text.size() < width) {
            if (alignment > 0)
                text.insert(0, width - text.size(), ' ');
            else
                text.append(width - text.size(), ' ');
        }
        out += text;
    }
    return out;
}

std::string ToUpper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string ToHtmlStringRGB(Color c) { return Hex(c, false); }
std::string ToHtmlStringRGBA(Color c) { return Hex(c, true); }

// Checks length and digits before converting, and assigns color at the end, so a failed call
// leaves it as it was.
bool TryParseHtmlString(std::string_view text, Color& color) {
    if (text.empty() || text[0] != '#') return false;
    text.remove_prefix(1);
    std::size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    for (char c : text)
        if (HexDigit(c) < 0) return false;
    bool shortForm = n <= 4;
    // Alpha starts at 1, so the forms without an alpha digit give an opaque colour.
    float channels[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < (shortForm ? n : n / 2); ++i) {
        // Multiplying by 17 repeats the digit, so "A" becomes 170, the same as "AA".
        int v = shortForm ? HexDigit(text[i]) * 17 : HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]);
        channels[i] = static_cast<float>(v) / 255.0f;
    }
    color = Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

// The first byte's high bits tell the sequence length, and each later byte carries six bits of the
// code point. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace Engine::TextFormat
