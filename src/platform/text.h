// The number and text formats the game shows, plus its float sort and search.
// Numbers are formatted in the invariant culture: '.' as the decimal point,
// no grouping. Negative zero, and a negative value that rounds to zero, print
// without a sign.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/math.h"

namespace Engine::TextFormat {

// Formats understood for numbers (std::invalid_argument for any other):
//   ""/"G"/"R"  shortest text that reads back ("12.5", "3", "1E-05", "3.4028235E+38")
//   "F<n>"      n decimals (F alone: 2), rounded half away from zero
//   "D<n>"      integers only: at least n digits
//   custom      an optional literal prefix, a run of '0' / '#' with at most one '.',
//               an optional literal suffix: "00", "0.00", "0.", "#", "#.##", "+0.00"
//               '0' always prints a digit, '#' only a significant one (so "#" prints
//               nothing for 0); rounding is half away from zero. Up to three sections
//               split by ';' (positive; negative; zero) as in "+0.00;-0.00".
// Fractional values are rounded from their shortest decimal text, so 2.675f with
// "F2" gives "2.68", as it reads.
std::string ToString(float value, std::string_view format = {});
std::string ToString(double value, std::string_view format = {});
std::string ToString(std::int64_t value, std::string_view format = {});
inline std::string ToString(int value, std::string_view format = {}) {
    return ToString(static_cast<std::int64_t>(value), format);
}

// One value of a composite format.
class FormatArg {
public:
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) FormatArg(T v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(bool v) : value_(std::string(v ? "True" : "False")) {}
    FormatArg(float v) : value_(v) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const char* v) : value_(std::string(v)) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(const std::string& v) : value_(v) {}

    std::string ToString(std::string_view format) const;

private:
    std::variant<std::int64_t, float, double, std::string> value_;
};

// "{index[,alignment][:format]}" placeholders, "{{" and "}}" for braces. A
// positive alignment pads on the left, a negative one on the right. Throws
// std::invalid_argument for a malformed text or an index past the values.
std::string FormatList(std::string_view composite, std::span<const FormatArg> args);
template <class... A>
std::string Format(std::string_view composite, const A&... args) {
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    return FormatList(composite, list);
}

// The code point's UTF-8 bytes (one to four), appended; the caller has checked
// that it is a scalar value.
void AppendUtf8(std::string& out, char32_t c);

// ASCII letters only; every other byte (UTF-8 sequences, tags' punctuation) is kept.
std::string ToUpper(std::string_view text);

// "RRGGBB" / "RRGGBBAA", upper case, channels clamped and rounded to 0..255.
std::string ToHtmlStringRGB(Color c);
std::string ToHtmlStringRGBA(Color c);
// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA"; false (and colour unchanged) otherwise.
bool TryParseHtmlString(std::string_view text, Color& color);

// Stable ascending sort by a float key.
template <class T, class Key>
void SortByFloat(std::vector<T>& items, Key key) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
}

// Halving search over items sorted ascending by key: the index of an item whose
// key equals value (the first one the halving meets), else the bitwise complement
// of the index where value would be inserted.
template <class T, class Key>
int BinarySearchByFloat(const std::vector<T>& items, float value, Key key) {
    int lo = 0, hi = static_cast<int>(items.size()) - 1;
    while (lo <= hi) {
        int i = lo + ((hi - lo) >> 1);
        float k = key(items[static_cast<std::size_t>(i)]);
        if (k == value) return i;
        if (k < value)
            lo = i + 1;
        else
            hi = i - 1;
    }
    return ~lo;
}
inline int BinarySearch(const std::vector<float>& items, float value) {
    return BinarySearchByFloat(items, value, [](float v) { return v; });
}

}  // namespace Engine::TextFormat
